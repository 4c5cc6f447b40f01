// UTF-8, the encoding of Linux names and of typed text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes the UTF-8 character starting at text[at], an ASCII byte being one
// of its own; false for a malformed or overlong sequence.
bool decode_utf8(std::string_view text, std::size_t at, char32_t* character, std::size_t* length);

// Appends `character` (at most U+10FFFF) encoded as UTF-8.
void append_utf8(std::string& text, char32_t character);
