// The seam between the DOS-style platform and whatever shows the screen.
// The graphics and console layers call these few functions; a backend
// provides them. The program never sees which backend is in use.
//
// "headless" keeps the screen in memory only and is part of the library;
// "sdl" is a window in a module of its own (keldar-sdl.so), loaded only when
// a window is opened, so a run without one never loads the window's
// libraries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/mouse.h"

struct display_backend {
    const char* name;
    // Opens the screen; false with a reason when none can be had.
    bool (*open)(std::string* reason);
    void (*close)();
    // Shows the 640 x 350 colour-number framebuffer.
    void (*present)(const uint8_t* framebuffer);
    // Moves pending window events (keys, mouse actions, close, resize) into
    // the keyboard buffer and the quit flag. Must be cheap when nothing is pending.
    void (*pump)();
    // Blocks until input arrives or timeout_ms passes, keeping the window
    // responsive meanwhile; where no input can arrive, for timeout_ms or
    // until a signal.
    void (*wait)(int timeout_ms);
    // A short tone; never blocks, silent where there is no audio device.
    void (*bell)();
    // The window's title, UTF-8.
    void (*set_title)(const char* title);
    // A message in a box of its own that waits until it is seen, whether or
    // not the screen is open; nothing where no box can be shown. UTF-8.
    void (*message_box)(const char* title, const char* text);
    // Whether someone is at the screen: a window gives keys, and the
    // program's pauses take the time they say, so that each message stays
    // up as long as it is meant to. The headless screen is no one's: it
    // gives no key, and its pauses take no time.
    bool attended;
};

// Makes a backend available under its name.
void display_register(const display_backend* backend);

// Where a window's keys, its mouse actions and its close go: the console's
// keyboard, which start-up hands over (console_connect_display). A key
// press is a code, or 0 and the key's second code; the close ends the
// program as Q does.
void display_connect_keyboard(void (*push_key)(uint8_t code, uint8_t second_code), void (*request_quit)(),
                              void (*push_mouse)(const mouse_action& action));

// What a backend module may call in the program: the keyboard buffer, the
// mouse, the quit request and the palette. A module sees nothing else of it.
struct display_host {
    // A key press: a code, or 0 and the key's second code.
    void (*push_key)(uint8_t code, uint8_t second_code);
    // The window was closed: end the program as Q does.
    void (*request_quit)();
    // The 16 EGA colours as 0xRRGGBB.
    const uint32_t* palette;
    // A mouse action on the screen's picture, once its button is let go.
    void (*push_mouse)(const mouse_action& action);
};

// The one symbol a backend module exports: hands over the module's backend.
#define DISPLAY_MODULE_ENTRY "keldar_display_module"
extern "C" typedef const display_backend* display_module_entry(const display_host* host);
// The window module's file name, looked for beside the executable and then
// in the installed layout's module folder.
#define DISPLAY_SDL_MODULE "keldar-sdl.so"

// Chooses the backend from KELDAR_VIDEO ("headless", "sdl"; unset:
// headless when KELDAR_KEYS is set, sdl otherwise) and opens it. "sdl" is
// loaded from its module the first time; a module that is missing or cannot
// be loaded fails like a missing display, with the reason.
bool display_open(std::string* reason);
void display_close();
// Whether the choice fell on the headless screen. The program asks what
// differs (display_gives_keys, display_wait, display_pause), not which
// backend it has.
bool display_is_headless();
// Whether keys can come from the screen: from a window, not from the
// headless screen.
bool display_gives_keys();

// Presents the framebuffer if it changed, at most about 60 times a second;
// pumps input. Called from the waiting points (getch, kbhit, sleep, waiting
// for a child). Costs a few nanoseconds when nothing is due.
void display_service();
// Presents now if anything changed.
void display_flush();
// Waits for input up to timeout_ms while the window stays live: a waiting
// point for a key, a child or a quit from outside. With no screen open,
// or the headless one, nothing but a signal ends it early.
void display_wait(int timeout_ms);
// A pause of the program's own (DOS's sleep): `ms` milliseconds with the
// window live, `each_slice` called every few milliseconds of it; no time at
// all on a screen no one attends.
void display_pause(long ms, void (*each_slice)());
void display_bell();
// Sets the window's title when it differs from the last one set; traced as
// "title S".
void display_set_title(const std::string& title);

// True when the program runs where nobody sees a terminal: started from
// the desktop, the window chosen (KELDAR_VIDEO unset or sdl), no key script,
// and none of standard input, output and error a terminal.
bool display_desktop_session();
// Shows `text` (UTF-8, lines ended by "\n") in the window's message box, so
// that a message that ends the program is seen; loads the window module if
// it is not loaded. With KELDAR_MESSAGE_BOX_FILE set the text is appended
// to that file instead, for tests.
void display_message_box(const std::string& text);

extern const display_backend headless_display;
