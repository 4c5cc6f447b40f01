// The main screen: frame, title, the working copy's particulars, the
// command line and the waveform.
#pragma once

#include <cstdint>
#include <string>

// What a drawing does with the keys typed while it runs: the DOS screen
// reads and drops them; a redraw of KELDAR's own (an undo, a zoom, a
// scroll) leaves them waiting for the command loop. Esc, which cuts the
// waveform short, is taken either way.
enum class typed_keys { spent, kept };

// Draws the whole main screen from the working copy, which main_fptr must
// hold at offset 0. Reads sound_header, sets sampling_rate, filesize,
// shown_view (the whole recording) and time_scale. Esc cuts the waveform
// short. Leaves colour 7, the fill solid blue and the write mode copy.
void draw_sound(typed_keys keys = typed_keys::spent);

// The main screen before any recording is loaded (a start from the desktop
// without a file): the frame, the title and the command line. Leaves the
// drawing state draw_sound leaves.
void draw_screen_without_recording();

// The seconds `samples` last at the time-constant byte's rate, as text
// ("1.250 s").
std::string seconds_text(int64_t samples);

// The window's title for the recording: it carries what the DOS screen
// cannot, the rate in Hz ("KELDAR — HELLO.VOC — 10,989 Hz"), or "KELDAR"
// before one is loaded. The desktop speaks UTF-8, the program's names code
// page 437.
std::string recording_title();
