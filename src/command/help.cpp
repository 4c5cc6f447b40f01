/*
 * Shows the editor's keys in two windows and as plain text. The short menu has its rows written
 * out in show_menu, while the paged window and the text both read one table through more_keys(),
 * so a line added there reaches both. In that table a null key marks a heading, which each reader
 * has to test for before using the key. Both windows follow one course: open, give up if that
 * failed, draw, wait for a key, remove.
 */
#include "command/help.h"

#include <algorithm>
#include <cstddef>

#include "platform/console/keys.h"
#include "platform/graphics/graphics.h"
#include "window/popup.h"
#include "window/status_line.h"

namespace {

// One row of the list: each key in yellow, its description in black.
void show_keys(const char* const (&pieces)[8]) {
    // The pieces alternate key and description, hence the step of 2. No position is given here:
    // each piece continues where the last one ended, so the caller has to moveto the start of the
    // row first.
    for (int i = 0; i < 8; i += 2) {
        setcolor(YELLOW);
        outtext(pieces[i]);
        setcolor(BLACK);
        outtext(pieces[i + 1]);
    }
}

// Every key that F1's window leaves out. A key added to the editor gets its
// line here, under the heading of where it is pressed; F2 and --help both
// show this table. A description fits in 56 characters.
constexpr help_line more_key_lines[] = {
    {nullptr, "On the main screen"},
    {"H", "hear the recording through VPLAY.EXE"},
    {"Q", "quit; your files stay, unsaved work waits for Ctrl+R"},
    {"F2", "a window of these keys"},
    {"Ctrl+Z", "undo the last change to the recording"},
    {"Ctrl+Y", "redo what was undone"},
    {"Ctrl+R", "bring back unsaved work: other ends' first, then Q's"},
    {"E", "effects: D, N, I and O fades, V volume ramp, C crossfade"},
    {"N", "resample to a rate in Hz, at the nearest byte's rate"},
    {"S", "to a name ending in .WAV: saves an 8-bit mono WAV"},
    {"I", "INFO window; in it X takes the loop away, M the markers"},
    {"O", "play the loop over and over until Space or Esc"},
    {"Space", "play from C's marker to the end of the view"},
    {"V", "play the view"},
    {"+ -", "zoom in and out by 2 around C's marker"},
    {"=", "the whole recording again"},
    {"Left Right", "scroll a zoomed view by an eighth of it"},
    {"PgUp PgDn", "scroll a zoomed view by a whole view"},
    {"Home End", "a zoomed view to the start or the end"},
    {"Esc", "cut a drawing, a reverse, a filter, an effect or N short"},
    {nullptr, "While marking with C or P"},
    {"H", "play the box, or one second from the marker"},
    {"Z", "the marker to the nearest crossing of the mean level"},
    {"G", "the marker to a sample number or a time: 1.25s, 0:01.250"},
    {"E K", "C's end phase: effects on the box; keep only the box"},
    {"L", "C's end: mark it and make the box the loop"},
    {"Left Right", "zoomed: a sample a press; past the edge it scrolls"},
    {nullptr, "While Space, V or H in marking plays"},
    {"Space/Esc", "stop it at once"},
    {nullptr, "In the window"},
    {"Esc", "stop the player while it plays"},
    {"Alt+Enter", "full screen on and off"},
    {"Drag", "mark a region as C would, then the clip menu"},
    {"Click", "marking: the marker there; C's end: marked there"},
    {"Wheel", "zoom in and out by 2 around the pointer"},
    {"Right drag", "move a zoomed view with the pointer"},
    {nullptr, "Switches after the file name (keldar FILE /S2 /A4)"},
    {"/Sn", "vertical scale factor (default 1; .0001 to 10)"},
    {"/An", "accuracy: samples per plotted step (default 10; 1-100)"},
    {"/D", "dither sound of more than 8 bits as it becomes 8-bit"},
};

using paged_window::FIRST_LINE_Y;
using paged_window::LINE_HEIGHT;
using paged_window::LINES_PER_PAGE;
using paged_window::PROMPT_Y;
// Keys start at the left margin, descriptions 16 characters further on.
constexpr int KEY_X = 10;
// At 8 pixels a character this is 10 + 128 = 138, so a description of the full 56 characters ends
// at 586, short of the right edge of a window that spans 10 to 620.
constexpr int DOES_X = KEY_X + 16 * 8;

// Draws one table line at height y of the current window. A heading has no key and starts at the
// margin; a key is set in by two characters, so the ten of "Left Right" end at 26 + 80 = 106,
// clear of the descriptions.
void show_line(const help_line& line, int y) {
    if (line.key == nullptr) {
        setcolor(WHITE);
        outtextxy(KEY_X, y, line.does);
        return;
    }
    setcolor(YELLOW);
    outtextxy(KEY_X + 16, y, line.key);
    setcolor(BLACK);
    outtextxy(DOES_X, y, line.does);
}

}  // namespace

