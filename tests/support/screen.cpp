#include "support/screen.h"

#include <png.h>

#include <algorithm>

#include "platform/graphics.h"
#include "platform/png_shot.h"

screen snapshot() {
    const uint8_t* pixels = graphics_framebuffer();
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
        const uint32_t value = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
        const auto found = std::find(ega_palette, ega_palette + 16, value);
        colours.push_back(found == ega_palette + 16 ? -1 : static_cast<int>(found - ega_palette));
    }
    return colours;
}
