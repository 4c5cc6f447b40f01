// Program-wide state: the command loop owns it, the commands share it
// under these names. What one file alone uses lives in that file (the
// clip's cutname and onebyte, paste's pastename, the drawing's counters);
// the marked region is edit/selection's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos/dos.h"

extern FILE* main_fptr;           // the working copy KDSUB.VOC, "rb+" between commands
extern uint8_t sound_header[32];  // the working copy's first 32 bytes as last drawn
extern std::string filename;      // the file being edited, as shown on the main screen; empty
                                  // until the first Load of a start without a file
extern dos::file_status info;     // filled by the last dos::stat
extern int16_t byte;              // value of the last plotted sample
extern float height_scale;        // rows per unit of sample value
extern float accuracy;            // samples per plotted step
extern int16_t done;              // set by Q to end the command loop
extern bool dither_conversions;   // /D: conversions to 8 bits from more bits are dithered
