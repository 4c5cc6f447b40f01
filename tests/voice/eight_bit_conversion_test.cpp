// Conversions to 8 bits: every 16-bit value to the nearest step, held
// against the rule, its mean and largest error, and sox; the dither /D adds
// where a file has more than 8 bits, and only there.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/files.h"
#include "support/run.h"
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

// A constant level of 3.906 steps, long enough that the dither's mean and
// spread show: `switches` after the file name.
struct dither_case {
    const char* what;
    std::vector<std::string> switches;
    bool dithered;
};

constexpr int16_t LEVEL = 1000;
constexpr int LENGTH = 65536;

// What a start with `switches` makes of `file`, saved.
bytes opened(const temp_dir& dir, const std::string& file, const std::vector<std::string>& switches) {
    run_options options{.args = {file}, .keys = "SOUT{ENTER}Q"};
    options.args.insert(options.args.end(), switches.begin(), switches.end());
    const run_result run = run_keldar(dir.path(), options);
    EXPECT_EQ(run.status, 0) << run.err;
    return read_bytes(dir / "OUT.VOC");
}

// The error's mean and root mean square over `samples` of `level`.
struct spread {
    double mean = 0, rms = 0, largest = 0;
};
spread spread_of(const bytes& samples, int level) {
    spread result;
    for (uint8_t b : samples) {
        const double error = error_of(b, level);
        result.mean += error;
        result.rms += error * error;
        result.largest = std::max(result.largest, std::abs(error));
    }
    result.mean /= static_cast<double>(samples.size());
    result.rms = std::sqrt(result.rms / static_cast<double>(samples.size()));
    return result;
}

// Triangular dither of a step either way leaves the rounding's error a
// mean of 0 and a root mean square of half a step, whatever the level;
// without it every sample is the same 4 steps, 0.094 off.
TEST(EightBitConversion, SwitchDDithersAsSecondThirdOrFurtherSwitchTheSameEachTime) {
    const dither_case cases[] = {
        {"no switch", {}, false},
        {"/D", {"/D"}, true},
        {"-d", {"-d"}, true},
        {"after /S", {"/s2", "/D"}, true},
        {"a third switch", {"/s2", "/a3", "/D"}, true},
        {"a fourth switch, which is ignored", {"/s2", "/a3", "/x", "/D"}, false},
        {"another letter", {"/E"}, false},
    };
    temp_dir made;
    write_with_libsndfile(made / "FLAT.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                          std::vector<int16_t>(LENGTH, LEVEL));
    for (const dither_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        fs::copy(made / "FLAT.WAV", dir / "FLAT.WAV");
        const bytes first = opened(dir, "FLAT.WAV", c.switches);
        const bytes samples = samples_of(first);
        ASSERT_EQ(samples.size(), static_cast<size_t>(LENGTH));
        const spread s = spread_of(samples, LEVEL);
        if (!c.dithered) {
            EXPECT_EQ(samples, bytes(LENGTH, 132));
            continue;
        }
        EXPECT_LE(std::abs(s.mean), 0.01);
        EXPECT_NEAR(s.rms, 0.5, 0.01);
        EXPECT_LT(s.largest, 1.5);
        fs::remove(dir / "OUT.VOC");
        EXPECT_EQ(opened(dir, "FLAT.WAV", c.switches), first) << "a second run";
    }
}

// Each way into 8 bits from 16 is dithered, a paste resampled on its way
// too; a file of 8 bits is not, nor is the one-block layout, which is
// taken byte for byte.
TEST(EightBitConversion, SwitchDDithersWhatHasMoreThanEightBitsAndNothingElse) {
    const bytes recording = make_voc(bytes(3000, 0x80), 131);
    const bytes eight_bit_samples = numbered_samples(4000);
    struct source_case {
        const char* what;
        std::string keys;  // on A.VOC, the 8 kHz recording, with /D
        bool dithered;
    };
    const source_case cases[] = {
        {"a 16-bit voice file loaded", "LFLAT.VOC{ENTER}", true},
        {"a 16-bit WAV pasted at 16 kHz, resampled", "P FLAT16.WAV{ENTER}", true},
        {"an 8-bit WAV loaded", "LU8.WAV{ENTER}", false},
        {"an 8-bit stereo voice file loaded", "LU8S.VOC{ENTER}", false},
        {"a one-block voice file loaded", "LONE.VOC{ENTER}", false},
    };
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "A.VOC", recording);
        write_bytes(dir / "FLAT.VOC",
                    voc_file().typed_sound(8000, 16, 1, 4, le16(std::vector<int16_t>(LENGTH, LEVEL))).end().data());
        write_with_libsndfile(dir / "FLAT16.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1,
                              std::vector<int16_t>(2 * LENGTH, LEVEL));
        std::vector<int16_t> eight_bit_values;
        for (uint8_t u : eight_bit_samples) eight_bit_values.push_back(static_cast<int16_t>((u - 128) * 256));
        write_with_libsndfile(dir / "U8.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, eight_bit_values);
        bytes stereo;
        for (uint8_t u : eight_bit_samples) stereo.insert(stereo.end(), {u, static_cast<uint8_t>(u ^ 1)});
        write_bytes(dir / "U8S.VOC", voc_file().typed_sound(8000, 8, 2, 0, stereo).end().data());
        write_bytes(dir / "ONE.VOC", make_voc(eight_bit_samples, 131));

        run_keldar(dir.path(), {.args = {"A", "/D"}, .keys = c.keys + "SOUT{ENTER}Q"});
        const bytes samples = samples_of(read_bytes(dir / "OUT.VOC"));
        if (c.dithered) {
            // Loaded, all of it; pasted, its middle, away from the
            // resampler's edges.
            const bool pasted = samples.size() > LENGTH;
            const size_t at = pasted ? static_cast<size_t>(position_of(40, recording.size())) : 0;
            const size_t from = pasted ? at + LENGTH / 4 : 0, to = pasted ? at + 3 * LENGTH / 4 : samples.size();
            ASSERT_EQ(samples.size(), pasted ? 3000u + LENGTH : LENGTH);
            const spread s = spread_of(bytes(samples.begin() + from, samples.begin() + to), LEVEL);
            EXPECT_LE(std::abs(s.mean), 0.01);
            EXPECT_NEAR(s.rms, 0.5, 0.01);
            continue;
        }
        run_keldar(dir.path(), {.args = {"A"}, .keys = c.keys + "SPLAIN{ENTER}Q"});
        EXPECT_EQ(samples, samples_of(read_bytes(dir / "PLAIN.VOC")));
        if (std::string(c.what).find("stereo") == std::string::npos) {
            EXPECT_EQ(samples, eight_bit_samples);
        }
    }
}

}  // namespace
