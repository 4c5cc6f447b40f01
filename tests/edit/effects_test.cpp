// E and its effects, run as the built program on small recordings that show
// each rule: its rounding, its limits and the samples it reaches, on the
// whole recording from the main screen and on C's box from its end phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// C's box from sample `first` to `last`, both put there by G.
std::string box(int first, int last) {
    return "CG" + std::to_string(first) + "{ENTER} G" + std::to_string(last) + "{ENTER}";
}

// `samples` with those from `first` on replaced by `box`.
bytes with_box(bytes samples, size_t first, const bytes& box) {
    std::copy(box.begin(), box.end(), samples.begin() + static_cast<std::ptrdiff_t>(first));
    return samples;
}

struct box_case {
    std::string keys;  // after the box is marked
    int first, last;
    bytes result;  // the box's samples after the effect; empty: the recording as it was
};

// Each case marks the box on IN.VOC, presses the keys and saves OUT.VOC:
// the box's samples are the ones given, every other sample is as it was.
template <size_t N>
void check_box(const bytes& samples, const box_case (&cases)[N], uint8_t time_constant = 166) {
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.keys + " on " + std::to_string(c.first) + "-" + std::to_string(c.last));
        temp_dir dir;
        const bytes input = make_voc(samples, time_constant);
        write_bytes(dir / "IN.VOC", input);
        const run_result run =
            run_keldar(dir.path(), {.args = {"IN"}, .keys = box(c.first, c.last) + c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        const bytes saved = read_bytes(dir / "OUT.VOC");
        if (c.result.empty()) {
            EXPECT_EQ(saved, input);
            EXPECT_TRUE(run.trace_with(processing).empty());
            continue;
        }
        EXPECT_EQ(saved, make_voc(with_box(samples, static_cast<size_t>(c.first), c.result), time_constant));
        EXPECT_EQ(run.trace_with(processing).size(), 1u);
        // Back on the main screen, no clip made and no clip menu on the way.
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
        EXPECT_TRUE(run.trace_with("text 10 340 3 Done.  ").empty());
    }
}

// Distances from the centre of 12, -8, 22, -28; 72, 0, -68, 52; 2; -38, 127, -128.
const bytes twelve = {140, 120, 150, 100, 200, 128, 60, 180, 130, 90, 255, 0};

TEST(BoxEffects, TheDcOffsetIsTheBoxsMean) {
    const box_case cases[] = {
        {"ED", 0, 3, {141, 121, 151, 101}},       // a mean of 127.5: -0.5 goes to -1
        {"ED", 4, 7, {186, 114, 46, 166}},        // 142
        {"ED", 9, 11, {103, 255, 13}},            // 115, and 268 held at 255
        {"ED", 4, 4, {128}},
    };
    check_box(twelve, cases);
}

TEST(BoxEffects, NormaliseScalesTheBoxsPeak) {
    const box_case cases[] = {
        // A peak of 28: 12 * 127 / 28 = 54.4, -8 * 127 / 28 = -36.3, 22 * 127 / 28 = 99.8.
        {"EN{ENTER}", 0, 3, {182, 92, 228, 1}},
        {"EN{ENTER}", 4, 7, {255, 128, 8, 220}},  // 72: -68 * 127 / 72 = -119.9
        {"EN{ENTER}", 9, 11, {90, 254, 1}},       // 128: -38 * 127 / 128 = -37.7
        {"EN{ENTER}", 4, 4, {255}},
        {"EN50{ENTER}", 4, 4, {192}},             // 63.5 goes to 64
        {"EN{ENTER}", 5, 5, {}},                  // a silent box
    };
    check_box(twelve, cases);
}

TEST(BoxEffects, FadesGoAcrossTheWholeBox) {
    const box_case cases[] = {
        // Four samples scaled by 0, 1/4, 2/4, 3/4 going in, the other way out.
        {"EI", 0, 3, {128, 126, 139, 107}},
        {"EO", 0, 3, {137, 124, 134, 128}},  // 22 / 4 = 5.5 goes to 6
        {"EI", 4, 7, {128, 128, 94, 167}},
        {"EO", 4, 7, {182, 128, 111, 128}},
        // Thirds: 127 / 3 = 42.3, -128 * 2 / 3 = -85.3.
        {"EI", 9, 11, {128, 170, 43}},
        {"EO", 9, 11, {103, 170, 128}},
        {"Ei", 4, 4, {128}},
        {"Eo", 4, 4, {128}},
    };
    check_box(twelve, cases);
}