void show_menu() {
    grwindow win = create_grwindow(framed_window("HELP MENU", 10, 40, 620, 150, WHITE, GREEN));
    if (window_not_opened(win)) return;

    // Descriptions are padded to 19 characters, so each key with its description takes 20 and the
    // columns of both rows line up.
    moveto(10, 10);
    show_keys({"C", " - Cut             ", "P", " - Paste           ", "M", " - Mod sampling    ", "F", " - Filter"});
    moveto(10, 30);
    show_keys({"L", " - Load            ", "S", " - Save            ", "D", " - Dir             ", "R",
               " - Rev             "});

    setcolor(YELLOW);
    moveto(10, 80);
    outtext("Hit any key to return to main screen");

    // Holds the menu on the screen; without it the window would be removed as soon as it was
    // drawn.
    wait_for_whole_key();
    win = remove_grwindow(win, stdscr);
}

// The span points into a table that lasts as long as the program, so callers may keep it.
std::span<const help_line> more_keys() { return more_key_lines; }

void show_more_keys() { show_key_list(more_keys()); }

void show_key_list(std::span<const help_line> lines) {
    grwindow win =
        create_grwindow(framed_window("MORE KEYS", 10, paged_window::TOP, 620, paged_window::BOTTOM, WHITE, GREEN));
    if (window_not_opened(win)) return;

    // One turn draws one page. An empty list draws nothing and waits for no key: the window is
    // removed at once.
    for (std::size_t first = 0; first < lines.size(); first += LINES_PER_PAGE) {
        // The body's fill, left current by the opening, wipes the page before.
        bar(0, 0, getmaxx(), getmaxy());
        // The last page may be short: were a page 20 lines, 45 lines would give 0-20, 20-40 and
        // 40-45, the end not included.
        const std::size_t end = std::min(lines.size(), first + LINES_PER_PAGE);
        for (std::size_t i = first; i < end; ++i)
            show_line(lines[i], FIRST_LINE_Y + static_cast<int>(i - first) * LINE_HEIGHT);

        setcolor(YELLOW);
        const bool last_page = end == lines.size();
        outtextxy(
            10, PROMPT_Y,
            last_page ? "Hit any key to return to main screen" : "Hit any key for more, Esc to return to main screen");
        // The key is read before last_page is looked at, so the last page waits too; with the
        // operands swapped it would close unseen. Elsewhere Esc leaves early and any other key
        // turns the page.
        if (read_whole_key() == KEY_ESC || last_page) break;
    }
    win = remove_grwindow(win, stdscr);
}

std::string more_keys_text() {
    std::string text;
    for (const help_line& line : more_keys()) {
        if (line.key == nullptr) {
            text += std::string(line.does) + ":\n";
            continue;
        }
        std::string key = line.key;
        // Two blanks at least after the longest keys, which hold a blank
        // themselves ("Right drag").
        key.resize(std::max<std::size_t>(key.size() + 2, 12), ' ');
        // With the padding above, "H" and "Right drag" both fill 12 characters, so descriptions
        // start in the same column; a key longer than 10 would push its own further right.
        text += "  " + key + line.does + "\n";
    }
    return text;
}
