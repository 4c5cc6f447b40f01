#include "platform/sdl/sdl_keys.h"

#include <iterator>

namespace {

// Code page 437 from 128 to 255, as Unicode.
const char16_t cp437_upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A Greek keyboard types beta and mu where the code page has the German
// sharp s and the micro sign; they were the same glyphs.
struct cp437_alias {
    char32_t character;
    uint8_t code;
};
const cp437_alias cp437_aliases[] = {{0x03B2, 225}, {0x03BC, 230}};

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

// Decodes one UTF-8 sequence at text[*at], advancing past it; a malformed
// byte gives U+FFFD, which has no code and is dropped.
char32_t next_character(const std::string& text, std::size_t* at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte((*at)++);
    int continuation;
    char32_t character;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) continuation = 1, character = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) continuation = 2, character = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) continuation = 3, character = lead & 0x07;
    else return 0xFFFD;
    for (; continuation > 0; --continuation) {
        if (*at >= text.size() || (byte(*at) & 0xC0) != 0x80) return 0xFFFD;
        character = character << 6 | (byte((*at)++) & 0x3F);
    }
    return character;
}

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

std::optional<uint8_t> cp437_from_unicode(char32_t character) {
    if (character >= 32 && character <= 126) return static_cast<uint8_t>(character);
    if (character < 0xA0) return std::nullopt;
    for (int i = 0; i < 128; ++i)
        if (cp437_upper_half[i] == character) return static_cast<uint8_t>(128 + i);
    for (const cp437_alias& alias : cp437_aliases)
        if (alias.character == character) return alias.code;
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
    std::size_t at = 0;
    while (at < text.size()) {
        if (auto code = cp437_from_unicode(next_character(text, &at))) out->keys.push_back({*code, 0});
    }
}
