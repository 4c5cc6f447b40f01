// The keldar executable: the program in the core library plus the window
// backend, which only the executable links.
#include "command/keldar.h"
#include "platform/display.h"
#include "platform/sdl/sdl_display.h"

int main(int argc, char** argv) {
    display_register(&sdl_display);
    return keldar_main(argc, argv);
}
