// Marking on the waveform with the keyboard alone: a figure moved from
// column to column until space marks one. Cut marks the start of its region
// with the marker line and its end with the box, paste its insertion point
// with the line.
#pragma once

#include <cstdint>

#include "edit/marking_rows.h"
#include "edit/selection.h"
#include "platform/display/mouse.h"

// The crossing of `level` nearest `position` among `count` samples: the
// first sample at `level`, or on the other side of it from the one before
// it; the earlier of two as near. -1 when there is none.
int64_t nearest_crossing(const uint8_t* samples, int64_t count, int64_t position, int level);

// The level Z crosses: the mean of the `count` samples, rounded, halves up;
// 128 for none, so that a DC offset does not hide the crossings.
int mean_level(const uint8_t* samples, int64_t count);

// Columns per arrow key.
constexpr int SLOW_STEP = 2;
constexpr int FAST_STEP = 10;

// Whether a mouse action happened on the waveform, in the rows the marker
// line and the box span.
bool on_waveform(const mouse_action& action);

// What a key does while marking; every key not named here is `other`.
// `place` is a click in the window, on the waveform. `effects`, `crop` and
// `loop` act in C's end phase only.
enum class marking_key { left, right, rate, quit, mark, hear, zero_crossing, go_to, effects, crop, loop, place, other };

// Waits for one key or a click. Letters act in either case, matched on a
// key's first code alone; a function or cursor key is read with both of its
// codes and is never taken for a letter. A click gives `place` and its
// column in *clicked; any other mouse action is `other`.
marking_key read_marking_key(int* clicked);

// How the marking loop ended: Q, or the mark marked by space (or a click
// that marks), or by E, K or L in C's end phase.
enum class marking_end { quit, marked, effects, crop, loop };

// R: switches `step` between slow and fast, shows which for a second, writes
// `prompt` again and throws away one waiting code.
void change_key_rate(int& step, const char* prompt);

// A figure drawn where a mark stands: drawn twice in exclusive-or mode, it
// leaves the screen as it was. The other things done for a mark have its
// shape.
using marking_figure = void (*)(mark which);

// While marking, the window's title says where: the recording's title, then
// the marker's position in seconds and as a sample number; with a box, also
// how long the box is (from `start` to `position`, both included, as the
// clip holds it).
void show_marker_title(int64_t position);
void show_box_title(int64_t start, int64_t position);

// The marking loop for `which`: `draw` puts its figure on before each key
// and takes it away after; the arrows move the mark by `step` columns
// within its bounds (in a zoomed view a sample at a time from 2 columns a
// sample, scrolling past the edges); R changes the rate and writes `prompt`
// again; H plays what `hear` plays; Z goes to the nearest crossing of the
// mean level; G to a sample or a time typed; a click puts the mark there,
// and with `click_marks` marks it. `show_where` names it in the title
// before each key. After Q the status line is cleared. `step` holds the
// rate in force.
marking_end move_marker(mark which, const char* prompt, int& step, marking_figure draw, marking_figure hear,
                        marking_figure show_where, bool click_marks);

// Writes `prompt` on the status line, selects exclusive-or drawing in yellow
// and moves the marker line of `which` from the slow step: move_marker with
// H playing a second from it and a click placing it. Exclusive-or mode
// stays selected.
bool mark_line(mark which, const char* prompt, int& step, marking_figure show_where);
