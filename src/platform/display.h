// The seam between the DOS-style platform and whatever shows the screen.
// The graphics and console layers call these few functions; a backend
// provides them. The program never sees which backend is in use.
//
// "headless" keeps the screen in memory only and is part of the library;
// "sdl" is a window and is linked into the keldar executable alone.
#pragma once

#include <cstdint>
#include <string>

struct display_backend {
    const char* name;
    // Opens the screen; false with a reason when none can be had.
    bool (*open)(std::string* reason);
    void (*close)();
    // Shows the 640 x 350 colour-number framebuffer.
    void (*present)(const uint8_t* framebuffer);
    // Moves pending window events (keys, close, resize) into the keyboard
    // buffer and the quit flag. Must be cheap when nothing is pending.
    void (*pump)();
    // Blocks until input arrives or timeout_ms passes, keeping the window
    // responsive meanwhile.
    void (*wait)(int timeout_ms);
    // A short tone; never blocks, silent where there is no audio device.
    void (*bell)();
};

// Makes a backend available under its name; the executable registers "sdl".
void display_register(const display_backend* backend);

// Chooses the backend from KELDAR_VIDEO ("headless", "sdl"; unset:
// headless when KELDAR_KEYS is set, sdl otherwise) and opens it.
bool display_open(std::string* reason);
void display_close();
bool display_is_headless();

// Presents the framebuffer if it changed, at most about 60 times a second;
// pumps input. Called from the waiting points (getch, kbhit, sleep, waiting
// for a child). Costs a few nanoseconds when nothing is due.
void display_service();
// Presents now if anything changed.
void display_flush();
// Waits for input up to timeout_ms while the window stays live.
void display_wait(int timeout_ms);
void display_bell();

extern const display_backend headless_display;
