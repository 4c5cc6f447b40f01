/*
 * Reduces a picture to one colour number per pixel, so that tests compare plain vectors, and runs
 * the in-process graphics they draw on. SetUp opens graphics, and press then replaces the keyboard
 * with a script. TearDown takes the script away and drops waiting keys before it closes graphics.
 */
#include "support/screen.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/script/keyscript.h"

screen snapshot() {
    const uint8_t* pixels = framebuffer_pixels;
    return screen(pixels, pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
}

std::vector<int> read_shot(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<int> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // The three bytes join as 0xRRGGBB to be looked up in the palette: 0x12, 0x34, 0x56 give
        // 0x123456.
        const uint32_t value = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
        const auto found = std::find(ega_palette, ega_palette + 16, value);
        colours.push_back(found == ega_palette + 16 ? -1 : static_cast<int>(found - ega_palette));
    }
    return colours;
}

void headless_screen_test::SetUp() {
    setenv("KELDAR_VIDEO", "headless", 1);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, nullptr);
    ASSERT_EQ(graphresult(), grOk);
}

void headless_screen_test::TearDown() {
    keyscript_uninstall();
    console_flush_keys();
    closegraph();
}

void press(const std::string& script) {
    std::vector<script_step> steps;
    std::string error;
    // Parsing comes first, so a faulty script leaves the keyboard as it was. The assertion ends
    // press alone; the calling test runs on.
    ASSERT_TRUE(parse_key_script(script, &steps, &error)) << error;
    console_flush_keys();
    keyscript_install(steps);
}
