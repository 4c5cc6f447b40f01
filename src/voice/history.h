// The session's undo history: the working copies and headers that changes
// replaced, kept in HISTORY_FOLDER so that Ctrl+Z and Ctrl+Y can bring
// them back. A replaced working copy is kept by renaming it into the
// folder, never by copying it; a header rewrite keeps the 32 bytes it
// replaced. Undo and redo only ever change the working copy.
#pragma once

#include <cstdint>

struct history_bounds {
    int steps;      // changes that can be undone or redone
    int64_t bytes;  // of kept files, undo and redo sides together
};
// Past either bound the oldest steps go first.
constexpr history_bounds HISTORY_BOUNDS = {32, int64_t{256} << 20};

// At start-up, before the working copy is made: removes a history folder
// left by a run that was killed, and has this run's removed whenever the
// program ends (at exit, so a fatal error and a key script running out
// remove it too).
void start_history();
// Removes the history folder with everything in it.
void end_history();
// Other bounds than HISTORY_BOUNDS (the tests' large recordings); the
// steps beyond them go at once.
void limit_history(history_bounds bounds);

// What became of the working copy a change replaced.
struct replaced_copy {
    bool gone;  // KDSUB.VOC no longer exists
    bool lost;  // the change cannot be undone: it could not be kept
};

// A change is replacing the closed working copy: it is renamed into the
// history as the recording before `change` ("reverse", "paste", ...), under
// the name the screen shows. When that fails it is deleted instead, as it
// always was, and nothing before the change can be undone. Whatever could
// be redone is dropped.
replaced_copy keep_replaced_copy(const char* change);

// A change is about to rewrite only the header of the open working copy:
// the header it has now is kept. (Not sound_header: making a clip file sets
// the block length there to the clip's.)
void keep_replaced_header(const char* change);

// The status line's word that `change` cannot be undone, after the redraw.
void show_undo_lost(const char* change);

// Ctrl+Z and Ctrl+Y at the command loop: the working copy before the last
// change made, or after the last one undone, brought back with its name,
// the screen redrawn and "Undone: reverse" or "Redone: paste" shown; a
// bell when there is nothing to undo or redo.
void undo_change();
void redo_change();
