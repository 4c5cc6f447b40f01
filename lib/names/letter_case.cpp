#include "names/letter_case.h"

#include "names/utf8.h"

namespace {

// Latin Extended-A pairs its letters capital first, except in the stretches
// where the pairs start on an odd code.
bool capital_is_odd(char32_t character) {
    return (character >= 0x139 && character <= 0x148) || (character >= 0x179 && character <= 0x17E);
}

// One character at `at`, advancing past it. A byte that is not UTF-8 gets a
// value beyond Unicode, so it equals only itself.
char32_t next_character(std::string_view text, std::size_t& at) {
    char32_t character;
    std::size_t length;
    if (decode_utf8(text, at, &character, &length)) {
        at += length;
        return character;
    }
    return 0x110000 + static_cast<unsigned char>(text[at++]);
}

}  // namespace

char32_t upper_case(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;  // the division sign is no letter
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17E) {
        // The dotless i, the kra and the n with apostrophe have no capital of their own here.
        if (c == 0x131 || c == 0x138 || c == 0x149) return c;
        return capital_is_odd(c) ? (c % 2 == 0 ? c - 1 : c) : (c % 2 == 1 ? c - 1 : c);
    }
    if (c == 0x3C2) return 0x3A3;  // the final sigma
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

std::string upper_case_utf8(std::string_view text) {
    std::string upper;
    for (std::size_t at = 0; at < text.size();) {
        char32_t character;
        std::size_t length;
        if (decode_utf8(text, at, &character, &length)) {
            append_utf8(upper, upper_case(character));
            at += length;
        } else {
            upper += text[at++];
        }
    }
    return upper;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    std::size_t at_a = 0, at_b = 0;
    while (at_a < a.size() && at_b < b.size())
        if (upper_case(next_character(a, at_a)) != upper_case(next_character(b, at_b))) return false;
    return at_a == a.size() && at_b == b.size();
}
