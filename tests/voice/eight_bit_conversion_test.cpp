// Conversions to 8 bits: every 16-bit value to the nearest step, held
// against the rule, its mean and largest error, and sox.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/files.h"
#include "support/sound_files.h"
#include "voice/conversion.h"
#include "voice/sound_file.h"

namespace {

using vplay_test::voc_file;

constexpr int LOWEST = -32768;
constexpr int VALUES = 65536;
// From here up a sample is held at 255: 127.5 steps would round to 256.
constexpr int HELD_FROM = 32640;

std::vector<int16_t> every_value() {
    std::vector<int16_t> values;
    for (int k = 0; k < VALUES; ++k) values.push_back(static_cast<int16_t>(LOWEST + k));
    return values;
}

bytes le16(const std::vector<int16_t>& samples) {
    bytes out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xff));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

bytes samples_of(const bytes& voc) { return voc.size() < 33 ? bytes{} : bytes(voc.begin() + 32, voc.end() - 1); }

// What a byte stands for less what the 16-bit sample did, in 8-bit steps.
double error_of(uint8_t byte, int sixteen) { return byte - 128 - sixteen / 256.0; }

TEST(EightBitConversion, EverySixteenBitValueGoesToTheNearestStep) {
    temp_dir dir;
    const std::vector<int16_t> values = every_value();
    write_with_libsndfile(dir / "ALL.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, values);
    const std::optional<converted_file> wav = convert_sound_file(read_bytes(dir / "ALL.WAV"), "ALL.WAV");
    ASSERT_TRUE(wav);
    const converted_file voice =
        convert_voice_file(voc_file().typed_sound(8000, 16, 1, 4, le16(values)).end().data(), "ALL.VOC");
    const std::pair<const char*, bytes> conversions[] = {{"a WAV", wav->file}, {"a voice file", voice.file}};
    for (const auto& [what, file] : conversions) {
        SCOPED_TRACE(what);
        const bytes samples = samples_of(file);
        ASSERT_EQ(samples.size(), static_cast<size_t>(VALUES));
        double sum = 0, largest = 0;
        for (int k = 0; k < VALUES; ++k) {
            const int s = LOWEST + k;
            ASSERT_EQ(samples[k], nearest_eight_bits(s)) << s;
            const double error = error_of(samples[k], s);
            sum += error;
            if (s < HELD_FROM) largest = std::max(largest, std::abs(error));
        }
        EXPECT_LE(std::abs(sum / VALUES), 0.01);
        EXPECT_EQ(largest, 0.5);
        // Halves away from the centre, either side of it.
        EXPECT_EQ(samples[128 - LOWEST], 129);
        EXPECT_EQ(samples[-128 - LOWEST], 127);
        EXPECT_EQ(samples[HELD_FROM - 1 - LOWEST], 255);
        EXPECT_EQ(samples[0], 0);
    }
}

// sox without dither rounds a half up, towards 255, where KELDAR rounds it
// away from the centre: they agree on every value but the halves below it.
TEST(EightBitConversion, SoxWithoutDitherGivesTheSameBytesButAtHalvesBelowTheCentre) {
    temp_dir dir;
    write_with_libsndfile(dir / "ALL.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, every_value());
    ASSERT_TRUE(run_sox(dir.path(), "-D ALL.WAV -t raw -e unsigned -b 8 SOX.RAW"));
    const bytes by_sox = read_bytes(dir / "SOX.RAW");
    ASSERT_EQ(by_sox.size(), static_cast<size_t>(VALUES));
    const bytes ours = samples_of(convert_sound_file(read_bytes(dir / "ALL.WAV"), "ALL.WAV")->file);
    ASSERT_EQ(ours.size(), by_sox.size());
    int halves_below = 0;
    for (int k = 0; k < VALUES; ++k) {
        const int s = LOWEST + k;
        if (s < 0 && s % 256 == -128) {
            ++halves_below;
            EXPECT_EQ(ours[k], by_sox[k] - 1) << s;
        } else {
            EXPECT_EQ(ours[k], by_sox[k]) << s;
        }
    }
    EXPECT_EQ(halves_below, 128);
}

}  // namespace
