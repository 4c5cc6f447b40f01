// The software renderer on exact pixels: lines, boxes, bars, text, images,
// viewports and clipping, in copy and exclusive-or mode.
#include "platform/graphics/graphics.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/screen.h"
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/font.h"

namespace {

using point = std::pair<int, int>;
using points = std::set<point>;

// Reads the framebuffer directly in screen coordinates, row by row, so neither the viewport nor
// getpixel takes part in the check. There is no range check: x and y must lie on the screen.
int pixel(int x, int y) { return framebuffer_pixels[y * SCREEN_WIDTH + x]; }

// The pixels whose colour differs between two screens.
points changed(const screen& before, const screen& after) {
    // A pixel redrawn in the colour it already had does not count as changed. The copy-mode tests
    // therefore check two things: that the expected pixels hold the new colour, and that no
    // changed pixel lies outside them.
    points result;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (before[y * SCREEN_WIDTH + x] != after[y * SCREEN_WIDTH + x]) result.insert({x, y});
    return result;
}

// The pixels of colour `color`.
points of_color(int color) {
    points result;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (pixel(x, y) == color) result.insert({x, y});
    return result;
}

// Both corners are included, so equal corners give one pixel. Corners in the wrong order give an
// empty set, which is why callers with swapped boxes sort them first.
points box_pixels(int left, int top, int right, int bottom) {
    points result;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) result.insert({x, y});
    return result;
}

// A box of width or height zero keeps all its pixels, as each of them lies on an edge; the set
// holds shared corners and coinciding sides once.
points outline_pixels(int left, int top, int right, int bottom) {
    points result;
    for (auto [x, y] : box_pixels(left, top, right, bottom))
        if (x == left || x == right || y == top || y == bottom) result.insert({x, y});
    return result;
}

points offset_by(const points& in, int dx, int dy) {
    points out;
    for (auto [x, y] : in) out.insert({x + dx, y + dy});
    return out;
}

points inside(const points& in, int left, int top, int right, int bottom) {
    points out;
    for (auto [x, y] : in)
        if (x >= left && x <= right && y >= top && y <= bottom) out.insert({x, y});
    return out;
}

// Neighbouring pixels differ, so a pixel drawn twice or left out shows.
void draw_pattern() {
    // putpixel counts from the viewport's origin, so the pattern needs the whole screen as its
    // viewport; the caller's viewport is put back afterwards. In row 0 the colours run 0, 1, 2, 3
    // and in row 1 they run 3, 2, 1, 0. All sixteen colours occur, so some pixels already have
    // whatever colour a test draws next.
    viewporttype view;
    getviewsettings(&view);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) putpixel(x, y, (x ^ (y * 3)) & 15);
    setviewport(view.left, view.top, view.right, view.bottom, view.clip);
}

void whole_screen() { setviewport(0, 0, getmaxx(), getmaxy(), 1); }