TEST(BoxEffects, TheVolumeRampScalesFromItsStartToItsEnd) {
    // Distances of 100 and -100; 3, 8, -1, 32, -68.
    const bytes loud = {228, 28, 228, 28, 228, 128, 131, 136, 127, 160, 60, 125};
    const box_case cases[] = {
        // Factors of 1, 0.75, 0.5, 0.25, 0.
        {"EV100{ENTER}0{ENTER}", 0, 4, {228, 53, 178, 103, 128}},
        {"EV0{ENTER}100{ENTER}", 0, 4, {128, 103, 178, 53, 228}},
        // 0.5, 1.375, 2.25, 3.125, 4: 1.5 goes to 2, -2.25 to -2, -272 is held.
        {"EV50{ENTER}400{ENTER}", 6, 10, {130, 139, 126, 228, 0}},
        // One sample takes the start's factor: -3 * 0.5 = -1.5 goes to -2.
        {"EV50{ENTER}400{ENTER}", 11, 11, {126}},
        {"ev250{ENTER}0{ENTER}", 0, 0, {255}},
        {"EV100{ENTER}100{ENTER}", 6, 11, {131, 136, 127, 160, 60, 125}},
    };
    check_box(loud, cases);
}

TEST(BoxEffects, TheVolumeRampsEntriesRefuseWhatIsNoPercentage) {
    const bytes samples = {140, 120, 150, 100};
    struct entry_case {
        std::string keys;
        int bells;
    };
    const entry_case cases[] = {
        {"EV{ENTER}", 0},          {"EV100{ENTER}{ENTER}", 0}, {"EV401{ENTER}", 1},
        {"EV100{ENTER}401{ENTER}", 1}, {"EVabc{ENTER}", 1},    {"EV1a{ENTER}", 1},
        {"EV-5{ENTER}", 1},
    };
    const bytes input = make_voc(samples);
    for (const entry_case& c : cases) {
        for (const std::string& marked : {std::string(), box(1, 2)}) {
            temp_dir dir;
            write_bytes(dir / "IN.VOC", input);
            const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = marked + c.keys + "SOUT{ENTER}Q"});
            ASSERT_EQ(run.status, 0) << marked << c.keys << " " << run.err;
            EXPECT_EQ(read_bytes(dir / "OUT.VOC"), input) << marked << c.keys;
            EXPECT_EQ(run.bells(), c.bells) << marked << c.keys;
            EXPECT_TRUE(run.trace_with(processing).empty()) << marked << c.keys;
        }
    }
}

TEST(BoxEffects, TheCrossfadeLeadsTheBoxsEndIntoWhatLeadsIntoItsStart) {
    // Byte 0 is 3,906.25 Hz: 1 ms is 4 samples.
    const bytes samples = {100, 111, 120, 130, 140, 151, 160, 170, 200, 200, 200, 200, 60, 60, 60, 60};
    const box_case cases[] = {
        // The box's last four samples (72 from the centre) towards the four
        // before its start (-28, -17, -8, 2) by 1/4, 2/4, 3/4 and 4/4:
        // (3 * 72 - 28) / 4 = 47, (2 * 72 - 2 * 17) / 4 = 27.5.
        {"EC1{ENTER}", 4, 11, {140, 151, 160, 170, 175, 156, 140, 130}},
        // At the recording's end: (2 * -68 + 2 * 23) / 4 = -22.5.
        {"EC1{ENTER}", 8, 15, {200, 200, 200, 200, 80, 105, 135, 170}},
        // No samples: nothing to blend.
        {"EC0{ENTER}", 8, 15, {200, 200, 200, 200, 60, 60, 60, 60}},
        // No four samples before the start, or fewer in the box: the bell.
        {"EC1{ENTER}", 0, 7, {}},
        {"EC1{ENTER}", 3, 10, {}},
        {"EC1{ENTER}", 6, 6, {}},
        {"EC1{ENTER}", 8, 10, {}},
        {"EC{ENTER}", 4, 11, {}},
        {"EC1x{ENTER}", 4, 11, {}},
    };
    check_box(samples, cases, 0);
}

