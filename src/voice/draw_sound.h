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
// hold at offset 0: reads sound_header, sets shown_view (the whole
// recording); Esc cuts the waveform short. Leaves the colour light grey,
// the fill solid blue and the write mode copy.
void draw_sound(typed_keys keys = typed_keys::spent);

// The counters the last drawing ended with, by their DOS names, for the tests.
struct drawing_counters {
    int32_t filesize = 0;       // the working copy's size
    int32_t numread = 0;        // the last read's count; 1 after Esc
    int32_t buffer_pos = 0;     // where the next step would read in the last chunk
    float x_loc = 0.0f;         // the last step's column
    float time_scale = 0.0f;    // columns per plotted step
    int16_t sampling_rate = 0;  // the time-constant byte shown
};
drawing_counters last_drawing();

// The main screen before any recording is loaded (a start from the desktop
// without a file): the frame, the title and the command line. Leaves the
// drawing state draw_sound leaves.
void draw_screen_without_recording();

// The seconds `samples` last at the time-constant byte's rate, as text
// ("1.250 s"): the working copy's byte, or `time_constant`.
std::string seconds_text(int64_t samples);
std::string seconds_text(int64_t samples, uint8_t time_constant);

// The window's title, in UTF-8, with the rate in Hz that the DOS screen
// lacks ("KELDAR — HELLO.VOC — 10,989 Hz"); "KELDAR" before a recording.
std::string recording_title();
