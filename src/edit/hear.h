// Hearing while editing: a stretch of the working copy played through
// VPLAY.EXE while a playhead moves across the waveform where the player
// says it is. Space and V on the main screen, H while marking.
#pragma once

#include <cstdint>

#include "voice/view.h"

// What a key asks to hear.
enum class hearing {
    from_marker,         // Space: from the marker to the end of the view
    view,                // V: the view
    box,                 // H in C's end phase: the box, both edges included
    second_from_marker,  // H while a marker line is moved: one second from it
};

// A stretch of the recording in samples from the first sample.
struct sample_stretch {
    int64_t first = 0;
    int64_t count = 0;
};

// The stretch `what` stands for on `view`, in a recording of `samples`
// samples played at `rate_hz`: the marker on sample `marker`, the box from
// there to `box_end`. The end of the view is the position of the screen's
// right edge; everything is cut to the recording.
sample_stretch stretch_to_hear(const sound_view& view, int64_t samples, uint32_t rate_hz, hearing what, int64_t marker,
                               int64_t box_end = 0);

// Plays the stretch `what` asks for on the screen as it is drawn, the
// marker and the box's end on the samples given. Space or Esc stops it;
// afterwards the screen, the status line, the colour and the write mode are
// as they were.
void hear(hearing what, int64_t marker, int64_t box_end = 0);
