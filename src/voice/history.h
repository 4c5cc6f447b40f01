// The session's undo history, and what survives the session. The working
// copies and headers that changes replaced are kept in a folder of this run
// inside the editor's private folder HISTORY_FOLDER, so that Ctrl+Z and
// Ctrl+Y can bring them back; a record beside them names each step. A
// replaced working copy is kept by a second name (a hard link) or a rename
// into the folder, never by copying it; a header rewrite keeps the 32 bytes
// it replaced. Undo and redo only ever change the working copy.
//
// Only Q discards the run's work. Every other end (a closed window, a
// signal, a fatal error, the key script running out, and a kill or a power
// cut, which the next start takes care of) keeps the working copy with its
// history and record when it has unsaved changes: when the recording shown
// is not the one last opened, loaded or saved. Every file that becomes part
// of it, and the record, is flushed to the disk before the rename that puts
// it in place, and its folder after, so that a power cut leaves either the
// state before a change or the one after it. Ctrl+R brings a kept recording
// back. The private folder carries a mark; a folder of that name without it
// is the user's and is never touched.
#pragma once

#include <cstdint>
#include <string>

struct history_bounds {
    int steps;      // changes that can be undone or redone
    int64_t bytes;  // of kept files, undo and redo sides together
};
// Past either bound the oldest steps go first: those of recordings kept by
// earlier runs before this run's (never a kept recording itself).
constexpr history_bounds HISTORY_BOUNDS = {32, int64_t{256} << 20};

// At start-up, with the folder's lock held and before the working copy is
// made: a private folder that is not the editor's refuses the start (false,
// the reason in *refusal); the working copy of an editor that died is put
// with its history, so that the new working copy cannot overwrite it.
bool start_history(std::string* refusal);
// Once the new working copy is made: what earlier runs left with nothing
// unsaved in it goes; what they kept stays, for Ctrl+R.
void tidy_history();
// The status line's offer of the newest kept recording at start-up, for
// two seconds or until the first key, which is then acted on as usual.
void offer_kept_recording();
// Q: the run's history and working copy go, and the private folder with
// them when nothing else is kept in it.
void discard_history();
// Any other end: the working copy and the history are kept when there are
// unsaved changes, and go otherwise. Also the fatal end's handler.
void keep_history();
// Other bounds than HISTORY_BOUNDS (the tests' large recordings); the
// steps beyond them go at once.
void limit_history(history_bounds bounds);

// What became of the working copy a change replaced.
struct replaced_copy {
    bool gone;  // KDSUB.VOC no longer stands in the way of the new one
    bool lost;  // the change cannot be undone: it could not be kept
};

// A change is replacing the closed working copy: it is kept in the history
// as the recording before `change` ("reverse", "paste", ...), under the name
// the screen shows. When that fails it is deleted instead, as it always
// was, and nothing before the change can be undone. Whatever could be
// redone is dropped. The caller then renames the new working copy over it
// and calls record_history.
// A change that opens a file (Load) leaves nothing unsaved: `opened`.
replaced_copy keep_replaced_copy(const char* change, bool opened = false);

// A change is about to rewrite only the header of the open working copy:
// the header it has now is kept. (Not sound_header: making a clip file sets
// the block length there to the clip's.) The caller then flushes the
// rewritten working copy and calls record_history.
void keep_replaced_header(const char* change);

// The end of every change: the record on the disk says what the history
// holds, and the files it no longer names go.
void record_history();

// S saved the recording the screen shows: it has no unsaved changes now.
void note_saved();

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

// Ctrl+R: the newest recording an earlier run kept, with its name and its
// history, as a change of its own (Ctrl+Z goes back to what was shown
// before); a further Ctrl+R brings the next. A bell when nothing is kept.
restored_recording recovery_step();
