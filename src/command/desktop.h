// Where a run started from the desktop works: no terminal shows a message
// there, and nobody chose the current folder.
#pragma once

#include <string>

// Changes into the user's home folder ($HOME, or the password database's).
void change_to_home_folder();

// When the current folder cannot be written, changes into a folder of the
// editor's own for it, $XDG_STATE_HOME/keldar (~/.local/state/keldar by
// default) followed by the folder's own path, made if need be, and turns a
// relative `file` into one that still names the same file. Returns what
// the status line says about it, or "" when the folder can be written or
// no folder of its own can be made.
std::string leave_unwritable_folder(std::string* file);

// Why the current folder cannot be worked in (the editor keeps its working
// copy there), or "" when it can be written.
std::string unwritable_folder_reason();
