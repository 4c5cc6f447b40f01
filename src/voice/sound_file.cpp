#include "voice/sound_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/dos.h"
#include "platform/numeric.h"
#include "sound/sound_file.h"
#include "voc/voice_reader.h"
#include "voice/resampler.h"
#include "voice/voice_file.h"

namespace {

// "TONE.WAV: WAV, 16-bit stereo, 44,100 Hz"
std::string described(const std::string& shown_name, const sound::sound_format& format) {
    return shown_name + ": " + format.container + ", " + format.layout() + ", " + with_thousands(format.rate_hz) +
           " Hz";
}

std::optional<converted_file> converted(const sound::sound_read_result& read, const std::string& shown_name,
                                        double resample_to_hz) {
    if (!read.recognised) return std::nullopt;
    converted_file result;
    result.refusal =
        refusal_of_read(shown_name, read.too_long,
                        read.sound ? std::optional<uint64_t>(read.sound->frames()) : std::nullopt, read.error);
    if (!result.refusal.empty()) return result;
    const voc::voice_sound& sound = *read.sound;
    result.rate_hz = sound.rate_hz;
    std::vector<uint8_t> samples;
    const bool resampled = resample_to_hz > 0 && paste_is_resampled(sound.rate_hz, resample_to_hz);
    if (resampled) {
        if (resampled_length(sound.samples.size(), sound.rate_hz, resample_to_hz) > static_cast<size_t>(MOST_SAMPLES)) {
            result.refusal = too_many_samples(shown_name);
            return result;
        }
        resampler pass(sound.rate_hz, resample_to_hz, sound.samples.size());
        std::vector<float> input(sound.samples.size()), output;
        for (std::size_t k = 0; k < input.size(); ++k) input[k] = sound.samples[k] / 32768.0f;
        if (!pass.feed(input, output) || !pass.finish(output)) {
            result.refusal = shown_name + " cannot be resampled: not enough memory";
            return result;
        }
        samples.reserve(output.size());
        for (float sample : output) samples.push_back(to_eight_bits(sample));
    } else {
        samples.reserve(sound.samples.size());
        for (int16_t sample : sound.samples) samples.push_back(eight_bit_sample(sample));
    }
    const uint8_t time_constant = nearest_time_constant(sound.rate_hz);
    result.file = one_block_file(time_constant, samples);
    const uint32_t byte_rate = voc::byte_time_constant_rate(time_constant);
    result.note = described(shown_name, read.format) + " -> 8-bit mono, " +
                  (resampled ? "resampled to " + with_thousands(std::lround(resample_to_hz)) + " Hz"
                             : with_thousands(byte_rate) + " Hz (" + rate_deviation(byte_rate, sound.rate_hz) + ")");
    return result;
}

}  // namespace

std::optional<converted_file> convert_sound_file(FILE* stream, const std::string& shown_name, double resample_to_hz) {
    return converted(sound::read_sound_file(stream, MOST_SAMPLES, 1), shown_name, resample_to_hz);
}

std::optional<converted_file> convert_sound_file(std::span<const uint8_t> file, const std::string& shown_name,
                                                 double resample_to_hz) {
    return converted(sound::read_sound_file(file, MOST_SAMPLES, 1), shown_name, resample_to_hz);
}

bool paste_is_resampled(double rate_hz, double recording_hz) {
    return std::abs(rate_hz - recording_hz) > PASTE_RATE_TOLERANCE * recording_hz;
}

std::string rate_deviation(double rate_hz, double wanted_hz) {
    const long tenths = std::lround((rate_hz - wanted_hz) / wanted_hz * 1000);
    const std::string digits = std::to_string(std::labs(tenths) / 10) + "." + std::to_string(std::labs(tenths) % 10);
    return (tenths > 0 ? "+" : tenths < 0 ? "-" : "") + digits + " %";
}

std::string richer_than_eight_bit_mono(const char* name) {
    FILE* stream = dos::fopen(name, "rb");
    if (!stream) return "";
    const sound::sound_read_result read = sound::read_sound_format(stream);
    dos::fclose(stream);
    if (!read.recognised || read.format.channels == 0 || read.format.eight_bit_mono()) return "";
    return read.format.contents();
}
