// Sound brought from one rate to another by libsoxr at its very high
// quality: N's resampling of the recording, and a pasted file at a rate
// other than the recording's.
//
// Samples go in and come out as numbers from -1 to 1. n samples in give
// round(n x to / from) out, the length sox's rate effect gives, so the
// sound lasts as long as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A resampling fed piece by piece, so that a long one can show its progress
// and be abandoned between pieces.
class resampler {
public:
    resampler(double from_hz, double to_hz, std::size_t input_length);
    ~resampler();
    resampler(const resampler&) = delete;
    resampler& operator=(const resampler&) = delete;

    // The next input samples; what they give is appended to `output`. False
    // when the resampler failed (it could not get memory).
    bool feed(std::span<const float> input, std::vector<float>& output);
    // After the last input: the rest, so that all the output comes to
    // output_length().
    bool finish(std::vector<float>& output);

    std::size_t output_length() const { return output_length_; }
    bool usable() const { return state_ != nullptr; }

private:
    void* state_ = nullptr;
    std::size_t output_length_ = 0;
    std::size_t given_ = 0;
};

// The samples a resampling of `input_length` gives.
std::size_t resampled_length(std::size_t input_length, double from_hz, double to_hz);

// An 8-bit unsigned sample u as (u - 128) / 128, and back to the nearest
// one by the rule of eight_bit/eight_bit.h.
float from_eight_bits(uint8_t sample);
uint8_t to_eight_bits(float sample);

// A whole recording of 8-bit unsigned samples resampled at once; empty for
// empty input, or when the resampler failed.
std::vector<uint8_t> resample_eight_bits(std::span<const uint8_t> samples, double from_hz, double to_hz);
