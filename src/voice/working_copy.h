// The working copy KDSUB.VOC as main_fptr: opened, closed, reopened and
// measured. Both the replacement and the undo history stand on it.
#pragma once

#include <cstdint>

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
