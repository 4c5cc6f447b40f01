/*
 * Turns a text script into key presses and screenshots and feeds them to the console.
 * parse_key_script checks the whole text and builds a list of steps, and keyscript_install keeps a
 * copy of that list and rewinds to its start. After that each call of keyscript_press_next writes
 * the screenshots that are due and pushes one key, together with the keys tied to it by {~}. The
 * installed script and the position in it are shared by the functions that play it, so one script
 * can be in play at a time.
 */
#include "platform/keyscript.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/png_shot.h"

namespace {

// Codes holds one byte for a plain key, or a 0 and a second byte for an extended one; press tells
// them apart by the length.
struct named_key {
    const char* name;
    std::vector<uint8_t> codes;
};

const named_key named_keys[] = {
    {"ENTER", {13}},    {"ESC", {27}},      {"BS", {8}},         {"TAB", {9}},
    {"F1", {0, 59}},    {"F2", {0, 60}},    {"F3", {0, 61}},     {"F4", {0, 62}},
    {"F5", {0, 63}},    {"F6", {0, 64}},    {"F7", {0, 65}},     {"F8", {0, 66}},
    {"F9", {0, 67}},    {"F10", {0, 68}},   {"F11", {0, 133}},   {"F12", {0, 134}},
    {"UP", {0, 72}},    {"DOWN", {0, 80}},  {"LEFT", {0, 75}},   {"RIGHT", {0, 77}},
    {"HOME", {0, 71}},  {"END", {0, 79}},   {"PGUP", {0, 73}},   {"PGDN", {0, 81}},
    {"INS", {0, 82}},   {"DEL", {0, 83}},
};

// The Unicode characters of code page 437's codes 128-255, in code order.
const char32_t cp437_upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes the UTF-8 character starting at text[at]; false for a malformed
// or overlong sequence.
bool decode_utf8(const std::string& text, std::size_t at, char32_t* character, std::size_t* length) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t count;
    char32_t value, smallest;
    // A lead byte of 80-BF is a continuation byte, and C0 or C1 could only begin an overlong form,
    // so both fall through to the failure. Smallest is the lowest value that needs this many
    // bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text fails here, before the loop would read past it.
    if (at + count > text.size()) return false;
    for (std::size_t i = 1; i < count; ++i) {
        auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 =
        // 0xE9, which cp437_code finds at index 2 and returns as 130.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms can only be told once the value is whole: E0 82 A9 gives 0xA9, below 0x800.
    // Surrogates and values past U+10FFFF are no characters either.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *character = value;
    *length = count;
    return true;
}

// Searches the upper half only; bytes below 0x80 never come here, as the parser takes them as
// their own codes.
int cp437_code(char32_t character) {
    for (int i = 0; i < 128; ++i)
        if (cp437_upper_half[i] == character) return 128 + i;
    return -1;
}

// The codes a brace's name stands for; false when it names no key.
bool brace_codes(const std::string& name, std::vector<uint8_t>* codes) {
    for (const auto& key : named_keys) {
        if (name == key.name) {
            *codes = key.codes;
            return true;
        }
    }
    if (name.size() < 2 || name[0] != '#') return false;
    int value = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
        // Tested after each digit, so a long row of digits cannot overflow value: {#300} stops at
        // 300, while {#013} gives 13.
        if (value > 255) return false;
    }
    *codes = {static_cast<uint8_t>(value)};
    return true;
}

std::vector<script_step> script;
// Index of the first step not yet played; it equals script.size() once the script has run out.
std::size_t next_step = 0;
bool installed = false;

void press(const script_step& step) {
    if (step.codes.size() == 2) console_push_key(step.codes[0], step.codes[1]);
    else console_push_key(step.codes[0]);
}

// Presses the keys marked {~} that follow the one just pressed.
void press_companions() {
    // Stops at a screenshot or at a key without the mark, which is left for the next
    // keyscript_press_next.
    while (next_step < script.size() && script[next_step].kind == script_step::key &&
           script[next_step].with_previous)
        press(script[next_step++]);
}

}  // namespace

