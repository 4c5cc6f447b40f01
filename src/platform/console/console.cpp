#include "platform/console/console.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/trace.h"
#include "platform/console/keys.h"
#include "platform/display/display.h"
#include "platform/graphics/graphics.h"

namespace {

// The keyboard buffer: a ring whose size is a power of two. head and tail
// only grow; masking gives the slot. It grows rather than drop keys, so a
// long run of {~} keys is never cut short.
std::vector<uint8_t> ring(256);
std::size_t ring_head = 0;
std::size_t ring_tail = 0;

// Mouse actions not yet read. Only the waits that take them
// (getch_or_mouse) act on them; any other wait for a key throws them away,
// as the DOS program, which had no mouse, would never have seen them.
std::deque<mouse_action> mouse_actions;

bool keyboard_ready = false;

// How many codes from ring_head on kbhit does not see (console_hold_waiting_keys).
std::size_t held_codes = 0;

// Whether a code is waiting that kbhit may see.
bool unheld_code_waiting() { return ring_tail - ring_head > held_codes; }

// kbhit looks at the clock only every so many calls that find nothing.
constexpr int kbhit_calls_per_service = 256;
int kbhit_countdown = 0;

int bells_since_key = 0;

volatile sig_atomic_t quit_requested = 0;
void (*quit_handler)() = nullptr;

void push_code(uint8_t code) {
    if (ring_tail - ring_head == ring.size()) {
        std::vector<uint8_t> larger(ring.size() * 2);
        for (std::size_t i = ring_head; i != ring_tail; ++i) larger[i - ring_head] = ring[i & (ring.size() - 1)];
        ring_tail -= ring_head;
        ring_head = 0;
        ring.swap(larger);
    }
    ring[ring_tail++ & (ring.size() - 1)] = code;
}

const console_key_source* key_source = nullptr;

// A key from the window: a code, or 0 and the key's second code.
void push_window_key(uint8_t code, uint8_t second_code) {
    if (code == KEY_EXTENDED)
        console_push_key(KEY_EXTENDED, second_code);
    else
        console_push_key(code);
}

bool script_active() { return key_source && key_source->active(); }

// The keyboard is set up at its first use, so a script's {~} keys at the
// start are waiting when the program first flushes the keys typed ahead.
void set_up_keyboard() {
    keyboard_ready = true;
    if (key_source) key_source->start();
}

void ensure_keyboard() {
    if (!keyboard_ready) set_up_keyboard();
}

bool input_waiting(bool mouse_wanted) { return ring_head != ring_tail || (mouse_wanted && !mouse_actions.empty()); }

// Blocks until a code is in the buffer, or with `mouse_wanted` a mouse
// action is waiting, keeping the screen up to date.
void wait_for_input(bool mouse_wanted) {
    display_flush();
    if (script_active()) {
        if (!key_source->press_next()) key_source->run_out();
        return;
    }
    // Without a window nothing can arrive but a quit request; the wait
    // does not spin meanwhile.
    while (!input_waiting(mouse_wanted)) {
        display_wait(50);
        display_service();
        console_check_quit();
    }
}

void write_escape(const char* sequence) {
    static const bool terminal = isatty(STDOUT_FILENO);
    if (!terminal) return;
    std::fputs(sequence, stdout);
    std::fflush(stdout);
}

// DOS colour numbers in the order of the terminal's eight colours.
int ansi_colour(int dos_colour) {
    static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return order[dos_colour & 7];
}

void request_quit_on_signal(int) { console_request_quit(); }

// Waits up to timeout_ms for a key from the window; false at once where
// none can come.
bool wait_for_window_key(int timeout_ms) {
    if (!display_gives_keys()) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (ring_head == ring_tail) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        display_wait(static_cast<int>(std::min<long long>(left, 50)));
        display_service();
        console_check_quit();
    }
    return true;
}

int read_code() {
    int code = ring[ring_head++ & (ring.size() - 1)];
    bells_since_key = 0;
    trace_line("key %d", code);
    return code;
}

}  // namespace

int getch() {
    ensure_keyboard();
    console_check_quit();
    for (;;) {
        // No mouse action is for this wait, one pressed by the script included.
        mouse_actions.clear();
        if (ring_head != ring_tail) return read_code();
        wait_for_input(false);
    }
}

int getch_or_mouse(mouse_action* action) {
    ensure_keyboard();
    console_check_quit();
    while (!input_waiting(true)) wait_for_input(true);
    if (ring_head != ring_tail) return read_code();
    *action = mouse_actions.front();
    mouse_actions.pop_front();
    return MOUSE_INPUT;
}

bool console_wait_for_key(int timeout_ms) {
    ensure_keyboard();
    console_check_quit();
    if (ring_head != ring_tail) return true;
    display_flush();
    if (script_active()) return key_source->press_next();
    return wait_for_window_key(timeout_ms);
}

void console_pause_until_key(unsigned seconds) {
    ensure_keyboard();
    console_check_quit();
    if (ring_head != ring_tail) return;
    trace_line("sleep %u", seconds);
    display_flush();
    wait_for_window_key(static_cast<int>(seconds * 1000));
}

