#include "window/text_entry.h"

#include <algorithm>
#include <cstddef>

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"

namespace {

// The longest name Linux takes for one component of a path, in bytes of
// UTF-8, which a typed name becomes on its way to the file system.
constexpr std::size_t LONGEST_LINUX_NAME = 255;

// At the left edge of a field whose line begins out of view: «.
constexpr char SCROLLED_MARK = static_cast<char>(174);

// A pass throws away only what is left of a function or cursor key, its
// second code: every other key typed ahead is taken in its turn.
int read_entry_key(int previous_key) {
    if (previous_key == KEY_EXTENDED && kbhit()) getch();
    return getch();
}

bool is_character(int key) { return key >= 32 && key <= 255; }

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether the last component of the line, `key` added, is still a name
// Linux takes.
bool fits_linux_name(const std::string& line, int key) {
    const char added = static_cast<char>(key);
    if (is_separator(added)) return true;
    const auto separator = std::find_if(line.rbegin(), line.rend(), is_separator);
    const std::string component = std::string(separator.base(), line.end()) + added;
    return dos::linux_name(component).size() <= LONGEST_LINUX_NAME;
}

// What a field `shown_len` characters wide shows of `line`: all of it while
// it fits, else the mark and the line's end.
std::string in_view(const std::string& line, uint16_t shown_len) {
    if (line.size() <= shown_len) return line;
    return SCROLLED_MARK + line.substr(line.size() - (shown_len - 1));
}

// An empty line draws nothing, so it is not handed to outtextxy at all.
void draw_line(int x, int y, const std::string& line) {
    if (!line.empty()) outtextxy(x, y, line.c_str());
}

// getgrinput's clearing of `n` characters: a fixed pitch of 11, wider than
// the font, so the whole old line goes.
void clear_characters(int x, int y, std::size_t n) { bar(x, y, x + 11 * static_cast<int>(n) + 10, y + 8); }

}  // namespace

std::string window_input(grwindow win, int16_t x, int16_t y, uint16_t max_len, uint16_t shown_len) {
    setcolor(win.text_color);
    setfillstyle(win.fill_style, win.fill_color);
    std::string line;
    outtextxy(x, y, "_");
    for (int key = -1;;) {
        key = read_entry_key(key);
        if (key == KEY_BACKSPACE && !line.empty())
            line.pop_back();
        else if (is_character(key) && line.size() < max_len && fits_linux_name(line, key))
            line.push_back(static_cast<char>(key));
        else if (key != KEY_ENTER)
            dos::printf("\a");

        const std::string shown = in_view(line, shown_len);
        const int width = textwidth(shown.c_str());
        bar(x, y, x + width + textwidth("HH"), y + textheight(shown.c_str()));
        draw_line(x, y, shown);
        outtextxy(x + width, y, "_");
        if (key == KEY_ENTER) return line;
    }
}

std::string getgrinput(int16_t x, int16_t y, uint16_t max_len, uint16_t shown_len) {
    std::string line;
    for (int key = -1;;) {
        // Scrolled, the line is drawn anew; in view, over what is there.
        if (line.size() > shown_len) clear_characters(x, y, shown_len);
        draw_line(x, y, in_view(line, shown_len));
        key = read_entry_key(key);
        if (key == KEY_BACKSPACE && !line.empty()) {
            clear_characters(x, y, std::min<std::size_t>(line.size(), shown_len));
            line.pop_back();
        } else if (is_character(key) && line.size() < max_len) {
            // The only refusal that tells: the name is too long for Linux.
            if (fits_linux_name(line, key))
                line.push_back(static_cast<char>(key));
            else
                dos::printf("\a");
        }
        if (key == KEY_ENTER) return line;
    }
}

std::string window_input(grwindow win, int16_t x, int16_t y, uint16_t max_len) {
    return window_input(win, x, y, max_len, max_len);
}

std::string getgrinput(int16_t x, int16_t y, uint16_t max_len) { return getgrinput(x, y, max_len, max_len); }
