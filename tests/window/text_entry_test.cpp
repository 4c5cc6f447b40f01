// The two line editors, fed from a key script on the in-memory screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "support/run.h"
#include "support/screen.h"
#include "window/text_entry.h"

namespace {

// Text 15 and fill 3 are the colours find_ink looks for after window_input has run, so the
// backgrounds painted by those tests must use neither.
grwindow field_colours() {
    grwindow win{};
    win.text_color = 15;
    win.fill_color = 3;
    win.fill_style = 1;
    return win;
}

// Bounds are inclusive. The starting values describe an empty box, so when no pixel has the
// colour, right and bottom stay -1 and left and top stay past the screen's edge.
struct ink_box {
    int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1;
};

// Where pixels of `colour` lie on the screen.
ink_box find_ink(int colour) {
    ink_box box;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (getpixel(x, y) == colour) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class TextEntry : public headless_screen_test {
protected:
    // Runs one editor on `keys`, counting the bells it writes.
    template <typename editor>
    std::string type(const std::string& keys, editor run, int* bells) {
        // The whole script is queued before the editor starts, so it must hold the Enter that ends
        // the line. Bells are counted as '\a' characters in the captured standard output.
        press(keys);
        ::testing::internal::CaptureStdout();
        std::string line = run();
        std::string out = ::testing::internal::GetCapturedStdout();
        *bells = static_cast<int>(std::count(out.begin(), out.end(), '\a'));
        return line;
    }
};

struct key_case {
    const char* what;
    const char* keys;
    uint16_t max_len;
    std::string line;
    // Applies to window_input alone; getgrinput gets the same keys and limits and is expected to
    // stay silent for all of them.
    int refused;  // keys window_input rings the bell for
};

// With a limit of 3, "1234{BS}9" stores 1, 2 and 3, refuses 4, drops 3 and takes 9, giving "129"
// and one bell. Codes below 32 are refused but 127 is stored as a character. The literal "a\x7f"
// "b" is split because the b would otherwise be read as another hex digit.
const key_case key_cases[] = {
    {"Enter first", "{ENTER}", 12, "", 0},
    {"three of three, a fourth refused", "1234{ENTER}", 3, "123", 1},
    {"Backspace frees a place", "1234{BS}9{ENTER}", 3, "129", 1},
    {"Backspace on an empty line", "{BS}a{ENTER}", 12, "a", 1},
    {"Escape does not abort", "ab{ESC}c{ENTER}", 12, "abc", 1},
    {"Tab and other control codes", "a{TAB}{#1}{#31}{#127}b{ENTER}", 12, "a\x7f" "b", 3},
    {"a function key refuses once, its second code is not a character", "a{F2}b{ENTER}", 12, "ab", 1},
    {"cursor keys likewise", "x{LEFT}{DEL}y{ENTER}", 12, "xy", 2},
    {"blank and codes up to 255", " {#128}{#200}{#255}{ENTER}", 12, " \x80\xc8\xff", 0},
    {"a key typed ahead is taken in its turn", "a{~}b{ENTER}", 12, "ab", 0},
    {"several typed ahead, all in order", "a{~}b{~}c{~}{BS}{~}d{ENTER}", 12, "abd", 0},
    {"an Enter typed ahead ends the line", "a{~}{ENTER}b{ENTER}", 12, "a", 0},
    {"a refused key typed ahead rings like any other", "123{~}4{ENTER}", 3, "123", 1},
    // Its second code is End's, 79, an O were it read as a character.
    {"a function key typed ahead goes whole", "a{~}{END}{~}b{ENTER}", 12, "ab", 1},
};

TEST_F(TextEntry, WindowInputTakesTheKeysAndRingsForEachRefusal) {
    for (const auto& c : key_cases) {
        int bells = -1;
        std::string line =
            type(c.keys, [&] { return window_input(field_colours(), 100, 100, c.max_len); }, &bells);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(bells, c.refused) << c.what;
    }
}

TEST_F(TextEntry, GetgrinputTakesTheSameKeysSilently) {
    for (const auto& c : key_cases) {
        int bells = -1;
        std::string line = type(c.keys, [&] { return getgrinput(100, 100, c.max_len); }, &bells);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(bells, 0) << c.what;
    }
}

TEST_F(TextEntry, KeysTypedAfterEnterWaitWhole) {
    for (bool in_window : {true, false}) {
        SCOPED_TRACE(in_window ? "window_input" : "getgrinput");
        int bells;
        const std::string line = type(
            "ab{~}{ENTER}{~}{PGUP}{~}x",
            [&] { return in_window ? window_input(field_colours(), 100, 100, 12) : getgrinput(100, 100, 12); },
            &bells);
        EXPECT_EQ(line, "ab");
        // Page Up arrives as two codes, 0 and then 73. Both must still be queued, in that order
        // and ahead of the x, or the editor has read past its Enter.
        EXPECT_EQ(getch(), 0);
        EXPECT_EQ(getch(), 73);
        EXPECT_EQ(getch(), 'x');
    }
}

// A name field 12 characters wide at the status line's place, on a screen
// of the fill it clears with.
std::string type_name(bool in_window, const std::string& keys, uint16_t max_len, int* bells, screen* shown) {
    // The background has the same fill as the field, so cleared areas of different widths leave no
    // trace and two snapshots differ only in the text drawn. getgrinput takes its fill and text
    // colours from the current state, which is why they are set to match field_colours() here.
    setfillstyle(SOLID_FILL, 3);
    bar(0, 0, 639, 349);
    setcolor(15);
    press(keys);
    ::testing::internal::CaptureStdout();
    // The last argument is the width shown, 12 characters, while max_len limits what may be typed.
    // A line longer than the width has to scroll.
    std::string line = in_window ? window_input(field_colours(), 475, 340, max_len, 12)
                                 : getgrinput(475, 340, max_len, 12);
    std::string out = ::testing::internal::GetCapturedStdout();
    *bells = static_cast<int>(std::count(out.begin(), out.end(), '\a'));
    *shown = snapshot();
    return line;
}

TEST_F(TextEntry, ALongerLineScrollsItsEndIntoViewBehindAMark) {
    struct scroll_case {
        const char* what;
        std::string keys;
        std::string line;
        std::string view;  // keys of a line that fits, drawn as the field shows the long one
    };
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // A line over 12 characters shows the mark, code 174, and its last 11 characters: 13 letters A
    // to M appear as the mark and C to M. Back at 12 characters or fewer, the line is shown whole
    // again, without the mark.
    const scroll_case cases[] = {
        {"thirteen", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM", "{#174}CDEFGHIJKLM"},
        {"forty", forty, forty, "{#174}tuvwxyzABCD"},
        {"back across the edge", "ABCDEFGHIJKLMN{BS}{BS}", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"back across it and on again", "ABCDEFGHIJKLM{BS}{BS}XY", "ABCDEFGHIJKXY", "{#174}CDEFGHIJKXY"},
        {"back to nothing", forty + repeat("{BS}", 40) + "ok", "ok", "ok"},
    };
    for (bool in_window : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(in_window ? "window_input, " : "getgrinput, ") + c.what);
            int bells;
            screen long_line, fitting_line;
            EXPECT_EQ(type_name(in_window, c.keys + "{ENTER}", LONGEST_TYPED_NAME, &bells, &long_line), c.line);
            EXPECT_EQ(bells, 0);
            // The expected picture comes from the same editor, given a line that fits. type_name
            // repaints the screen first, so nothing of the long line is left in it.
            type_name(in_window, c.view + "{ENTER}", 12, &bells, &fitting_line);
            EXPECT_TRUE(long_line == fitting_line);
        }
    }
}

TEST_F(TextEntry, ANameHoldsUpTo255CharactersAndLinuxNamesBetweenItsSeparators) {
    struct length_case {
        const char* what;
        std::string keys;
        std::string line;
        // The two editors differ at the limits: at the 256th plain character window_input rings
        // and getgrinput stays silent, but both ring when a name would need too many bytes in
        // UTF-8.
        int window_bells, getgrinput_bells;
    };
    const std::string e_acute = "\x82";  // é, two bytes in UTF-8
    // Each part between separators may take 255 bytes in UTF-8. 127 of é make 254 and one more
    // would make 256, so the 128th is refused. Two parts of 100 take 200 bytes each and pass,
    // though the line needs 401 in all.
    const length_case cases[] = {
        {"256 characters: the last refused", repeat("a", 256), repeat("a", 255), 1, 0},
        {"128 of é: 256 bytes, the last rings", repeat("{#130}", 128), repeat(e_acute, 127), 1, 1},
        {"after a /, a name of its own", "x/" + repeat("{#130}", 128), "x/" + repeat(e_acute, 127), 1, 1},
        {"100 of é on each side of a /", repeat("{#130}", 100) + "/" + repeat("{#130}", 100),
         repeat(e_acute, 100) + "/" + repeat(e_acute, 100), 0, 0},
        {"\\ separates too", repeat("{#130}", 100) + "\\" + repeat("{#130}", 100),
         repeat(e_acute, 100) + "\\" + repeat(e_acute, 100), 0, 0},
    };
    for (bool in_window : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(in_window ? "window_input, " : "getgrinput, ") + c.what);
            int bells;
            screen shown;
            EXPECT_EQ(type_name(in_window, c.keys + "{ENTER}", LONGEST_TYPED_NAME, &bells, &shown), c.line);
            EXPECT_EQ(bells, in_window ? c.window_bells : c.getgrinput_bells);
        }
    }
}

