/*
 * Starts the graphics screen and sets up stdscr, the record for the whole screen. init_windows
 * registers the driver and font before initgraph, which is given no driver path, and a failure at
 * any step is fatal.
 */
#include "window/grwindow.h"

#include "platform/console/fatal.h"
#include "platform/graphics/graphics.h"

grwindow stdscr = {};
int16_t graphdriver = 0;
int16_t graphmode = 0;

void init_windows(int16_t driver, int16_t mode) {
    graphdriver = driver;
    graphmode = mode;

    if (registerbgidriver(EGAVGA_driver) < 0)
        fatal(1, "Graphics driver could not be found.\n\rMust be EGA/VGA or HGC.\n\r");
    if (registerbgifont(triplex_font) < 0) fatal(1, "Triplex font driver could not be found.\n\r");

    // initgraph may change what it is handed; the caller's values stay.
    int driver_copy = driver;
    int mode_copy = mode;
    initgraph(&driver_copy, &mode_copy, nullptr);
    int result = graphresult();
    if (result != grOk)
        fatal(1, "Graphics error: %s\nMust have EGA/VGA Graphics Card with monitor!\n\r", grapherrormsg(result));

    stdscr.title = "STDSCR";
    // remove_grwindow takes four corners of -1 for the whole screen and then sets no inner
    // viewport.
    stdscr.x1 = stdscr.y1 = stdscr.x2 = stdscr.y2 = -1;
    stdscr.text_color = LIGHTGRAY;
    stdscr.fill_color = BLACK;
    stdscr.fill_style = 1;
}
