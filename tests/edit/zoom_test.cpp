// The view keys, run as the built program: zoom and scroll, the readout of
// the part shown, and the whole view left exactly as the DOS screen was.
#include <gtest/gtest.h>

#include <string>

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

// The readout of the last drawing, or "" when it showed the whole recording.
std::string last_readout(const run_result& run) {
    std::string readout;
    for (const std::string& line : run.trace) {
        if (line.rfind("clear", 0) == 0) readout.clear();
        if (line.rfind("text 270 40 14 ", 0) == 0) readout = line.substr(15);
    }
    return readout;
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

}  // namespace
