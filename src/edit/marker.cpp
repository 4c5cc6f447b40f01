#include "edit/marker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "edit/hear.h"
#include "edit/zoom.h"
#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/display/display.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/draw_sound.h"
#include "voice/replace.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// Drawn twice in exclusive-or mode, the line leaves the screen as it was.
void draw_marker_line(int16_t column) { line(column, MARK_TOP, column, MARK_BOTTOM); }

void hear_second_from(int16_t column) { hear(hearing::second_from_marker, column); }

}  // namespace

bool on_waveform(const mouse_action& action) { return action.y >= MARK_TOP && action.y <= MARK_BOTTOM; }

void show_marker_title(int64_t position) {
    display_set_title(recording_title() + " \u2014 marker " + seconds_text(position) + ", sample " +
                      with_thousands(static_cast<uint64_t>(std::max<int64_t>(position, 0))));
}

void show_box_title(int64_t start, int64_t position) {
    const int64_t samples = std::max<int64_t>(position - start + 1, 0);
    display_set_title(recording_title() + " \u2014 marker " + seconds_text(position) + ", sample " +
                      with_thousands(static_cast<uint64_t>(std::max<int64_t>(position, 0))) + " \u2014 box " +
                      seconds_text(samples) + ", " + with_thousands(static_cast<uint64_t>(samples)) +
                      (samples == 1 ? " sample" : " samples"));
}

marking_key read_marking_key(int* clicked) {
    mouse_action mouse;
    const int read = getch_or_mouse(&mouse);
    if (read == MOUSE_INPUT) {
        if (mouse.kind != mouse_action::click || !on_waveform(mouse)) return marking_key::other;
        *clicked = mouse.x;
        return marking_key::place;
    }
    const int code = std::toupper(read);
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
        case 'Z': return marking_key::zero_crossing;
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

namespace {

// Where an arrow press takes the figure at `column`, `direction` 1 to the
// right and -1 to the left. In the whole view columns move by `step` within
// the DOS limits, as they always did. A zoomed view of 2 columns a sample or
// more moves by one sample (five at the fast rate), a wider one by `step`
// columns; a figure that would pass its edge scrolls it, drawing the screen
// anew with `prompt` on the status line.
int16_t moved_column(int16_t column, const int16_t& leftmost, int step, int direction, const char* prompt) {
    if (!shown_span.zoomed) {
        if (direction > 0) return column + step < getmaxx() ? static_cast<int16_t>(column + step) : column;
        return column - step >= leftmost ? static_cast<int16_t>(column - step) : column;
    }
    int64_t target;
    int wanted;
    if (samples_per_column(shown_view) <= 0.5) {
        target = column_position(shown_view, column) + direction * (step / SLOW_STEP);
        wanted = first_column_of(shown_view, target);
    } else {
        wanted = column + direction * step;
        target = column_position(shown_view, wanted);
    }
    if (wanted >= leftmost && wanted < getmaxx()) return static_cast<int16_t>(wanted);
    if (!scroll_to_show(target)) return column;
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, prompt);
    setwritemode(XOR_PUT);
    return static_cast<int16_t>(std::clamp<int>(first_column_of(shown_view, target), leftmost, getmaxx() - 1));
}

// Z: the figure moved to the zero crossing nearest the sample it stands at,
// the view scrolled where it does not show it; it stays where it is when
// there is none or its column would pass the DOS limits of the whole view.
int16_t zero_crossing_column(int16_t column, const int16_t& leftmost, const char* prompt) {
    const int64_t count = std::max<int64_t>(samples_in(working_copy_size()), 0);
    std::vector<uint8_t> samples(static_cast<size_t>(count));
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    samples.resize(std::fread(samples.data(), 1, samples.size(), main_fptr));
    const int64_t crossing = nearest_zero_crossing(samples.data(), static_cast<int64_t>(samples.size()),
                                                   column_position(shown_view, column));
    if (crossing < 0) return column;
    int wanted = first_column_of(shown_view, crossing);
    if (column_position(shown_view, wanted) != crossing || wanted < leftmost || wanted >= getmaxx()) {
        if (!scroll_to_show(crossing)) return wanted >= leftmost && wanted < getmaxx() ? wanted : column;
        setcolor(YELLOW);
        outtextxy(STATUS_X, STATUS_Y, prompt);
        setwritemode(XOR_PUT);
        wanted = std::clamp<int>(first_column_of(shown_view, crossing), leftmost, getmaxx() - 1);
    }
    return static_cast<int16_t>(wanted);
}

}  // namespace

int64_t nearest_zero_crossing(const uint8_t* samples, int64_t count, int64_t position) {
    const auto crosses = [samples](int64_t i) {
        if (samples[i] == 128) return true;
        return i > 0 && (samples[i - 1] < 128) != (samples[i] < 128) && samples[i - 1] != 128;
    };
    position = std::clamp<int64_t>(position, 0, count - 1);
    for (int64_t distance = 0; distance < count; ++distance) {
        if (position - distance >= 0 && crosses(position - distance)) return position - distance;
        if (position + distance < count && crosses(position + distance)) return position + distance;
        if (position - distance < 0 && position + distance >= count) break;
    }
    return -1;
}

bool move_marker(int16_t& column, const int16_t& leftmost, const char* prompt, int& step, marking_figure draw,
                 marking_figure hear, marking_figure show_where, bool click_marks) {
    for (;;) {
        const int16_t drawn = column;
        draw(drawn);
        show_where(drawn);
        int clicked = 0;
        const marking_key key = read_marking_key(&clicked);
        if (key == marking_key::hear) hear(column);
        // Taken away before the marker moves: a move may draw the screen anew.
        draw(drawn);
        switch (key) {
            case marking_key::rate: change_key_rate(step, prompt); break;
            case marking_key::quit: clear_status_line(); return false;
            case marking_key::right: column = moved_column(column, leftmost, step, 1, prompt); break;
            case marking_key::left: column = moved_column(column, leftmost, step, -1, prompt); break;
            case marking_key::zero_crossing: column = zero_crossing_column(column, leftmost, prompt); break;
            case marking_key::place:
                column = static_cast<int16_t>(std::clamp<int>(clicked, leftmost, getmaxx() - 1));
                if (click_marks) return true;
                break;
            case marking_key::hear:
            case marking_key::mark:
            case marking_key::other: break;
        }
        if (key == marking_key::mark) return true;
    }
}

bool mark_column(int16_t& column, const char* prompt, int& step, marking_figure show_where) {
    // Written over whatever the status line holds.
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, prompt);
    setwritemode(XOR_PUT);
    step = SLOW_STEP;
    // The line stays within columns 1 to getmaxx() - 1.
    return move_marker(column, 1, prompt, step, draw_marker_line, hear_second_from, show_where, false);
}
