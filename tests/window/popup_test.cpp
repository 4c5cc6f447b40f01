// Pop-up windows drawn on the in-memory screen: where every part lands, what
// closing puts back, and the state a window leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "support/run.h"
#include "support/screen.h"
#include "window/popup.h"

namespace {


// Every neighbouring pixel differs, so a pixel left out of a restore shows.
void draw_pattern() {
    // A step in x changes bit 0 of the result and a step in y moves y * 3 by 3 modulo 16, so
    // neither can repeat a colour. At (5, 2) the value is 5 ^ 6 = 3.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) putpixel(x, y, (x ^ (y * 3)) & 15);
}

// Frame 15, title bar 4, text 14 and fill 3 all differ, so the colour of a pixel tells which part
// of the window drew it. The pixel tests below are worked out from these corners and colours.
grwindow load_file_window(uint8_t border_3d = 1) {
    grwindow win{};
    win.title = "Load File";
    win.x1 = 20;
    win.y1 = 150;
    win.x2 = 620;
    win.y2 = 200;
    win.border_3d = border_3d;
    win.frame_color = 15;
    win.title_color = 4;
    win.aux_color = 4;
    win.text_color = 14;
    win.fill_color = 3;
    win.fill_style = 1;
    return win;
}

// Stands for the bare screen as a parent: with all four corners -1, closing gives back the full
// 639 by 349 viewport. frame_color stays 0 from the value initialisation, and that is the
// background colour expected after closing.
grwindow screen_record() {
    grwindow whole{};
    whole.title = "STDSCR";
    whole.x1 = whole.y1 = whole.x2 = whole.y2 = -1;
    whole.text_color = 14;
    whole.fill_color = 1;
    whole.fill_style = 1;
    return whole;
}

// The length test must come before substr: for a file named just "TMP", size() - 4 would wrap
// round and substr would throw.
std::vector<std::string> temporary_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& name : list_dir(dir))
        if (name.rfind("TMP", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".$$$")
            names.push_back(name);
    return names;
}

// The colour a bar drawn now gets: the current fill.
int current_fill_colour() {
    // This overwrites the pixel at the viewport's origin, so take or compare any snapshot that
    // matters before calling it.
    bar(0, 0, 0, 0);
    return getpixel(0, 0);
}

class PopupWindow : public headless_screen_test {
protected:
    // dir must stay declared before cwd, which is built from its path and destroyed before it. The
    // window writes its saved area into the current directory, so this is where the tests look for
    // it.
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

TEST_F(PopupWindow, TheLoadFileWindowLandsOnItsPixels) {
    struct point_case {
        int x, y;
        int outlined, plain;  // colour with border_3d 1, and with any other value
        const char* what;
    };
    const point_case cases[] = {
        {20, 150, 15, 8, "top-left corner"},
        {620, 150, 15, 4, "top-right corner, end of the title bar"},
        {20, 200, 15, 3, "bottom-left corner"},
        {620, 200, 15, 3, "bottom-right corner"},
        {41, 161, 15, 4, "corner of corner box and title bar"},
        {41, 155, 15, 4, "edge between corner box and title bar"},
        {21, 151, 8, 8, "inside the corner box"},
        {21, 161, 15, 8, "bottom row of the corner box"},
        {22, 152, 7, 7, "light grey square, first pixel"},
        {38, 158, 7, 7, "light grey square, last pixel"},
        {39, 155, 8, 8, "right of the square"},
        {30, 159, 8, 8, "below the square"},
        {42, 151, 4, 4, "inside the title bar"},
        {619, 160, 4, 4, "inside the title bar, far corner"},
        {21, 162, 3, 3, "client area, first pixel"},
        {619, 199, 3, 3, "client area, last pixel"},
        {20, 180, 15, 3, "left edge of the body"},
    };
    // Only the value 1 draws the outline. Trying 2 as well as 0 shows that the field is compared
    // with 1 and not just tested for being non-zero.
    for (uint8_t border : {1, 0, 2}) {
        // The checks outside the window expect colour 0, so each round has to start from an empty
        // screen.
        cleardevice();
        grwindow win = create_grwindow(load_file_window(border));
        ASSERT_EQ(win.status, 0);
        // The corner shared by the corner box and the title bar lies 21 pixels right of x1 and 11
        // below y1: 20 + 21 = 41 and 150 + 11 = 161.
        EXPECT_EQ(win.bar_x, 41);
        EXPECT_EQ(win.bar_y, 161);
        // Opening leaves the viewport on the client area, whose origin is (21, 162). The table
        // holds screen coordinates, so the full screen has to be current before getpixel reads
        // them.
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        for (const auto& c : cases)
            EXPECT_EQ(getpixel(c.x, c.y), border == 1 ? c.outlined : c.plain)
                << c.what << " (" << c.x << ", " << c.y << "), border_3d " << int(border);
        // Nothing outside the window.
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            EXPECT_EQ(getpixel(x, 149), 0);
            EXPECT_EQ(getpixel(x, 201), 0);
        }
        EXPECT_EQ(getpixel(19, 170), 0);
        EXPECT_EQ(getpixel(621, 170), 0);
        remove_grwindow(win, screen_record());
    }
}

