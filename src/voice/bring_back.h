// Ctrl+R: a recording an earlier run kept comes back into this run.
#pragma once

#include "voice/history.h"

// The newest kept recording, with its name and its history, as a change of
// its own (Ctrl+Z goes back to what was shown before); a further Ctrl+R
// brings the next. A bell when nothing is kept.
restored_recording recovery_step();
