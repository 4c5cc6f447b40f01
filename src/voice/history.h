// This run's undo history. The working copies and headers that changes
// replaced are kept in the run's folder of the private folder
// (voice/private_folder.h), named step by step in its record, so that Ctrl+Z
// and Ctrl+Y can bring them back. A replaced working copy is kept by a hard
// link or a rename, never a copy; a header rewrite keeps the 32 bytes it
// replaced. Each file, and the record, is flushed before the rename that
// puts it in place and its folder after: a power cut leaves the state before
// a change or the one after. Undo and redo only ever change the working copy.
#pragma once

#include <cstdint>
#include <string>

#include "voice/kept_work.h"

struct history_bounds {
    int steps;      // changes that can be undone or redone
    int64_t bytes;  // of kept files, undo and redo sides together
};
// Past either bound the oldest steps go first: those of recordings kept by
// earlier runs before this run's (never a kept recording itself).
constexpr history_bounds HISTORY_BOUNDS = {32, int64_t{256} << 20};

// Other bounds than HISTORY_BOUNDS (the tests' large recordings); the
// steps beyond them go at once.
void limit_history(history_bounds bounds);

// What became of the working copy a change replaced.
struct replaced_copy {
    bool gone;  // KDSUB.VOC no longer stands in the way of the new one
    bool lost;  // the change cannot be undone: it could not be kept
};

// A change is replacing the closed working copy: it is kept as the
// recording before `change` ("reverse", "paste", ...), under the name the
// screen shows; when that fails it is deleted, as it always was, and nothing
// before the change can be undone. Whatever could be redone is dropped. The
// caller then renames the new working copy over it and calls record_history.
// A change that opens a file (Load) leaves nothing unsaved: `opened`.
replaced_copy keep_replaced_copy(const char* change, bool opened = false);

// A change is about to rewrite only the header of the open working copy:
// the header it has now is kept (not sound_header, where a clip file sets
// the clip's block length). The caller then flushes the rewritten working
// copy and calls record_history.
void keep_replaced_header(const char* change);

// The end of every change: the record on the disk says what the history
// holds, and the files it no longer names go.
void record_history();

// S saved the recording the screen shows: it has no unsaved changes now.
void note_saved();
// Whether the recording the screen shows is not the one last opened, loaded
// or saved.
bool history_unsaved();

// What a step through the history brought back. The history only chooses
// and puts the file in place: the working copy is closed then, and the
// caller (voice/replace.h) opens it again, redraws and shows `message`.
// Otherwise a bell or the refusal has been given, and the working copy is
// open as it was.
struct restored_recording {
    bool restored = false;
    std::string message;     // "Undone: reverse", "Brought back: FROGS.VOC"
    bool undo_lost = false;  // the recording before a recovery could not be kept
};

// Ctrl+Z and Ctrl+Y: the working copy before the last change made, or after
// the last one undone, with its name; a bell when there is nothing to undo
// or redo.
restored_recording undo_step();
restored_recording redo_step();

// Ctrl+R's part once keep_replaced_copy kept what was shown: `run`'s history
// goes below that step, with files and numbers of this run (its undo steps
// only when `keep_undo` and all of them could be taken), and `recording`,
// its working copy, is put in place under its name.
void take_in_kept_run(const kept_run& run, bool keep_undo, const char* recording);

// At start-up: nothing to undo, and no folder of this run yet.
void begin_history();
// This run's folder in the private folder; empty until a change needs one.
const std::string& history_run_folder();
// Q: every step goes, and this run's folder with them.
void drop_history();
