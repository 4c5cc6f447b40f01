// DOS console output and sleep.

#include "platform/dos/dos.h"

#include <cstdarg>
#include <cstdio>

#include "platform/base/trace.h"
#include "platform/console/console.h"
#include "platform/display/display.h"

namespace dos {

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = console_vprintf(format, args);
    va_end(args);
    return length;
}

void sleep(unsigned seconds) {
    trace_line("sleep %u", seconds);
    // Checked here too, because display_pause returns at once, without calling the check, when no
    // screen is open or nobody attends it; otherwise it runs after each slice.
    console_check_quit();
    display_pause(seconds * 1000L, console_check_quit);
}

}  // namespace dos
