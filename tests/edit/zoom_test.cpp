// The view keys, run as the built program: zoom and scroll, the readout of
// the part shown, and the whole view left exactly as the DOS screen was.
#include <gtest/gtest.h>

#include <string>

#include "edit/marker.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

// What a run shows, without the keys it read and the titles between them.
std::vector<std::string> shown(const run_result& run) {
    std::vector<std::string> lines;
    for (const std::string& line : run.trace)
        if (line.rfind("key ", 0) != 0 && line.rfind("title ", 0) != 0) lines.push_back(line);
    return lines;
}

TEST(Zoom, TheViewKeysDoNothingWhileTheWholeRecordingIsShown) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", make_voc(numbered_samples(10000)));
    const run_result plain = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT a.png}Q"});
    const run_result keyed =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "-={LEFT}{RIGHT}{PGUP}{PGDN}{HOME}{END}{SHOT b.png}Q"});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(keyed.status, 0);
    EXPECT_EQ(shown(keyed), shown(plain));
    EXPECT_EQ(read_shot(dir / "b.png"), read_shot(dir / "a.png"));
}

TEST(Zoom, ZoomAndScrollKeepTheViewWithinTheRecording) {
    // 10,000 samples: the marker's column 40 stands for sample 628 in the
    // whole view, and zooming keeps it at that column; from then on it
    // stands at the first column that shows sample 628 (41).
    struct view_case {
        std::string keys;
        std::string readout;  // its samples, first to last; "" for the whole view
    };
    const view_case cases[] = {
        {"+", "0.028 s - 0.478 s of 0.900 s (315-5314)"},
        {"++", "(468-2967)"},
        {"+{RIGHT}", "(940-5939)"},
        {"+{LEFT}", "(0-4999)"},
        {"+{PGDN}", "(5000-9999)"},
        {"+{END}{PGUP}", "(0-4999)"},
        {"++{END}", "(7500-9999)"},
        {"++{END}{HOME}", "(0-2499)"},
        {"+-", ""},
        {"+++=", ""},
        {"+++-", "(468-2967)"},
        // At most 16 columns a sample: 40 samples across the screen.
        {repeat("+", 12), "(625-664)"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(numbered_samples(10000)));
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "Q"});
        ASSERT_EQ(run.status, 0) << c.keys;
        const std::string readout = last_readout(run);
        if (c.readout.empty())
            EXPECT_EQ(readout, "") << c.keys;
        else
            EXPECT_NE(readout.find(c.readout), std::string::npos) << c.keys << ": " << readout;
    }
}

TEST(Zoom, BackToTheWholeViewTheScreenIsAsBefore) {
    // Every drawing starts from the last value the one before it plotted;
    // silence after the first 3,000 samples makes that the same for every
    // view below.
    bytes samples = numbered_samples(3000);
    samples.resize(10000, 128);
    for (const std::string keys : {"+=", "++--", "+{RIGHT}{RIGHT}=", "++{END}="}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(samples));
        const run_result run =
            run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT a.png}" + keys + "{SHOT b.png}Q"});
        ASSERT_EQ(run.status, 0) << keys;
        EXPECT_EQ(read_shot(dir / "b.png"), read_shot(dir / "a.png")) << keys;
    }
}


// The samples of `input` that are not in `output`, as the first of them and
// how many: what a removal took out.
std::pair<size_t, size_t> removed(const bytes& input, const bytes& output) {
    size_t first = 0;
    while (first < output.size() && input[first] == output[first]) ++first;
    return {first, input.size() - output.size()};
}

