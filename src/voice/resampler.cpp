/*
 * Changes the rate of one-channel sound by streaming float samples through a single soxr state.
 * The constructor fixes the output length; feed takes the input in pieces, then finish ends it,
 * and both go through run, which appends to the caller's vector and counts in given_ against that
 * length. resample_eight_bits does the whole sequence for byte samples.
 */
#include "voice/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

#include "eight_bit/eight_bit.h"

namespace {

soxr_t as_soxr(void* state) { return static_cast<soxr_t>(state); }

}  // namespace

// 1000 samples from 8000 to 11025 Hz come to 1378.125, so 1378.
std::size_t resampled_length(std::size_t input_length, double from_hz, double to_hz) {
    return static_cast<std::size_t>(std::llround(static_cast<double>(input_length) * to_hz / from_hz));
}

resampler::resampler(double from_hz, double to_hz, std::size_t input_length)
    : output_length_(resampled_length(input_length, from_hz, to_hz)) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    soxr_t state = soxr_create(from_hz, to_hz, 1, &error, &io, &quality, nullptr);
    // On failure state_ stays null, and feed and finish then return false.
    if (!error) state_ = state;
}

resampler::~resampler() {
    if (state_) soxr_delete(as_soxr(state_));
}

namespace {

// What soxr gives for `input` (nullptr: the end of the input), a buffer at a time.
bool run(soxr_t state, const float* input, std::size_t length, std::size_t& given, std::size_t wanted,
         std::vector<float>& output) {
    float buffer[4096];
    for (;;) {
        std::size_t taken = 0, made = 0;
        if (soxr_process(state, input, length, &taken, buffer, std::size(buffer), &made) != nullptr) return false;
        // Output past the wanted length is dropped: with 1378 wanted, 1300 given and 100 made, 78
        // are kept. The inner min keeps the unsigned subtraction from wrapping.
        const std::size_t kept = std::min(made, wanted - std::min(wanted, given));
        output.insert(output.end(), buffer, buffer + kept);
        given += kept;
        if (input) {
            input += taken;
            length -= taken;
            // A full buffer may mean more output is waiting, so soxr is asked again even with all
            // input taken.
            if (length == 0 && made < std::size(buffer)) return true;
        } else if (made == 0) {
            return true;
        }
    }
}

}  // namespace

bool resampler::feed(std::span<const float> input, std::vector<float>& output) {
    if (!state_) return false;
    // An empty span may hold a null pointer, which run would take for the end of the input.
    if (input.empty()) return true;
    return run(as_soxr(state_), input.data(), input.size(), given_, output_length_, output);
}

bool resampler::finish(std::vector<float>& output) {
    if (!state_ || !run(as_soxr(state_), nullptr, 0, given_, output_length_, output)) return false;
    // soxr's flush gives the whole length; should it ever fall short, the
    // rest is silence rather than a shorter sound.
    output.insert(output.end(), output_length_ - given_, 0.0f);
    given_ = output_length_;
    return true;
}

// 0 gives -1, 128 gives 0 and 255 gives 0.9921875, so 1 itself is never reached.
float from_eight_bits(uint8_t sample) { return (static_cast<int>(sample) - 128) / 128.0f; }

uint8_t to_eight_bits(float sample) { return eight_bit::nearest(sample * 128.0); }

std::vector<uint8_t> resample_eight_bits(std::span<const uint8_t> samples, double from_hz, double to_hz) {
    if (samples.empty()) return {};
    resampler pass(from_hz, to_hz, samples.size());
    std::vector<float> input(samples.size()), output;
    std::transform(samples.begin(), samples.end(), input.begin(), from_eight_bits);
    if (!pass.feed(input, output) || !pass.finish(output)) return {};
    std::vector<uint8_t> result(output.size());
    std::transform(output.begin(), output.end(), result.begin(), to_eight_bits);
    return result;
}
