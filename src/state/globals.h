// Program-wide state. The command loop owns it; the commands share it
// under these names. What one command alone keeps between its runs lives
// in its own file: the clip's cutname and onebyte in edit/clip.cpp, paste's
// paste_x and pastename in edit/paste.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos/dos.h"

extern FILE* main_fptr;             // the working copy KDSUB.VOC, "rb+" between commands
extern uint8_t sound_header[32];    // the working copy's first 32 bytes as last drawn
extern uint8_t sound_buffer[1000];  // one chunk of samples for the drawing
extern std::string filename;        // the file being edited, as shown on the main screen; empty
                                    // until the first Load of a start without a file
extern dos::file_status info;       // filled by the last dos::stat
extern int32_t filesize;            // size of the working copy at the last drawing
extern int32_t numread;             // count of the last read; the drawing's stop signal
extern int32_t numwritten;          // count of the last header write
extern int16_t byte;                // value of the last plotted sample
extern int32_t buffer_pos;          // index into sound_buffer while drawing
extern float x_loc;                 // column of the current plotted step
extern float height_scale;          // rows per unit of sample value
extern float accuracy;              // samples per plotted step
extern float time_scale;            // columns per plotted step
extern int16_t sampling_rate;       // the time-constant byte as last shown
extern int16_t cut_x1;              // start column of the marked region
extern int16_t cut_x2;              // end column of the marked region
extern int16_t done;                // set by Q to end the command loop
extern bool dither_conversions;     // /D: conversions to 8 bits from more bits are dithered
