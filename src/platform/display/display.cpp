#include "platform/display/display.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/base/framebuffer.h"
#include "platform/base/program_folder.h"
#include "platform/base/trace.h"

// Where the installed layout keeps the window module, from the folder of the
// executable.
#ifndef KELDAR_MODULE_DIR
#define KELDAR_MODULE_DIR "../lib/keldar"
#endif

namespace {

constexpr int max_backends = 4;
const display_backend* registered[max_backends];
int registered_count = 0;

const display_backend* current = nullptr;

// About 60 presents a second at most.
constexpr long frame_interval_ms = 16;
long last_service_ms = 0;
bool presented = false;
uint64_t presented_generation = 0;
std::string title;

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

// The keyboard a window's keys and its close go to, handed over by the
// console (display_connect_keyboard).
void (*keyboard_push_key)(uint8_t code, uint8_t second_code) = nullptr;
void (*keyboard_request_quit)() = nullptr;
void (*keyboard_push_mouse)(const mouse_action& action) = nullptr;

void push_key(uint8_t code, uint8_t second_code) {
    if (keyboard_push_key) keyboard_push_key(code, second_code);
}

void request_quit() {
    if (keyboard_request_quit) keyboard_request_quit();
}

void push_mouse(const mouse_action& action) {
    if (keyboard_push_mouse) keyboard_push_mouse(action);
}

const display_host host = {push_key, request_quit, ega_palette, push_mouse};

// The window module, beside the executable (the build folder) or in the
// module folder of the installed layout. Loaded once and kept: SDL may
// leave threads and handlers behind that point into it.
const display_backend* load_window_module(std::string* reason) {
    namespace fs = std::filesystem;
    const fs::path folder = program_folder();
    const fs::path candidates[] = {folder / DISPLAY_SDL_MODULE,
                                   (folder / KELDAR_MODULE_DIR / DISPLAY_SDL_MODULE).lexically_normal()};
    for (const fs::path& path : candidates) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            *reason = ::dlerror();
            return nullptr;
        }
        auto* entry = reinterpret_cast<display_module_entry*>(::dlsym(module, DISPLAY_MODULE_ENTRY));
        if (!entry) {
            *reason = ::dlerror();
            ::dlclose(module);
            return nullptr;
        }
        return entry(&host);
    }
    *reason = "no window backend in this build (" DISPLAY_SDL_MODULE " is not in " +
              candidates[0].parent_path().string() + " or " + candidates[1].parent_path().string() + ")";
    return nullptr;
}

// KELDAR_VIDEO's choice; unset: headless for a key script, the window otherwise.
std::string chosen_backend() {
    const char* video = std::getenv("KELDAR_VIDEO");
    if (video && *video) return video;
    return std::getenv("KELDAR_KEYS") ? "headless" : "sdl";
}

void present_if_changed() {
    uint64_t generation = framebuffer_generation;
    if (presented && generation == presented_generation) return;
    current->present(framebuffer_pixels);
    presented = true;
    presented_generation = generation;
}

}  // namespace

void display_connect_keyboard(void (*push_key)(uint8_t code, uint8_t second_code), void (*request_quit)(),
                              void (*push_mouse)(const mouse_action& action)) {
    keyboard_push_key = push_key;
    keyboard_request_quit = request_quit;
    keyboard_push_mouse = push_mouse;
}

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
    const std::string name = chosen_backend();

    const display_backend* backend = nullptr;
    if (name == "headless") {
        backend = &headless_display;
    } else if (!(backend = find_backend(name.c_str()))) {
        if (name != "sdl") {
            *reason = "KELDAR_VIDEO is \"" + name + "\"; it must be headless or sdl";
            return false;
        }
        if (!(backend = load_window_module(reason))) return false;
        display_register(backend);
    }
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
    // A window opened later starts with its own title.
    title.clear();
}

// With no screen open at all there is no window either.
bool display_is_headless() { return !current || current == &headless_display; }

void display_service() {
    if (!current) return;
    long now = coarse_ms();
    if (now - last_service_ms < frame_interval_ms) return;
    last_service_ms = now;
    current->pump();
    present_if_changed();
}

void display_flush() {
    if (current) present_if_changed();
}

bool display_gives_keys() { return current && current->attended; }

void display_wait(int timeout_ms) {
    const display_backend* screen = current ? current : &headless_display;
    screen->wait(timeout_ms);
    // Whatever ended the wait is in the keyboard buffer at once.
    screen->pump();
}

void display_pause(long ms, void (*each_slice)()) {
    if (!current || !current->attended) return;
    // In short slices, so the window is redrawn and a close is noticed
    // while the program pauses.
    constexpr long SLICE_MS = 50;
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + std::chrono::milliseconds(ms);
    for (clock::time_point now = clock::now(); now < end; now = clock::now()) {
        const long left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        display_service();
        display_wait(static_cast<int>(left_ms < SLICE_MS ? left_ms + 1 : SLICE_MS));
        each_slice();
    }
}

void display_bell() {
    if (current) current->bell();
}

void display_set_title(const std::string& wanted) {
    if (wanted == title) return;
    title = wanted;
    trace_line("title %s", title.c_str());
    if (current) current->set_title(title.c_str());
}

bool display_desktop_session() {
    return chosen_backend() == "sdl" && !std::getenv("KELDAR_KEYS") && !::isatty(STDIN_FILENO) &&
           !::isatty(STDOUT_FILENO) && !::isatty(STDERR_FILENO);
}

void display_message_box(const std::string& text) {
    if (const char* stand_in = std::getenv("KELDAR_MESSAGE_BOX_FILE"); stand_in && *stand_in) {
        if (FILE* file = std::fopen(stand_in, "ae")) {
            std::fputs((text + "\n").c_str(), file);
            std::fclose(file);
        }
        return;
    }
    const display_backend* window = find_backend("sdl");
    std::string reason;
    if (!window && (window = load_window_module(&reason))) display_register(window);
    if (window && window->message_box) window->message_box("KELDAR", text.c_str());
}
