// Samples made 8-bit: the one rule every conversion to 8 bits keeps.
//
// A level, counted in 8-bit steps from the centre 128, becomes the nearest
// step, halves away from the centre, held within 0 to 255: a 16-bit sample
// s becomes 128 + round(s / 256). Over every 16-bit value the error then
// averages nil but for the top, where s >= 32,640 is held at 255; a shift,
// which rounds down, left every sample half a step low on average.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eight_bit {

inline constexpr int centre = 128;

// numerator / denominator, the denominator above 0, halves away from zero.
constexpr int64_t rounded_quotient(int64_t numerator, int64_t denominator) {
    const int64_t magnitude = (2 * (numerator < 0 ? -numerator : numerator) + denominator) / (2 * denominator);
    return numerator < 0 ? -magnitude : magnitude;
}

// A sample value held within 0 to 255.
constexpr uint8_t held(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

// The sample nearest `steps` from the centre; a level that is no number is
// the centre.
inline uint8_t nearest(double steps) {
    if (std::isnan(steps)) return centre;
    // Held before it is made whole, so that no level is too large to be.
    return static_cast<uint8_t>(centre + std::round(std::clamp(steps, -128.0, 127.0)));
}

// A 16-bit sample in 8 bits: 128 + round(s / 256), held.
constexpr uint8_t of_sixteen_bits(int16_t sample) { return held(centre + rounded_quotient(sample, 256)); }

}  // namespace eight_bit
