// The screen: 640 x 350 EGA colour numbers 0-15, row by row, in one array.
// The graphics calls draw in it, the display shows it, a shot writes it.
#pragma once

#include <cstdint>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 350;

// The 16 EGA colours as 0xRRGGBB, by colour number.
extern const uint32_t ega_palette[16];

// The pixels; only the graphics calls write them.
extern uint8_t framebuffer_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
// Bumped by every change to a pixel, so the display can tell whether there
// is anything new to show.
extern uint64_t framebuffer_generation;
