// The string and number conversions of the DOS run-time library.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos.h"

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

char* strupr(char* text) {
    for (char* at = text; *at; ++at)
        if (*at >= 'a' && *at <= 'z') *at = static_cast<char>(*at - 'a' + 'A');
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
