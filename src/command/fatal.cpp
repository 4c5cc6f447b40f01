/*
 * Ends the program with a formatted message, written once graphics are closed and flushed before
 * the exit.
 */
#include "command/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"

void fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and reading a va_list uses it up, hence the copy.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    console_write(text.data(), text.size());
    std::fflush(stdout);
    std::exit(status);
}
