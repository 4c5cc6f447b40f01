// Ctrl+R: a recording kept with unsaved changes comes back into this run.
#pragma once

#include "voice/history.h"

// The newest kept recording, with its name and its history, as a change of
// its own (Ctrl+Z goes back to what was shown before); a further Ctrl+R
// brings the next. Once none is kept, what Q discarded from this folder
// comes, newest first. A bell when there is nothing.
restored_recording recovery_step();
