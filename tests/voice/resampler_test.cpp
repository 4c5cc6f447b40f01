// Resampling 8-bit recordings, held against sox's own very-high-quality
// rate effect on the same samples.
#include "voice/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/sound_files.h"

namespace {

// The samples of an 8-bit mono WAV sox wrote: after its 44-byte header.
bytes wav_samples(const fs::path& file) {
    const bytes wav = read_bytes(file);
    const size_t length = wav[40] | (wav[41] << 8) | (wav[42] << 16);
    return bytes(wav.begin() + 44, wav.begin() + 44 + static_cast<std::ptrdiff_t>(length));
}

struct rate_case {
    int from_hz;
    double to_hz;
    const char* signal;  // sox's synth
};

// soxr and sox's rate effect share their design but not every rounding
// step: a sample may come out one step of 8 bits apart, and only a few do.
TEST(Resampler, MatchesSoxWithinOneStepAndGivesItsLength) {
    const rate_case cases[] = {
        {44100, 1e6 / 91, "2.3 pinknoise vol 0.5"},  // byte 165
        {22050, 1e6 / 45, "0.77 sine 200-9000"},     // byte 211, a little faster
        {8000, 1e6 / 45, "0.5 sine 440 vol 0.9"},    // up by 2.8
        {11025, 1e6 / 200, "0.3 square 300 vol 0.7"},
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from_hz) + " -> " + std::to_string(c.to_hz) + ", " + c.signal);
        temp_dir dir;
        const std::string rate = std::to_string(c.from_hz);
        ASSERT_TRUE(run_sox(dir.path(), "-r " + rate + " -n -b 8 -e unsigned -c 1 IN.WAV synth " + c.signal));
        char to[32];
        std::snprintf(to, sizeof to, "%.6f", c.to_hz);
        ASSERT_TRUE(run_sox(dir.path(), std::string("-D IN.WAV -b 8 -e unsigned OUT.WAV rate -v ") + to));
        const bytes input = wav_samples(dir / "IN.WAV");
        const bytes by_sox = wav_samples(dir / "OUT.WAV");

        const bytes ours = resample_eight_bits(input, c.from_hz, c.to_hz);
        ASSERT_EQ(ours.size(), by_sox.size());
        EXPECT_EQ(ours.size(), resampled_length(input.size(), c.from_hz, c.to_hz));
        size_t apart = 0;
        for (size_t k = 0; k < ours.size(); ++k) {
            ASSERT_LE(std::abs(ours[k] - by_sox[k]), 1) << "sample " << k;
            apart += ours[k] != by_sox[k];
        }
        EXPECT_LE(apart, ours.size() / 100) << apart << " of " << ours.size();
    }
}

TEST(Resampler, FedInPiecesGivesWhatItGivesAtOnce) {
    const bytes input = numbered_samples(10007, 37);
    const bytes whole = resample_eight_bits(input, 44100, 1e6 / 91);
    resampler pass(44100, 1e6 / 91, input.size());
    std::vector<float> output;
    for (size_t at = 0; at < input.size(); at += 1000) {
        std::vector<float> piece;
        for (size_t k = at; k < std::min(input.size(), at + 1000); ++k) piece.push_back(from_eight_bits(input[k]));
        ASSERT_TRUE(pass.feed(piece, output));
    }
    ASSERT_TRUE(pass.finish(output));
    ASSERT_EQ(output.size(), whole.size());
    for (size_t k = 0; k < whole.size(); ++k) ASSERT_EQ(to_eight_bits(output[k]), whole[k]) << k;
}

TEST(Resampler, EightBitSamplesGoAndComeBackWhole) {
    for (int u = 0; u < 256; ++u) EXPECT_EQ(to_eight_bits(from_eight_bits(static_cast<uint8_t>(u))), u);
    EXPECT_EQ(to_eight_bits(1.5f), 255);
    EXPECT_EQ(to_eight_bits(-1.5f), 0);
    // A half step goes away from the centre, either way.
    EXPECT_EQ(to_eight_bits(0.5f / 128), 129);
    EXPECT_EQ(to_eight_bits(-0.5f / 128), 127);
    EXPECT_EQ(to_eight_bits(std::nanf("")), 128);
}

}  // namespace
