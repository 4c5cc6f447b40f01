#include "platform/base/trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/message.h"

namespace {

bool trace_checked = false;
FILE* trace_file = nullptr;

void open_trace() {
    trace_checked = true;
    const char* path = std::getenv("KELDAR_TRACE");
    if (!path || !*path) return;
    // Append, so several runs can share one file; close-on-exec, so the
    // player never inherits it.
    trace_file = std::fopen(path, "ae");
    if (!trace_file) keldar_message("cannot open the trace file %s: %s", path, std::strerror(errno));
}

}  // namespace

bool trace_enabled() {
    if (!trace_checked) open_trace();
    return trace_file != nullptr;
}

void trace_line(const char* format, ...) {
    if (!trace_enabled()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(trace_file, format, args);
    va_end(args);
    std::fputc('\n', trace_file);
    // Each line reaches the file at once, so a fatal exit or a crash keeps
    // everything up to it.
    std::fflush(trace_file);
}
