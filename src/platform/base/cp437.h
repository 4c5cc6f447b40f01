// Code page 437, the character set of the DOS screen and keyboard, and its
// meeting with Unicode text (typed characters, key scripts, the console font).
#pragma once

#include <cstdint>
#include <optional>

// The Unicode character each code 0-255 shows on the screen. Code 0 shows
// nothing and has 0 here.
extern const char32_t cp437_characters[256];

// The code a typed character has: 32-126 as themselves, the characters the
// code page holds at 128-255, and the Greek beta and mu, which it drew with
// the glyphs of the sharp s and the micro sign. Nothing for the rest.
std::optional<uint8_t> cp437_from_unicode(char32_t character);
