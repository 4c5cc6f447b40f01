// Line entry from the keyboard in graphics mode.
#pragma once

#include <cstdint>
#include <string>

#include "window/grwindow.h"

// In the colours of `win`, with a cursor and a bell for refused keys.
std::string window_input(grwindow win, int16_t x, int16_t y, uint16_t max_len);
// In the current colours, without a cursor, silently.
std::string getgrinput(int16_t x, int16_t y, uint16_t max_len);
