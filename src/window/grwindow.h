// The window record and graphics start-up.
#pragma once

#include <cstdint>
#include <cstdio>

struct grwindow {
    const char* title;    // drawn centred in the title bar when opened; not copied
    FILE* save_file;      // what lies under the open window
    int16_t x1, y1;       // top-left corner, absolute screen coordinates
    int16_t x2, y2;       // bottom-right corner, inclusive
    int16_t bar_x;        // right edge of the corner box, left edge of the title bar
    int16_t bar_y;        // bottom edge of the corner box and the title bar
    uint8_t border_3d;    // 1: boxes outlined in frame_color
    uint8_t frame_color;  // outline colour; the background colour when it is the parent
    uint8_t title_color;  // fill of the title bar
    uint8_t aux_color;    // kept like title_color, read by nothing
    uint8_t text_color;   // drawing colour inside the window
    uint8_t fill_color;   // fill of the body
    uint8_t fill_style;   // fill pattern that goes with fill_color
    uint8_t status;       // one of the WINDOW_ codes below
};

// A window record's status once create_grwindow has returned it.
constexpr uint8_t WINDOW_OPEN = 0;
constexpr uint8_t WINDOW_NO_MEMORY = 1;     // nothing drawn, nothing saved
constexpr uint8_t WINDOW_NO_TEMP_FILE = 2;  // nothing drawn, nothing saved
constexpr uint8_t WINDOW_SAVE_SHORT = 3;    // open, its file saved short: it closes from memory

// The whole screen as a window record: the parent of every pop-up window.
extern grwindow stdscr;

// The driver and mode handed to initgraph.
extern int16_t graphdriver;
extern int16_t graphmode;

// Starts graphics and gives stdscr its defaults; ends the program with a
// message when no screen can be had.
void init_windows(int16_t driver, int16_t mode);
