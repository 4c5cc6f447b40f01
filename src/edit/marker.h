// The marker line: one screen column picked on the waveform with the
// keyboard alone. Cut uses it for the start of its region, paste for the
// insertion point; cut's end phase reads its keys and changes its rate the
// same way.
#pragma once

#include <cstdint>

// Columns per arrow key.
constexpr int SLOW_STEP = 2;
constexpr int FAST_STEP = 10;

// The rows the marker line and the box span.
constexpr int MARK_TOP = 80;
constexpr int MARK_BOTTOM = 320;

// What a key does while marking; every key not named here is `other`.
enum class marking_key { left, right, rate, quit, mark, other };

// Waits for one key. Letters act in either case; a function or cursor key
// is read with both of its codes.
marking_key read_marking_key();

// R: switches `step` between slow and fast, shows which for a second, writes
// `prompt` again and throws away one waiting code.
void change_key_rate(int& step, const char* prompt);

// Writes `prompt` on the status line, selects exclusive-or drawing in yellow
// and lets the user move the line at `column` from key to key, within
// columns 1 to getmaxx() - 1, starting at the slow step. True when space
// marked the column; false after Q, with the status line cleared. Either way
// the line is gone, exclusive-or mode stays selected and `step` holds the
// rate in force.
bool mark_column(int16_t& column, const char* prompt, int& step);
