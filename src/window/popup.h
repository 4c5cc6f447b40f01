// Pop-up windows that keep what they cover in a temporary file, and in
// memory against a disk that cannot hold or give it back, and put it back
// when they close.
#pragma once

#include "window/grwindow.h"

// A paged window of lines, as F2's and INFO: the screen above the status
// line, a line every 12 pixels, the prompt on the client area's last row.
namespace paged_window {
constexpr int16_t TOP = 40;
constexpr int16_t BOTTOM = 330;
constexpr int LINE_HEIGHT = 12;
constexpr int FIRST_LINE_Y = 10;
constexpr int PROMPT_Y = 258;
constexpr std::size_t LINES_PER_PAGE = (PROMPT_Y - FIRST_LINE_Y - 4) / LINE_HEIGHT;
}  // namespace paged_window

// The record of a window as every window of the editor has it: outlined
// boxes in white, a red title bar, a solid body in fill_color, text in
// text_color. The rest is filled in when it is opened.
grwindow framed_window(const char* title, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t text_color,
                       uint8_t fill_color);

// Opens the window described by `win` and returns it with save_file, bar_x,
// bar_y and status filled in. Leaves the client area as the viewport.
grwindow create_grwindow(grwindow win);
// Closes `win`, restoring what it covered (from its file when that reads
// back whole, else from memory), and makes the drawing state of `parent`
// current. Returns `win`.
grwindow remove_grwindow(grwindow win, grwindow parent);

// True when `win` did not open (no memory or no temporary file for what it
// would cover): nothing was drawn, and the status line has said so as a
// recoverable error. A window whose area was saved short is open.
bool window_not_opened(const grwindow& win);