TEST(BoxEffects, FromTheMainScreenTheCrossfadeWantsALoop) {
    temp_dir dir;
    const bytes input = make_voc({100, 111, 120, 130, 140, 151, 160, 170});
    write_bytes(dir / "IN.VOC", input);
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "ECSOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), input);
    EXPECT_EQ(run.bells(), 1);
    for (const std::string& line : run.trace) EXPECT_EQ(line.find("Enter crossfade length"), std::string::npos);
}

TEST(BoxEffects, OnTheWholeRecordingTheRampIsTheBoxsRule) {
    temp_dir dir;
    const bytes samples = {228, 28, 228, 28, 228};
    write_bytes(dir / "IN.VOC", make_voc(samples));
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "EV100{ENTER}0{ENTER}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(samples_of(read_bytes(dir / "OUT.VOC")), (bytes{228, 53, 178, 103, 128}));
    EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u);
}

TEST(BoxEffects, ABoxPastTheLastSampleWorksOnTheSamplesUpToIt) {
    // Twelve samples shown whole: a column stands for about a fourteenth of
    // one, so the box's end at column 638 lies far past the last sample, and
    // a start at column 630 is past it too.
    const bytes input = make_voc(twelve);
    struct past_case {
        std::string keys;
        bytes result;  // the samples saved
        int bells;
    };
    const past_case cases[] = {
        {"CG9{ENTER} " + repeat("{RIGHT}", 320) + "ED", {140, 120, 150, 100, 200, 128, 60, 180, 130, 103, 255, 13}, 0},
        {"CG9{ENTER} " + repeat("{RIGHT}", 320) + "K", {90, 255, 0}, 0},
        {"CR" + repeat("{RIGHT}", 59) + " E", twelve, 1},
        {"CR" + repeat("{RIGHT}", 59) + " K", twelve, 1},
    };
    for (const past_case& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << c.keys << " " << run.err;
        EXPECT_EQ(samples_of(read_bytes(dir / "OUT.VOC")), c.result) << c.keys;
        EXPECT_EQ(run.bells(), c.bells) << c.keys;
    }
}

TEST(BoxEffects, EscUndoAndRedoAsOnTheWholeRecording) {
    bytes samples(2500);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(140 + i % 7);
    const bytes input = make_voc(samples);
    const std::string marked = box(1000, 1999);
    struct pass_case {
        std::string keys;
        const char* shown;
    };
    const pass_case cases[] = {
        {marked + "ED{~}{ESC}", "text 10 340 14 Aborted."},
        {marked + "EV100{ENTER}0{ENTER}{~}{ESC}", "text 10 340 14 Aborted."},
        {marked + "K{~}{ESC}", "text 10 340 14 Aborted."},
        {marked + "ED{#26}", "text 10 340 7 Undone: DC offset"},
        {marked + "EN{ENTER}{#26}", "text 10 340 7 Undone: normalise"},
        {marked + "EI{#26}", "text 10 340 7 Undone: fade in"},
        {marked + "EO{#26}", "text 10 340 7 Undone: fade out"},
        {marked + "EV100{ENTER}0{ENTER}{#26}", "text 10 340 7 Undone: volume ramp"},
        {marked + "EC10{ENTER}{#26}", "text 10 340 7 Undone: crossfade"},
        {marked + "K{#26}", "text 10 340 7 Undone: crop"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << c.keys << " " << run.err;
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), input) << c.keys;
        EXPECT_EQ(run.trace_with(c.shown).size(), 1u) << c.keys;
    }

    // Redone, the box changes again and nothing else.
    temp_dir dir;
    write_bytes(dir / "IN.VOC", input);
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = marked + "EV0{ENTER}0{ENTER}{#26}{#25}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    bytes silenced = samples;
    std::fill(silenced.begin() + 1000, silenced.begin() + 2000, 128);
    EXPECT_EQ(samples_of(read_bytes(dir / "OUT.VOC")), silenced);
    EXPECT_EQ(run.trace_with("text 10 340 7 Redone: volume ramp").size(), 1u);
}

