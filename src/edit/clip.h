// The clip file CLPKEL.VOC made from the boxed region, and its actions: hear
// it, save it under a name, or remove the region from the recording. Also
// the pieces that paste shares: the writing of a new working copy into the
// scratch file.
#pragma once

#include <cstdint>
#include <cstdio>

// Copies the samples from `start` to `end`, both included, into the clip
// file and runs the clip menu. Expects the box on the screen, drawn once in
// exclusive-or mode, and leaves it so, in the colour then current: after a
// Remove, which redraws the screen, it is drawn afresh.
void savetmpclip(int64_t start, int64_t end);

// Starts a new voice file with sound_header; a header the disk does not take
// ends the program.
void write_new_header(FILE* file);

// Copies up to `count` bytes from where `from` stands to `to`, fewer where
// `from` ends, a chunk at a time; `copied` gets how many were read. False
// when `to` did not take them all.
bool copy_bytes(FILE* from, int64_t count, FILE* to, int64_t* copied = nullptr);

constexpr const char* SCRATCH_WRITE_ERROR = "Error writing tmp file. Disk Full? Hit any key to continue.";

// Closes the scratch file that Remove or paste has written. A file the disk
// did not take in full must never become the working copy: it is deleted,
// the error is shown, and the result is false.
bool close_scratch_file(FILE* scratch, bool every_byte_taken);
