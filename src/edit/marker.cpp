#include "edit/marker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "edit/go_to.h"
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
#include "window/grwindow.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

// Drawn twice in exclusive-or mode, the line leaves the screen as it was.
void draw_marker_line(mark which) {
    const int column = marked_column(which);
    line(column, MARK_TOP, column, MARK_BOTTOM);
}

void hear_second_from(mark which) { hear(hearing::second_from_marker, marked_position(which)); }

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
        case 'G': return marking_key::go_to;
        case 'E': return marking_key::effects;
        case 'K': return marking_key::crop;
        case 'L': return marking_key::loop;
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

// The prompt written again after a scroll has drawn the screen anew.
void after_scroll(const char* prompt) {
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, prompt);
    setwritemode(XOR_PUT);
}

bool within_screen(mark which, int column) { return column >= leftmost_column(which) && column <= rightmost_column(); }

// An arrow press, `direction` 1 to the right and -1 to the left. In the
// whole view the mark moves by `step` columns within its bounds, as it
// always did. A zoomed view of 2 columns a sample or more moves it by one
// sample (five at the fast rate) from the one its line stands on, a wider
// one by `step` columns; past the view's edge the view scrolls.
void move_by_arrow(mark which, int step, int direction, const char* prompt) {
    const int column = marked_column(which);
    if (!shown_span.zoomed) {
        const int wanted = column + direction * step;
        if (direction > 0 ? wanted < getmaxx() : wanted >= leftmost_column(which)) mark_at_column(which, wanted);
        return;
    }
    int64_t target;
    int wanted;
    if (samples_per_column(shown_view) <= 0.5) {
        target = position_at_column(column) + direction * (step / SLOW_STEP);
        wanted = first_column_of(shown_view, target);
    } else {
        wanted = column + direction * step;
        target = position_at_column(wanted);
    }
    if (within_screen(which, wanted)) {
        mark_at_column(which, wanted);
        return;
    }
    if (!scroll_to_show(target)) return;
    after_scroll(prompt);
    mark_at_column(which, within_bounds(which, first_column_of(shown_view, target)));
}

int64_t recording_samples() { return std::max<int64_t>(samples_in(working_copy_size()), 0); }

// Z: the mark moved to the crossing of the mean level nearest the sample its
// line stands on, the view scrolled where it does not show it; it stays
// where it is when there is none or its column would pass the bounds of
// the whole view.
void move_to_zero_crossing(mark which, const char* prompt) {
    std::vector<uint8_t> samples(static_cast<size_t>(recording_samples()));
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    samples.resize(std::fread(samples.data(), 1, samples.size(), main_fptr));
    const auto count = static_cast<int64_t>(samples.size());
    const int64_t crossing = nearest_crossing(samples.data(), count, position_at_column(marked_column(which)),
                                              mean_level(samples.data(), count));
    if (crossing < 0) return;
    const int wanted = first_column_of(shown_view, crossing);
    if (position_at_column(wanted) == crossing && within_screen(which, wanted)) {
        mark_at_column(which, wanted);
    } else if (scroll_to_show(crossing)) {
        after_scroll(prompt);
        mark_at_column(which, within_bounds(which, first_column_of(shown_view, crossing)));
    } else if (within_screen(which, wanted)) {
        mark_at_column(which, wanted);
    }
}

constexpr const char* GO_TO_PROMPT = "Go to sample or time : ";
// Room for "0:01.250" and sample numbers with room to spare.
constexpr uint16_t GO_TO_CHARACTERS = 16;

// G: the mark put on the sample typed, the view scrolled where it does not
// show it. Enter alone goes back to marking; what names no sample of the
// recording, or one left of the box's start in C's end phase, rings the
// bell and moves nothing.
void go_to_typed(mark which, const char* prompt) {
    clear_status_line();
    setcolor(stdscr.text_color);
    outtextxy(STATUS_X, STATUS_Y, GO_TO_PROMPT);
    const std::string entry = window_input(stdscr, STATUS_ENTRY_X, STATUS_Y, GO_TO_CHARACTERS);
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, prompt);
    if (entry.empty()) return;
    const std::optional<int64_t> position = typed_position(entry, sound_header[TIME_CONSTANT_AT]);
    if (!position || *position >= recording_samples() ||
        (which == mark::end && *position < marked_position(mark::start))) {
        dos::printf("\a");
        return;
    }
    const bool shown = !shown_span.zoomed || (*position >= shown_span.first_sample &&
                                              *position < shown_span.first_sample + shown_span.samples);
    if (!shown && scroll_to_show(*position)) after_scroll(prompt);
    mark_at_position(which, *position);
}

}  // namespace

int mean_level(const uint8_t* samples, int64_t count) {
    if (count <= 0) return 128;
    uint64_t sum = 0;
    for (int64_t i = 0; i < count; ++i) sum += samples[i];
    return static_cast<int>((2 * sum + static_cast<uint64_t>(count)) / (2 * static_cast<uint64_t>(count)));
}

int64_t nearest_crossing(const uint8_t* samples, int64_t count, int64_t position, int level) {
    const auto crosses = [samples, level](int64_t i) {
        if (samples[i] == level) return true;
        return i > 0 && (samples[i - 1] < level) != (samples[i] < level) && samples[i - 1] != level;
    };
    position = std::clamp<int64_t>(position, 0, count - 1);
    for (int64_t distance = 0; distance < count; ++distance) {
        if (position - distance >= 0 && crosses(position - distance)) return position - distance;
        if (position + distance < count && crosses(position + distance)) return position + distance;
        if (position - distance < 0 && position + distance >= count) break;
    }
    return -1;
}

marking_end move_marker(mark which, const char* prompt, int& step, marking_figure draw, marking_figure hear,
                        marking_figure show_where, bool click_marks) {
    for (;;) {
        draw(which);
        show_where(which);
        int clicked = 0;
        const marking_key key = read_marking_key(&clicked);
        if (key == marking_key::hear) hear(which);
        // Taken away before the mark moves: a move may draw the screen anew.
        draw(which);
        switch (key) {
            case marking_key::rate: change_key_rate(step, prompt); break;
            case marking_key::quit: clear_status_line(); return marking_end::quit;
            case marking_key::right: move_by_arrow(which, step, 1, prompt); break;
            case marking_key::left: move_by_arrow(which, step, -1, prompt); break;
            case marking_key::zero_crossing: move_to_zero_crossing(which, prompt); break;
            case marking_key::go_to: go_to_typed(which, prompt); break;
            case marking_key::place:
                mark_at_column(which, within_bounds(which, clicked));
                if (click_marks) return marking_end::marked;
                break;
            case marking_key::effects:
                if (which == mark::end) return marking_end::effects;
                break;
            case marking_key::crop:
                if (which == mark::end) return marking_end::crop;
                break;
            case marking_key::loop:
                if (which == mark::end) return marking_end::loop;
                break;
            case marking_key::mark: return marking_end::marked;
            case marking_key::hear:
            case marking_key::other: break;
        }
    }
}

bool mark_line(mark which, const char* prompt, int& step, marking_figure show_where) {
    // Written over whatever the status line holds.
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, prompt);
    setwritemode(XOR_PUT);
    step = SLOW_STEP;
    return move_marker(which, prompt, step, draw_marker_line, hear_second_from, show_where, false) ==
           marking_end::marked;
}
