// The default 8 x 8 bitmap font: one glyph for each code 0-255 in
// code-page-437 order, generated at build time from a Linux console font.
#pragma once

#include <cstdint>

constexpr int FONT_SIZE = 8;  // glyphs are FONT_SIZE x FONT_SIZE pixels

// Rows top to bottom; bit 7 of a row is its leftmost pixel.
extern const uint8_t font8x8[256][FONT_SIZE];
