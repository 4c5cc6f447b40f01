// The screen kept in memory only: the framebuffer itself is the screen, no
// input ever arrives, and the bell is silent (a trace records it).
#include <string>

#include "platform/display.h"

namespace {

bool headless_open(std::string*) { return true; }
void headless_close() {}
void headless_present(const uint8_t*) {}
void headless_pump() {}
void headless_wait(int) {}
void headless_bell() {}
void headless_set_title(const char*) {}

}  // namespace

const display_backend headless_display = {
    "headless",    headless_open, headless_close,     headless_present, headless_pump,
    headless_wait, headless_bell, headless_set_title, nullptr,
};
