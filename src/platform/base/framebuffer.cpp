/*
 * Static storage starts zeroed, so the screen begins as colour 0, black, at generation 0.
 */
#include "platform/base/framebuffer.h"

const uint32_t ega_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

uint8_t framebuffer_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
uint64_t framebuffer_generation = 0;
