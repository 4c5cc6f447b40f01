// Pop-up windows that keep what they cover in a temporary file and put it
// back when they close.
#pragma once

#include "window/grwindow.h"

// Opens the window described by `win` and returns it with save_file, bar_x,
// bar_y and status filled in. Leaves the client area as the viewport.
grwindow create_grwindow(grwindow win);
// Closes `win`, restoring what it covered, and makes the drawing state of
// `parent` current. Returns `win`.
grwindow remove_grwindow(grwindow win, grwindow parent);