TEST_F(PopupWindow, TheTitleIsCentredOnTheTitleBar) {
    grwindow win = create_grwindow(load_file_window());
    const screen drawn = snapshot();

    // Erase the title and write it again from the corner it should have.
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, 4);
    // Covers the inside of the title bar and stops short of the outline at x 41 and 620 and y 150
    // and 161, which has to survive for the snapshots to match.
    bar(42, 151, 619, 160);
    setcolor(14);
    // Nine characters of 8 pixels take x 296 to 367, which leaves 254 pixels of the bar on the
    // left and 252 on the right. Rows 152 to 159 leave one row free above and below.
    outtextxy(296, 152, "Load File");
    EXPECT_EQ(snapshot(), drawn);
    remove_grwindow(win, screen_record());
}

TEST_F(PopupWindow, OpeningLeavesTheClientAreaToDrawIn) {
    // Moves the drawing position away from the origin, so that the (0, 0) read after opening has
    // to come from the window.
    moveto(300, 300);
    grwindow win = create_grwindow(load_file_window());
    viewporttype view;
    getviewsettings(&view);
    EXPECT_EQ(view.left, 21);
    EXPECT_EQ(view.top, 162);
    EXPECT_EQ(view.right, 619);
    EXPECT_EQ(view.bottom, 199);
    EXPECT_EQ(view.clip, 1);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(getcolor(), 14);
    EXPECT_EQ(current_fill_colour(), 3);

    // Justified left and top again: a text at (10, 10) starts there.
    const screen before = snapshot();
    outtextxy(10, 10, "W");
    const screen after = snapshot();
    int first_x = SCREEN_WIDTH, first_y = SCREEN_HEIGHT;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        if (before[i] != after[i]) {
            first_x = std::min(first_x, i % SCREEN_WIDTH);
            first_y = std::min(first_y, i / SCREEN_WIDTH);
        }
    // Position (10, 10) in the client area is (31, 172) on the screen, and the letter's 8 x 8 cell
    // ends at (38, 179). The ranges allow for blank edges in the glyph; centred text would have
    // its cell start 4 pixels further left.
    EXPECT_GE(first_x, 31);
    EXPECT_LE(first_x, 38);
    EXPECT_GE(first_y, 172);
    EXPECT_LE(first_y, 179);
    remove_grwindow(win, screen_record());
}

