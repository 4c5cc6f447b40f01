// N, run as the built program: the recording resampled to the rate of the
// byte nearest the one typed, held against sox's rate effect; Esc, undo and
// the entries that change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/run.h"
#include "support/sound_files.h"

namespace {

bytes samples_of(const bytes& voc) { return bytes(voc.begin() + 32, voc.end() - 1); }

// What sox's very-high-quality rate effect makes of `samples` at `from_hz`,
// at `to_hz`, without dither, in 8 bits.
bytes by_sox(const temp_dir& dir, const bytes& samples, double from_hz, double to_hz) {
    write_bytes(dir / "SOX.RAW", samples);
    char rates[256];
    std::snprintf(rates, sizeof rates, "%.6f SOX.RAW -t raw -e unsigned -b 8 SOXOUT.RAW rate -v %.6f", from_hz, to_hz);
    EXPECT_TRUE(run_sox(dir.path(), std::string("-D -t raw -e unsigned -b 8 -c 1 -r ") + rates));
    return read_bytes(dir / "SOXOUT.RAW");
}

// Within one step of 8 bits everywhere, and at most 1 % of the samples apart.
void expect_near(const bytes& ours, const bytes& theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    size_t apart = 0;
    for (size_t k = 0; k < ours.size(); ++k) {
        ASSERT_LE(std::abs(ours[k] - theirs[k]), 1) << "sample " << k;
        apart += ours[k] != theirs[k];
    }
    EXPECT_LE(apart, ours.size() / 100) << apart << " of " << ours.size();
}

struct resample_case {
    const char* what;
    std::string keys;  // after the recording is open
    double from_hz;    // the rate it is resampled from
    uint8_t byte;      // the byte it gets
};

// A WAV opened at 44,100 Hz is resampled from 44,100 Hz, a voice file from
// its byte's rate; after M the byte's rate counts.
TEST(Resample, TheRecordingComesToTheNearestBytesRateAsSoxWouldMakeIt) {
    temp_dir made;
    ASSERT_TRUE(run_sox(made.path(), "-r 44100 -n -b 8 -e unsigned -c 1 TONE.WAV synth 0.6 sine 300-5000 vol 0.8"));
    const bytes wav = read_bytes(made / "TONE.WAV");
    const bytes tone(wav.begin() + 44, wav.end());  // 26,460 samples: two chunks
    ASSERT_EQ(tone.size(), 26460u);
    const resample_case cases[] = {
        {"the WAV to 11,025 Hz", "N11025{ENTER}", 44100, 165},
        {"the WAV to 8 kHz", "N8000{ENTER}", 44100, 131},
        {"the WAV up to 50 kHz", "N50000{ENTER}", 44100, 236},
        {"the WAV after M", "M211{ENTER}N11025{ENTER}", 1e6 / 45, 165},
    };
    for (const resample_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "TONE.WAV", wav);
        const run_result run = run_keldar(dir.path(), {.args = {"TONE.WAV"}, .keys = c.keys});
        EXPECT_EQ(run.status, 3) << run.err;
        const bytes result = read_bytes(dir / "KDSUB.VOC");
        EXPECT_EQ(result[30], c.byte);
        const double to_hz = 1e6 / (256 - c.byte);
        EXPECT_EQ(samples_of(result).size(), static_cast<size_t>(std::llround(tone.size() * to_hz / c.from_hz)));
        expect_near(samples_of(result), by_sox(dir, tone, c.from_hz, to_hz));
        EXPECT_EQ(block_length(result), result.size() - 31);
        EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u);
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
    }
}

TEST(Resample, EscAndUndoLeaveTheRecordingAsItWas) {
    const bytes input = make_voc(numbered_samples(40000, 13), 165);
    struct undo_case {
        const char* what;
        std::string keys;
        bytes expected;
    };
    const undo_case cases[] = {
        // The byte in memory is the recording's again: R writes it.
        {"Esc in the pass, then R", "N22050{ENTER}{~}{ESC}R", reversed(input)},
        {"undone", "N22050{ENTER}{#26}", input},
        {"an empty entry", "N{ENTER}", input},
        {"no number", "Nfast{ENTER}", input},
        {"no rate", "N0{ENTER}", input},
        {"more than a byte gives", "N1000001{ENTER}", input},
        // 10,989 Hz is the byte's own rate: nothing to resample.
        {"the rate it has", "N10990{ENTER}", input},
    };
    for (const undo_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys});
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), c.expected);
    }
    temp_dir dir;
    write_bytes(dir / "IN.VOC", input);
    const run_result aborted = run_keldar(dir.path(), {.args = {"IN"}, .keys = "N22050{ENTER}{~}{ESC}"});
    EXPECT_EQ(aborted.trace_with("text 10 340 14 Aborted.").size(), 1u);
    const run_result refused = run_keldar(dir.path(), {.args = {"IN"}, .keys = "N0{ENTER}"});
    EXPECT_EQ(refused.bells(), 1);
}

}  // namespace
