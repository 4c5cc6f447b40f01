// E and its effects, run as the built program on small recordings that show
// each rule: its rounding, its limits and the samples it reaches.
#include <gtest/gtest.h>

#include <string>

#include "edit/effects.h"
#include "support/run.h"

namespace {

const char* const processing = "text 10 340 14 Now processing...please wait (could take time).";

bytes samples_of(const bytes& voc) { return bytes(voc.begin() + 32, voc.end() - 1); }

struct effect_case {
    std::string keys;  // after E
    bytes samples;
    bytes result;      // the samples saved; empty: the recording as it was
};

// Each case opens IN.VOC, runs E and the keys, and saves the result as OUT.VOC.
template <size_t N>
void check_effects(const effect_case (&cases)[N], uint8_t time_constant = 166) {
    for (const effect_case& c : cases) {
        temp_dir dir;
        const bytes input = make_voc(c.samples, time_constant);
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "E" + c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << c.keys << " " << run.err;
        const bytes saved = read_bytes(dir / "OUT.VOC");
        if (c.result.empty()) {
            EXPECT_EQ(saved, input) << c.keys;
            EXPECT_TRUE(run.trace_with(processing).empty()) << c.keys;
            continue;
        }
        EXPECT_EQ(saved, make_voc(c.result, time_constant)) << c.keys;
        EXPECT_EQ(run.trace_with(processing).size(), 1u) << c.keys;
        EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u) << c.keys;
    }
}

TEST(Effects, TheDcOffsetIsTheMeansDistanceFromTheCentre) {
    const effect_case cases[] = {
        {"D", {130, 133}, {126, 129}},           // mean 131.5: an offset of +3.5 goes to 4
        {"D", {124, 125}, {128, 129}},           // mean 124.5: -3.5 goes to -4
        {"D", {140, 140, 140}, {128, 128, 128}},
        {"D", {255, 255, 255, 0}, {192, 192, 192, 0}},  // offset 63: held at 0
        {"D", {0, 0, 0, 255}, {64, 64, 64, 255}},       // offset -64: held at 255
        {"D", {128, 0, 255}, {128, 0, 255}},            // centred already
        {"d", {130, 133}, {126, 129}},                  // the choice in either case
    };
    check_effects(cases);
}

TEST(Effects, NormaliseScalesThePeakToItsShareOf127) {
    const effect_case cases[] = {
        // A peak of 20: 10 * 127 / 20 = 63.5 goes to 64.
        {"N{ENTER}", {128, 138, 118, 148}, {128, 192, 64, 255}},
        {"N100{ENTER}", {128, 138, 118, 148}, {128, 192, 64, 255}},
        {"N50{ENTER}", {128, 138, 118, 148}, {128, 160, 96, 192}},
        {"N1{ENTER}", {128, 138, 118, 148}, {128, 129, 127, 129}},
        // The peak below the centre: 0 is 128 away, so 0 becomes 1.
        {"N{ENTER}", {0, 128, 200}, {1, 128, 199}},
        // Entries outside 1 to 100 change nothing.
        {"N0{ENTER}", {128, 138}, {}},
        {"N101{ENTER}", {128, 138}, {}},
    };
    check_effects(cases);
}

TEST(Effects, NormalisingSilenceLeavesItAndSaysSo) {
    temp_dir dir;
    const bytes input = make_voc({128, 128, 128});
    write_bytes(dir / "IN.VOC", input);
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "EN{ENTER}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), input);
    EXPECT_TRUE(run.trace_with(processing).empty());
    EXPECT_EQ(run.trace_with("text 10 340 14 The recording is silent: nothing to normalise.").size(), 1u);
}

