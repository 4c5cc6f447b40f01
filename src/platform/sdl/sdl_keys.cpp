#include "platform/sdl/sdl_keys.h"

#include <iterator>

#include "platform/keys.h"

namespace {

struct extended_key {
    SDL_Keycode key;
    dos_key dos;
};

// Keys whose key-down is the key. Keypad keys are here as their NumLock-off
// meanings and are only looked up with NumLock off.
const extended_key non_printing_keys[] = {
    {SDLK_RETURN, {KEY_ENTER, 0}},
    {SDLK_KP_ENTER, {KEY_ENTER, 0}},
    {SDLK_ESCAPE, {KEY_ESC, 0}},
    {SDLK_BACKSPACE, {KEY_BACKSPACE, 0}},
    {SDLK_TAB, {KEY_TAB, 0}},
    {SDLK_F1, {KEY_EXTENDED, KEY_F1}},
    {SDLK_F2, {KEY_EXTENDED, KEY_F2}},
    {SDLK_F3, {KEY_EXTENDED, KEY_F3}},
    {SDLK_F4, {KEY_EXTENDED, KEY_F4}},
    {SDLK_F5, {KEY_EXTENDED, KEY_F5}},
    {SDLK_F6, {KEY_EXTENDED, KEY_F6}},
    {SDLK_F7, {KEY_EXTENDED, KEY_F7}},
    {SDLK_F8, {KEY_EXTENDED, KEY_F8}},
    {SDLK_F9, {KEY_EXTENDED, KEY_F9}},
    {SDLK_F10, {KEY_EXTENDED, KEY_F10}},
    {SDLK_F11, {KEY_EXTENDED, KEY_F11}},
    {SDLK_F12, {KEY_EXTENDED, KEY_F12}},
    {SDLK_UP, {KEY_EXTENDED, KEY_UP}},
    {SDLK_DOWN, {KEY_EXTENDED, KEY_DOWN}},
    {SDLK_LEFT, {KEY_EXTENDED, KEY_LEFT}},
    {SDLK_RIGHT, {KEY_EXTENDED, KEY_RIGHT}},
    {SDLK_HOME, {KEY_EXTENDED, KEY_HOME}},
    {SDLK_END, {KEY_EXTENDED, KEY_END}},
    {SDLK_PAGEUP, {KEY_EXTENDED, KEY_PGUP}},
    {SDLK_PAGEDOWN, {KEY_EXTENDED, KEY_PGDN}},
    {SDLK_INSERT, {KEY_EXTENDED, KEY_INS}},
    {SDLK_DELETE, {KEY_EXTENDED, KEY_DEL}},
};
const extended_key keypad_cursor_keys[] = {
    {SDLK_KP_8, {KEY_EXTENDED, KEY_UP}},
    {SDLK_KP_2, {KEY_EXTENDED, KEY_DOWN}},
    {SDLK_KP_4, {KEY_EXTENDED, KEY_LEFT}},
    {SDLK_KP_6, {KEY_EXTENDED, KEY_RIGHT}},
    {SDLK_KP_7, {KEY_EXTENDED, KEY_HOME}},
    {SDLK_KP_1, {KEY_EXTENDED, KEY_END}},
    {SDLK_KP_9, {KEY_EXTENDED, KEY_PGUP}},
    {SDLK_KP_3, {KEY_EXTENDED, KEY_PGDN}},
    {SDLK_KP_0, {KEY_EXTENDED, KEY_INS}},
    {SDLK_KP_PERIOD, {KEY_EXTENDED, KEY_DEL}},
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
            out->keys.push_back({KEY_EXTENDED, letter_scan_codes[key - SDLK_a]});
            drop_text_ = true;
        } else if (modifiers & KMOD_RALT) {
            pending_alt_ = dos_key{KEY_EXTENDED, letter_scan_codes[key - SDLK_a]};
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
