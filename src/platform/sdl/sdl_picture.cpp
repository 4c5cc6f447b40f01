/*
 * Turns output sizes in pixels into the picture's place and scale, and output points back into
 * screen pixels. The sizes start from picture_unit, whose 1x picture is multiplied by a whole
 * factor or scaled by fit. Nothing is stored here, so screen_point depends on the caller passing
 * the rectangle the picture was really drawn in.
 */
#include "platform/sdl/sdl_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/base/framebuffer.h"

namespace {

// The largest rectangle of the unit's aspect inside the output, centred.
picture_rect fit(picture_size unit, int output_width, int output_height) {
    picture_rect placed;
    // Comparing cross products finds the limiting side without rounding. For a 640 x 480 unit in
    // 1000 x 600, 480000 exceeds 384000, so the height limits: 800 x 600 at x = 100.
    if (static_cast<long>(output_width) * unit.height <= static_cast<long>(output_height) * unit.width) {
        placed.width = output_width;
        placed.height = static_cast<int>(static_cast<long>(output_width) * unit.height / unit.width);
    } else {
        placed.height = output_height;
        placed.width = static_cast<int>(static_cast<long>(output_height) * unit.width / unit.height);
    }
    placed.x = (output_width - placed.width) / 2;
    placed.y = (output_height - placed.height) / 2;
    return placed;
}

// Rounds up, and gives at least 1 even for a destination of size 0.
int ceiling_ratio(int value, int unit) { return std::max(1, (value + unit - 1) / unit); }

}  // namespace

picture_aspect picture_aspect_from(const char* setting) {
    if (setting && std::strcmp(setting, "square") == 0) return picture_aspect::square;
    return picture_aspect::four_by_three;
}

picture_size picture_unit(picture_aspect aspect) {
    if (aspect == picture_aspect::square) return {SCREEN_WIDTH, SCREEN_HEIGHT};
    return {SCREEN_WIDTH, SCREEN_WIDTH * 3 / 4};
}

picture_size initial_window_size(picture_aspect aspect, int usable_width, int usable_height) {
    picture_size unit = picture_unit(aspect);
    // With 2560 x 1400 usable and a 640 x 480 unit, 3 fit across and 2 down, so the window is 1280
    // x 960.
    long across = static_cast<long>(usable_width) * 9 / (10L * unit.width);
    long down = static_cast<long>(usable_height) * 9 / (10L * unit.height);
    int factor = static_cast<int>(std::max(1L, std::min(across, down)));
    return {unit.width * factor, unit.height * factor};
}

picture_rect picture_placement(picture_aspect aspect, int output_width, int output_height) {
    picture_size unit = picture_unit(aspect);
    if (aspect == picture_aspect::square) {
        int factor = std::min(output_width / unit.width, output_height / unit.height);
        // In an output smaller than 1x the factor is 0, and fit shrinks the picture instead.
        if (factor >= 1) {
            int width = unit.width * factor, height = unit.height * factor;
            return {(output_width - width) / 2, (output_height - height) / 2, width, height};
        }
    }
    return fit(unit, output_width, output_height);
}

// A 1000 x 750 destination takes factors 2 and 3, giving 1280 x 1050.
picture_size sharp_size(int destination_width, int destination_height) {
    return {SCREEN_WIDTH * ceiling_ratio(destination_width, SCREEN_WIDTH),
            SCREEN_HEIGHT * ceiling_ratio(destination_height, SCREEN_HEIGHT)};
}

bool screen_point(const picture_rect& placed, int x, int y, int* column, int* row) {
    if (placed.width <= 0 || placed.height <= 0) {
        *column = *row = 0;
        return false;
    }
    // Counted in whole output pixels from the picture's corner; the picture
    // spans placed.width of them for the screen's 640 columns.
    const long across = static_cast<long>(x - placed.x) * SCREEN_WIDTH;
    const long down = static_cast<long>(y - placed.y) * SCREEN_HEIGHT;
    // Division truncates towards zero, so a point just left of the picture would otherwise count
    // as column 0.
    const long at_column = across < 0 ? -1 : across / placed.width;
    const long at_row = down < 0 ? -1 : down / placed.height;
    *column = static_cast<int>(std::clamp<long>(at_column, 0, SCREEN_WIDTH - 1));
    *row = static_cast<int>(std::clamp<long>(at_row, 0, SCREEN_HEIGHT - 1));
    return at_column == *column && at_row == *row;
}
