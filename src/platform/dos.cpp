// DOS console output and sleep.

#include "platform/dos.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/trace.h"

namespace dos {

// Returns the formatted length in bytes, or a negative value with nothing written when formatting
// fails.
int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = console_vprintf(format, args);
    va_end(args);
    return length;
}

void sleep(unsigned seconds) {
    trace_line("sleep %u", seconds);
    console_check_quit();
    if (display_is_headless()) return;

    // In short slices, so the window is redrawn and a close is noticed
    // while the program sleeps.
    constexpr int SLICE_MS = 50;
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + std::chrono::seconds(seconds);
    for (clock::time_point now = clock::now(); now < end; now = clock::now()) {
        auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        display_service();
        display_wait(left_ms < SLICE_MS ? static_cast<int>(left_ms) + 1 : SLICE_MS);
        console_check_quit();
    }
}

}  // namespace dos
