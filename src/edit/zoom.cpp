/*
 * Changes which stretch of the recording the main screen shows. Each command works out a new
 * view_span from shown_span, through zoomed_span or scrolled_span, and hands it to show_span,
 * which redraws. A span that would change nothing is dropped first, so a key at the limit causes
 * no flicker.
 */
#include "edit/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/selection.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/draw_sound.h"
#include "voice/replace.h"
#include "voice/view.h"
#include "voice/voice_file.h"

namespace {

int64_t recording_samples() { return std::max<int64_t>(samples_in(working_copy_size()), 0); }

// Draws the main screen for `span`, C's start kept on its sample. Keys
// typed meanwhile wait: five + typed fast zoom five levels.
void show_span(const view_span& span) {
    // Read before the span changes: once the shown view differs, a mark takes its sample anew from
    // its column, and the old sample would be lost.
    const int64_t start = marked_position(mark::start);
    shown_span = span;
    std::fseek(main_fptr, 0, SEEK_SET);
    cleardevice();
    draw_sound(typed_keys::kept);
    mark_at_position(mark::start, start);
}

}  // namespace

bool scroll_to_show(int64_t position) {
    if (!shown_span.zoomed) return false;
    const int64_t first = shown_span.first_sample, last = first + shown_span.samples - 1;
    // With samples 16000 to 23999 shown, an eighth is 1000: position 24010 scrolls by 1000, though
    // 11 would do, while 30000 scrolls by the full 6001. A position already in view leaves the
    // step at 0.
    const int64_t eighth = std::max<int64_t>(shown_span.samples / 8, 1);
    int64_t by = 0;
    if (position < first) by = -std::max(eighth, first - position);
    if (position > last) by = std::max(eighth, position - last);
    const view_span span = scrolled_span(shown_span, by);
    if (span.first_sample == first) return false;
    show_span(span);
    return true;
}

void zoom_view(bool in) {
    if (!in && !shown_span.zoomed) return;
    const view_span span = zoomed_span(shown_span, recording_samples(), in, marked_position(mark::start), cut_x1());
    if (!span.zoomed && !shown_span.zoomed) return;  // too short to zoom into
    show_span(span);
}

void show_whole_recording() {
    if (shown_span.zoomed) show_span({});
}

void scroll_view(scroll_step step) {
    if (!shown_span.zoomed) return;
    const int64_t view = shown_span.samples;
    int64_t by = 0;
    switch (step) {
        case scroll_step::eighth_back: by = -std::max<int64_t>(view / 8, 1); break;
        case scroll_step::eighth_on: by = std::max<int64_t>(view / 8, 1); break;
        case scroll_step::view_back: by = -view; break;
        case scroll_step::view_on: by = view; break;
        case scroll_step::to_start: by = -shown_span.first_sample; break;
        // More than the way left, so this step relies on scrolled_span to stop at the end.
        case scroll_step::to_end: by = recording_samples(); break;
    }
    const view_span span = scrolled_span(shown_span, by);
    if (span.first_sample != shown_span.first_sample) show_span(span);
}

void zoom_view_at(int notches, int column) {
    const bool in = notches > 0;
    if (!in && !shown_span.zoomed) return;
    // The sample under the pointer stays under it, however far the wheel turns.
    const int64_t pointed = column_position(shown_view, column);
    // The turns add up in a local span, so three notches cost one redraw. Zero notches count as
    // zooming out but never enter the loop, and the comparison below then returns.
    view_span span = shown_span;
    for (int turned = 0; turned < std::abs(notches); ++turned)
        span = zoomed_span(span, recording_samples(), in, pointed, column);
    if (!span.zoomed && !shown_span.zoomed) return;  // too short to zoom into
    if (span.zoomed == shown_span.zoomed && span.first_sample == shown_span.first_sample &&
        span.samples == shown_span.samples)
        return;  // as far in as the view goes
    show_span(span);
}

void drag_view(int from_column, int to_column) {
    if (!shown_span.zoomed) return;
    // The samples under the pointer go with it.
    const auto by = static_cast<int64_t>(std::llround((from_column - to_column) * samples_per_column(shown_view)));
    // Dragging right gives a negative step, towards earlier samples: from column 100 to 140 at 50
    // samples a column is -2000.
    const view_span span = scrolled_span(shown_span, by);
    if (span.first_sample != shown_span.first_sample) show_span(span);
}