TEST(Zoom, MarkingInAZoomedViewRemovesExactlyTheSamplesMarked) {
    // 10,000 samples; twelve zooms show samples 625 to 664 at 16 columns a
    // sample, C's marker on 628. An arrow press moves the marker a sample,
    // the box starts 10 columns right of the start (the same sample), and
    // the samples strictly inside the box go, as in the whole view.
    const bytes samples = numbered_samples(10000);
    // The same with one zero crossing near the marker, at 701: 140 from
    // 540 on, 110 from 701; the steps of the numbers keep their own.
    bytes crossing = samples;
    for (size_t i = 540; i < 701; ++i) crossing[i] = 140;
    for (size_t i = 701; i < 720; ++i) crossing[i] = static_cast<uint8_t>(110 - (i - 701));
    const std::string zoomed = repeat("+", 12);
    struct marking_case {
        std::string keys;
        size_t first;  // the first sample removed
        size_t count;
        const bytes& recording;
    };
    const marking_case cases[] = {
        {zoomed + "C{RIGHT} {RIGHT}{RIGHT}{RIGHT} R", 630, 2, samples},
        {zoomed + "C {RIGHT}{RIGHT} R", 629, 1, samples},
        {zoomed + "C{LEFT}{LEFT} {RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT} R", 627, 4, samples},
        // Past the right edge the view scrolls and the marker goes on.
        {zoomed + "C" + repeat("{RIGHT}", 40) + " {RIGHT}{RIGHT}{RIGHT} R", 669, 2, samples},
        // Z: to the zero crossing, out of the view and back in.
        {zoomed + "CZ {RIGHT}{RIGHT}{RIGHT} R", 702, 2, crossing},
        // Seven zooms: 79 samples, 8.1 columns a sample; the box's first 10
        // columns reach the next sample.
        {repeat("+", 7) + "C{RIGHT} {RIGHT}{RIGHT} R", 630, 2, samples},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const bytes input = make_voc(c.recording);
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << c.keys << " " << run.err;
        const bytes out = read_bytes(dir / "OUT.VOC");
        const bytes kept(out.begin() + 32, out.end() - 1);
        EXPECT_EQ(removed(c.recording, kept), std::make_pair(c.first, c.count)) << c.keys;
    }
}

TEST(Zoom, ThePastePointIsASampleInAZoomedView) {
    // Twelve zooms: P's line at column 40 stands for sample 627; each press
    // moves it a sample, and the pasted samples go in before that one.
    const bytes samples = numbered_samples(10000);
    for (int presses : {0, 1, 2, 5}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(samples));
        write_bytes(dir / "PASTE.VOC", make_voc({1, 2, 3}));
        const run_result run = run_keldar(
            dir.path(), {.args = {"IN"},
                         .keys = repeat("+", 12) + "P" + repeat("{RIGHT}", presses) + " PASTE{ENTER}SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << presses << " " << run.err;
        const bytes out = read_bytes(dir / "OUT.VOC");
        bytes expected(samples.begin(), samples.begin() + 627 + presses);
        expected.insert(expected.end(), {1, 2, 3});
        expected.insert(expected.end(), samples.begin() + 627 + presses, samples.end());
        EXPECT_EQ(bytes(out.begin() + 32, out.end() - 1), expected) << presses;
    }
}

TEST(Zoom, TheNearestZeroCrossing) {
    struct crossing_case {
        bytes samples;
        int64_t position;
        int64_t crossing;
    };
    const crossing_case cases[] = {
        {{140, 140, 110, 110}, 0, 2},       {{140, 140, 110, 110}, 3, 2},
        {{140, 128, 140, 140}, 3, 1},       {{110, 140, 140, 140, 110}, 2, 1},  // the earlier of two as near
        {{140, 150, 160}, 1, -1},           {{127, 129}, 0, 1},
        {{140, 140, 140, 110}, 9, 3},       // past the end: from the last
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearest_crossing(c.samples.data(), static_cast<int64_t>(c.samples.size()), c.position, 128),
                  c.crossing)
            << c.position;
}

TEST(Zoom, ZCrossesTheRecordingsMeanLevel) {
    struct level_case {
        bytes samples;
        int level;
    };
    const level_case levels[] = {{{}, 128}, {{0, 255}, 128}, {{1, 2}, 2}, {{200, 200, 201}, 200}, {{128}, 128}};
    for (const level_case& c : levels)
        EXPECT_EQ(mean_level(c.samples.data(), static_cast<int64_t>(c.samples.size())), c.level) << c.samples.size();
    const bytes offset = {150, 170, 170, 163, 150};
    EXPECT_EQ(nearest_crossing(offset.data(), 5, 0, 160), 1);
    EXPECT_EQ(nearest_crossing(offset.data(), 5, 4, 163), 3);
    EXPECT_EQ(nearest_crossing(offset.data(), 5, 4, 128), -1);

    // Fifty samples below and fifty above a mean of 163, never below 128:
    // from 628 (twelve zooms, 16 columns a sample), Z goes to 650.
    bytes samples(10000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i / 50 % 2 ? 170 : 150) + i % 7);
    temp_dir dir;
    write_bytes(dir / "IN.VOC", make_voc(samples));
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = repeat("+", 12) + "CZ {RIGHT} xQ"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), make_voc({samples[650], samples[651]}));
}

}  // namespace
