// The window backend, registered by the keldar executable as "sdl".
#pragma once

#include "platform/display.h"

extern const display_backend sdl_display;
