// Making a newly written voice file the working copy, and the checked finish
// of such a file that every operation writing one shares.
#pragma once

#include <cstdio>
#include <string>

#include "voc/voice_structure.h"

// Opening and closing the working copy, which every user of the replacement
// also does.
#include "voice/working_copy.h"
// Whether the redraw leaves the keys typed meanwhile waiting.
#include "voice/draw_sound.h"

// What the status line shows once the new working copy has been drawn.
enum class status_after_replacement {
    done_for_two_seconds,  // "Done.", two seconds, then cleared (reverse, filter)
    cleared,               // cleared at once (paste)
    left_to_caller,        // the caller goes on drawing (region removal)
};

// How one operation carries out the replacement.
struct replacement_variant {
    const char* new_file;        // complete, closed, its header set by adjust_header
    bool delete_tested;          // a working copy that cannot be deleted ends the program
    std::string reopen_failure;  // the whole message when the new working copy cannot be opened
    status_after_replacement status_line;
    const char* change;                // what undo calls it: "reverse", "paste", ...
    const char* shown_name = nullptr;  // the name shown from now on; nullptr: unchanged
    bool opens_file = false;           // a file opened (Load): nothing unsaved after it
    // The recording's structure after the change (voice/recording_structure.h);
    // nullptr: as it was, cut to the new samples.
    const voc::voice_structure* structure = nullptr;
};

// Closes main_fptr, hands the working copy to the undo history (or deletes
// it when it cannot be kept), whose record then says what comes, renames
// new_file to it, sets the recording's structure, opens it again as
// main_fptr and redraws the main screen. Every failure on the way ends the
// program.
void replace_working_copy(const replacement_variant& variant);

// Opens the working copy as main_fptr, clears the screen and draws it: the
// end of every replacement, and of an undo or redo.
void reopen_and_redraw(const std::string& reopen_failure, typed_keys keys = typed_keys::spent);

// The status line's word that `change` cannot be undone, after the redraw.
void show_undo_lost(const char* change);
// The history's notes of where unsaved work is kept, or that it cannot be,
// each after the redraw.
void show_keeping_notes();

// Ctrl+Z, Ctrl+Y and Ctrl+R at the command loop: what the history brings
// back (voice/history.h) is opened and drawn, and "Undone: reverse",
// "Redone: paste" or "Brought back: NAME" shown.
void undo_change();
void redo_change();
void recover_kept();

// A message after a redraw, in the colour the redraw left, for two seconds;
// then the status line is cleared.
void show_after_redraw(const char* message);
// The same for a note of KELDAR's own, which the first key ends: that key
// is then acted on.
void show_note_after_redraw(const char* message);

// Writes the terminator 0 when asked, then flushes and closes `file`, always.
// False when the file did not take everything written to it: a buffered
// write only fails when it is flushed, so a full disk may first show here.
bool close_new_file(FILE* file, bool write_terminator);

// A new file the disk did not take in full must never become the working
// copy: it is deleted and the error shown on the status line.
void discard_new_file(const char* path, const char* message);
