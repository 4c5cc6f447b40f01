// What a run leaves. Q leaves the folder as the DOS program did, nothing of
// the editor's in it, once the recording it discards (and what a Load of
// the run replaced) is kept outside it for Ctrl+R (voice/discarded_work.h).
// Every other end (a closed window, a signal, a fatal error, the key script
// running out) keeps the working copy with its history and record when it
// has unsaved changes: when the recording shown is not the one last
// opened, loaded or saved. A kill or a power cut leaves them too, and the
// next start keeps them.
#pragma once

#include <string>

// At start-up, with the folder's lock held and before the working copy is
// made: a private folder that is not the editor's refuses the start (false,
// the reason in *refusal); the working copy of an editor that died is put
// with its history, so that the new working copy cannot overwrite it, and
// one that cannot be kept, or that may hold work nothing here can keep,
// refuses the start too.
bool start_history(std::string* refusal);
// Q: what is unsaved is kept outside the folder, then the run's history
// and working copy go, and the private folder with them when nothing else
// is kept in it.
void discard_history();
// Any other end: the working copy and the history are kept when there are
// unsaved changes, and go otherwise. Also the fatal end's handler.
void keep_history();
// A Load is about to replace unsaved work: it is kept, for Ctrl+R in this
// run or a later one.
void keep_work_replaced_by_load();
// Whether unsaved work is kept at the run's ends, Q's included (it is,
// unless told otherwise): a run that only reads the user's files, a
// batch's, keeps none. Told before the run's first change.
void keep_unsaved_work_at_ends(bool keeping);