TEST_F(TextEntry, WindowInputClearsItsFieldAndLeavesTheCursorAfterTheLine) {
    struct field_case {
        const char* keys;
        int cleared_right;  // x + 8 per character + 16
        int cursor_left;
    };
    // For "ab" from x 100, the clearing ends at 100 + 2 * 8 + 16 = 132 and the cursor's cell
    // starts at 100 + 2 * 8 = 116. "abc{BS}" ends with the same two characters and so expects the
    // same numbers.
    const field_case cases[] = {
        {"{ENTER}", 116, 100},
        {"ab{ENTER}", 132, 116},
        {"abc{BS}{ENTER}", 132, 116},
    };
    for (const auto& c : cases) {
        // Background 5 and drawing colour 9 are not the field's own, so the cleared area stands
        // out and the colour 15 read afterwards must have been set by window_input.
        setfillstyle(SOLID_FILL, 5);
        bar(0, 0, 639, 349);
        setcolor(9);
        int bells;
        type(c.keys, [] { return window_input(field_colours(), 100, 100, 12); }, &bells);
        EXPECT_EQ(getcolor(), 15) << c.keys;

        // The last redraw filled (100, 100)-(right, 108) in the window's fill;
        // earlier, wider ones left more of it beside.
        ink_box cleared = find_ink(3);
        ink_box text = find_ink(15);
        EXPECT_EQ(cleared.left, 100) << c.keys;
        EXPECT_EQ(cleared.top, 100) << c.keys;
        EXPECT_EQ(cleared.bottom, 108) << c.keys;
        EXPECT_GE(cleared.right, c.cleared_right) << c.keys;
        EXPECT_EQ(getpixel(c.cleared_right, 108), 3) << c.keys;
        // One column past the last clearing is still background unless a longer line was drawn
        // before. With "abc" the clearing reached 100 + 3 * 8 + 16 = 140, so after the Backspace
        // column 133 already has the fill.
        EXPECT_EQ(getpixel(c.cleared_right + 1, 108) == 3, std::string(c.keys).find("{BS}") != std::string::npos)
            << c.keys;
        EXPECT_GE(text.left, 100) << c.keys;
        EXPECT_GE(text.top, 100) << c.keys;
        EXPECT_LE(text.bottom, 107) << c.keys;
        // The cursor is the rightmost thing drawn, in the cell after the line.
        EXPECT_GE(text.right, c.cursor_left) << c.keys;
        EXPECT_LE(text.right, c.cursor_left + 7) << c.keys;
    }
}

