// Screenshots: a 640 x 350 palette PNG whose pixel values are the colour
// numbers and whose palette is the EGA one.
#include "platform/base/png_shot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/graphics/graphics.h"
#include "support/run.h"

namespace {

// Writes a screen of known colour numbers with write_screen_png, reads the file back through
// libpng and compares size, format, palette and pixels. read_png gathers what it finds in one
// png_contents, which starts zero and empty, so a file that cannot be opened fails the comparisons
// that follow. A second test checks that a write which cannot succeed returns false.
struct png_contents {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
};

png_contents read_png(const fs::path& path) {
    png_contents contents;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return contents;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &contents.width, &contents.height, &contents.bit_depth, &contents.color_type, nullptr,
                 nullptr, nullptr);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette pointer refers to memory libpng owns, so the entries are copied out before the
    // read struct is destroyed.
    if (png_get_PLTE(png, info, &palette, &entries) != 0) contents.palette.assign(palette, palette + entries);
    contents.pixels.resize(static_cast<size_t>(contents.width) * contents.height);
    for (png_uint_32 y = 0; y < contents.height; ++y) png_read_row(png, &contents.pixels[y * contents.width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return contents;
}

TEST(PngShot, HoldsTheColourNumbersUnderTheEgaPalette) {
    std::vector<uint8_t> screen(SCREEN_WIDTH * SCREEN_HEIGHT);
    // Bars seven pixels wide, shifted by one colour on each row: x = 20, y = 15 gives (2 + 15) %
    // 16 = 1. All 16 numbers occur, and a shifted row or column would show.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) screen[y * SCREEN_WIDTH + x] = static_cast<uint8_t>((x / 7 + y) % 16);
    temp_dir dir;
    ASSERT_TRUE(write_screen_png((dir / "shot.png").c_str(), screen.data()));

    const png_contents png = read_png(dir / "shot.png");
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 350u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    const uint32_t expected_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // Fatal on purpose, as the loop below indexes 16 entries.
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ega_palette[i], expected_palette[i]) << i;
        const png_color& entry = png.palette[i];
        // Packs the entry as 0xRRGGBB: red AA, green 55, blue 00 make 0xAA5500.
        EXPECT_EQ(uint32_t{entry.red} << 16 | uint32_t{entry.green} << 8 | entry.blue, expected_palette[i]) << i;
    }
    EXPECT_EQ(png.pixels, screen);
}

TEST(PngShot, AnUnwritablePathIsReported) {
    const std::vector<uint8_t> screen(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
    temp_dir dir;
    EXPECT_FALSE(write_screen_png((dir / "no such folder" / "shot.png").c_str(), screen.data()));
}

}  // namespace
