// The main screen's view keys: zoom in and out around C's marker, the whole
// recording again, and scrolling a zoomed view. The DOS program ignored them
// all, and while the whole recording is shown the scrolling keys, zooming
// out and `=` still do nothing, not even a redraw. Each keeps C's start on
// its sample.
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

// A zoomed view scrolled so that it shows `position`, by an eighth of it at
// least, and drawn again; false when the view is whole or cannot move that
// way.
bool scroll_to_show(int64_t position);
