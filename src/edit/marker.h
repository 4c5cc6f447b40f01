// Marking on the waveform with the keyboard alone: a figure moved from
// column to column until space marks one. Cut marks the start of its region
// with the marker line and its end with the box, paste its insertion point
// with the line.
#pragma once

#include <cstdint>

#include "edit/marking_rows.h"
#include "platform/display/mouse.h"

// The zero crossing nearest `position` among `count` samples: the first
// sample at 128, or on the other side of 128 from the one before it; the
// earlier of two as near. -1 when there is none.
int64_t nearest_zero_crossing(const uint8_t* samples, int64_t count, int64_t position);

// Columns per arrow key.
constexpr int SLOW_STEP = 2;
constexpr int FAST_STEP = 10;

// Whether a mouse action happened on the waveform, in the rows the marker
// line and the box span.
bool on_waveform(const mouse_action& action);

// What a key does while marking; every key not named here is `other`.
// `place` is a click in the window, on the waveform.
enum class marking_key { left, right, rate, quit, mark, hear, zero_crossing, place, other };

// Waits for one key or a click. Letters act in either case; a function or
// cursor key is read with both of its codes. A click gives `place` and its
// column in *clicked; any other mouse action is `other`.
marking_key read_marking_key(int* clicked);

// R: switches `step` between slow and fast, shows which for a second, writes
// `prompt` again and throws away one waiting code.
void change_key_rate(int& step, const char* prompt);

// A figure drawn at a column: drawn twice in exclusive-or mode, it leaves
// the screen as it was. The other things done for a column have its shape.
using marking_figure = void (*)(int16_t column);

// While marking, the window's title says where: the recording's title, then
// the marker's position in seconds and as a sample number; with a box, also
// how long the box is (from `start` to `position`, both included, as the
// clip holds it).
void show_marker_title(int64_t position);
void show_box_title(int64_t start, int64_t position);

// The marking loop: the figure `draw` puts at `column` is drawn before each
// key and taken away after it, and the keys move `column` by `step`: right
// while it stays left of getmaxx(), left while it stays at `leftmost` or
// right of it (`leftmost` is read at every press: a zoomed view that
// scrolls moves C's start); in a zoomed view by a sample at a time from 2
// columns a sample, and past its edges the view scrolls; R changes the rate and writes `prompt` again; H plays what
// `hear` plays for the column, the figure staying where it is. A click puts
// the figure at its column (within the same limits), and with `click_marks`
// marks it there too. Before each key `show_where` names the column in the
// window's title. True when space (or such a click) marked the column;
// false after Q, with the status line cleared. Either way the figure is gone
// and `step` holds the rate in force.
bool move_marker(int16_t& column, const int16_t& leftmost, const char* prompt, int& step, marking_figure draw,
                 marking_figure hear, marking_figure show_where, bool click_marks);

// Writes `prompt` on the status line, selects exclusive-or drawing in yellow
// and lets the user move the line at `column` from key to key, within
// columns 1 to getmaxx() - 1, starting at the slow step: move_marker with
// the marker line, H playing a second from it, a click placing it, and
// `show_where` naming its column in the title. Exclusive-or mode stays
// selected.
bool mark_column(int16_t& column, const char* prompt, int& step, marking_figure show_where);
