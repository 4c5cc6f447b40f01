/*
 * Keeps a short table of screen backends by name and passes screen calls on to the one that is
 * open. display_open picks and opens it; until that succeeds current is null, and the calls that
 * draw, wait or ring do nothing. display_service may be called often, since a clock check and the
 * framebuffer's generation number decide whether a call reaches the backend.
 */
#include "platform/display.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "platform/graphics.h"

namespace {

// Holds pointers, not copies, so a backend must stay alive once registered.
constexpr int max_backends = 4;
const display_backend* registered[max_backends];
int registered_count = 0;

const display_backend* current = nullptr;

// About 60 presents a second at most.
constexpr long frame_interval_ms = 16;
long last_service_ms = 0;
// False makes the first present after an open go through, whatever the generation.
bool presented = false;
uint64_t presented_generation = 0;

// The coarse clock is read without a system call; its few milliseconds of
// resolution are plenty for pacing frames.
long coarse_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const display_backend* find_backend(const char* name) {
    for (int i = 0; i < registered_count; ++i)
        if (std::strcmp(registered[i]->name, name) == 0) return registered[i];
    return nullptr;
}

void present_if_changed() {
    uint64_t generation = graphics_generation();
    if (presented && generation == presented_generation) return;
    current->present(graphics_framebuffer());
    presented = true;
    presented_generation = generation;
}

}  // namespace

// A name already held gets the new backend in its old slot; a new name is ignored once four are
// held.
void display_register(const display_backend* backend) {
    for (int i = 0; i < registered_count; ++i) {
        if (std::strcmp(registered[i]->name, backend->name) == 0) {
            registered[i] = backend;
            return;
        }
    }
    if (registered_count < max_backends) registered[registered_count++] = backend;
}

bool display_open(std::string* reason) {
    if (current) return true;
    const char* video = std::getenv("KELDAR_VIDEO");
    std::string name;
    if (video && *video) name = video;
    else name = std::getenv("KELDAR_KEYS") ? "headless" : "sdl";

    const display_backend* backend = nullptr;
    // Matched before the table, so a backend registered as headless is never chosen.
    if (name == "headless") {
        backend = &headless_display;
    } else if (!(backend = find_backend(name.c_str()))) {
        if (name == "sdl") *reason = "no window backend in this build";
        else *reason = "KELDAR_VIDEO is \"" + name + "\"; it must be headless or sdl";
        return false;
    }
    // current is set only after open succeeds, so a failed open can be tried again.
    if (!backend->open(reason)) return false;
    current = backend;
    presented = false;
    last_service_ms = coarse_ms();
    return true;
}

void display_close() {
    if (!current) return;
    current->close();
    current = nullptr;
}

// With no screen open at all there is no window either.
bool display_is_headless() { return !current || current == &headless_display; }

void display_service() {
    if (!current) return;
    long now = coarse_ms();
    // With the last service at 100, a call at 110 returns here and one at 116 goes on.
    if (now - last_service_ms < frame_interval_ms) return;
    last_service_ms = now;
    current->pump();
    present_if_changed();
}

void display_flush() {
    if (current) present_if_changed();
}

void display_wait(int timeout_ms) {
    if (!current) return;
    current->wait(timeout_ms);
    // Whatever ended the wait is in the keyboard buffer at once.
    current->pump();
}

void display_bell() {
    if (current) current->bell();
}
