#include "edit/marker.h"

#include <cctype>

#include "edit/hear.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "window/status_line.h"

namespace {

// Drawn twice in exclusive-or mode, the line leaves the screen as it was.
void draw_marker_line(int16_t column) { line(column, MARK_TOP, column, MARK_BOTTOM); }

void hear_second_from(int16_t column) { hear(hearing::second_from_marker, column); }

}  // namespace

marking_key read_marking_key() {
    const int code = std::toupper(getch());
    switch (code) {
        case KEY_EXTENDED: {
            const int second = getch();
            if (second == KEY_LEFT) return marking_key::left;
            if (second == KEY_RIGHT) return marking_key::right;
            return marking_key::other;
        }
        case 'R': return marking_key::rate;
        case 'Q': return marking_key::quit;
        case 'H': return marking_key::hear;
        case ' ': return marking_key::mark;
        default: return marking_key::other;
    }
}

void change_key_rate(int& step, const char* prompt) {
    step = step == SLOW_STEP ? FAST_STEP : SLOW_STEP;
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, step == FAST_STEP ? "NOW FAST KEY RATE." : "NOW SLOW KEY RATE.");
    dos::sleep(1);
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, prompt);
    // A key held down through the pause would otherwise move the marker at once.
    if (kbhit()) getch();
}

bool move_marker(int16_t& column, int16_t leftmost, const char* prompt, int& step, marking_figure draw,
                 marking_figure hear) {
    for (;;) {
        const int16_t drawn = column;
        draw(drawn);
        const marking_key key = read_marking_key();
        switch (key) {
            case marking_key::rate: change_key_rate(step, prompt); break;
            case marking_key::quit:
                draw(drawn);
                clear_status_line();
                return false;
            case marking_key::right:
                if (column + step < getmaxx()) column = static_cast<int16_t>(column + step);
                break;
            case marking_key::left:
                if (column - step >= leftmost) column = static_cast<int16_t>(column - step);
                break;
            case marking_key::hear: hear(column); break;
            case marking_key::mark:
            case marking_key::other: break;
        }
        draw(drawn);
        if (key == marking_key::mark) return true;
    }
}

bool mark_column(int16_t& column, const char* prompt, int& step) {
    // Written over whatever the status line holds.
    setcolor(14);
    outtextxy(STATUS_X, STATUS_Y, prompt);
    setwritemode(XOR_PUT);
    step = SLOW_STEP;
    // The line stays within columns 1 to getmaxx() - 1.
    return move_marker(column, 1, prompt, step, draw_marker_line, hear_second_from);
}
