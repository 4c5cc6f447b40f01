// The keldar executable: the program in the core library. The window is a
// module that the display seam loads when a window is opened.
#include "command/keldar.h"

int main(int argc, char** argv) { return keldar_main(argc, argv); }