// On failure steps is left empty and error holds the message; on success error is not touched. As
// an example, "a{~}b{SHOT x.png}" gives the key a, the key b marked with_previous, and a
// screenshot step.
bool parse_key_script(const std::string& text, std::vector<script_step>* steps, std::string* error) {
    steps->clear();
    bool with_previous = false;  // a {~} waits for its key
    auto fail = [&](const std::string& message) {
        *error = "the key script " + message;
        steps->clear();
        return false;
    };
    // Uses up a waiting {~}, so the mark falls on this one key and not on those after it.
    auto add_key = [&](std::vector<uint8_t> codes) {
        script_step step;
        step.codes = std::move(codes);
        step.with_previous = with_previous;
        with_previous = false;
        steps->push_back(std::move(step));
    };
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            char32_t character;
            std::size_t length;
            if (!decode_utf8(text, at, &character, &length))
                return fail("is not valid UTF-8 at byte " + std::to_string(at));
            int code = cp437_code(character);
            if (code < 0) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(character));
                return fail("has \"" + text.substr(at, length) + "\" (" + hex + "), which has no code-page-437 code");
            }
            add_key({static_cast<uint8_t>(code)});
            at += length;
            continue;
        }
        // A brace always opens a name, so a literal { has to be written {#123}; a } outside a name
        // is an ordinary key.
        if (byte != '{') {
            add_key({byte});
            ++at;
            continue;
        }
        std::size_t close = text.find('}', at + 1);
        if (close == std::string::npos) return fail("has a { without its }");
        std::string name = text.substr(at + 1, close - at - 1);
        at = close + 1;
        if (name == "~") {
            if (with_previous) return fail("has {~} without a key after it");
            // An empty list is let through: a {~} at the very start ties its key to the
            // installation itself.
            if (!steps->empty() && steps->back().kind == script_step::shot)
                return fail("has {~} after a {SHOT}, not after a key");
            with_previous = true;
        } else if (name == "SHOT" || name.rfind("SHOT ", 0) == 0) {
            if (with_previous) return fail("has {~} without a key after it");
            // Five characters are "SHOT" and its space, so this catches both {SHOT} and {SHOT }
            // before the path is cut out from the sixth on.
            if (name.size() <= 5) return fail("has {SHOT} without a file name");
            script_step step;
            step.kind = script_step::shot;
            step.path = name.substr(5);
            steps->push_back(std::move(step));
        } else {
            std::vector<uint8_t> codes;
            if (!brace_codes(name, &codes)) {
                if (!name.empty() && name[0] == '#') return fail("has {" + name + "}, but a code is a number from 0 to 255");
                return fail("names an unknown key {" + name + "}");
            }
            add_key(std::move(codes));
        }
    }
    if (with_previous) return fail("has {~} without a key after it");
    return true;
}

void keyscript_install(const std::vector<script_step>& steps) {
    script = steps;
    next_step = 0;
    installed = true;
    // Flushing has to come before the first presses, or it would throw them away too.
    console_flush_keys();
    // Keys marked {~} at the very start are waiting before the program
    // first looks at the keyboard.
    press_companions();
}

void keyscript_uninstall() {
    script.clear();
    next_step = 0;
    installed = false;
}

// Stays true after the last step has been played, until keyscript_uninstall.
bool keyscript_active() { return installed; }

// Returns true when a key was pushed and false when none is left. Screenshots come first, so they
// show the framebuffer as it stands before the next key, and those at the end of the script are
// still written by the call that returns false. For "a{~}b{SHOT x.png}" the first call pushes a
// and b, and the second writes x.png and returns false.
bool keyscript_press_next() {
    while (next_step < script.size() && script[next_step].kind == script_step::shot) {
        const std::string& path = script[next_step++].path;
        // A screenshot that cannot be written is reported on stderr and the script goes on.
        if (!write_screen_png(path.c_str(), graphics_framebuffer()))
            std::fprintf(stderr, "keldar: cannot write the screenshot %s\n", path.c_str());
    }
    if (next_step == script.size()) return false;
    press(script[next_step++]);
    press_companions();
    return true;
}