TEST(Effects, FadesScaleTheirSamplesStepByStep) {
    // Byte 156 is 10,000 Hz: a millisecond is 10 samples.
    const bytes loud(14, 228);  // 100 above the centre
    const effect_case cases[] = {
        {"I1{ENTER}", loud, {128, 138, 148, 158, 168, 178, 188, 198, 208, 218, 228, 228, 228, 228}},
        {"O1{ENTER}", loud, {228, 228, 228, 228, 218, 208, 198, 188, 178, 168, 158, 148, 138, 128}},
        {"I0{ENTER}", loud, loud},
        {"O0{ENTER}", loud, loud},
        // Longer than the recording: the whole of it, 4 samples.
        {"I5{ENTER}", {228, 228, 28, 28}, {128, 153, 78, 53}},
        {"O5{ENTER}", {228, 228, 28, 28}, {203, 178, 103, 128}},
        // A recording of one sample: its only step is silence.
        {"I1{ENTER}", {228}, {128}},
        {"O1{ENTER}", {228}, {128}},
        // Enter alone leaves the recording as it was.
        {"I{ENTER}", loud, {}},
        {"O{ENTER}", loud, {}},
    };
    check_effects(cases, 156);
}

TEST(Effects, AnyOtherKeyClosesTheWindow) {
    const effect_case cases[] = {
        {"X", {130, 133}, {}},
        {"{ESC}", {130, 133}, {}},
        {"{F1}", {130, 133}, {}},
    };
    check_effects(cases);
}

TEST(Effects, HalvesRoundAwayFromZero) {
    struct rounding_case {
        uint64_t sum;
        int64_t count;
        int offset;
    };
    const rounding_case offsets[] = {{263, 2, 4}, {249, 2, -4}, {257, 2, 1}, {255, 2, -1}, {0, 0, 0}, {384, 3, 0}};
    for (const auto& c : offsets) EXPECT_EQ(dc_offset(c.sum, c.count), c.offset) << c.sum << "/" << c.count;
    // 10 samples of a fade of 4 at a quarter each: 50 * 1 / 4 = 12.5, -50 * 1 / 4 = -12.5.
    EXPECT_EQ(faded(178, 1, 4), 141);
    EXPECT_EQ(faded(78, 1, 4), 115);
    // A fade's length at the byte's exact rate: 1 ms at 1,000,000 / 90 Hz is 11.1 samples.
    EXPECT_EQ(fade_samples(1, 166, 1000), 11);
    EXPECT_EQ(fade_samples(100, 166, 1000), 1000);
    EXPECT_EQ(fade_samples(1, 255, 5000), 1000);
}

TEST(Effects, EscMidPassLeavesTheRecordingAndUndoBringsBackTheOneBefore) {
    bytes samples(2500);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(140 + i % 7);
    const bytes input = make_voc(samples);
    struct pass_case {
        std::string keys;
        const char* shown;
    };
    const pass_case cases[] = {
        {"ED{~}{ESC}", "text 10 340 14 Aborted."},
        {"EN{ENTER}{~}{ESC}", "text 10 340 14 Aborted."},
        {"EI100{ENTER}{~}{ESC}", "text 10 340 14 Aborted."},
        {"ED{#26}", "text 10 340 7 Undone: DC offset"},
        {"EN{ENTER}{#26}", "text 10 340 7 Undone: normalise"},
        {"EI100{ENTER}{#26}", "text 10 340 7 Undone: fade in"},
        {"EO100{ENTER}{#26}", "text 10 340 7 Undone: fade out"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << c.keys << " " << run.err;
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), input) << c.keys;
        EXPECT_EQ(run.trace_with(c.shown).size(), 1u) << c.keys;
    }
}

TEST(Effects, RedoBringsTheEffectBack) {
    temp_dir dir;
    const bytes input = make_voc({140, 141, 150, 160});
    write_bytes(dir / "IN.VOC", input);
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "ED{#26}{#25}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A mean of 147.75: an offset of 20.
    EXPECT_EQ(samples_of(read_bytes(dir / "OUT.VOC")), (bytes{120, 121, 130, 140}));
}

}  // namespace
