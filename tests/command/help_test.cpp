// The help windows of F1 and F2: in-process for what they leave behind and
// how F2's pages turn, and through the built program for what they show and
// which keys they take.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command/help.h"
#include "platform/console/keys.h"
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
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

// A list longer than a window holds: 45 lines make three pages.
std::vector<help_line> long_list() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 45; ++i) names.push_back("K" + std::to_string(i));
        return names;
    }();
    std::vector<help_line> lines;
    for (const std::string& key : keys) lines.push_back({key.c_str(), "does something"});
    return lines;
}

TEST_F(HelpWindow, MoreKeysTurnAPageForEachKeyAndEscLeavesAtOnce) {
    struct page_case {
        const char* name;
        const char* keys;  // typed while the window is open, then "z"
        size_t lines;
    };
    const page_case cases[] = {
        {"a short list closes at the first key", "x", 3},
        {"a function key turns a page as a whole", "{F2}{LEFT}x", 45},
        {"each key turns a page until the last", "abc", 45},
        {"Esc on the first page closes it", "{ESC}", 45},
        {"Esc on a later page closes it", "a{ESC}", 45},
    };
    const std::vector<help_line> lines = long_list();
    for (const page_case& c : cases) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) putpixel(x, y, (x / 5 + y) & 15);
        const screen before = snapshot();

        press(std::string(c.keys) + "z");
        show_key_list(std::span(lines).first(c.lines));
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_EQ(getch(), 'z') << c.name;
        EXPECT_TRUE(list_dir(dir.path()).empty()) << c.name;
        EXPECT_EQ(getcolor(), 14) << c.name;
    }
}

TEST(HelpWindowRun, F2ListsTheKeysF1DoesNotAndHelpTheSame) {
    temp_dir dir;
    fs::copy_file(sample_voc(), dir / "HELLO.VOC");
    run_result run = run_keldar(
        dir.path(), {.args = {"HELLO"}, .keys = "{SHOT before.png}{F2}{SHOT open.png}{F1}{F1}{SHOT after.png}Q"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Two pages: the first key turns to the second, the second closes it.
    const std::vector<std::string> keys{"key 0", "key 60", "key 0", "key 59", "key 0", "key 59", "key 81"};
    EXPECT_EQ(run.trace_with("key "), keys);
    EXPECT_EQ(read_bytes(dir / "before.png"), read_bytes(dir / "after.png"));
    EXPECT_NE(read_bytes(dir / "before.png"), read_bytes(dir / "open.png"));

    std::vector<std::string> texts = run.trace_with("text ");
    auto title = std::find(texts.begin(), texts.end(), "text 291 42 15 MORE KEYS");
    ASSERT_NE(title, texts.end());
    // A heading in white at the left margin, then keys in yellow and what
    // they do in black, a line every 12 pixels.
    EXPECT_EQ(title[1], "text 21 62 15 On the main screen");
    EXPECT_EQ(title[2], "text 37 74 14 H");
    EXPECT_EQ(title[3], "text 149 74 0 hear the recording through VPLAY.EXE");
    EXPECT_EQ(texts.back(), "text 21 310 14 Hit any key to return to main screen");

    // Every key the editor has beyond F1's list, F2's window and --help alike.
    run_result help = run_keldar(dir.path(), {.args = {"--help"}});
    for (const char* key :
         {"H", "Q", "F2", "Ctrl+Z", "Ctrl+Y", "Ctrl+R", "N", "Space", "V", "+ -", "=", "Left Right", "PgUp PgDn",
          "Home End", "Z", "Space/Esc", "Esc", "Alt+Enter", "Drag", "Click", "Wheel", "Right drag", "/Sn", "/An",
          "/D", "I", "O", "L"}) {
        EXPECT_NE(std::find_if(title, texts.end(),
                               [&](const std::string& t) { return t.find(" 14 " + std::string(key)) != t.npos; }),
                  texts.end())
            << key;
        EXPECT_NE(help.out.find("\n  " + std::string(key) + " "), std::string::npos) << key;
    }
}

}  // namespace
