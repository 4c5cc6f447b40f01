// What a run leaves. Only Q discards its work. Every other end (a closed
// window, a signal, a fatal error, the key script running out) keeps the
// working copy with its history and record when it has unsaved changes:
// when the recording shown is not the one last opened, loaded or saved. A
// kill or a power cut leaves them too, and the next start keeps them.
#pragma once

#include <string>

// At start-up, with the folder's lock held and before the working copy is
// made: a private folder that is not the editor's refuses the start (false,
// the reason in *refusal); the working copy of an editor that died is put
// with its history, so that the new working copy cannot overwrite it.
bool start_history(std::string* refusal);
// Q: the run's history and working copy go, and the private folder with
// them when nothing else is kept in it.
void discard_history();
// Any other end: the working copy and the history are kept when there are
// unsaved changes, and go otherwise. Also the fatal end's handler.
void keep_history();
