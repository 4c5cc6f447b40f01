/*
 * Maps screen columns to sample positions and back, and holds which part of the recording is
 * shown. view_for turns shown_span into a sound_view, whose scale the conversions use. zoomed_span
 * and scrolled_span only return a new span: it takes effect once the caller stores it in
 * shown_span and asks view_for again.
 */
#include "voice/view.h"

#include <algorithm>

#include "platform/base/numeric.h"
#include "platform/graphics/graphics.h"
#include "voice/voice_file.h"

sound_view shown_view;

sound_view whole_view(int64_t file_size, float samples_per_step) {
    sound_view view{.first_sample = 0, .columns_per_step = 0.0f, .samples_per_step = samples_per_step};
    if (file_size > 0)
        view.columns_per_step =
            static_cast<float>(static_cast<double>(getmaxx()) / static_cast<double>(file_size) * samples_per_step);
    return view;
}

int32_t column_position(const sound_view& view, int column) {
    // With first_sample 1,000, half a column a step and one sample a step, column 10 is position
    // 1,020.
    return trunc_saturate<int32_t>(static_cast<double>(view.first_sample) +
                                   static_cast<double>(column) / static_cast<double>(view.columns_per_step) *
                                       static_cast<double>(view.samples_per_step));
}

double position_column(const sound_view& view, int64_t position) {
    return static_cast<double>(position - view.first_sample) * static_cast<double>(view.columns_per_step) /
           static_cast<double>(view.samples_per_step);
}

view_span shown_span;

namespace {

// Columns a zoomed view may give one sample at most.
constexpr int MOST_COLUMNS_PER_SAMPLE = 16;

view_span kept_within(view_span span) {
    if (!span.zoomed) return span;
    // The length is settled first, because the last allowed start depends on it: 400 samples of
    // 1,000 may start at 600 at most. The inner max calls keep clamp's upper bound from falling
    // below its lower one.
    span.samples = std::clamp<int64_t>(span.samples, 1, std::max<int64_t>(span.recording_samples, 1));
    span.first_sample =
        std::clamp<int64_t>(span.first_sample, 0, std::max<int64_t>(span.recording_samples - span.samples, 0));
    return span;
}

}  // namespace

sound_view view_for(int64_t file_size, float samples_per_step) {
    const int64_t recording_samples = std::max<int64_t>(samples_in(file_size), 0);
    // A span that still fits a recording of another length is kept (a filter
    // adds a sample); one that would reach past its end is dropped.
    if (shown_span.zoomed && shown_span.first_sample + shown_span.samples > recording_samples) shown_span = {};
    if (!shown_span.zoomed) return whole_view(file_size, samples_per_step);
    // Kept current so that a later scroll is held within the recording's present length.
    shown_span.recording_samples = recording_samples;
    return {.first_sample = shown_span.first_sample,
            .columns_per_step = static_cast<float>(static_cast<double>(getmaxx()) /
                                                   static_cast<double>(shown_span.samples) * samples_per_step),
            .samples_per_step = samples_per_step};
}

// Rounded up, so that the limit holds: for getmaxx() 639 this is 40, where 39 samples would get
// over 16 columns each.
int64_t fewest_samples_shown() { return (getmaxx() + MOST_COLUMNS_PER_SAMPLE - 1) / MOST_COLUMNS_PER_SAMPLE; }

double samples_per_column(const sound_view& view) {
    return static_cast<double>(view.samples_per_step) / static_cast<double>(view.columns_per_step);
}

int first_column_of(const sound_view& view, int64_t position) {
    // Columns stand for positions in order: the first reaching `position`,
    // found by halving, within the screen.
    int low = 0, high = getmaxx();
    // Needs positions that never fall from left to right. A position beyond the right edge ends at
    // getmaxx().
    while (low < high) {
        const int middle = (low + high) / 2;
        if (column_position(view, middle) >= position)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

view_span zoomed_span(const view_span& from, int64_t recording_samples, bool in, int64_t position, int column) {
    const int64_t shown = from.zoomed ? from.samples : recording_samples;
    // Halving rounds up, 1,001 to 501. Doubling 800 of 1,000 samples passes the end and so gives
    // the whole view.
    int64_t samples = in ? std::max((shown + 1) / 2, fewest_samples_shown()) : shown * 2;
    if (!in && samples >= recording_samples) return {};
    if (in && samples >= recording_samples) return from;  // too short to zoom into
    // The samples left of the column, rounded: column 320 of 639 with 500 samples gives 250, so
    // position 5,000 starts the span at 4,750. Near either end kept_within may shift it.
    const auto left_of_column =
        static_cast<int64_t>(static_cast<double>(column) * static_cast<double>(samples) / getmaxx() + 0.5);
    return kept_within({.zoomed = true,
                        .first_sample = position - left_of_column,
                        .samples = samples,
                        .recording_samples = recording_samples});
}

view_span scrolled_span(const view_span& from, int64_t samples) {
    view_span moved = from;
    moved.first_sample += samples;
    return kept_within(moved);
}