int kbhit() {
    // The way through when nothing is due runs straight on: a drawing asks
    // once per plotted step, up to 16 M times.
    if (unheld_code_waiting()) [[unlikely]]
        return 1;
    if (--kbhit_countdown > 0) [[likely]]
        return 0;
    kbhit_countdown = kbhit_calls_per_service;
    ensure_keyboard();
    display_service();
    // Asking for keys is a point where a quit from outside is carried out,
    // so a long drawing or pass does not hold it up.
    console_check_quit();
    return unheld_code_waiting();
}

int32_t kbhit_quiet_calls(int32_t wanted) {
    if (unheld_code_waiting() || wanted <= 0) return 0;
    // The call that brings the countdown to 0 looks, so it is left out.
    const int32_t quiet = std::min<int32_t>(wanted, kbhit_countdown - 1);
    if (quiet <= 0) return 0;
    kbhit_countdown -= quiet;
    return quiet;
}

int console_vprintf(const char* format, va_list args) {
    char small[512];
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        console_write(small, static_cast<std::size_t>(length));
    } else {
        std::string large(static_cast<std::size_t>(length), '\0');
        std::vsnprintf(large.data(), large.size() + 1, format, again);
        console_write(large.data(), large.size());
    }
    va_end(again);
    return length;
}

int cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = console_vprintf(format, args);
    va_end(args);
    return length;
}

void console_write(const char* bytes, std::size_t count) {
    std::fwrite(bytes, 1, count, stdout);
    std::fflush(stdout);
    for (const char* bell = bytes; (bell = static_cast<const char*>(std::memchr(bell, '\a', count - (bell - bytes))));
         ++bell) {
        trace_line("bell");
        ++bells_since_key;
        if (graphics_active()) display_bell();
    }
}

int console_bells_since_key() { return bells_since_key; }

void textcolor(int color) {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%dm", (color & 8 ? 90 : 30) + ansi_colour(color));
    write_escape(sequence);
}

void textbackground(int color) {
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "\x1b[%dm", (color & 8 ? 100 : 40) + ansi_colour(color));
    write_escape(sequence);
}

void normvideo() { write_escape("\x1b[0m"); }

void clrscr() { write_escape("\x1b[2J\x1b[H"); }

void gotoxy(int x, int y) {
    char sequence[32];
    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", y, x);
    write_escape(sequence);
}

void console_push_key(uint8_t code) {
    ensure_keyboard();
    push_code(code);
}

void console_push_key(uint8_t code, uint8_t second_code) {
    ensure_keyboard();
    push_code(code);
    push_code(second_code);
}

void console_push_mouse(const mouse_action& action) {
    ensure_keyboard();
    switch (action.kind) {
        case mouse_action::click: trace_line("mouse click %d %d", action.x, action.y); break;
        case mouse_action::drag: trace_line("mouse drag %d %d %d", action.x, action.to_x, action.y); break;
        case mouse_action::wheel: trace_line("mouse wheel %d %d %d", action.notches, action.x, action.y); break;
        case mouse_action::right_drag: trace_line("mouse rdrag %d %d %d", action.x, action.to_x, action.y); break;
    }
    mouse_actions.push_back(action);
}

void console_flush_keys() {
    ensure_keyboard();
    ring_head = ring_tail;
    mouse_actions.clear();
}

bool console_take_escape() {
    ensure_keyboard();
    std::size_t mask = ring.size() - 1;
    for (std::size_t i = ring_head; i != ring_tail; ++i) {
        if (ring[i & mask] != KEY_ESC) continue;
        for (std::size_t j = i; j > ring_head; --j) ring[j & mask] = ring[(j - 1) & mask];
        ++ring_head;
        return true;
    }
    return false;
}

bool console_take_key(uint8_t code) {
    ensure_keyboard();
    const std::size_t mask = ring.size() - 1;
    for (std::size_t i = ring_head; i < ring_tail; i += ring[i & mask] == KEY_EXTENDED ? 2 : 1) {
        if (ring[i & mask] != code) continue;
        for (std::size_t j = i; j > ring_head; --j) ring[j & mask] = ring[(j - 1) & mask];
        ++ring_head;
        return true;
    }
    return false;
}

void console_hold_waiting_keys() { held_codes = ring_tail - ring_head; }

void console_release_held_keys() { held_codes = 0; }

void console_offer_script_key() {
    ensure_keyboard();
    if (ring_head == ring_tail && script_active()) key_source->press_due();
}

void console_set_key_source(const console_key_source* source) { key_source = source; }

void console_connect_display() { display_connect_keyboard(push_window_key, console_request_quit, console_push_mouse); }

void console_set_quit_handler(void (*handler)()) { quit_handler = handler; }

void console_request_quit() { quit_requested = 1; }

bool console_quit_requested() { return quit_requested != 0; }

void console_check_quit() {
    if (!quit_requested || !quit_handler) return;
    // The handler ends the process; taking it first keeps it from running
    // again should it come back here while shutting down.
    void (*handler)() = quit_handler;
    quit_handler = nullptr;
    handler();
}

void console_install_signal_handlers() {
    struct sigaction action = {};
    action.sa_handler = request_quit_on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}
