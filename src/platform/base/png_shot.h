// Writes the screen as a 640 x 350 PNG with an 8-bit palette whose entry N
// is EGA colour N.
#pragma once

#include <cstdint>

bool write_screen_png(const char* path, const uint8_t* framebuffer);
