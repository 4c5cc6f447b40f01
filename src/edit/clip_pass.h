// Reverse, filter, the effects and crop: a pass over the working copy into
// the clip file, with its progress line along the waveform's baseline.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "voc/voice_structure.h"

constexpr const char* CLIP_WRITE_ERROR = "Error writing clip file. Disk full? Hit any key to continue.";

// The start of a pass: "Now processing..." on the status line in the
// current colour, then the clip file created anew. When it cannot
// be, the error is shown and the result is nullptr. Until end_clip_pass the
// file is unfinished: its header still gives the working copy's length.
FILE* begin_clip_pass();

// Deletes the clip file of a pass that has not ended, when the program is
// ended from outside in the middle of it.
void discard_unfinished_pass();

// The row of the progress line: the waveform's white baseline trace.
int progress_row();

// The magenta progress line so far: from column 2 to `column`, cut toward
// zero, in the current colour and write mode.
void draw_progress(int row, double column);

// The end of a pass, also after Esc: the terminator, then the clip file's
// header; then after Esc "Aborted." with the working copy left alone,
// otherwise the clip file becomes the working copy and "Done." shows. A clip
// file that did not take every block, its terminator included, is deleted
// instead, and the working copy stays as it was. `change` names the pass
// for undo; `structure` is the recording's after it (nullptr: as it was).
void end_clip_pass(FILE* clip, bool every_block_taken, bool aborted, int row, const char* change,
                   const voc::voice_structure* structure = nullptr);

// `count` samples, the first of them the first-th of the recording, changed in place.
using sample_change = std::function<void(uint8_t* samples, int32_t count, int64_t first)>;

// The `count` samples from `first` through `change` (none: as they are) into
// the clip file after sound_header, as the whole new recording, with what
// of the structure lies within them: the status line, the progress line to
// the position reached, Esc between chunks and end_clip_pass with
// `change_name`. A header the disk does not take ends the program with
// `header_error`.
void sample_pass(int64_t first, int64_t count, const sample_change& change, const char* change_name,
                 const char* header_error);
