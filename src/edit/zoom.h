// The main screen's view keys: zoom in and out around C's marker, the whole
// recording again, and scrolling a zoomed view. The DOS program ignored them
// all, and while the whole recording is shown the scrolling keys, zooming
// out and `=` still do nothing, not even a redraw.
#pragma once

#include <cstdint>

void zoom_view(bool in);
void show_whole_recording();

// The mouse in the window: the wheel zooms by 2 a notch (`notches` more
// than 0 zooms in) keeping the sample under `column` there; a drag with the
// right button from one column to another moves the samples with it.
void zoom_view_at(int notches, int column);
void drag_view(int from_column, int to_column);

enum class scroll_step { eighth_back, eighth_on, view_back, view_on, to_start, to_end };
void scroll_view(scroll_step step);

// C's marker as a sample position. The marker is the column cut_x1; a view
// change puts it at the column of its position in the new view (within the
// DOS limits, columns 1 to getmaxx() - 1) and keeps the position, so that a
// marker the new view does not show keeps its place until it is moved.
int64_t marker_position();

// Takes the marker's column as its position from now on, unless it still
// stands where the last view change put it. C calls it once its start is
// marked.
void keep_marker_column();

// A zoomed view scrolled so that it shows `position`, by an eighth of it at
// least, and the screen drawn again with C's marker kept; false when the
// view is whole or cannot move that way.
bool scroll_to_show(int64_t position);
