// Playback through the external player VPLAY.EXE.
#pragma once

// Runs VPLAY.EXE on `path` and waits for it; a player that cannot be
// started is reported on the status line.
void play(const char* path);
