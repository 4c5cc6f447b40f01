// Playback through the external player VPLAY.EXE.
#pragma once

#include <string>

// The player's name: the program looked for and its first argument.
constexpr const char* PLAYER = "VPLAY.EXE";

// Runs VPLAY.EXE on `path` and waits for it; a player that cannot be
// started is reported on the status line.
void play(const char* path);

// A player that could not be started, `error` being the errno of the
// attempt: three bells, DOS's message for it on the status line, a key,
// the status line cleared.
void report_player_start_failure(int error);

// A player that started and failed: the last line of what it wrote to
// standard error, `said`, shown on the status line for a moment. Nothing
// when it said nothing.
void show_player_reason(const std::string& said);
