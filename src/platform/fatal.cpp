/*
 * Two variadic entry points close graphics, print the formatted message, then share one ending
 * that runs the registered handler, if any, before exiting with the given status.
 */
#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/graphics.h"

namespace {

void (*fatal_end_handler)() = nullptr;

[[noreturn]] void end(int status) {
    if (void (*handler)() = fatal_end_handler) {
        // Once: a fatal error inside the handler ends the process there.
        fatal_end_handler = nullptr;
        handler();
    }
    // Static destructors and atexit functions still run here, but the callers' local objects are
    // not destroyed.
    std::exit(status);
}

}  // namespace

void set_fatal_end_handler(void (*handler)()) { fatal_end_handler = handler; }

void fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    console_vprintf(format, args);
    va_end(args);
    // Buffered output goes out before the handler runs; std::exit would flush it only afterwards.
    std::fflush(stdout);
    end(status);
}

void keldar_fatal(int status, const char* format, ...) {
    closegraph();
    va_list args;
    va_start(args, format);
    keldar_vmessage(format, args);
    va_end(args);
    end(status);
}