// The plain incremental Bresenham line, from the end with the smaller major
// coordinate, unclipped.
points reference_line(int x0, int y0, int x1, int y1) {
    // Equal distances count as x-major. Swapping the ends when the major coordinate falls makes a
    // line and its reverse give the same pixels.
    const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    if (x_major ? x1 < x0 : y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int major = x_major ? x1 - x0 : y1 - y0;
    const int minor_delta = x_major ? y1 - y0 : x1 - x0;
    const int minor = std::abs(minor_delta);
    const int sign = minor_delta < 0 ? -1 : 1;
    points result;
    // The step is taken only when d is above zero, so an exact midpoint stays on the side of the
    // starting end. For (0,0)-(4,2), d is 0 at x = 0 and 4 at x = 1, which moves the row for x =
    // 2; it is 0 again there, so x = 3 stays in row 1 and x = 4 reaches row 2. The doubled lengths
    // must fit an int, so ends near the int limits are not for this function.
    int d = 2 * minor - major, moved = 0;
    for (int i = 0; i <= major; ++i) {
        result.insert(x_major ? point{x0 + i, y0 + moved} : point{x0 + moved, y0 + i});
        if (d > 0) {
            moved += sign;
            d -= 2 * major;
        }
        d += 2 * minor;
    }
    return result;
}

// A fixed sequence of numbers in [low, high].
class numbers {
public:
    int next(int low, int high) {
        // The unsigned product wraps around by definition, and the fixed start gives the same
        // sequence in each run. The result comes from the upper bits because the low bits of such
        // a generator repeat after short periods. high must not be below low, or the remainder has
        // no valid divisor.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<int>((state_ >> 33) % static_cast<uint64_t>(high - low + 1));
    }

private:
    uint64_t state_ = 12345;
};

class Graphics : public headless_screen_test {};

TEST_F(Graphics, InitgraphStartsFromAClearScreenAndTheDefaults) {
    setcolor(4);
    setbkcolor(2);
    setfillstyle(EMPTY_FILL, 3);
    setwritemode(XOR_PUT);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    draw_pattern();
    setviewport(10, 10, 20, 20, 0);
    moveto(5, 6);
    // Colours, fill, write mode, text settings, viewport and position have all been moved off
    // their defaults by now, so a setting that outlived closegraph and initgraph would show in the
    // checks below.
    closegraph();
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, nullptr);
    ASSERT_EQ(graphresult(), grOk);
    EXPECT_EQ(driver, EGA);
    EXPECT_EQ(mode, EGAHI);
    EXPECT_TRUE(graphics_active());

    // The whole screen is counted before the drawing further down puts white pixels on it.
    EXPECT_EQ(of_color(0).size(), size_t{SCREEN_WIDTH * SCREEN_HEIGHT});
    viewporttype view;
    getviewsettings(&view);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 639);
    EXPECT_EQ(view.bottom, 349);
    EXPECT_EQ(view.clip, 1);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 349);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getbkcolor(), 0);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(textwidth("ab"), 16);
    EXPECT_EQ(textheight("ab"), 8);

    // Solid white fill, copy mode, text at its top-left corner.
    bar(0, 0, 1, 0);
    // Drawn twice on purpose: in exclusive-or mode the second line would erase the first, so white
    // pixels here prove copy mode.
    line(0, 2, 1, 2);
    line(0, 2, 1, 2);
    // This character fills its whole 8 by 8 cell, so the box from 100 to 107 shows the text size,
    // the justification and the colour at once.
    outtextxy(100, 100, "\xDB");
    EXPECT_EQ(points({{0, 0}, {1, 0}, {0, 2}, {1, 2}}), inside(of_color(15), 0, 0, 5, 5));
    EXPECT_EQ(box_pixels(100, 100, 107, 107), inside(of_color(15), 50, 50, 200, 200));
}

TEST_F(Graphics, InitgraphRefusesOtherDriversAndModes) {
    struct request {
        int driver, mode, result;
    };
    const request requests[] = {{9, 2, grInvalidDriver}, {EGA, 0, grInvalidMode}};
    // initgraph writes through both pointers, so each round passes copies and keeps the request
    // for the messages. On refusal the driver variable receives the error code. The first
    // graphresult call returns that code and clears it, so the order of the two calls matters.
    for (const request& r : requests) {
        int driver = r.driver, mode = r.mode;
        initgraph(&driver, &mode, nullptr);
        EXPECT_EQ(graphresult(), r.result) << r.driver << " " << r.mode;
        EXPECT_EQ(driver, r.result);
        EXPECT_EQ(graphresult(), grOk) << "graphresult resets";
        EXPECT_STRNE(grapherrormsg(r.result), "");
    }
    EXPECT_GE(registerbgidriver(EGAVGA_driver), 0);
    EXPECT_GE(registerbgifont(triplex_font), 0);
}

TEST_F(Graphics, NoDisplayGivesItsReasonAsTheMessage) {
    closegraph();
    EXPECT_FALSE(graphics_active());
    setenv("KELDAR_VIDEO", "nowhere", 1);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, nullptr);
    // The environment belongs to the whole process, so the headless setting returns as soon as
    // initgraph has read the other one, before anything is checked.
    setenv("KELDAR_VIDEO", "headless", 1);
    EXPECT_FALSE(graphics_active());
    EXPECT_EQ(driver, grNotDetected);
    EXPECT_EQ(graphresult(), grNotDetected);
    const std::string message = grapherrormsg(grNotDetected);
    EXPECT_NE(message.find("nowhere"), std::string::npos) << message;
}

// The expected pixels are relative to the viewport's origin, as the ends are; the test shifts them
// to screen coordinates.
struct line_case {
    int x0, y0, x1, y1;
    points expected;
};

