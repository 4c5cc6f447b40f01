// This run's undo history. The working copies and headers that changes
// replaced are kept in the run's folder of a private folder
// (voice/private_folder.h), named step by step in its record, so that Ctrl+Z
// and Ctrl+Y can bring them back. A replaced working copy is kept by a hard
// link, or where there are none by a copy, so KDSUB.VOC stays in place
// until its replacement takes the name; a header rewrite keeps the 32 bytes
// it replaced. Each command writes its record, flushed, before the rename or
// rewrite that makes its new working copy, and flushes the working copy's
// folder after: a kill or a power cut at any moment leaves the recording
// before it or the one after, each with its own record and history. Undo
// and redo only ever change the working copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// record then says what comes: `shown_name` (nullptr: the name stays), and
// nothing unsaved after a change that opens a file (Load, `opened`). The
// caller renames the new working copy over it and calls record_history.
replaced_copy keep_replaced_copy(const char* change, bool opened = false, const char* shown_name = nullptr);

// A change is about to rewrite only the header of the open working copy:
// the header it has now is kept (not sound_header, where a clip file sets
// the clip's block length), and the record written. The caller then
// rewrites and flushes the working copy and calls record_history.
void keep_replaced_header(const char* change);

// The end of every command: what its record says is now so, and the files
// it no longer names go. Without a record written for it, the record is
// written now.
void record_history();

// S saved the recording the screen shows: it has no unsaved changes now.
void note_saved();
// Whether the recording shown differs from the one last opened, loaded or saved.
bool has_unsaved_work();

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

// Ctrl+R's part, with `recording` a flushed copy of `run`'s kept working
// copy: what is shown is kept as the step before "recovery", `run`'s history
// goes below it with files and numbers of this run (its undo steps only
// when all of them could be taken, and what was shown could be kept), and
// `recording` is put in place under its name. True when what was shown
// could be kept.
bool take_in_kept_run(const kept_run& run, const char* recording);

// A Load is about to replace unsaved work: the recording shown, its name
// and its history are kept beside this run's as a run of their own, as an
// end would keep them. False when they cannot be kept.
bool keep_shown_apart(kept_run* kept);
// The record of what is shown, without its history: what Q keeps.
kept_record shown_record();

// The status line's notes of where work is kept, or that it cannot be, as
// commands found out (each once a run). Taken, they are not given again.
std::vector<std::string> take_keeping_notes();

// At start-up: nothing to undo, and no folder of this run yet.
void begin_history();
// This run's folder; empty until a change needs one.
const std::string& history_run_folder();
// Every step goes, and this run's folder with them; its private folder too
// when nothing else is kept there.
void drop_history();
