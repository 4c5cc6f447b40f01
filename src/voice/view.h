// The view: which samples the main screen shows and how its columns stand
// for sample positions, counted from the first sample after the header.
// The drawing, the marking commands and the progress lines all turn
// columns into positions and back through it, and through nothing else.
#pragma once

#include <cstdint>

// The drawing steps through the samples from first_sample: each plotted
// step advances samples_per_step samples and columns_per_step columns, so a
// column stands for samples_per_step / columns_per_step samples. That is
// many for a long recording shown whole, and less than one when a few
// samples are spread across the screen: several columns then stand for the
// same sample. The whole recording and any part of it are views alike.
struct sound_view {
    int64_t first_sample = 0;       // the position at column 0
    float columns_per_step = 0.0f;  // the drawing's time_scale
    float samples_per_step = 0.0f;  // the accuracy

    bool operator==(const sound_view&) const = default;
};

// The whole recording, a working copy of `file_size` bytes (header and
// terminator included), across the screen's width: getmaxx() / file_size x
// samples_per_step columns a step, worked in double and kept as a float. A
// file of no bytes has no width per sample.
sound_view whole_view(int64_t file_size, float samples_per_step);

// The position `column` stands for: column / columns_per_step x
// samples_per_step from first_sample, divided first, in double precision,
// cut toward zero.
int32_t column_position(const sound_view& view, int column);

// Where `position` lies on the screen: (position - first_sample) x
// columns_per_step / samples_per_step, in double precision and not cut. A
// count of bytes from the first sample shown thus ends at that column.
double position_column(const sound_view& view, int64_t position);

// The view the main screen shows, as draw_sound last drew it.
extern sound_view shown_view;

// The part of the recording the main screen shows: the whole of it, as the
// DOS screen always did, or, once zoomed in, `samples` samples from
// `first_sample` across the screen's width. Zooming halves or doubles the
// samples shown; the view is kept within the recording.
struct view_span {
    bool zoomed = false;
    int64_t first_sample = 0;
    int64_t samples = 0;            // shown across the width; 0 when whole
    int64_t recording_samples = 0;  // of the recording the span was set for
};

// The span the next drawing shows: the whole recording until a zoom key is
// pressed, and again after `=` or once a change leaves it no longer fitting.
extern view_span shown_span;

// The view to draw for a working copy of `file_size` bytes: the whole
// recording, or the zoomed span when it still fits the recording. A span
// that no longer fits is dropped. samples_per_step is the accuracy.
sound_view view_for(int64_t file_size, float samples_per_step);

// The fewest samples a zoomed view shows: at most 16 columns a sample.
int64_t fewest_samples_shown();

// The samples a column of `view` stands for.
double samples_per_column(const sound_view& view);

// The first column of `view` at or right of which `position` is shown: the
// inverse of column_position wherever columns stand for different samples.
int first_column_of(const sound_view& view, int64_t position);

// The span after a zoom by 2 (in when `in`, else out) that keeps `position`
// at `column`, within a recording of `recording_samples` samples. Zooming out of a span of half the recording or more
// gives the whole view; zooming in stops at fewest_samples_shown().
view_span zoomed_span(const view_span& from, int64_t recording_samples, bool in, int64_t position, int column);

// `from` moved by `samples` (negative: towards the start), kept within the
// recording. The whole view does not move.
view_span scrolled_span(const view_span& from, int64_t samples);
