#include "platform/sdl/sdl_keys.h"

#include <iterator>

namespace {

struct extended_key {
    SDL_Keycode key;
    dos_key dos;
};

// Keys whose key-down is the key. Keypad keys are here as their NumLock-off
// meanings and are only looked up with NumLock off.
const extended_key non_printing_keys[] = {
    {SDLK_RETURN, {13, 0}},    {SDLK_KP_ENTER, {13, 0}}, {SDLK_ESCAPE, {27, 0}},
    {SDLK_BACKSPACE, {8, 0}},  {SDLK_TAB, {9, 0}},
    {SDLK_F1, {0, 59}},        {SDLK_F2, {0, 60}},       {SDLK_F3, {0, 61}},
    {SDLK_F4, {0, 62}},        {SDLK_F5, {0, 63}},       {SDLK_F6, {0, 64}},
    {SDLK_F7, {0, 65}},        {SDLK_F8, {0, 66}},       {SDLK_F9, {0, 67}},
    {SDLK_F10, {0, 68}},       {SDLK_F11, {0, 133}},     {SDLK_F12, {0, 134}},
    {SDLK_UP, {0, 72}},        {SDLK_DOWN, {0, 80}},     {SDLK_LEFT, {0, 75}},
    {SDLK_RIGHT, {0, 77}},     {SDLK_HOME, {0, 71}},     {SDLK_END, {0, 79}},
    {SDLK_PAGEUP, {0, 73}},    {SDLK_PAGEDOWN, {0, 81}}, {SDLK_INSERT, {0, 82}},
    {SDLK_DELETE, {0, 83}},
};
const extended_key keypad_cursor_keys[] = {
    {SDLK_KP_8, {0, 72}}, {SDLK_KP_2, {0, 80}}, {SDLK_KP_4, {0, 75}},
    {SDLK_KP_6, {0, 77}}, {SDLK_KP_7, {0, 71}}, {SDLK_KP_1, {0, 79}},
    {SDLK_KP_9, {0, 73}}, {SDLK_KP_3, {0, 81}}, {SDLK_KP_0, {0, 82}},
    {SDLK_KP_PERIOD, {0, 83}},
};

// The PC keyboard's scan codes of the letters a to z, which Alt+letter gives.
const uint8_t letter_scan_codes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

std::optional<dos_key> look_up(const extended_key* first, const extended_key* last, SDL_Keycode key) {
    for (const extended_key* entry = first; entry != last; ++entry)
        if (entry->key == key) return entry->dos;
    return std::nullopt;
}

std::optional<dos_key> non_printing_key(SDL_Keycode key, uint16_t modifiers) {
    if (auto found = look_up(std::begin(non_printing_keys), std::end(non_printing_keys), key)) return found;
    if (!(modifiers & KMOD_NUM))
        return look_up(std::begin(keypad_cursor_keys), std::end(keypad_cursor_keys), key);
    return std::nullopt;
}

bool is_letter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }

}  // namespace

std::optional<key_event> describe_key_event(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        key_event described;
        described.kind = key_event::key_down;
        described.key = event.key.keysym.sym;
        described.modifiers = event.key.keysym.mod;
        return described;
    }
    if (event.type == SDL_TEXTINPUT) {
        key_event described;
        described.kind = key_event::text_input;
        described.text = event.text.text;
        return described;
    }
    return std::nullopt;
}

void dos_keyboard::feed(const key_event& event, keyboard_output* out) {
    if (event.kind == key_event::text_input) {
        if (pending_alt_) {
            // The plain letter means Alt+letter; anything else is what
            // AltGr typed.
            bool typed_the_letter = event.text.size() == 1 &&
                                    (event.text[0] == static_cast<char>(pending_letter_) ||
                                     event.text[0] == static_cast<char>(pending_letter_ - 'a' + 'A'));
            if (typed_the_letter) {
                settle_pending(out);
                return;
            }
            pending_alt_.reset();
            type_text(event.text, out);
            return;
        }
        if (!drop_text_) type_text(event.text, out);
        return;
    }

    settle_pending(out);
    drop_text_ = false;
    SDL_Keycode key = event.key;
    uint16_t modifiers = event.modifiers;

    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
        ++out->fullscreen_toggles;
        drop_text_ = true;
        return;
    }
    if (auto dos = non_printing_key(key, modifiers)) {
        out->keys.push_back(*dos);
        drop_text_ = true;
        return;
    }
    if (is_letter(key)) {
        if (modifiers & KMOD_CTRL) {
            out->keys.push_back({static_cast<uint8_t>(key - SDLK_a + 1), 0});
            drop_text_ = true;
        } else if (modifiers & KMOD_LALT) {
            out->keys.push_back({0, letter_scan_codes[key - SDLK_a]});
            drop_text_ = true;
        } else if (modifiers & KMOD_RALT) {
            pending_alt_ = dos_key{0, letter_scan_codes[key - SDLK_a]};
            pending_letter_ = key;
        }
        return;
    }
    // Ctrl or Alt with anything else types nothing on a DOS keyboard. Right
    // Alt alone is left to type, being AltGr on many layouts.
    if (modifiers & (KMOD_CTRL | KMOD_LALT)) drop_text_ = true;
}

void dos_keyboard::finish(keyboard_output* out) { settle_pending(out); }

void dos_keyboard::settle_pending(keyboard_output* out) {
    if (!pending_alt_) return;
    out->keys.push_back(*pending_alt_);
    pending_alt_.reset();
    // Text that an input method delivers late still belongs to this press.
    drop_text_ = true;
}

void dos_keyboard::type_text(const std::string& text, keyboard_output* out) {
    // A malformed byte is dropped, like a character without a code.
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
        char32_t character = static_cast<unsigned char>(text[at]);
        length = 1;
        if (character >= 0x80 && !decode_utf8(text, at, &character, &length)) continue;
        if (auto code = cp437_from_unicode(character)) out->keys.push_back({*code, 0});
    }
}
