// Voice files in the packed and companded codings, made by a small encoder
// of the tests' own, and ffmpeg's decoding of a file to compare with.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "voc/voice_codecs.h"
#include "voc_fixture.h"

namespace vplay_test {

// A second of sound worth encoding: a sine with a full-scale square in the
// middle, which drives the predictors into their limits. 16-bit scale.
inline std::vector<int> test_signal(int frames, int channels) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < channels; ++channel) {
            const bool square = i > frames / 3 && i < frames / 2;
            const double phase = 2 * 3.14159265358979 * i / (channel == 0 ? 37.0 : 23.0);
            samples.push_back(square ? ((i / 9) % 2 ? 32767 : -32768) : static_cast<int>(20000 * std::sin(phase)));
        }
    return samples;
}

// Encodes `samples` (interleaved, 16-bit scale) byte by byte: each byte is
// the one of the 256 whose decoding comes nearest the samples it stands for.
inline bytes encode(voc::coding coding, int channels, const std::vector<int>& samples) {
    voc::sample_decoder decoder(coding, channels);
    const int width = voc::decoded_bytes_per_sample(coding);
    bytes coded;
    std::size_t done = 0;
    while (done < samples.size()) {
        int best_byte = 0;
        double best_error = std::numeric_limits<double>::max();
        std::size_t best_count = 0;
        voc::sample_decoder best_state = decoder;
        for (int byte = 0; byte < 256; ++byte) {
            voc::sample_decoder trial = decoder;
            std::vector<uint8_t> out;
            const uint8_t in = static_cast<uint8_t>(byte);
            trial.decode({&in, 1}, out);
            const std::size_t count = out.size() / static_cast<std::size_t>(width);
            double error = 0;
            for (std::size_t k = 0; k < count && done + k < samples.size(); ++k) {
                const int value = width == 1 ? (out[k] - 128) * 256 : int16_t(out[2 * k] | (out[2 * k + 1] << 8));
                error += std::abs(double(value - samples[done + k]));
            }
            if (error < best_error) {
                best_error = error;
                best_byte = byte;
                best_count = count;
                best_state = trial;
            }
        }
        coded.push_back(static_cast<uint8_t>(best_byte));
        decoder = best_state;
        done += best_count;
    }
    return coded;
}

// ffmpeg's decoding of the voice file at `path` as 16-bit samples,
// interleaved; empty when ffmpeg could not decode it.
inline std::vector<int16_t> ffmpeg_decoding(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f s16le -acodec pcm_s16le - 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::vector<int16_t> samples;
    uint8_t pair[2];
    while (std::fread(pair, 1, 2, pipe) == 2) samples.push_back(static_cast<int16_t>(pair[0] | (pair[1] << 8)));
    ::pclose(pipe);
    return samples;
}

// One voice file per coding, each coded block as a writer of that coding
// lays it out: the Sound Blaster ADPCMs as type 1 (or 8 + 1 for stereo)
// with their pack byte, the others as type 9 with their codec.
struct coded_case {
    const char* name;
    voc::coding coding;
    int channels;
    // What ffmpeg's decoder gives for a sample of ours: the Sound Blaster
    // ADPCMs give 128 x (u - 128) for the 8-bit value u, which the reader
    // hands on as 256 x (u - 128).
    int ffmpeg_scale_down;
};

inline const std::vector<coded_case>& coded_cases() {
    static const std::vector<coded_case> cases = {
        {"4-bit ADPCM", voc::coding::adpcm_4, 1, 2},
        {"4-bit ADPCM stereo", voc::coding::adpcm_4, 2, 2},
        {"2.6-bit ADPCM", voc::coding::adpcm_2_6, 1, 2},
        {"2-bit ADPCM", voc::coding::adpcm_2, 1, 2},
        {"16-bit ADPCM", voc::coding::adpcm_16, 1, 1},
        {"16-bit ADPCM stereo", voc::coding::adpcm_16, 2, 1},
        {"A-law", voc::coding::a_law, 1, 1},
        {"A-law stereo", voc::coding::a_law, 2, 1},
        {"mu-law", voc::coding::mu_law, 1, 1},
    };
    return cases;
}

inline bytes coded_voice_file(const coded_case& c, int frames) {
    const bytes coded = encode(c.coding, c.channels, test_signal(frames, c.channels));
    switch (c.coding) {
    case voc::coding::adpcm_4:
    case voc::coding::adpcm_2_6:
    case voc::coding::adpcm_2: {
        const uint8_t pack = c.coding == voc::coding::adpcm_4 ? 1 : c.coding == voc::coding::adpcm_2_6 ? 2 : 3;
        // About 11 kHz: time constant 166 mono, 53926 in type 8 (11,025 Hz).
        if (c.channels == 1) return voc_file().sound(166, coded, pack).end();
        return voc_file().extended(53926, pack, 1).sound(0, coded, pack).end();
    }
    case voc::coding::adpcm_16: return voc_file().typed_sound(11025, 4, uint8_t(c.channels), 0x200, coded).end();
    case voc::coding::a_law: return voc_file().typed_sound(11025, 8, uint8_t(c.channels), 6, coded).end();
    case voc::coding::mu_law: return voc_file().typed_sound(11025, 8, uint8_t(c.channels), 7, coded).end();
    default: return {};
    }
}

}  // namespace vplay_test
