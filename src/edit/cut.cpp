#include "edit/cut.h"

#include <algorithm>
#include <cstdint>

#include "edit/clip.h"
#include "edit/hear.h"
#include "edit/marker.h"
#include "edit/zoom.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/view.h"
#include "window/status_line.h"

namespace {

constexpr const char* START_PROMPT = "Move to BEG.  Hit spacebar when done or Q to quit. R changes Keyboard rate.";
constexpr const char* END_PROMPT = "Move line to END of cut loc.  Space - Mark Loc.  Q - quit";
// Where the end phase puts the end, right of the start.
constexpr int FIRST_WIDTH = 10;

// Drawn twice in exclusive-or mode, the box leaves the screen as it was.
void draw_box(int16_t end) { rectangle(cut_x1, MARK_TOP, end, MARK_BOTTOM); }

void hear_box(int16_t end) { hear(hearing::box, cut_x1, end); }

// C's start is its marker, kept as a sample position.
void show_start(int16_t) { show_marker_title(marker_position()); }

void show_box(int16_t end) { show_box_title(marker_position(), column_position(shown_view, end)); }

// The region from cut_x1 to cut_x2 marked: the clip actions on it, the box
// on the screen meanwhile.
void clip_box() {
    show_box(cut_x2);
    draw_box(cut_x2);
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, "Now clipping area...");
    savetmpclip();
    // savetmpclip leaves the box drawn once, also after a Remove redrew the
    // screen, and the colour it was drawn in current; this takes it away.
    clear_status_line();
    setwritemode(XOR_PUT);
    draw_box(cut_x2);
}

}  // namespace

void cut() {
    int step;
    if (!mark_column(cut_x1, START_PROMPT, step, show_start)) return;
    keep_marker_column();

    // The end phase goes on at the rate the start phase ended with.
    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, END_PROMPT);
    cut_x2 = static_cast<int16_t>(cut_x1 + FIRST_WIDTH);
    // Never left of the start; a box of width zero is allowed; a click
    // marks the end where it is.
    if (!move_marker(cut_x2, cut_x1, END_PROMPT, step, draw_box, hear_box, show_box, true)) return;
    clip_box();
}

void cut_dragged(int from_column, int to_column) {
    // Within the limits the keys keep: the start within columns 1 to
    // getmaxx() - 1, the end not left of it.
    cut_x1 = static_cast<int16_t>(std::clamp(std::min(from_column, to_column), 1, getmaxx() - 1));
    keep_marker_column();
    cut_x2 = static_cast<int16_t>(std::clamp(std::max(from_column, to_column), int{cut_x1}, getmaxx() - 1));
    setcolor(14);
    setwritemode(XOR_PUT);
    clip_box();
}