TEST_F(TextEntry, GetgrinputErasesWithItsOwnPitch) {
    // Deleting the last of 12 characters at x 475 clears up to 475 + 11 * 12 + 10.
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 639, 349);
    // Set after the background is painted, because getgrinput erases with whatever fill is
    // current; colour 1 then marks exactly what it erased.
    setfillstyle(SOLID_FILL, 1);
    setcolor(14);
    int bells;
    std::string line = type("ABCDEFGHIJKL{BS}{ENTER}", [] { return getgrinput(475, 340, 12); }, &bells);
    EXPECT_EQ(line, "ABCDEFGHIJK");
    EXPECT_EQ(getcolor(), 14);

    ink_box cleared = find_ink(1);
    EXPECT_EQ(cleared.left, 475);
    EXPECT_EQ(cleared.top, 340);
    // 475 + 11 * 12 + 10 = 617, well beyond the 11 remaining characters, which at 8 pixels each
    // end by 562.
    EXPECT_EQ(cleared.right, 617);
    EXPECT_EQ(cleared.bottom, 348);
    ink_box text = find_ink(14);
    EXPECT_GE(text.left, 475);
    EXPECT_LE(text.right, 475 + 11 * 8 - 1);
}

TEST_F(TextEntry, GetgrinputDrawsOverTheOldLineWithoutClearing) {
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 639, 349);
    setfillstyle(SOLID_FILL, 1);
    setcolor(14);
    int bells;
    type("ab{ENTER}", [] { return getgrinput(100, 100, 12); }, &bells);
    EXPECT_EQ(find_ink(1).right, -1);  // nothing filled
    ink_box text = find_ink(14);
    EXPECT_GE(text.left, 100);
    // Two characters of 8 pixels fill x 100 to 115. Nothing in the text colour may lie beyond
    // them, so no cursor is left there, unlike after window_input.
    EXPECT_LE(text.right, 115);
}

}  // namespace