TEST_F(PopupWindow, ClosingPutsBackEveryPixelAndDeletesTheSavedArea) {
    draw_pattern();
    const screen before = snapshot();

    grwindow win = create_grwindow(load_file_window());
    ASSERT_EQ(win.status, 0);
    EXPECT_EQ(temporary_files(dir.path()).size(), 1u);
    EXPECT_NE(snapshot(), before);
    // Changes the client area after opening, so closing has to bring back the covered pixels and
    // not merely undo the window's own drawing.
    clearviewport();
    outtextxy(10, 10, "Enter file to load: ");

    remove_grwindow(win, screen_record());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

TEST_F(PopupWindow, ClosingMakesTheParentsStateCurrent) {
    struct parent_case {
        const char* what;
        grwindow parent;
        viewporttype view;
    };
    // Its colours 2, 5 and 6 differ from the popup's 15, 14 and 3, so state left over from the
    // popup cannot pass for the parent's. Its viewport is expected one pixel inside its corners,
    // from y 151 and not from 162 as after opening.
    grwindow framed = load_file_window();
    framed.frame_color = 2;
    framed.text_color = 5;
    framed.fill_color = 6;
    // The whole screen is chosen only when all four corners are -1. Here the ordinary rule of one
    // pixel inside applies: -1 becomes 0, 639 becomes 638 and 349 becomes 348.
    grwindow two_corners = screen_record();
    two_corners.x2 = 639;
    two_corners.y2 = 349;
    const parent_case cases[] = {
        {"the screen", screen_record(), {0, 0, 639, 349, 1}},
        {"a window", framed, {21, 151, 619, 199, 1}},
        {"a record with only two corners -1", two_corners, {0, 0, 638, 348, 1}},
    };
    for (const auto& c : cases) {
        grwindow win = create_grwindow(load_file_window());
        setcolor(9);
        remove_grwindow(win, c.parent);
        viewporttype view;
        getviewsettings(&view);
        EXPECT_EQ(view.left, c.view.left) << c.what;
        EXPECT_EQ(view.top, c.view.top) << c.what;
        EXPECT_EQ(view.right, c.view.right) << c.what;
        EXPECT_EQ(view.bottom, c.view.bottom) << c.what;
        EXPECT_EQ(view.clip, 1) << c.what;
        EXPECT_EQ(getcolor(), c.parent.text_color) << c.what;
        EXPECT_EQ(getbkcolor(), c.parent.frame_color) << c.what;
        EXPECT_EQ(current_fill_colour(), c.parent.fill_color) << c.what;
    }
}

TEST_F(PopupWindow, AWindowWithoutATemporaryFileDrawsAndRestoresNothing) {
    // A folder that no longer exists takes no new file, whoever we run as.
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    scoped_cwd inside(gone);
    fs::remove(gone);

    draw_pattern();
    const screen before = snapshot();
    // Neither the popup nor the parent uses 9, so reading it back after the failed opening shows
    // that the drawing colour was left alone.
    setcolor(9);
    grwindow win = create_grwindow(load_file_window());
    EXPECT_EQ(win.status, 2);
    EXPECT_EQ(win.save_file, nullptr);
    EXPECT_EQ(snapshot(), before);
    viewporttype view;
    getviewsettings(&view);
    EXPECT_EQ(view.right, 639);
    EXPECT_EQ(getcolor(), 9);

    // Closing a window that never opened has no pixels to put back, yet it still makes the
    // parent's viewport and colours current.
    remove_grwindow(win, screen_record());
    EXPECT_EQ(snapshot(), before);
    getviewsettings(&view);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.right, 639);
    EXPECT_EQ(getcolor(), 14);
    EXPECT_EQ(getbkcolor(), 0);
    EXPECT_EQ(current_fill_colour(), 1);
}

// A disk that cannot hold the covered area, or a file that gives back less
// than it was given, costs the window nothing: what it covered comes back
// whole from memory, its file goes, and the program goes on.
TEST_F(PopupWindow, AnAreaTheDiskCannotHoldOrGiveBackIsPutBackFromMemory) {
    struct lost_case {
        const char* what;
        rlim_t limit_bytes;                  // no file grows past it while the window opens; 0: none
        void (*lose)(const fs::path& file);  // after the window has opened
    };
    const lost_case cases[] = {
        {"a disk that took 1000 bytes of it", 1000, [](const fs::path&) {}},
        {"a disk that took none of it", 1, [](const fs::path&) {}},
        {"a file cut short behind the window's back", 0, [](const fs::path& file) { fs::resize_file(file, 100); }},
    };
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.what);
        draw_pattern();
        const screen before = snapshot();
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        // A write past the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error that the window can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.limit_bytes) {
            // Lowers the soft limit and keeps the hard one, because an unprivileged process could
            // not raise a lowered hard limit again for the next case.
            const rlimit small{c.limit_bytes, limit.rlim_max};
            setrlimit(RLIMIT_FSIZE, &small);
        }
        grwindow win = create_grwindow(load_file_window());
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
        // Status 3 reports a save that failed while opening. The file cut short is damaged only
        // afterwards, so that window opens with 0.
        EXPECT_EQ(win.status, c.limit_bytes ? 3 : 0);
        const auto files = temporary_files(dir.path());
        ASSERT_EQ(files.size(), 1u);
        c.lose(dir / files[0]);
        clearviewport();

        remove_grwindow(win, screen_record());
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(temporary_files(dir.path()).empty());
        viewporttype view;
        getviewsettings(&view);
        EXPECT_EQ(view.right, 639);
        EXPECT_EQ(getcolor(), 14);
    }
}

}  // namespace
