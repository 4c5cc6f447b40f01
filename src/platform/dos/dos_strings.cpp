// The string and number conversions of the DOS run-time library.

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "names/letter_case.h"
#include "platform/base/cp437.h"
#include "platform/dos/dos.h"

namespace dos {

// %g with `digits` significant digits. The longest result is a sign, the
// digits, a point and an exponent of up to "e-308": `buffer` needs
// digits + 8 bytes.
char* gcvt(double value, int digits, char* buffer) {
    if (digits < 1) digits = 1;
    int length = std::snprintf(nullptr, 0, "%.*g", digits, value);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*g", digits, value);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}  // namespace dos

uint8_t upper_case_code(uint8_t code) {
    static const std::array<uint8_t, 256> capitals = [] {
        std::array<uint8_t, 256> table;
        for (int code = 0; code < 256; ++code) {
            const char32_t shown = code < 128 ? static_cast<char32_t>(code) : cp437_characters[code];
            const std::optional<uint8_t> capital = cp437_from_unicode(upper_case(shown));
            table[code] = capital && shown != upper_case(shown) ? *capital : static_cast<uint8_t>(code);
        }
        return table;
    }();
    return capitals[code];
}

char* strupr(char* text) {
    for (char* at = text; *at; ++at) *at = static_cast<char>(upper_case_code(static_cast<uint8_t>(*at)));
    return text;
}

// Lower-case digits; a minus sign only in radix 10, other radices show the
// value's 32-bit pattern. `buffer` needs 33 bytes for radix 2. A radix
// outside 2-36 gives an empty string.
char* itoa(int value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    bool negative = radix == 10 && value < 0;
    unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[33];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    char* out = buffer;
    if (negative) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

std::string shortened_name(std::string_view name, std::size_t room) {
    if (name.size() <= room) return std::string(name);
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 4 &&
                               name.find_first_of("\\/", dot) == std::string_view::npos;
    const std::string_view extension = has_extension && room > name.size() - dot ? name.substr(dot) : "";
    return std::string(name.substr(0, room - extension.size() - 1)) + "~" + std::string(extension);
}
