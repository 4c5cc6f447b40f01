/*
 * Converts between UTF-8 bytes and code points, one character per call and with no state between
 * calls. The decoder picks length, first bits and smallest permitted value from the lead byte,
 * then adds six bits for each following byte; the encoder splits a value the same way in reverse.
 */
#include "names/utf8.h"

bool decode_utf8(std::string_view text, std::size_t at, char32_t* character, std::size_t* length) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t count;
    char32_t value, smallest;
    if (lead < 0x80) {
        count = 1, value = lead, smallest = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return false;
    }
    // Checked before the loop, so a character cut off by the end of the text is refused and not
    // read past.
    if (at + count > text.size()) return false;
    for (std::size_t i = 1; i < count; ++i) {
        auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and surrogates: E0 80 80 decodes to 0, below
    // the 0x800 that three bytes must reach.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *character = value;
    *length = count;
    return true;
}

void append_utf8(std::string& text, char32_t character) {
    auto byte = [&text](char32_t value) { text.push_back(static_cast<char>(value)); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | character >> 6);
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        byte(0xE0 | character >> 12);
        byte(0x80 | (character >> 6 & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | character >> 18);
        byte(0x80 | (character >> 12 & 0x3F));
        byte(0x80 | (character >> 6 & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}
