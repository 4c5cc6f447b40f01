// Samples made 8-bit: the one rule every conversion to 8 bits keeps, and
// the dither that may go with it.
//
// A level, counted in 8-bit steps from the centre 128, becomes the nearest
// step, halves away from the centre, held within 0 to 255: a 16-bit sample
// s becomes 128 + round(s / 256). Over every 16-bit value the error then
// averages nil but for the top, where s >= 32,640 is held at 255; a shift,
// which rounds down, left every sample half a step low on average.
//
// The dither is triangular, of up to one step either way, added to the
// level before it is rounded: the rounding's error no longer follows the
// sound, which quiet material otherwise turns into distortion. It is
// worth having only where the sound has more than 8 bits to lose.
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

// Dither offsets, from a fixed seed: every conversion that starts one gives
// the same bytes each time it is made.
class dither {
public:
    // The next offset in steps, between -1 and 1, triangular about 0.
    double next();

private:
    uint64_t state_ = 0x2545f4914f6cdd1d;
};

// The rounding of one conversion, dithered or not, sample after sample.
class narrowing {
public:
    explicit narrowing(bool dithered) : dithered_(dithered) {}
    // `steps` from the centre, and a 16-bit sample: 128 + round(s / 256).
    uint8_t of_steps(double steps) { return nearest(dithered_ ? steps + dither_.next() : steps); }
    uint8_t of_sixteen_bits(int16_t sample) {
        // Undithered, the same rule in whole numbers costs less.
        return dithered_ ? of_steps(sample / 256.0) : eight_bit::of_sixteen_bits(sample);
    }

private:
    bool dithered_;
    dither dither_;
};

}  // namespace eight_bit
