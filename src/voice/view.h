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
