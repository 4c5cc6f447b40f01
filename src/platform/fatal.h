// Fatal errors: graphics closed first, then the message in text mode on
// standard output, and the process ends at once with the given status. The
// working copy, clip file and scratch file stay on disk as they are.
#pragma once

[[noreturn]] void fatal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
