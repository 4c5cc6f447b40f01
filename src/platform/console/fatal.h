// Fatal errors: graphics closed first, then the message in text mode on
// standard output (and in a message box, show_where_seen), and the process
// ends at once with the given status. The
// working copy, clip file and scratch file stay on disk as they are.
#pragma once

#include <string>

// Run by both, after the message and before the process ends: the command
// loop keeps the unsaved work there. Set once the work exists.
void set_fatal_end_handler(void (*handler)());

[[noreturn]] void fatal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The end for a failure KELDAR reports in its own words: graphics closed,
// the message as keldar_message writes it (no line end in `format`), and
// the process ends with `status`.
[[noreturn]] void keldar_fatal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A message that ends the program, shown in a message box as well when no
// terminal shows it (display_desktop_session); nothing otherwise.
void show_where_seen(const std::string& message);
