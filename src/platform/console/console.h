// The DOS console: a keyboard buffer read with getch/kbhit, and text output
// to standard output byte for byte.
//
// Keys without a character code (function, cursor and editing keys) enter
// the buffer as two codes, 0 and then the key's scan code, as the DOS
// keyboard delivered them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/display/mouse.h"

// Waits for a key code and returns it (0-255), unechoed. This is where a
// key script is pressed, the screen presented and a pending quit carried out.
// Mouse actions waiting are thrown away: only getch_or_mouse reads them.
int getch();
// What getch_or_mouse returns for a mouse action.
constexpr int MOUSE_INPUT = -1;
// Like getch, but a mouse action in the window (or the key script's) ends
// the wait too: then MOUSE_INPUT, with the action in *action. A key waiting
// comes first.
int getch_or_mouse(mouse_action* action);
// Waits up to timeout_ms for a key without taking it, the screen kept up to
// date; true when one is waiting. A key script's next key is there at once.
bool console_wait_for_key(int timeout_ms);
// Waits up to `seconds` for a key typed at the screen without taking it:
// the pause under a note of KELDAR's own, which the first key ends, that
// key then acted on. Traced as "sleep N" when it begins; it does not begin
// with a key already waiting. A key script presses nothing here, as in any
// pause.
void console_pause_until_key(unsigned seconds);
// Non-zero when a key code is waiting. Cheap: it is polled once per plotted
// step of a drawing.
int kbhit();
// How many of the next `wanted` kbhit calls would find no key without
// looking at the display or the clock; they count as made. A drawing that
// asks once per plotted step, up to 16 M times, takes them in one go.
int32_t kbhit_quiet_calls(int32_t wanted);

// Formatted output to standard output, like printf; "\n\r" stays "\n\r".
// A BEL written while graphics is on also rings the display's bell.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text attributes and cursor; escape sequences only when standard output
// is a terminal, nothing otherwise.
void textcolor(int color);
void textbackground(int color);
// Back to the terminal's own colours and attributes (SGR 0), as the program
// leaves them at its end.
void normvideo();
void clrscr();
void gotoxy(int x, int y);

// --- For the display backends and the platform itself ---

// Appends codes to the keyboard buffer (a key press from the window).
void console_push_key(uint8_t code);
void console_push_key(uint8_t code, uint8_t second_code);
// A mouse action from the window or the key script; traced as
// "mouse click X Y", "mouse drag X TO_X Y", "mouse wheel N X Y" or
// "mouse rdrag X TO_X Y".
void console_push_mouse(const mouse_action& action);
// Throws away everything waiting in the keyboard buffer, mouse actions too.
void console_flush_keys();
// Takes the first Esc (27) out of the keyboard buffer, leaving the other
// codes waiting in their order; false when there is none. Used while the
// player runs: Esc stops it and is not passed on.
bool console_take_escape();
// Takes the first key that is the single code `code` out of the keyboard
// buffer (a function or cursor key's second code is not one), leaving the
// others waiting in their order; false when there is none.
bool console_take_key(uint8_t code);
// Keeps the codes waiting now out of the sight of kbhit and
// kbhit_quiet_calls, which then see only what arrives after them, until
// console_release_held_keys; getch still reads them first. A drawing that
// leaves keys for the command loop holds them, so that it is not stopped at
// every step by a key it does not take.
void console_hold_waiting_keys();
void console_release_held_keys();
// For a program that waits for a key without blocking: with nothing in the
// keyboard buffer, the key script presses its next key if it is due.
void console_offer_script_key();

// Writes bytes to standard output; every BEL among them is a bell (traced,
// and rung on the display while graphics is on). All text output ends here.
void console_write(const char* bytes, std::size_t count);
// Formats like vprintf, any length, and writes through console_write.
int console_vprintf(const char* format, va_list args);
// The bells written since the program last took a key from the keyboard
// buffer: three ring before every recoverable error waits for its key.
int console_bells_since_key();

// Where keys come from besides the window: the key script
// (platform/keyscript.h), which hands itself over at program start. The
// console starts it at the keyboard's first use; while it is active, the
// console asks it for keys whenever the program waits for one and none is
// waiting, and it pushes them with console_push_key.
struct console_key_source {
    void (*start)();
    bool (*active)();
    // The next keys, its waits sat out; false when it has run out.
    bool (*press_next)();
    // The next keys only if they are due now; false when none were pressed.
    bool (*press_due)();
    // Ends the run when the program waits for a key after the last.
    void (*run_out)();
};
void console_set_key_source(const console_key_source* source);

// Gives the display this keyboard: a window's keys, mouse actions and close
// come here from then on. Start-up calls it before it opens a screen.
void console_connect_display();

// A quit asked for from outside (window closed, SIGINT/SIGTERM/SIGHUP) is
// carried out by this handler at the next point where the program asks for
// keys, sleeps or waits. The command loop installs its shutdown here.
void console_set_quit_handler(void (*handler)());
void console_request_quit();
bool console_quit_requested();
// Called at every waiting point: runs the quit handler if a quit is pending.
void console_check_quit();

// Installs SIGINT, SIGTERM and SIGHUP handlers that request a quit.
void console_install_signal_handlers();
