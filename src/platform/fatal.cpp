#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/graphics.h"

void fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    console_vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    std::exit(status);
}

void keldar_fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    keldar_vmessage(format, args);
    va_end(args);
    std::exit(status);
}
