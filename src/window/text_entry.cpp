#include "window/text_entry.h"

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"

namespace {

// A key waiting from before this pass is thrown away; that is also where the
// second code of a function or cursor key goes.
int read_entry_key() {
    if (kbhit()) getch();
    return getch();
}

bool is_character(int key) { return key >= 32 && key <= 255; }

// An empty line draws nothing, so it is not handed to outtextxy at all.
void draw_line(int x, int y, const std::string& line) {
    if (!line.empty()) outtextxy(x, y, line.c_str());
}

}  // namespace

std::string window_input(grwindow win, int16_t x, int16_t y, uint16_t max_len) {
    setcolor(win.text_color);
    setfillstyle(win.fill_style, win.fill_color);
    std::string line;
    outtextxy(x, y, "_");
    for (;;) {
        const int key = read_entry_key();
        if (key == KEY_BACKSPACE && !line.empty())
            line.pop_back();
        else if (is_character(key) && line.size() < max_len)
            line.push_back(static_cast<char>(key));
        else if (key != KEY_ENTER)
            dos::printf("\a");

        const int width = textwidth(line.c_str());
        bar(x, y, x + width + textwidth("HH"), y + textheight(line.c_str()));
        draw_line(x, y, line);
        outtextxy(x + width, y, "_");
        if (key == KEY_ENTER) return line;
    }
}

std::string getgrinput(int16_t x, int16_t y, uint16_t max_len) {
    std::string line;
    for (;;) {
        draw_line(x, y, line);
        const int key = read_entry_key();
        if (key == KEY_BACKSPACE && !line.empty()) {
            // A fixed pitch of 11, wider than the font, so the whole old line goes.
            const int n = static_cast<int>(line.size());
            bar(x, y, x + 11 * n + 10, y + 8);
            line.pop_back();
        } else if (is_character(key) && line.size() < max_len) {
            line.push_back(static_cast<char>(key));
        }
        if (key == KEY_ENTER) return line;
    }
}
