// G while marking: a sample number or a time typed, read by a rule of its
// own and run as the built program, in the whole view and a zoomed one. The
// samples marked are read from the clip file and the paste they give.
#include "edit/go_to.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

TEST(GoTo, ASampleNumberOrATimeAtTheBytesExactRate) {
    struct entry_case {
        const char* entry;
        uint8_t time_constant;
        std::optional<int64_t> position;
    };
    const entry_case cases[] = {
        // Byte 156 is 10,000 Hz, byte 166 1,000,000 / 90 Hz.
        {"12345", 156, 12345},
        {" 12345 ", 156, 12345},
        {"0", 156, 0},
        {"1.25s", 156, 12500},
        {"1.25 s", 156, 12500},
        {"1.25S", 156, 12500},
        {"0:01.250", 156, 12500},
        {"1:00", 156, 600000},
        {".5s", 156, 5000},
        {"2.s", 156, 20000},
        {"1s", 166, 11111},
        {"0.5s", 166, 5556},         // 5,555.6
        {"0.00005s", 156, 1},        // half a sample goes up
        {"0:00.00004", 156, 0},
        // None of these names a sample.
        {"", 156, std::nullopt},
        {"abc", 156, std::nullopt},
        {"1.25", 156, std::nullopt},  // a time says s, or has a colon
        {"12x", 156, std::nullopt},
        {"-5", 156, std::nullopt},
        {"12 34", 156, std::nullopt},
        {"1e3", 156, std::nullopt},
        {"s", 156, std::nullopt},
        {"1.2.3s", 156, std::nullopt},
        {"1:5", 156, std::nullopt},
        {"1:60", 156, std::nullopt},
        {":05", 156, std::nullopt},
        {"1:02:03", 156, std::nullopt},
        {"0:01.250s", 156, std::nullopt},
        {"99999999999999999999999s", 156, std::nullopt},
    };
    for (const entry_case& c : cases)
        EXPECT_EQ(typed_position(c.entry, c.time_constant), c.position) << '"' << c.entry << '"';
}

// 20,000 samples at 10,000 Hz: two seconds.
const bytes recording = make_voc(numbered_samples(20000), 156);
const std::string zoomed = repeat("+", 4);  // 1,250 samples from 550

bytes clip_between(int first, int last) {
    return make_voc(bytes(recording.begin() + 32 + first, recording.begin() + 33 + last), 156);
}

TEST(GoTo, TheMarkerAndTheBoxsEndGoToTheSampleTyped) {
    const int at_40 = position_of(40, recording.size());
    struct go_case {
        std::string keys;  // from the main screen to the clip menu
        int first, last;   // the clip's samples
        int bells;
    };
    const go_case cases[] = {
        {"CG628{ENTER} G701{ENTER} ", 628, 701, 0},
        {"CG1.25s{ENTER} G1.25 s{ENTER} ", 12500, 12500, 0},
        {"CG0:01.250{ENTER} G19999{ENTER} ", 12500, 19999, 0},
        {"CG0{ENTER} G1{ENTER} ", 0, 1, 0},
        // Past the recording, malformed or empty: the marker stays.
        {"CG20000{ENTER} G2000{ENTER} ", at_40, 2000, 1},
        {"CG2s{ENTER} G2000{ENTER} ", at_40, 2000, 1},
        {"CGabc{ENTER}G1.25{ENTER} G2000{ENTER} ", at_40, 2000, 2},
        {"CG{ENTER} G2000{ENTER} ", at_40, 2000, 0},
        // Left of the box's start in the end phase, or past the end.
        {"CG5000{ENTER} G4999{ENTER}G20000{ENTER}G5001{ENTER} ", 5000, 5001, 2},
        // Zoomed: a sample shown, and one far off, which the view scrolls to.
        {zoomed + "CG700{ENTER} G701{ENTER} ", 700, 701, 0},
        {zoomed + "CG15000{ENTER} G15010{ENTER} ", 15000, 15010, 0},
    };
    for (const go_case& c : cases) {
        SCOPED_TRACE(c.keys);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "xQ"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.bells(), c.bells);
        EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_between(c.first, c.last));
    }
}

TEST(GoTo, APromptOfItsOwnAndTheMarkingsPromptAgain) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording);
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "CG628{ENTER}QQ"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> shown;
    for (const std::string& line : run.trace)
        if (line.rfind("text 10 340 ", 0) == 0) shown.push_back(line);
    const std::vector<std::string> expected = {
        "text 10 340 14 Move to BEG.  Hit spacebar when done or Q to quit. R changes Keyboard rate.",
        "text 10 340 14 Go to sample or time : ",
        "text 10 340 14 Move to BEG.  Hit spacebar when done or Q to quit. R changes Keyboard rate.",
    };
    EXPECT_EQ(shown, expected);
    // The title names the sample typed.
    EXPECT_FALSE(run.trace_with("title ").empty());
    bool named = false;
    for (const std::string& line : run.trace_with("title ")) named = named || line.find("sample 628") != line.npos;
    EXPECT_TRUE(named);
}

TEST(GoTo, PastesAtTheSampleTypedAndNoExtendedKeyAsksForOne) {
    // Home's second code is G's.
    for (const std::string keys : {"PG1234{ENTER} ", "P{HOME}{END}G1234{ENTER} "}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording);
        write_bytes(dir / "PASTE.VOC", make_voc({1, 2, 3}, 156));
        const run_result run =
            run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "PASTE{ENTER}SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << keys << " " << run.err;
        bytes expected(recording.begin() + 32, recording.end() - 1);
        expected.insert(expected.begin() + 1234, 3, 0);
        expected[1234] = 1, expected[1235] = 2, expected[1236] = 3;
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), make_voc(expected, 156)) << keys;
        EXPECT_EQ(run.trace_with("text 10 340 14 Go to sample or time : ").size(), 1u) << keys;
    }
}

}  // namespace
