#include "platform/console/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/message.h"
#include "platform/console/console.h"
#include "platform/display/display.h"
#include "platform/graphics/graphics.h"

namespace {

void (*fatal_end_handler)() = nullptr;

// The unsaved work is kept before a message box waits to be seen.
[[noreturn]] void end(int status, const std::string& message) {
    if (void (*handler)() = fatal_end_handler) {
        // Once: a fatal error inside the handler ends the process there.
        fatal_end_handler = nullptr;
        handler();
    }
    show_where_seen(message);
    std::exit(status);
}

std::string formatted(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

void set_fatal_end_handler(void (*handler)()) { fatal_end_handler = handler; }

void show_where_seen(const std::string& message) {
    if (!display_desktop_session()) return;
    // The DOS line ends, "\n\r", and the blank lines around the text mean
    // nothing in a box.
    std::string text;
    for (char c : message)
        if (c != '\r') text += c;
    const std::size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) return;
    text = text.substr(first, text.find_last_not_of('\n') + 1 - first);
    display_message_box(text);
}

void fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    const std::string message = formatted(format, args);
    va_end(args);
    console_write(message.data(), message.size());
    std::fflush(stdout);
    end(status, message);
}

void keldar_fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    const std::string message = formatted(format, args);
    va_end(args);
    keldar_message("%s", message.c_str());
    end(status, message);
}
