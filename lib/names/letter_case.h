// Upper and lower case of the letters that names are written in: Latin,
// Greek and Cyrillic, so that "käse" and "KÄSE" are one DOS name.
#pragma once

#include <string>
#include <string_view>

// The capital of a small letter; anything else as it is. Letters without a
// single capital (the sharp s) stay.
char32_t upper_case(char32_t character);

// UTF-8 text with every letter upper-cased; bytes that are not UTF-8 stay.
std::string upper_case_utf8(std::string_view text);

// Whether two UTF-8 texts are the same once upper-cased.
bool same_ignoring_case(std::string_view a, std::string_view b);
