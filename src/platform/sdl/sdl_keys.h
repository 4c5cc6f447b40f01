// The window's keyboard as a DOS keyboard: every physical press becomes
// exactly one key, one code or 0 and a second code.
//
// SDL reports a press twice over, as a key-down and, for printable keys, as
// text. Characters are taken from the text (so Shift, Caps Lock and the
// keyboard layout are right); everything else from the key-down, whose text
// is then dropped. A key whose character the code page lacks (on a Cyrillic,
// Hebrew, Arabic ... layout) is the same physical key of a US layout, so the
// one-key commands work under every layout.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/cp437.h"

// What the mapping needs of an SDL keyboard event.
struct key_event {
    enum kind_type { key_down, text_input } kind = key_down;
    SDL_Keycode key = SDLK_UNKNOWN;                // key_down
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // key_down: the physical key
    uint16_t modifiers = KMOD_NONE;                // key_down: SDL_Keymod bits
    std::string text;                              // text_input: UTF-8
};

// One DOS key: a character code, or code 0 and the key's second code.
struct dos_key {
    uint8_t code = 0;
    uint8_t second_code = 0;
    bool operator==(const dos_key&) const = default;
};

struct keyboard_output {
    std::vector<dos_key> keys;
    int fullscreen_toggles = 0;  // Alt+Enter presses
};

// The keyboard events among SDL's; other events give nothing.
std::optional<key_event> describe_key_event(const SDL_Event& event);

class dos_keyboard {
public:
    // Takes the events in the order SDL delivered them.
    void feed(const key_event& event, keyboard_output* out);
    // Ends a batch of events: a press still waiting to learn whether text
    // follows it is settled now. SDL queues a key-down and its text
    // together, so they never straddle two batches.
    void finish(keyboard_output* out);

private:
    void settle_pending(keyboard_output* out);
    void type_text(const std::string& text, keyboard_output* out);

    // The text of the latest press is dropped: the key-down gave the key.
    bool drop_text_ = false;
    // Right Alt with a letter: Alt+letter on most keyboards, but AltGr on
    // others, where the press types a character of its own. Held until the
    // text (or its absence) tells which.
    std::optional<dos_key> pending_alt_;
    SDL_Keycode pending_letter_ = SDLK_UNKNOWN;
    // The latest press's key has a character without a code: its letter is
    // the US layout's, and its text is typed as us_typed_.
    bool us_layout_key_ = false;
    std::optional<uint8_t> us_typed_;
};
