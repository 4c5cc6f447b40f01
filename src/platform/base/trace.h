// The event trace of a scripted run: KELDAR_TRACE=path appends one line per
// event as it happens ("key N", "text X Y C S", "bell", "sleep N", "clear",
// "spawn R A0|A1|...", "closegraph").
#pragma once

// True when KELDAR_TRACE names a file. Checked once; cheap afterwards.
bool trace_enabled();
// Appends one line (the newline is added) and flushes it.
void trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
