// I: the INFO window, its lines, its pages and its two keys.
#include "edit/info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/run.h"

// A line as the window would show it, for the differences.
std::ostream& operator<<(std::ostream& out, const info_line& line) {
    // Quotes around both strings make an empty label or a trailing blank visible when a comparison
    // fails.
    return out << '"' << line.label << "\" \"" << line.text << '"';
}

namespace {

using vplay_test::block_layout;
using vplay_test::voc_file;

TEST(InfoLines, SayWhatTheRecordingIsAndHolds) {
    // The loop's end is exclusive and its count is the repeats after the first play: 3000 to 11000
    // with 2 reads as samples 3,000 to 10,999, 11,000 - 3,000 = 8,000 of them, played 3 times.
    const voc::voice_structure structure{.loop = voc::voice_loop{3000, 11000, 2},
                                         .markers = {{3000, 7}, {12345, 65535}},
                                         .texts = {{0, "(c) 1995\nKELDAR"}},
                                         .silences = {{11000, 1}}};
    // The given rate and the time-constant byte disagree on purpose of the check: 1,000,000 / (256
    // - 165) is 10,989.01 Hz, not 11,025. The length must follow the byte, 22,050 / 10,989.01 =
    // 2.007 s, where the given rate would make it 2.000.
    const info_facts facts{.name = "WATER.VOC",
                           .format = "5 blocks, 8-bit mono, 11,111 Hz",
                           .note = "WATER.VOC: 5 blocks, 8-bit mono, 11,111 Hz -> one block; kept: loop, 1 marker",
                           .rate_hz = 11025,
                           .time_constant = 165,
                           .samples = 22050,
                           .structure = &structure};
    // Items under a heading have an empty label. Positions get thousands separators but marker
    // values do not, and the newline inside the text comes out as a dot, so it cannot break the
    // line.
    const std::vector<info_line> expected = {
        {"Name", "WATER.VOC"},
        {"Opened as", "5 blocks, 8-bit mono, 11,111 Hz"},
        {"Rate", "11,025 Hz; the time-constant byte 165 gives 10,989.01 Hz"},
        {"Length", "22,050 samples, 2.007 s at the byte's rate"},
        {"Loop", "samples 3,000 to 10,999 (8,000 samples), plays 3 times"},
        {"Markers", "2"},
        {"", "at sample 3,000: 7"},
        {"", "at sample 12,345: 65535"},
        {"Texts", "1"},
        {"", "at sample 0: (c) 1995.KELDAR"},
        {"Silences", "1"},
        {"", "at sample 11,000: 1 sample"},
        // Broken after the last blank that fits.
        {"Note", "WATER.VOC: 5 blocks, 8-bit mono, 11,111 Hz -> one block; kept:"},
        {"", "loop, 1 marker"},
    };
    // At a width of 63 the note's first line ends at "kept:", 62 characters; adding " loop," would
    // make it 68.
    EXPECT_EQ(info_lines(facts, 63), expected);
}

TEST(InfoLines, ALoneRecordingAndLongTexts) {
    const voc::voice_structure structure{.loop = voc::voice_loop{0, 10, 0xffff}, .texts = {{5, std::string(300, 'x')}}};
    // Format, note and structure are left unset: the format falls back to "one block, 8-bit mono",
    // the lists read "none" and there is no Note line.
    const info_facts facts{.name = "HELLO.VOC", .rate_hz = 8000, .time_constant = 131, .samples = 10};
    const std::vector<info_line> alone = {
        {"Name", "HELLO.VOC"},
        {"Opened as", "one block, 8-bit mono"},
        {"Rate", "8,000 Hz; the time-constant byte 131 gives 8,000.00 Hz"},
        {"Length", "10 samples, 0.001 s at the byte's rate"},
        {"Loop", "none"},
        {"Markers", "none"},
        {"Texts", "none"},
        {"Silences", "none"},
    };
    EXPECT_EQ(info_lines(facts, 63), alone);

    // The same facts with a structure, now wrapped at 20 columns. The facts hold only a pointer,
    // so the structure has to outlive them.
    info_facts looped = facts;
    looped.structure = &structure;
    const std::vector<info_line> lines = info_lines(looped, 20);
    const auto loop = std::find_if(lines.begin(), lines.end(), [](const info_line& l) { return l.label == "Loop"; });
    // Stops the test before the indexing below; a missing "Loop" line gives a distance of 0 and
    // fails here too.
    ASSERT_GE(lines.end() - loop, 3);
    // This line has 18 characters, and "samples)," no longer fits in 20. The count 0xffff is
    // worded as "until stopped" rather than as a number of plays.
    EXPECT_EQ(loop[0], (info_line{"Loop", "samples 0 to 9 (10"}));
    EXPECT_EQ(loop[1], (info_line{"", "samples), plays"}));
    EXPECT_EQ(loop[2], (info_line{"", "until stopped"}));
    // A text of more than ten lines is cut short at the tenth.
    const auto text = std::find(lines.begin(), lines.end(), info_line{"Texts", "1"});
    ASSERT_NE(text, lines.end());
    ASSERT_GE(lines.end() - text, 11);
    // The 300 letters have no blank to break at, so they are split every 20 characters. With the
    // position line that would take 16 lines; the tenth gives up three letters for the dots.
    EXPECT_EQ(text[1], (info_line{"", "at sample 5:"}));
    EXPECT_EQ(text[2], (info_line{"", std::string(20, 'x')}));
    EXPECT_EQ(text[10], (info_line{"", std::string(17, 'x') + "..."}));
    EXPECT_EQ(text[11].label, "Silences");
}

// Takes the half-open range from `from` up to but not including `to`; both must lie within the
// samples, with `from` not past `to`.
bytes slice(const bytes& samples, size_t from, size_t to) {
    return bytes(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
}

const bytes samples = numbered_samples(1000);
// The loop covers samples 200 to 599, with marker 7 at its start and marker 9 just after its end,
// so taking away one kind must leave the other in place. Built from `samples`, which must stay
// defined above it.
const bytes looped = voc_file()
                         .sound(166, slice(samples, 0, 200))
                         .repeat(0xffff)
                         .marker(7)
                         .sound(166, slice(samples, 200, 600))
                         .repeat_end()
                         .marker(9)
                         .sound(166, slice(samples, 600, 1000))
                         .end();

TEST(Info, AnyKeyButItsOwnClosesItAndTheScreenIsAsBefore) {
    for (const char* key : {"z", "{ESC}", "{ENTER}", "{F2}", "{LEFT}", "{PGDN}"}) {
        SCOPED_TRACE(key);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped);
        // PgDn turns no page of a window of one; Q after the closing key
        // must reach the command loop.
        const std::string closing = std::string(key) == "{PGDN}" ? "{PGDN}{ESC}" : key;
        const run_result run = run_keldar(
            dir.path(), {.args = {"IN"}, .keys = "{SHOT BEFORE.PNG}I{SHOT OPEN.PNG}" + closing + "{SHOT AFTER.PNG}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
        EXPECT_NE(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "OPEN.PNG"));
        EXPECT_NE(run.trace_with("text 311 42 15 INFO"), std::vector<std::string>{});
        EXPECT_EQ(run.bells(), 0);
    }
}

// Ten thousand markers make 501 pages, each readable: the last holds the
// last marker, and Home goes back to the first.
TEST(Info, TenThousandMarkersCanBeReadPageByPage) {
    voc_file file;
    // Each marker is followed by two samples, so marker k stands at sample 2k and the last, 9999,
    // at 19,998.
    for (int k = 0; k < 10000; ++k) file.marker(static_cast<uint16_t>(k)).sound(166, {128, 129});
    temp_dir dir;
    write_bytes(dir / "MANY.VOC", file.end());
    const run_result run = run_keldar(dir.path(), {.args = {"MANY"}, .keys = "I{PGDN}{END}{PGUP}{HOME}{ESC}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> prompts = run.trace_with("text 21 310 14 Page ");
    // One prompt for each page drawn, in order: opening, PgDn, End, PgUp, Home.
    EXPECT_EQ(prompts, (std::vector<std::string>{
                           "text 21 310 14 Page 1/501: PgUp PgDn Home End; X no loop, M no markers",
                           "text 21 310 14 Page 2/501: PgUp PgDn Home End; X no loop, M no markers",
                           "text 21 310 14 Page 501/501: PgUp PgDn Home End; X no loop, M no markers",
                           "text 21 310 14 Page 500/501: PgUp PgDn Home End; X no loop, M no markers",
                           "text 21 310 14 Page 1/501: PgUp PgDn Home End; X no loop, M no markers",
                       }));
    const std::vector<std::string> texts = run.trace_with("text ");
    // Matched by its ending, which leaves the place on the screen open.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.ends_with(" 0 at sample 19,998: 9999"); }),
              texts.end());
}

TEST(Info, XAndMTakeTheLoopAndTheMarkersAwayAsChangesOfTheirOwn) {
    const bytes no_loop =
        voc_file().sound(166, slice(samples, 0, 200)).marker(7).sound(166, slice(samples, 200, 600)).marker(9)
            .sound(166, slice(samples, 600, 1000)).end();
    // With the markers gone, Repeat and End-repeat still divide the sound into three blocks; with
    // both kinds gone, the recording is one block again.
    const bytes no_markers = voc_file()
                                 .sound(166, slice(samples, 0, 200))
                                 .repeat(0xffff)
                                 .sound(166, slice(samples, 200, 600))
                                 .repeat_end()
                                 .sound(166, slice(samples, 600, 1000))
                                 .end();
    const struct {
        const char* name;
        std::string keys;
        bytes expected;
        std::string undone;  // the status line's word after Ctrl+Z, empty for none
        int bells;
    } cases[] = {
        {"X", "IX", no_loop, "", 0},
        {"m", "Im", no_markers, "", 0},
        {"both", "IXIM", make_voc(samples), "", 0},
        {"X undone", "IX{#26}", looped, "Undone: loop removal", 0},
        {"M undone", "IM{#26}", looped, "Undone: marker removal", 0},
        // Nothing to take away: the bell, and the window stays until a key closes it.
        {"X twice", "IXIX{ESC}", no_loop, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        const bytes saved = read_bytes(dir / "OUT.VOC");
        // The layouts are compared first because a difference in blocks is easier to read than one
        // in bytes.
        EXPECT_EQ(block_layout(saved), block_layout(c.expected));
        EXPECT_EQ(saved, c.expected);
        EXPECT_EQ(run.bells(), c.bells);
        if (!c.undone.empty()) {
            EXPECT_EQ(run.trace_with("text 10 340 7 Undone"), std::vector<std::string>{"text 10 340 7 " + c.undone});
        }
    }
}

}  // namespace
