/*
 * Turns a typed entry into a sample number without floating point. `typed_position` trims the
 * entry and picks a reading from the text itself: a last letter s means seconds, a colon means
 * minutes, and anything else must be a whole number. Both kinds of time come back as exact
 * fractions and meet in one conversion at the end, so the only rounding is in the final division.
 */
#include "edit/go_to.h"

#include <string_view>

namespace {

using wide = unsigned __int128;

// A decimal number as a fraction. At most 20 digits, 9 of them after the
// point, so that minutes in seconds in samples stay within the 128 bits.
struct fraction {
    wide numerator = 0;
    wide denominator = 1;
};

// The largest entry with a colon has a numerator below 10^20 × 60 × 10^9; the later factors
// 1,000,000 and 2 bring it to about 1.2 × 10^37, under the 3.4 × 10^38 that 128 bits hold.
constexpr int MOST_DIGITS = 20;
constexpr int MOST_PLACES = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Digits with at most one point among or after them, or before them: "12",
// "1.25", "12.", ".5".
std::optional<fraction> decimal(std::string_view text) {
    fraction value;
    bool point = false;
    int digits = 0, places = 0;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A second point fails the digit test and so refuses the entry.
        if (!is_digit(c) || ++digits > MOST_DIGITS || (point && ++places > MOST_PLACES)) return std::nullopt;
        value.numerator = value.numerator * 10 + static_cast<unsigned>(c - '0');
        if (point) value.denominator *= 10;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

// "m:ss" or "m:ss.fff": two digits of seconds, below 60.
std::optional<fraction> minutes_and_seconds(std::string_view text) {
    const size_t colon = text.find(':');
    const std::string_view minutes = text.substr(0, colon), seconds = text.substr(colon + 1);
    if (minutes.empty() || seconds.size() < 2 || !is_digit(seconds[0]) || !is_digit(seconds[1]) ||
        (seconds.size() > 2 && seconds[2] != '.'))
        return std::nullopt;
    const std::optional<fraction> whole_minutes = decimal(minutes), in_minute = decimal(seconds);
    if (!whole_minutes || whole_minutes->denominator != 1 || !in_minute ||
        in_minute->numerator >= 60 * in_minute->denominator)
        return std::nullopt;
    // Both parts go over the seconds' denominator: "1:02.5" gives (1 × 60 × 10 + 25) / 10, that is
    // 62.5 seconds.
    return fraction{.numerator = whole_minutes->numerator * 60 * in_minute->denominator + in_minute->numerator,
                    .denominator = in_minute->denominator};
}

}  // namespace

std::optional<int64_t> typed_position(const std::string& entry, uint8_t time_constant) {
    const std::string_view text = trimmed(entry);
    std::optional<fraction> seconds;
    if (!text.empty() && (text.back() == 's' || text.back() == 'S')) {
        seconds = decimal(trimmed(text.substr(0, text.size() - 1)));
    } else if (text.find(':') != std::string_view::npos) {
        seconds = minutes_and_seconds(text);
    } else {
        const std::optional<fraction> number = decimal(text);
        // "12." has the denominator 1 as well, so the point itself is looked for.
        if (!number || number->denominator != 1 || text.find('.') != std::string_view::npos) return std::nullopt;
        return number->numerator > INT64_MAX ? std::nullopt
                                             : std::optional<int64_t>(static_cast<int64_t>(number->numerator));
    }
    if (!seconds) return std::nullopt;
    // seconds × 1,000,000 / (256 - byte), rounded.
    const wide samples_numerator = seconds->numerator * 1'000'000;
    const wide samples_denominator = seconds->denominator * static_cast<unsigned>(256 - time_constant);
    // Adds half the denominator before the division cuts, with both sides doubled to keep it
    // whole. "0.0001s" at byte 131 is 0.8 of a sample: (2,000,000 + 1,250,000) / 2,500,000 gives
    // 1.
    const wide samples = (2 * samples_numerator + samples_denominator) / (2 * samples_denominator);
    if (samples > INT64_MAX) return std::nullopt;
    return static_cast<int64_t>(samples);
}
