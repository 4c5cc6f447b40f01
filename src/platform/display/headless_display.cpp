// The screen kept in memory only: the framebuffer itself is the screen, no
// input ever arrives, and the bell is silent (a trace records it).
#include <time.h>

#include <string>

#include "platform/display/display.h"

namespace {

bool headless_open(std::string*) { return true; }
void headless_close() {}
void headless_present(const uint8_t*) {}
void headless_pump() {}
// Nothing can end a wait but a signal; the time passes all the same, so a
// wait for a child or for a quit from outside does not spin.
void headless_wait(int timeout_ms) {
    const timespec pause = {timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
    nanosleep(&pause, nullptr);
}
void headless_bell() {}
void headless_set_title(const char*) {}

}  // namespace

const display_backend headless_display = {
    "headless",    headless_open, headless_close,     headless_present, headless_pump,
    headless_wait, headless_bell, headless_set_title, nullptr,          false,
};
