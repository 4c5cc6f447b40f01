// The help window of F1: in-process for what it leaves behind, and through
// the built program for what it shows and which keys it takes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command/help.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "state/globals.h"
#include "window/grwindow.h"
#include "support/run.h"
#include "support/screen.h"

namespace {


class HelpWindow : public headless_screen_test {
protected:
    void SetUp() override {
        headless_screen_test::SetUp();
        saved_stdscr = stdscr;
        // As start-up leaves it.
        stdscr = grwindow{};
        stdscr.title = "STDSCR";
        stdscr.x1 = stdscr.y1 = stdscr.x2 = stdscr.y2 = -1;
        stdscr.text_color = 14;
        stdscr.fill_color = 1;
        stdscr.fill_style = 1;
    }
    void TearDown() override {
        stdscr = saved_stdscr;
        headless_screen_test::TearDown();
    }

    grwindow saved_stdscr;
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

TEST_F(HelpWindow, AnyWholeKeyClosesItAndTheScreenIsAsBefore) {
    // "z" follows each closing key: the next read must find it, not a leftover code.
    for (const char* key : {"x", "{ENTER}", "{F2}", "{LEFT}", "{ESC}"}) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) putpixel(x, y, (x / 3 + y) & 15);
        setcolor(7);
        const screen before = snapshot();

        press(std::string(key) + "z");
        show_menu();
        EXPECT_EQ(snapshot(), before) << key;
        EXPECT_EQ(getch(), 'z') << key;
        EXPECT_TRUE(list_dir(dir.path()).empty()) << key;

        viewporttype view;
        getviewsettings(&view);
        EXPECT_EQ(view.left, 0) << key;
        EXPECT_EQ(view.right, 639) << key;
        EXPECT_EQ(getcolor(), 14) << key;
    }
}

TEST(HelpWindowRun, ListsTheCommandsAndLeavesNothingOfTheClosingKey) {
    temp_dir dir;
    fs::copy_file(sample_voc(), dir / "HELLO.VOC");
    run_result run = run_keldar(
        dir.path(), {.args = {"HELLO"}, .keys = "{SHOT before.png}{F1}{SHOT open.png}{F2}{SHOT after.png}Q"});
    EXPECT_EQ(run.status, 0) << run.err;

    // F1, then F2 read whole by the window, then Q by the command loop.
    const std::vector<std::string> keys{"key 0", "key 59", "key 0", "key 60", "key 81"};
    EXPECT_EQ(run.trace_with("key "), keys);

    // The client area begins at (11, 52); each key sits 160 pixels after the one before.
    const std::vector<std::string> shown{
        "text 291 42 15 HELP MENU",
        "text 21 62 14 C",
        "text 29 62 0  - Cut             ",
        "text 181 62 14 P",
        "text 189 62 0  - Paste           ",
        "text 341 62 14 M",
        "text 349 62 0  - Mod sampling    ",
        "text 501 62 14 F",
        "text 509 62 0  - Filter",
        "text 21 82 14 L",
        "text 29 82 0  - Load            ",
        "text 181 82 14 S",
        "text 189 82 0  - Save            ",
        "text 341 82 14 D",
        "text 349 82 0  - Dir             ",
        "text 501 82 14 R",
        "text 509 82 0  - Rev             ",
        "text 21 132 14 Hit any key to return to main screen",
    };
    std::vector<std::string> texts = run.trace_with("text ");
    auto title = std::find(texts.begin(), texts.end(), shown.front());
    ASSERT_NE(title, texts.end());
    EXPECT_EQ(std::vector<std::string>(title, texts.end()), shown);

    EXPECT_EQ(read_bytes(dir / "before.png"), read_bytes(dir / "after.png"));
    EXPECT_NE(read_bytes(dir / "before.png"), read_bytes(dir / "open.png"));
}

}  // namespace
