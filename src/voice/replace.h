// Making a newly written voice file the working copy, and the checked finish
// of such a file that every operation writing one shares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The message most replacements end the program with when the new working
// copy cannot be opened.
constexpr const char* COULD_NOT_OPEN_WORKING_COPY = "\n\rCould not open KDSUB.VOC\n\r";

// The working copy as main_fptr, open "rb+" between commands. Opening
// gives false when it cannot be had; closing does nothing when it is not open.
bool open_working_copy();
void close_working_copy();
// Opens it again after the editor closed it; the program ends with
// COULD_NOT_OPEN_WORKING_COPY when it cannot.
void reopen_working_copy();

// The working copy's size in bytes, header and terminator included, as it
// is now: the length of the recording for the commands that rewrite it.
// (filesize is the size the screen was drawn for, and a view may show only
// part of the recording.)
int64_t working_copy_size();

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
};

// Closes main_fptr, hands the working copy to the undo history (or deletes
// it when it cannot be kept), renames new_file to it, opens it again as
// main_fptr and redraws the main screen. Every failure on the way ends the
// program.
void replace_working_copy(const replacement_variant& variant);

// Opens the working copy as main_fptr, clears the screen and draws it: the
// end of every replacement, and of an undo or redo.
void reopen_and_redraw(const std::string& reopen_failure);

// A message after a redraw, in the colour the redraw left, for two seconds;
// then the status line is cleared.
void show_after_redraw(const char* message);

// Writes the terminator 0 when asked, then flushes and closes `file`, always.
// False when the file did not take everything written to it: a buffered
// write only fails when it is flushed, so a full disk may first show here.
bool close_new_file(FILE* file, bool write_terminator);

// A new file the disk did not take in full must never become the working
// copy: it is deleted and the error shown on the status line.
void discard_new_file(const char* path, const char* message);
