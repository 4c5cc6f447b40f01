#include "platform/sdl/sdl_keys.h"

#include <iterator>
#include <optional>
#include <vector>

#include "names/utf8.h"
#include "platform/console/keys.h"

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
    {SDLK_KP_8, {KEY_EXTENDED, KEY_UP}},   {SDLK_KP_2, {KEY_EXTENDED, KEY_DOWN}},
    {SDLK_KP_4, {KEY_EXTENDED, KEY_LEFT}}, {SDLK_KP_6, {KEY_EXTENDED, KEY_RIGHT}},
    {SDLK_KP_7, {KEY_EXTENDED, KEY_HOME}}, {SDLK_KP_1, {KEY_EXTENDED, KEY_END}},
    {SDLK_KP_9, {KEY_EXTENDED, KEY_PGUP}}, {SDLK_KP_3, {KEY_EXTENDED, KEY_PGDN}},
    {SDLK_KP_0, {KEY_EXTENDED, KEY_INS}},  {SDLK_KP_PERIOD, {KEY_EXTENDED, KEY_DEL}},
};

// The PC keyboard's scan codes of the letters a to z, which Alt+letter gives.
const uint8_t letter_scan_codes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};

std::optional<dos_key> look_up(const extended_key* first, const extended_key* last, SDL_Keycode key) {
    for (const extended_key* entry = first; entry != last; ++entry)
        if (entry->key == key) return entry->dos;
    return std::nullopt;
}

std::optional<dos_key> non_printing_key(SDL_Keycode key, uint16_t modifiers) {
    if (auto found = look_up(std::begin(non_printing_keys), std::end(non_printing_keys), key)) return found;
    if (!(modifiers & KMOD_NUM)) return look_up(std::begin(keypad_cursor_keys), std::end(keypad_cursor_keys), key);
    return std::nullopt;
}

bool is_letter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }

// The keys of a US layout that type a character other than a letter: plain
// and with Shift.
struct us_symbol_key {
    SDL_Scancode scancode;
    char plain, shifted;
};
const us_symbol_key us_symbol_keys[] = {
    {SDL_SCANCODE_1, '1', '!'},           {SDL_SCANCODE_2, '2', '@'},
    {SDL_SCANCODE_3, '3', '#'},           {SDL_SCANCODE_4, '4', '$'},
    {SDL_SCANCODE_5, '5', '%'},           {SDL_SCANCODE_6, '6', '^'},
    {SDL_SCANCODE_7, '7', '&'},           {SDL_SCANCODE_8, '8', '*'},
    {SDL_SCANCODE_9, '9', '('},           {SDL_SCANCODE_0, '0', ')'},
    {SDL_SCANCODE_MINUS, '-', '_'},       {SDL_SCANCODE_EQUALS, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, '\\', '|'},  {SDL_SCANCODE_NONUSBACKSLASH, '\\', '|'},
    {SDL_SCANCODE_SEMICOLON, ';', ':'},   {SDL_SCANCODE_APOSTROPHE, '\'', '"'},
    {SDL_SCANCODE_GRAVE, '`', '~'},       {SDL_SCANCODE_COMMA, ',', '<'},
    {SDL_SCANCODE_PERIOD, '.', '>'},      {SDL_SCANCODE_SLASH, '/', '?'},
};

// What the physical key types on a US layout, with Shift and Caps Lock as
// given; nothing for a key that types no character there.
std::optional<char> us_layout_character(SDL_Scancode scancode, uint16_t modifiers) {
    bool shift = modifiers & KMOD_SHIFT;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        bool capital = shift != bool(modifiers & KMOD_CAPS);
        return static_cast<char>((capital ? 'A' : 'a') + (scancode - SDL_SCANCODE_A));
    }
    for (const us_symbol_key& entry : us_symbol_keys)
        if (entry.scancode == scancode) return shift ? entry.shifted : entry.plain;
    return std::nullopt;
}

// A key of the layout that types a character the code page lacks. SDL names
// a printable key by its character; other keys carry the scancode bit.
bool types_character_without_code(SDL_Keycode key) {
    return key >= 0x80 && !(key & SDLK_SCANCODE_MASK) && !cp437_from_unicode(static_cast<char32_t>(key));
}

// The code of each character of the text, none for a character the code
// page lacks. A malformed byte is no character.
std::vector<std::optional<uint8_t>> cp437_codes(const std::string& text) {
    std::vector<std::optional<uint8_t>> codes;
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
        char32_t character;
        length = 1;
        if (decode_utf8(text, at, &character, &length)) codes.push_back(cp437_from_unicode(character));
    }
    return codes;
}

bool has_no_code(const std::string& text) {
    for (const std::optional<uint8_t>& code : cp437_codes(text))
        if (code) return false;
    return true;
}

}  // namespace

std::optional<key_event> describe_key_event(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        key_event described;
        described.kind = key_event::key_down;
        described.key = event.key.keysym.sym;
        described.scancode = event.key.keysym.scancode;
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
            // The plain letter means Alt+letter (on a layout the code page
            // lacks, the layout's own letter); anything else is what AltGr
            // typed.
            bool typed_the_letter =
                event.text.size() == 1 && (event.text[0] == static_cast<char>(pending_letter_) ||
                                           event.text[0] == static_cast<char>(pending_letter_ - 'a' + 'A'));
            if (us_layout_key_ && has_no_code(event.text)) typed_the_letter = true;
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
    us_layout_key_ = false;
    us_typed_.reset();
    if (types_character_without_code(key)) {
        if (auto plain = us_layout_character(event.scancode, KMOD_NONE)) {
            us_layout_key_ = true;
            key = static_cast<SDL_Keycode>(*plain);
            // Ctrl and Alt type nothing; AltGr is settled by its text.
            if (!(modifiers & (KMOD_CTRL | KMOD_ALT)))
                us_typed_ = static_cast<uint8_t>(*us_layout_character(event.scancode, modifiers));
        }
    }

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

void dos_keyboard::finish(keyboard_output* out) {
    settle_pending(out);
    us_layout_key_ = false;
    us_typed_.reset();
}

void dos_keyboard::settle_pending(keyboard_output* out) {
    if (!pending_alt_) return;
    out->keys.push_back(*pending_alt_);
    pending_alt_.reset();
    // Text that an input method delivers late still belongs to this press.
    drop_text_ = true;
}

void dos_keyboard::type_text(const std::string& text, keyboard_output* out) {
    // A character without a code is dropped, unless it is the one the US
    // layout's key stands in for.
    for (const std::optional<uint8_t>& code : cp437_codes(text)) {
        if (code) {
            out->keys.push_back({*code, 0});
        } else if (us_typed_) {
            out->keys.push_back({*us_typed_, 0});
            us_typed_.reset();
        }
    }
}
