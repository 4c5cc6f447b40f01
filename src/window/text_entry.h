// Line entry from the keyboard in graphics mode.
//
// A line may be longer than its field: then the field shows its end, with a
// mark at the left edge for the start out of view. Keys typed ahead are
// taken in their turn; of a function or cursor key, refused, nothing is
// left behind.
#pragma once

#include <cstdint>
#include <string>

#include "window/grwindow.h"

// The most characters a typed file name may have, a path included.
constexpr uint16_t LONGEST_TYPED_NAME = 255;

// In the colours of `win`, with a cursor and a bell for refused keys: at
// most `max_len` characters in a field `shown_len` characters wide.
std::string window_input(grwindow win, int16_t x, int16_t y, uint16_t max_len, uint16_t shown_len);
// In the current colours, without a cursor, silently; the same limits.
std::string getgrinput(int16_t x, int16_t y, uint16_t max_len, uint16_t shown_len);

// A field as wide as its line may be long, which never scrolls (a number's).
std::string window_input(grwindow win, int16_t x, int16_t y, uint16_t max_len);
std::string getgrinput(int16_t x, int16_t y, uint16_t max_len);
