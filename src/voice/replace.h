// Making a newly written voice file the working copy, and the pieces the
// passes that write such a file share: the checked finish of the file, and
// for reverse and filter the start and end of the pass and its progress line.
#pragma once

#include <cstdio>
#include <string>

// The message most replacements end the program with when the new working
// copy cannot be opened.
constexpr const char* COULD_NOT_OPEN_WORKING_COPY = "\n\rCould not open KDSUB.VOC\n\r";

// What the status line shows once the new working copy has been drawn.
enum class status_after_replacement {
    done_for_two_seconds,  // "Done.", two seconds, then cleared (reverse, filter)
    cleared,               // cleared at once (paste)
    left_to_caller,        // the caller goes on drawing (region removal)
};

// How one operation carries out the replacement.
struct replacement_variant {
    const char* new_file;         // complete, closed, its header set by adjust_header
    bool delete_tested;           // a working copy that cannot be deleted ends the program
    std::string reopen_failure;   // the whole message when the new working copy cannot be opened
    status_after_replacement status_line;
};

// Closes main_fptr, deletes the working copy, renames new_file to it, opens
// it again as main_fptr and redraws the main screen. Every failure on the
// way ends the program.
void replace_working_copy(const replacement_variant& variant);

// Writes the terminator 0 when asked, then flushes and closes `file`, always.
// False when the file did not take everything written to it: a buffered
// write only fails when it is flushed, so a full disk may first show here.
bool close_new_file(FILE* file, bool write_terminator);

// A new file the disk did not take in full must never become the working
// copy: it is deleted and the error shown on the status line.
void discard_new_file(const char* path, const char* message);

constexpr const char* CLIP_WRITE_ERROR = "Error writing clip file. Disk full? Hit any key to continue.";

// --- Reverse and filter: a pass over the working copy into the clip file ---

// The start of a pass: "Now processing..." on the status line in the
// current colour, then the clip file created anew ("wb+"). When it cannot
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
// instead, and the working copy stays as it was.
void end_clip_pass(FILE* clip, bool every_block_taken, bool aborted, int row);