// Midpoints go toward the end with the smaller major coordinate.
const line_case line_cases[] = {
    {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
    {2, 5, 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
    {3, 3, 3, 3, {{3, 3}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {0, 4, 4, 2, {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}},
    {1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    {2, 4, 1, 0, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    {5, 0, 0, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}}},
};

TEST_F(Graphics, LinesAreExactInCopyAndExclusiveOrMode) {
    for (const line_case& c : line_cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")");
        // In a viewport, so its origin must be applied.
        setviewport(100, 50, 300, 200, 1);
        // The origin (100,50) is added by hand because snapshots and pixel use screen coordinates.
        // A line that ignored the viewport would land elsewhere and fail.
        const points expected = offset_by(c.expected, 100, 50);
        draw_pattern();
        const screen pattern = snapshot();

        setwritemode(COPY_PUT);
        setcolor(0x10);  // colour 0, given with a bit above the four
        line(c.x0, c.y0, c.x1, c.y1);
        points black = changed(pattern, snapshot());
        for (auto [x, y] : expected) EXPECT_EQ(pixel(x, y), 0) << x << "," << y;
        for (auto [x, y] : black) EXPECT_TRUE(expected.count({x, y})) << x << "," << y;

        // The black line has to go before the next comparison with the saved pattern. Exclusive-or
        // with 15 flips all four bits, so a pixel drawn once differs whatever its colour, while
        // one drawn twice is back to its old colour and missing from the set.
        draw_pattern();
        setwritemode(XOR_PUT);
        setcolor(15);
        moveto(c.x0, c.y0);
        lineto(c.x1, c.y1);
        EXPECT_EQ(getx(), c.x1);
        EXPECT_EQ(gety(), c.y1);
        EXPECT_EQ(changed(pattern, snapshot()), expected) << "each pixel exclusive-ored once";
        // The position is now at the second end, so this goes back to the first. It restores the
        // pattern only if both directions choose the same pixels, midpoints included.
        linerel(c.x0 - c.x1, c.y0 - c.y1);
        EXPECT_EQ(getx(), c.x0);
        EXPECT_EQ(gety(), c.y0);
        EXPECT_EQ(snapshot(), pattern) << "the reverse line takes it away again";
        moveto(7, 8);
        // The two identical lines cancel out, which leaves the pattern whole while showing that
        // line does not move the position from (7,8).
        line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(getx(), 7) << "line leaves the current position";
        EXPECT_EQ(gety(), 8);
        line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(snapshot(), pattern);
    }
}

// Lines that cross the edges of the drawing area keep exactly the pixels
// the whole line has there.
TEST_F(Graphics, ClippedLinesKeepTheirPixels) {
    struct area {
        int left, top, right, bottom, clip;
    };
    // The whole screen, a clipped viewport, and the same viewport without clipping, where only the
    // screen's edges cut the line.
    const area areas[] = {{0, 0, 639, 349, 1}, {100, 50, 300, 200, 1}, {100, 50, 300, 200, 0}};
    numbers random;
    for (const area& a : areas) {
        for (int n = 0; n < 300; ++n) {
            // Each value is drawn in its own initializer, so the order of the calls is fixed and a
            // failing line comes up again in the next run. The ranges reach well past the screen,
            // so ends fall on either side of it as well as on it.
            const int x0 = random.next(-900, 900), y0 = random.next(-600, 600);
            const int x1 = random.next(-900, 900), y1 = random.next(-600, 600);
            SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") in "
                                            << a.left << "," << a.top << " clip " << a.clip);
            // The black bar has to cover the screen, so it is drawn before the viewport under test
            // is set; afterwards it would be shifted and perhaps clipped.
            whole_screen();
            setwritemode(COPY_PUT);
            setfillstyle(SOLID_FILL, 0);
            bar(0, 0, 639, 349);
            setviewport(a.left, a.top, a.right, a.bottom, a.clip);
            // On black, exclusive-or with 12 gives 12 just as copying does, so both modes share
            // one expected set. A pixel drawn twice would turn black again in exclusive-or mode.
            setwritemode(n % 2 == 0 ? XOR_PUT : COPY_PUT);
            setcolor(12);
            line(x0, y0, x1, y1);
            const points whole = offset_by(reference_line(x0, y0, x1, y1), a.left, a.top);
            const points expected = a.clip ? inside(whole, a.left, a.top, a.right, a.bottom)
                                           : inside(whole, 0, 0, getmaxx(), getmaxy());
            ASSERT_EQ(of_color(12), expected);
        }
    }
}

TEST_F(Graphics, LinesWithFarAwayEndsNeitherOverflowNorHang) {
    setcolor(5);
    // From -2e9 to 2e9 in x, one row down: the step comes after x = 0.
    line(-2000000000, 5, 2000000000, 6);
    // The difference in x is 4e9, more than a 32-bit int holds. At x = 0 the line is exactly
    // halfway between rows 5 and 6, and the midpoint stays with the end of smaller x: column 0 is
    // in row 5, the rest in row 6.
    points expected = {{0, 5}};
    for (int x = 1; x <= 639; ++x) expected.insert({x, 6});
    EXPECT_EQ(of_color(5), expected);

    setcolor(6);
    setviewport(600, 300, 639, 349, 0);
    line(0, 0, 2147483647, 2147483647);  // the viewport origin plus INT_MAX
    points diagonal;
    // The right edge ends the diagonal first: 40 columns from 600 to 639, reaching row 339 of 349.
    for (int i = 0; i < 40; ++i) diagonal.insert({600 + i, 300 + i});
    EXPECT_EQ(of_color(6), diagonal);
}

struct box_case {
    int left, top, right, bottom;
};

// Ordinary, swapped corners, width zero, height zero, one pixel, two wide.
const box_case box_cases[] = {{10, 10, 20, 15}, {20, 15, 10, 10}, {30, 10, 30, 20},
                              {5, 40, 25, 40},  {50, 50, 50, 50}, {60, 60, 61, 70}};

TEST_F(Graphics, RectangleTouchesEachOutlinePixelOnce) {
    for (const box_case& c : box_cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        // The corners are sorted here because some cases give them swapped, then moved by the
        // viewport's origin (3,2).
        const points expected = offset_by(outline_pixels(std::min(c.left, c.right), std::min(c.top, c.bottom),
                                                         std::max(c.left, c.right), std::max(c.top, c.bottom)),
                                          3, 2);
        setviewport(3, 2, 639, 349, 1);
        draw_pattern();
        const screen pattern = snapshot();
        setwritemode(XOR_PUT);
        setcolor(14);
        rectangle(c.left, c.top, c.right, c.bottom);
        // A corner belongs to two sides, and in a box of width zero such as (30,10)-(30,20) the
        // left and right sides coincide. Drawing either twice would cancel it in exclusive-or mode
        // and leave a gap in this set.
        EXPECT_EQ(changed(pattern, snapshot()), expected);
        rectangle(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(snapshot(), pattern);

        // The second rectangle has restored the pattern, so the same snapshot still serves as the
        // starting point for copy mode.
        setwritemode(COPY_PUT);
        setcolor(0);
        rectangle(c.left, c.top, c.right, c.bottom);
        for (auto [x, y] : expected) EXPECT_EQ(pixel(x, y), 0);
        for (auto [x, y] : changed(pattern, snapshot())) EXPECT_TRUE(expected.count({x, y}));
    }
}

TEST_F(Graphics, BarFillsWithoutOutlineInEveryWriteMode) {
    for (const box_case& c : box_cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        whole_screen();
        // cleardevice fills with the current background colour. Clearing to 0 first and choosing 2
        // afterwards means that colour 2 can only come from the empty-fill bar below; the round
        // before has left the background at 2.
        setbkcolor(0);
        cleardevice();
        setbkcolor(2);
        setcolor(15);
        setwritemode(XOR_PUT);  // not for bars
        const points expected = box_pixels(std::min(c.left, c.right), std::min(c.top, c.bottom),
                                           std::max(c.left, c.right), std::max(c.top, c.bottom));
        setfillstyle(SOLID_FILL, 56);  // dark grey's palette code: 8
        bar(c.left, c.top, c.right, c.bottom);
        bar(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(of_color(8), expected);
        // An empty fill ignores its own colour: the bar must come out in background colour 2, not
        // 4. It also covers the solid bar completely.
        setfillstyle(EMPTY_FILL, 4);  // the background colour
        bar(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(of_color(2), expected);
    }
}

TEST_F(Graphics, Bar3dOutlinesItsFrontFaceInCopyMode) {
    setcolor(3);
    setfillstyle(SOLID_FILL, 1);
    setwritemode(XOR_PUT);  // not for bars, their outlines included
    // With depth 0 and no top only the front face remains. Drawing it twice would cancel both fill
    // and outline if exclusive-or applied, and the fill must stop one pixel inside the outline, at
    // 1 to 638 and 1 to 348.
    bar3d(0, 0, 639, 349, 0, 0);
    bar3d(0, 0, 639, 349, 0, 0);
    EXPECT_EQ(of_color(3), outline_pixels(0, 0, 639, 349));
    EXPECT_EQ(of_color(1), box_pixels(1, 1, 638, 348));
}

TEST_F(Graphics, Bar3dWithDepthDrawsTheSideAndTheTopIfAsked) {
    for (int topflag : {0, 1}) {
        SCOPED_TRACE(topflag);
        cleardevice();
        setcolor(15);
        setfillstyle(SOLID_FILL, 4);
        bar3d(100, 100, 140, 160, 10, topflag);
        EXPECT_EQ(of_color(4), box_pixels(101, 101, 139, 159));
        const points white = of_color(15);
        // Depth 10 moves the back 10 to the right and 10 up, so the corner (140,160) goes to
        // (150,150) and (140,100) to (150,90). The slanted edges are true diagonals with one pixel
        // in each column. Only the front face is filled; the side and top are outlines.
        points side = outline_pixels(100, 100, 140, 160);
        for (int i = 0; i <= 10; ++i) {
            side.insert({140 + i, 160 - i});  // lower edge of the side
            side.insert({140 + i, 100 - i});  // upper edge of the side
        }
        for (int y = 90; y <= 150; ++y) side.insert({150, y});  // back edge
        points top;
        for (int i = 0; i <= 10; ++i) top.insert({100 + i, 100 - i});
        for (int x = 110; x <= 150; ++x) top.insert({x, 90});
        points expected = side;
        if (topflag) expected.insert(top.begin(), top.end());
        EXPECT_EQ(white, expected);
    }
}

TEST_F(Graphics, ViewportClipsAndPlacesEveryPrimitive) {
    draw_pattern();
    const screen pattern = snapshot();
    setviewport(100, 50, 199, 99, 1);
    setcolor(1);
    setfillstyle(SOLID_FILL, 1);
    // The bar overshoots the viewport on all four sides, and the two putpixel calls fall one
    // column left and one column right of it. The pattern holds 5 and 14 at those places, so a
    // stray pixel of colour 1 would count as a change.
    bar(-50, -50, 500, 500);
    putpixel(-1, 0, 1);
    putpixel(100, 0, 1);
    for (auto [x, y] : changed(pattern, snapshot())) EXPECT_TRUE(x >= 100 && x <= 199 && y >= 50 && y <= 99);
    EXPECT_EQ(inside(of_color(1), 100, 50, 199, 99), box_pixels(100, 50, 199, 99));
    EXPECT_EQ(getpixel(0, 0), 1);
    EXPECT_EQ(getpixel(-1, 0), pattern[50 * SCREEN_WIDTH + 99]) << "reading is not clipped";

    // Without clipping only the screen's edge holds the drawing back.
    whole_screen();
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 639, 349);
    setviewport(600, 300, 639, 349, 0);
    setfillstyle(SOLID_FILL, 0);
    // Relative to (600,300) the bar starts at (590,290), outside the viewport but on the screen,
    // and its far corner (700,400) is cut back to (639,349).
    bar(-10, -10, 100, 100);
    EXPECT_EQ(of_color(0), box_pixels(590, 290, 639, 349));

    viewporttype view;
    getviewsettings(&view);
    EXPECT_EQ(view.left, 600);
    EXPECT_EQ(view.clip, 0);
    // Column 640 is one past the last. A refused viewport sets the error and leaves the previous
    // one in force, as the second reading shows.
    setviewport(10, 10, 640, 20, 1);  // off the screen: refused
    EXPECT_EQ(graphresult(), grError);
    getviewsettings(&view);
    EXPECT_EQ(view.left, 600);
}

TEST_F(Graphics, ClearingUsesTheBackgroundColour) {
    draw_pattern();
    const screen pattern = snapshot();
    setbkcolor(0x14);  // 4
    setviewport(10, 20, 29, 39, 0);
    moveto(5, 5);
    // Clipping is off here, yet only the viewport's own rectangle may be cleared. The position
    // returns to the origin, so it is moved away again before cleardevice is checked for the same
    // effect; cleardevice covers the whole screen whatever the viewport.
    clearviewport();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    for (auto [x, y] : changed(pattern, snapshot())) EXPECT_TRUE(x >= 10 && x <= 29 && y >= 20 && y <= 39);
    EXPECT_EQ(inside(of_color(4), 10, 20, 29, 39), box_pixels(10, 20, 29, 39));

    moveto(5, 5);
    cleardevice();
    EXPECT_EQ(of_color(4).size(), size_t{SCREEN_WIDTH * SCREEN_HEIGHT});
    EXPECT_EQ(getx(), 0);
}

TEST_F(Graphics, ColoursKeepTheirLowFourBits) {
    // 56 is 0x38, 17 is 0x11 and 0x1F is 31: their low four bits are 8, 1 and 15. Setting and
    // reading back must agree on the reduced value.
    setcolor(56);
    EXPECT_EQ(getcolor(), 8);
    setbkcolor(17);
    EXPECT_EQ(getbkcolor(), 1);
    putpixel(3, 3, 0x1F);
    EXPECT_EQ(getpixel(3, 3), 15);
}

TEST_F(Graphics, DrawingBumpsTheGeneration) {
    uint64_t seen = framebuffer_generation;
    // Each call also remembers the current generation, so it answers only for what happened since
    // the call before. Calling it twice after one drawing would give false the second time.
    auto bumped = [&seen] {
        const uint64_t now = framebuffer_generation;
        const bool changed_since = now != seen;
        seen = now;
        return changed_since;
    };
    setcolor(3);
    getpixel(1, 1);
    moveto(4, 4);
    EXPECT_FALSE(bumped());
    lineto(10, 10);
    EXPECT_TRUE(bumped());
    bar(1, 1, 2, 2);
    EXPECT_TRUE(bumped());
    outtextxy(5, 5, "x");
    EXPECT_TRUE(bumped());
    cleardevice();
    EXPECT_TRUE(bumped());
}

TEST_F(Graphics, TextDrawsOnlyTheGlyphsSetPixels) {
    draw_pattern();
    const screen pattern = snapshot();
    setcolor(14);
    outtextxy(20, 30, "A\xDB");
    points expected;
    for (int c = 0; c < 2; ++c) {
        // The cast keeps the index positive where char is signed. The highest bit of a row is its
        // leftmost pixel, so a row byte of 0xC0 sets columns 0 and 1. Clear bits must leave the
        // pattern behind the letter untouched.
        const uint8_t* glyph = font8x8[static_cast<uint8_t>("A\xDB"[c])];
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (glyph[row] & (0x80 >> column)) expected.insert({20 + 8 * c + column, 30 + row});
    }
    for (auto [x, y] : expected) EXPECT_EQ(pixel(x, y), 14) << x << "," << y;
    for (auto [x, y] : changed(pattern, snapshot())) EXPECT_TRUE(expected.count({x, y})) << x << "," << y;
}

// x and y are relative to the viewport and mean the point the text is justified to, while left and
// top are screen coordinates.
struct placement_case {
    int view_left, view_top, view_right, view_bottom;
    int horiz, vert, size;
    int x, y;
    const char* text;
    int left, top;  // where its top-left corner lands on the screen
};

// A character is 8 pixels times the size each way. "Load File" is 72 wide, so centred on 42 + 290
// = 332 it starts at 296, and centred on 151 + 5 = 156 it starts at 152. Right and bottom take off
// the full size: 100 + 200 - 24 = 276 and 100 + 100 - 8 = 192.
const placement_case placement_cases[] = {
    {0, 0, 639, 349, LEFT_TEXT, TOP_TEXT, 1, 10, 340, "Done.", 10, 340},
    {42, 151, 619, 160, CENTER_TEXT, CENTER_TEXT, 1, 290, 5, "Load File", 296, 152},
    {100, 100, 500, 300, RIGHT_TEXT, BOTTOM_TEXT, 1, 200, 100, "abc", 276, 192},
    {100, 100, 500, 300, CENTER_TEXT, TOP_TEXT, 2, 50, 10, "abc", 126, 110},
    {100, 100, 500, 300, LEFT_TEXT, CENTER_TEXT, 3, 7, 40, "ab", 107, 128},
};

// The same text drawn left and top at the screen point it should land on.
screen drawn_at_corner(const placement_case& c) {
    // The colour comes from the caller. Viewport, justification and text size are left changed, so
    // the caller has to set its own after this call, and clear the screen again.
    cleardevice();
    whole_screen();
    settextjustify(LEFT_TEXT, TOP_TEXT);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, c.size);
    outtextxy(c.left, c.top, c.text);
    return snapshot();
}

TEST_F(Graphics, JustifiedTextLandsWhereItsBoxIsPlaced) {
    setcolor(11);
    for (const placement_case& c : placement_cases) {
        SCOPED_TRACE(c.text);
        const screen expected = drawn_at_corner(c);
        cleardevice();
        setviewport(c.view_left, c.view_top, c.view_right, c.view_bottom, 1);
        settextjustify(c.horiz, c.vert);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, c.size);
        outtextxy(c.x, c.y, c.text);
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST_F(Graphics, TextIsClippedToTheViewportPixelByPixel) {
    setcolor(15);
    const std::string title = "Load File";
    whole_screen();
    outtextxy(296, 152, title.c_str());
    const points whole = of_color(15);
    cleardevice();
    setviewport(300, 153, 320, 157, 1);
    // (-4,-1) from the origin (300,153) is the same screen point (296,152) as the unclipped text.
    // The viewport keeps rows 153 to 157 of the text's rows 152 to 159, so letters are cut
    // through.
    outtextxy(-4, -1, title.c_str());
    EXPECT_EQ(of_color(15), inside(whole, 300, 153, 320, 157));
    // Without this, two empty sets would pass as equal.
    EXPECT_FALSE(of_color(15).empty());
}

TEST_F(Graphics, OuttextMovesOnlyLeftJustifiedText) {
    struct move_case {
        int horiz, size, x_after;
    };
    // Three letters advance the position by 24 at size 1, from 10 to 34, and by 48 at size 2, to
    // 58. Centred and right-justified text leaves it at 10. The last case uses size 1, which the
    // width and height checks after the loop rely on.
    const move_case cases[] = {{LEFT_TEXT, 1, 34}, {LEFT_TEXT, 2, 58}, {CENTER_TEXT, 1, 10}, {RIGHT_TEXT, 1, 10}};
    for (const move_case& c : cases) {
        settextjustify(c.horiz, TOP_TEXT);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, c.size);
        moveto(10, 20);
        outtext("abc");
        EXPECT_EQ(getx(), c.x_after) << c.horiz << " " << c.size;
        EXPECT_EQ(gety(), 20);
    }
    EXPECT_EQ(textwidth("abc"), 24);
    EXPECT_EQ(textheight(""), 8);
}

// The trace is opened once per process, so these run in a fresh copy of the
// test program with the trace on standard error.
class GraphicsTrace : public Graphics {
protected:
    void SetUp() override {
        // The threadsafe style starts the test program again for the statement instead of only
        // forking, so the child does not inherit a trace that is already open. It must be set
        // before EXPECT_EXIT runs.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Graphics::SetUp();
    }
};

TEST_F(GraphicsTrace, TextClearAndClosegraphAreTraced) {
    // The variable is set before the first traced call, as the trace is opened once. Standard
    // error is in append mode so that output through it goes to the end of the file even when
    // /dev/stderr has been opened separately. The match is exact: text is logged with its screen
    // corner, colour and characters, even off the screen. "Done." is 40 wide, so " again" starts
    // at 50, and the second closegraph logs nothing.
    EXPECT_EXIT(
        {
            fcntl(STDERR_FILENO, F_SETFL, fcntl(STDERR_FILENO, F_GETFL) | O_APPEND);
            setenv("KELDAR_TRACE", "/dev/stderr", 1);
            setviewport(42, 151, 619, 160, 1);
            settextjustify(CENTER_TEXT, CENTER_TEXT);
            setcolor(14);
            outtextxy(290, 5, "Load File");
            settextjustify(LEFT_TEXT, TOP_TEXT);
            setviewport(0, 0, 639, 349, 1);
            setcolor(0x17);
            moveto(10, 340);
            outtext("Done.");
            outtext(" again");
            outtextxy(-100, 400, "off the screen");
            cleardevice();
            closegraph();
            closegraph();
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        testing::Matcher<const std::string&>("text 296 152 14 Load File\n"
                                             "text 10 340 7 Done.\n"
                                             "text 50 340 7  again\n"
                                             "text -100 400 7 off the screen\n"
                                             "clear\n"
                                             "closegraph\n"));
}

TEST_F(Graphics, ImageSizeFollowsTheFourPlaneLayout) {
    // 511 columns need 64 bytes for each plane of a row, so four planes and 231 rows take 59136
    // bytes, plus 6. One pixel still takes a whole byte in each plane: 4 + 6 = 10.
    EXPECT_EQ(imagesize(20, 150, 530, 380), 6u + 64 * 4 * 231);
    EXPECT_LT(imagesize(0, 0, 510, 230), 65536u);
    EXPECT_EQ(imagesize(5, 5, 5, 5), 10u);
    EXPECT_EQ(imagesize(30, 40, 10, 20), imagesize(10, 20, 30, 40));
}

// The caller owns the returned buffer, which stays valid when the screen is cleared. Coordinates
// are relative to the viewport in force at the call.
std::unique_ptr<uint8_t[]> get(int left, int top, int right, int bottom) {
    std::unique_ptr<uint8_t[]> image(new uint8_t[imagesize(left, top, right, bottom)]);
    getimage(left, top, right, bottom, image.get());
    return image;
}

TEST_F(Graphics, GetimageAndPutimageRoundTripExactly) {
    draw_pattern();
    const screen pattern = snapshot();
    // 511 is not a multiple of 8, so the last byte of each plane's row is only partly used.
    const auto image = get(13, 7, 523, 237);  // 511 x 231, an odd width
    cleardevice();
    putimage(13, 7, image.get(), COPY_PUT);
    screen expected(pattern.size(), 0);
    for (auto [x, y] : box_pixels(13, 7, 523, 237)) expected[y * SCREEN_WIDTH + x] = pattern[y * SCREEN_WIDTH + x];
    EXPECT_EQ(snapshot(), expected);

    // Viewport-relative on both sides.
    draw_pattern();
    setviewport(100, 100, 639, 349, 1);
    // From the origin (100,100) these are screen columns 13 to 15 of row 7, outside the clipping
    // viewport: getimage reads there all the same. Put back at (1,2), they land at columns 101 to
    // 103 of row 102.
    const auto piece = get(-87, -93, -85, -93);
    cleardevice();
    putimage(1, 2, piece.get(), COPY_PUT);
    expected.assign(pattern.size(), 0);
    for (int i = 0; i < 3; ++i) expected[102 * SCREEN_WIDTH + 101 + i] = pattern[7 * SCREEN_WIDTH + 13 + i];
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(Graphics, GetimageReadsOffTheScreenAsColourZero) {
    draw_pattern();
    const screen pattern = snapshot();
    const auto image = get(-2, 0, 1, 0);
    // The bar of colour 9 makes the zeros visible: the two columns read from off the screen must
    // overwrite it, not leave it as it was.
    setfillstyle(SOLID_FILL, 9);
    bar(10, 10, 13, 10);
    putimage(10, 10, image.get(), COPY_PUT);
    EXPECT_EQ(pixel(10, 10), 0);
    EXPECT_EQ(pixel(11, 10), 0);
    EXPECT_EQ(pixel(12, 10), pattern[0]);
    EXPECT_EQ(pixel(13, 10), pattern[1]);
}

TEST_F(Graphics, PutimageCombinesEachSourceWithEachDestination) {
    struct op_case {
        int op;
        int (*result)(int source, int destination);
    };
    const op_case cases[] = {
        {COPY_PUT, [](int s, int) { return s; }},
        {XOR_PUT, [](int s, int d) { return s ^ d; }},
        {OR_PUT, [](int s, int d) { return s | d; }},
        {AND_PUT, [](int s, int d) { return s & d; }},
        {NOT_PUT, [](int s, int) { return ~s & 15; }},
    };
    // The source has colour x in column x; the destination colour y in row y.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) putpixel(x, y, x);
    const auto source = get(0, 0, 15, 15);
    for (const op_case& c : cases) {
        // The destination is painted anew for each operation, since the one before has overwritten
        // it. Columns give the source and rows the destination, so the square covers all 256
        // pairs; source 5 under NOT_PUT, for example, gives 10 whatever lies below.
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) putpixel(100 + x, 100 + y, y);
        putimage(100, 100, source.get(), c.op);
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) EXPECT_EQ(pixel(100 + x, 100 + y), c.result(x, y)) << c.op << " " << x << "," << y;
    }
}

TEST_F(Graphics, PutimageIsClippedToTheViewportAndTheScreen) {
    setfillstyle(SOLID_FILL, 7);
    bar(0, 0, 19, 19);
    const auto square = get(0, 0, 19, 19);
    cleardevice();

    setviewport(100, 100, 109, 109, 1);
    // The 20 by 20 square would cover 95 to 114 both ways, so it is cut on all four sides to the
    // viewport's 100 to 109.
    putimage(-5, -5, square.get(), COPY_PUT);
    EXPECT_EQ(of_color(7), box_pixels(100, 100, 109, 109));

    cleardevice();
    whole_screen();
    // Columns 630 to 649 pass the right edge. Rows lie one after another in the framebuffer, so an
    // unclipped column 640 would appear as column 0 of the next row and show up in the set.
    putimage(630, 340, square.get(), COPY_PUT);
    EXPECT_EQ(of_color(7), box_pixels(630, 340, 639, 349)) << "nothing wraps to the next row";
}

}  // namespace
