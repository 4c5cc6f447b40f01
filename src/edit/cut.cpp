#include "edit/cut.h"

#include <algorithm>

#include "edit/clip.h"
#include "edit/crop.h"
#include "edit/effects.h"
#include "edit/hear.h"
#include "edit/loop.h"
#include "edit/marker.h"
#include "edit/selection.h"
#include "platform/graphics/graphics.h"
#include "window/status_line.h"

namespace {

constexpr const char* START_PROMPT = "Move to BEG.  Hit spacebar when done or Q to quit. R changes Keyboard rate.";
constexpr const char* END_PROMPT = "Move line to END of cut loc.  Space - Mark Loc.  Q - quit";
// Where the end phase puts the end, right of the start.
constexpr int FIRST_WIDTH = 10;

// Drawn twice in exclusive-or mode, the box leaves the screen as it was.
void draw_box(mark) { rectangle(cut_x1(), MARK_TOP, cut_x2(), MARK_BOTTOM); }

void hear_box(mark) { hear(hearing::box, marked_position(mark::start), marked_position(mark::end)); }

void show_start(mark) { show_marker_title(marked_position(mark::start)); }

void show_box(mark) { show_box_title(marked_position(mark::start), marked_position(mark::end)); }

// The region marked: the clip actions on it, the box on the screen
// meanwhile.
void clip_box() {
    show_box(mark::end);
    draw_box(mark::end);
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, "Now clipping area...");
    savetmpclip(marked_position(mark::start), marked_position(mark::end));
    // savetmpclip leaves the box drawn once, also after a Remove redrew the
    // screen, and the colour it was drawn in current; this takes it away.
    clear_status_line();
    setwritemode(XOR_PUT);
    draw_box(mark::end);
}

}  // namespace

void cut() {
    int step;
    if (!mark_line(mark::start, START_PROMPT, step, show_start)) return;

    // The end phase goes on at the rate the start phase ended with.
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, END_PROMPT);
    mark_at_column(mark::end, cut_x1() + FIRST_WIDTH);
    // A box of width zero is allowed; a click marks the end where it is.
    switch (move_marker(mark::end, END_PROMPT, step, draw_box, hear_box, show_box, true)) {
        case marking_end::quit: return;
        case marking_end::marked: clip_box(); return;
        // E and K work on the box instead of the clip menu, and leave the
        // main screen without it, as R does.
        case marking_end::effects:
            show_box(mark::end);
            clear_status_line();
            box_effects(marked_position(mark::start), marked_position(mark::end));
            return;
        case marking_end::crop:
            show_box(mark::end);
            clear_status_line();
            crop(marked_position(mark::start), marked_position(mark::end));
            return;
        // L makes the box the loop instead of the clip menu.
        case marking_end::loop:
            show_box(mark::end);
            loop_box(marked_position(mark::start), marked_position(mark::end));
            return;
    }
}

void cut_dragged(int from_column, int to_column) {
    // Within the bounds the keys keep, the end not left of the start.
    mark_at_column(mark::start, within_bounds(mark::start, std::min(from_column, to_column)));
    mark_at_column(mark::end, within_bounds(mark::end, std::max(from_column, to_column)));
    setcolor(YELLOW);
    setwritemode(XOR_PUT);
    clip_box();
}
