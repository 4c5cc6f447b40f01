// L and S: another recording loaded as the working copy, and the working
// copy saved under a name of the user's.
#pragma once

// Asks in a window for a voice file, copies it over the working copy and
// draws it. A file that cannot be opened or copied changes nothing.
void loadfile();

// Asks on the status line for a name and renames the working copy to it.
// After a successful save no working copy exists until one is needed.
void savefile();

// Makes the working copy again from the file the last save moved it to, if
// a save has done so, and opens it as main_fptr. Every command that reads,
// replaces or renames the working copy calls it first and runs only when it
// returns true; a copy that fails is shown on the status line.
bool ensure_working_copy();
