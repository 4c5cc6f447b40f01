// The marked region and the paste point: C's start and end and P's point,
// each a sample position counted from the first sample, and the column the
// shown view draws it at. The view's conversions are the only way between
// the two, and they are made here.
#pragma once

#include <cstdint>

enum class mark { start, end, paste };

// Where `which` is: its sample, and its column in the shown view. In a view
// no mark was placed in (after a change of the recording, Load, undo, a
// zoom) each keeps its column and takes its sample anew from it, as the DOS
// program's columns stayed; the view keys then put C's start back on its
// sample.
int64_t marked_position(mark which);
int16_t marked_column(mark which);

// The DOS program's names for the box's columns; every column is 40 at
// start.
inline int16_t cut_x1() { return marked_column(mark::start); }
inline int16_t cut_x2() { return marked_column(mark::end); }

// The sample a mark at `column` of the shown view takes: the view's
// column_position, the DOS rule.
int64_t position_at_column(int column);

// Marks `which` at `column`, its sample the one the column stands for.
void mark_at_column(mark which, int column);

// Marks `which` on `position` exactly; its column is the first that shows
// it, held within the bounds. A sample the view does not show is not
// marked: the mark takes the sample of the column it is held at.
void mark_at_position(mark which, int64_t position);

// The columns the keys, a click and a drag keep a mark within: C's start
// and P's point from 1, C's end from its start, all to getmaxx() - 1.
int leftmost_column(mark which);
int rightmost_column();
int within_bounds(mark which, int column);
