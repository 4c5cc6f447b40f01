// Writes the screen as a 640 x 350 PNG with an 8-bit palette whose entry N
// is EGA colour N.
#pragma once

#include <cstdint>

// The 16 EGA colours as 0xRRGGBB.
extern const uint32_t ega_palette[16];

bool write_screen_png(const char* path, const uint8_t* framebuffer);
