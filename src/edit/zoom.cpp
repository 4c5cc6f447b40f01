#include "edit/zoom.h"

#include <algorithm>
#include <cstdio>

#include "platform/graphics.h"
#include "state/globals.h"
#include "voice/draw_sound.h"
#include "voice/replace.h"
#include "voice/view.h"
#include "voice/voice_file.h"

namespace {

// The marker's position as the last view change left it, and the column it
// was put at then: while cut_x1 still stands there, that is its position.
int64_t kept_position = -1;
int16_t kept_column = -1;

int64_t recording_samples() { return std::max<int64_t>(samples_in(working_copy_size()), 0); }

// Draws the main screen for `span` and puts the marker at `marker`'s column.
void show_span(const view_span& span, int64_t marker) {
    shown_span = span;
    std::fseek(main_fptr, 0, SEEK_SET);
    cleardevice();
    draw_sound();
    kept_column = static_cast<int16_t>(std::clamp(first_column_of(shown_view, marker), 1, getmaxx() - 1));
    kept_position = marker;
    cut_x1 = kept_column;
}

}  // namespace

int64_t marker_position() {
    if (kept_position >= 0 && cut_x1 == kept_column) return kept_position;
    return column_position(shown_view, cut_x1);
}

void zoom_view(bool in) {
    if (!in && !shown_span.zoomed) return;
    const int64_t marker = marker_position();
    const view_span span = zoomed_span(shown_span, recording_samples(), in, marker, cut_x1);
    if (!span.zoomed && !shown_span.zoomed) return;  // too short to zoom into
    show_span(span, marker);
}

void show_whole_recording() {
    if (shown_span.zoomed) show_span({}, marker_position());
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
        case scroll_step::to_end: by = recording_samples(); break;
    }
    const view_span span = scrolled_span(shown_span, by);
    if (span.first_sample != shown_span.first_sample) show_span(span, marker_position());
}
