/*
 * Writes prefixed messages to standard error; the variadic form only wraps its arguments, so
 * prefix, newline and flushes sit in one place.
 */
#include "platform/base/message.h"

#include <cstdio>

void keldar_vmessage(const char* format, va_list args) {
    std::fflush(stdout);
    std::fputs("keldar: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void keldar_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    keldar_vmessage(format, args);
    va_end(args);
}