TEST(BoxEffects, OnTheSampleRecordingOnlyTheBoxChanges) {
    // The box the arrows give: from column 44 to column 58.
    temp_dir dir;
    fs::copy_file(sample_voc(), dir / "HELLO.VOC");
    const bytes input = read_bytes(dir / "HELLO.VOC");
    const run_result run = run_keldar(
        dir.path(), {.args = {"HELLO"}, .keys = "C{RIGHT}{RIGHT} {RIGHT}{RIGHT}EV100{ENTER}0{ENTER}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    const bytes saved = read_bytes(dir / "OUT.VOC");
    ASSERT_EQ(saved.size(), input.size());
    const int first = position_of(44, input.size()), last = position_of(58, input.size());
    int changed = 0;
    for (size_t k = 32; k + 1 < input.size(); ++k) {
        const int position = static_cast<int>(k) - 32;
        if (position < first || position > last) {
            ASSERT_EQ(saved[k], input[k]) << position;
            continue;
        }
        EXPECT_EQ(saved[k], ramped(input[k], position - first, last - first + 1, 100, 0)) << position;
        changed += saved[k] != input[k];
    }
    EXPECT_GT(changed, 0);
}

TEST(BoxEffects, TheRulesWorkedByHand) {
    struct ramp_case {
        uint8_t s;
        int64_t i, count;
        int from, to;
        uint8_t result;
    };
    const ramp_case ramps[] = {
        {228, 0, 5, 100, 0, 228}, {228, 4, 5, 100, 0, 128}, {28, 1, 5, 0, 100, 103},
        {131, 0, 5, 50, 400, 130}, {125, 0, 5, 50, 400, 126}, {228, 3, 5, 50, 400, 255},
        // One sample takes the start's factor; halves of either sign go away from the centre.
        {60, 0, 1, 50, 400, 94}, {133, 1, 3, 0, 100, 131}, {123, 1, 3, 0, 100, 125},
    };
    for (const ramp_case& c : ramps)
        EXPECT_EQ(ramped(c.s, c.i, c.count, c.from, c.to), c.result) << int{c.s} << " at " << c.i << " of " << c.count;
    // (1 - w) and w of the two, w = (k + 1) / length.
    EXPECT_EQ(crossfaded(200, 100, 0, 4), 175);
    EXPECT_EQ(crossfaded(200, 100, 3, 4), 100);
    EXPECT_EQ(crossfaded(129, 126, 0, 2), 127);  // (1 - 2) / 2 = -0.5 goes to -1
}

TEST(BoxEffects, ALongScaleThroughItsTableGivesEverySampleItsRule) {
    // Every value at every place, for scales long enough to go through the
    // table and short ones that are worked out sample by sample.
    struct scale_case {
        int64_t base, slope, denominator;
        int64_t place, count;
    };
    const int64_t long_ramp = 16'777'212;
    const scale_case cases[] = {
        {100 * long_ramp, -50, 100 * long_ramp, 0, 70'000},           // 100 % to 50 %
        {0, 400, 100 * long_ramp, 9'000'000, 70'000},                 // 0 % to 400 %
        {400 * long_ramp, -400, 100 * long_ramp, 16'700'000, 70'000}, // 400 % to 0 %
        {0, 1, 3'000'000, 1'000'000, 70'000},                         // a fade in
        {2'999'999, -1, 3'000'000, 2'930'000, 70'000},                // a fade out to its end
        {7, 3, 1'000, 0, 3'000},                                      // sample by sample
        {100 * 999, -100, 100 * 999, 0, 1'000},
    };
    for (const scale_case& c : cases) {
        const linear_scale scale(c.base, c.slope, c.denominator);
        std::vector<uint8_t> samples(static_cast<size_t>(c.count)), expected(samples.size());
        for (size_t k = 0; k < samples.size(); ++k) {
            samples[k] = static_cast<uint8_t>(k * 151 % 256);
            expected[k] = scale(samples[k], c.place + static_cast<int64_t>(k));
        }
        scale.apply(samples.data(), static_cast<int32_t>(samples.size()), c.place);
        EXPECT_EQ(samples, expected) << c.base << " + " << c.slope << " i over " << c.denominator;
    }
}

}  // namespace
