// The keldar executable: the program in the core library plus the window
// backend, which only the executable links.
#include "command/keldar.h"
#include "platform/display.h"

int main(int argc, char** argv) {
    return keldar_main(argc, argv);
}
