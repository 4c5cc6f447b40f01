/*
 * Encodes one-byte colour numbers as an indexed PNG file. The outer function owns the file and the
 * inner one the libpng structures, and each releases its own on failure.
 */
#include "platform/base/png_shot.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/base/framebuffer.h"

namespace {

// libpng reports errors by longjmp; this keeps the jump inside a function
// that owns no C++ objects.
bool write_png(std::FILE* file, const uint8_t* framebuffer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in the calls below returns here with a non-zero value; png and info are not
    // changed after this point, so they can still be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        // The casts keep the low byte: 0xAA5500 gives red 0xAA, green 0x55 and blue 0x00.
        palette[i].red = static_cast<png_byte>(ega_palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(ega_palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(ega_palette[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) png_write_row(png, framebuffer + y * SCREEN_WIDTH);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_screen_png(const char* path, const uint8_t* framebuffer) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = write_png(file, framebuffer);
    // Closing flushes buffered bytes, so a full disk may show only here; the result counts as much
    // as the encoding's.
    const bool closed = std::fclose(file) == 0;
    if (!(written && closed)) std::remove(path);
    return written && closed;
}
