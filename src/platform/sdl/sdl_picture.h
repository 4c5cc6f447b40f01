// Where the 640 x 350 screen goes in the window. EGA pixels were taller
// than wide: the monitor showed the 350 lines as a 4:3 picture, so by
// default the screen is shown as 640 x 480. It is first enlarged by whole
// factors with hard pixel edges, then stretched smoothly the rest of the
// way, which keeps it sharp without uneven rows.
#pragma once

enum class picture_aspect {
    four_by_three,  // the monitor's picture
    square,         // square pixels, whole factors only (KELDAR_ASPECT=square)
};

struct picture_size {
    int width = 0, height = 0;
    bool operator==(const picture_size&) const = default;
};

struct picture_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const picture_rect&) const = default;
};

// From the KELDAR_ASPECT setting (null when unset).
picture_aspect picture_aspect_from(const char* setting);

// The picture at 1x: 640 x 480 or 640 x 350.
picture_size picture_unit(picture_aspect aspect);

// The window's first size: the largest whole multiple of the picture that
// fits in nine tenths of the usable desktop, and at least 1x.
picture_size initial_window_size(picture_aspect aspect, int usable_width, int usable_height);

// The picture's rectangle in an output of the given size, centred, with
// black bars where its aspect leaves room. Square pixels keep a whole
// factor while one fits.
picture_rect picture_placement(picture_aspect aspect, int output_width, int output_height);

// The sharp enlargement of the screen that the smooth stretch to
// destination starts from: the smallest whole factors, across and down,
// that reach the destination, so the stretch only ever shrinks.
picture_size sharp_size(int destination_width, int destination_height);

// The screen's pixel under the point (x, y) of an output where the picture
// lies at `placed`: false outside the picture. `column` and `row` are then
// the nearest pixel on the screen's edge, for a drag let go beyond it.
bool screen_point(const picture_rect& placed, int x, int y, int* column, int* row);
