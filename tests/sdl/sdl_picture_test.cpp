// Where the screen goes in the window, and how large the window opens.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/sdl/sdl_picture.h"

void PrintTo(const picture_rect& r, std::ostream* out) {
    *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
void PrintTo(const picture_size& s, std::ostream* out) { *out << s.width << "x" << s.height; }

namespace {

constexpr picture_aspect monitor = picture_aspect::four_by_three;
constexpr picture_aspect square = picture_aspect::square;

TEST(SdlPicture, TheSettingChoosesSquarePixels) {
    EXPECT_EQ(picture_aspect_from(nullptr), monitor);
    EXPECT_EQ(picture_aspect_from(""), monitor);
    EXPECT_EQ(picture_aspect_from("4:3"), monitor);
    EXPECT_EQ(picture_aspect_from("square"), square);
}

TEST(SdlPicture, TheWindowOpensAtAWholeMultipleThatFitsTheDesktop) {
    struct desktop_case {
        picture_aspect aspect;
        int usable_width, usable_height;
        picture_size window;
    };
    const desktop_case cases[] = {
        {monitor, 1280, 1024, {640, 480}},   // 2x would fill it edge to edge
        {monitor, 1920, 1040, {640, 480}},   // limited by the height
        {monitor, 2560, 1400, {1280, 960}},
        {monitor, 3840, 2120, {1920, 1440}},
        {monitor, 600, 400, {640, 480}},     // at least 1x
        {square, 1920, 1040, {1280, 700}},
        {square, 1280, 1024, {640, 350}},
    };
    for (const desktop_case& c : cases)
        EXPECT_EQ(initial_window_size(c.aspect, c.usable_width, c.usable_height), c.window)
            << c.usable_width << "x" << c.usable_height;
}

TEST(SdlPicture, ThePictureKeepsItsAspectBetweenBlackBars) {
    struct output_case {
        picture_aspect aspect;
        int output_width, output_height;
        picture_rect placed;
    };
    const output_case cases[] = {
        {monitor, 640, 480, {0, 0, 640, 480}},
        {monitor, 1000, 480, {180, 0, 640, 480}},     // bars left and right
        {monitor, 640, 700, {0, 110, 640, 480}},      // bars above and below
        {monitor, 1920, 1080, {240, 0, 1440, 1080}},  // a fullscreen desktop
        {monitor, 801, 601, {0, 0, 801, 600}},
        {square, 640, 350, {0, 0, 640, 350}},
        {square, 1400, 800, {60, 50, 1280, 700}},     // the largest whole factor
        {square, 1279, 1000, {319, 325, 640, 350}},
        {square, 320, 350, {0, 87, 320, 175}},        // smaller than 1x: fitted
        {monitor, 0, 0, {0, 0, 0, 0}},                // minimised
    };
    for (const output_case& c : cases)
        EXPECT_EQ(picture_placement(c.aspect, c.output_width, c.output_height), c.placed)
            << c.output_width << "x" << c.output_height;
}

TEST(SdlPicture, AWindowPointIsTheScreenPixelUnderIt) {
    struct point_case {
        picture_rect placed;
        int x, y;
        bool on_picture;
        int column, row;
    };
    const point_case cases[] = {
        {{0, 0, 640, 480}, 0, 0, true, 0, 0},
        {{0, 0, 640, 480}, 639, 479, true, 639, 349},
        {{0, 0, 640, 480}, 320, 240, true, 320, 175},
        {{180, 0, 640, 480}, 500, 100, true, 320, 72},      // right of a bar
        {{240, 0, 1440, 1080}, 1679, 1079, true, 639, 349},  // the last pixel of a fullscreen picture
        {{240, 0, 1440, 1080}, 242, 3, true, 0, 0},          // a screen pixel is 2.25 output pixels wide
        {{240, 0, 1440, 1080}, 243, 3, true, 1, 0},
        {{180, 0, 640, 480}, 100, 100, false, 0, 72},       // on the bar: the nearest edge
        {{180, 0, 640, 480}, 900, 500, false, 639, 349},
        {{0, 110, 640, 480}, 10, 109, false, 10, 0},
        {{0, 0, 0, 0}, 5, 5, false, 0, 0},                   // minimised
    };
    for (const point_case& c : cases) {
        int column = -1, row = -1;
        EXPECT_EQ(screen_point(c.placed, c.x, c.y, &column, &row), c.on_picture) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST(SdlPicture, TheSharpEnlargementReachesTheDestination) {
    struct destination_case {
        int width, height;
        picture_size sharp;
    };
    const destination_case cases[] = {
        {640, 480, {640, 700}},     // rows doubled, then shrunk to 480
        {640, 350, {640, 350}},     // nothing to stretch
        {1280, 700, {1280, 700}},
        {1440, 1080, {1920, 1400}},
        {801, 600, {1280, 700}},
        {320, 175, {640, 350}},     // never below 1x
        {0, 0, {640, 350}},
    };
    for (const destination_case& c : cases)
        EXPECT_EQ(sharp_size(c.width, c.height), c.sharp) << c.width << "x" << c.height;
}

}  // namespace
