// A voice file's loop, markers, text and silences through the built
// editor: saved as they came, moved by every edit, brought back by undo and
// redo.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/child_process.h"
#include "support/run.h"

namespace {

using vplay_test::block_layout;
using vplay_test::voc_file;

bytes slice(const bytes& samples, size_t from, size_t to) {
    return bytes(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
}

bytes joined(const std::vector<bytes>& pieces) {
    bytes whole;
    for (const bytes& piece : pieces) whole.insert(whole.end(), piece.begin(), piece.end());
    return whole;
}

// Opens IN.VOC, types `keys`, saves as OUT.VOC and quits; OUT.VOC.
bytes saved_after(const fs::path& dir, const std::string& keys, run_result* run = nullptr) {
    run_result done = run_keldar(dir, {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
    EXPECT_EQ(done.status, 0) << done.err;
    if (run) *run = done;
    return fs::exists(dir / "OUT.VOC") ? read_bytes(dir / "OUT.VOC") : bytes{};
}

void expect_same_file(const bytes& saved, const bytes& expected) {
    EXPECT_EQ(block_layout(saved), block_layout(expected));
    EXPECT_EQ(saved, expected);
}

TEST(StructureEdits, AFileSavedAsItWasOpenedKeepsItsBlocks) {
    const bytes a = numbered_samples(300), b = numbered_samples(200, 5), c = numbered_samples(100, 11);
    const struct {
        const char* name;
        bytes file;
        bytes expected;  // empty: the file itself
    } cases[] = {
        {"a count of 1", voc_file().sound(166, a).repeat(1).sound(166, b).repeat_end().sound(166, c).end(), {}},
        {"a count of 3", voc_file().sound(166, a).repeat(3).sound(166, b).repeat_end().sound(166, c).end(), {}},
        {"a count of 0xFFFE", voc_file().sound(166, a).repeat(0xfffe).sound(166, b).repeat_end().end(), {}},
        {"endless, a marker at its start",
         voc_file().sound(166, a).repeat(0xffff).marker(7).sound(166, b).repeat_end().sound(166, c).end(), {}},
        {"a loop from the first sample to the last", voc_file().repeat(2).sound(166, a).repeat_end().end(), {}},
        {"markers, text and a silence",
         voc_file().text("(c) 1995").sound(166, a).marker(0).silence(40, 166).marker(0xffff).sound(166, b).end(), {}},
        // Only the outermost loop is kept, unmatched blocks not at all.
        {"a loop in a loop",
         voc_file().repeat(1).sound(166, a).repeat(2).sound(166, b).repeat_end().sound(166, c).repeat_end().end(),
         voc_file().repeat(1).sound(166, joined({a, b, c})).repeat_end().end()},
        {"an End-repeat with no Repeat, a Repeat with no end",
         voc_file().repeat_end().sound(166, a).repeat(5).sound(166, b).end(), make_voc(joined({a, b}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", c.file);
        expect_same_file(saved_after(dir.path(), ""), c.expected.empty() ? c.file : c.expected);
        EXPECT_FALSE(fs::exists(dir / "KDSUB.STR"));
    }
}

// An intro of 200 samples, the loop of 400 with a marker at its start, a
// marker at its end and 400 more: 1,000 samples, a working copy of 1,033
// bytes, shown whole.
constexpr size_t SIZE = 1033;
const bytes samples = numbered_samples(1000);

bytes looped(const bytes& with = samples, size_t start = 200, size_t end = 600, uint16_t count = 0xffff) {
    return voc_file()
        .sound(166, slice(with, 0, start))
        .repeat(count)
        .marker(7)
        .sound(166, slice(with, start, end))
        .repeat_end()
        .marker(9)
        .sound(166, slice(with, end, with.size()))
        .end();
}

// The samples of `from` but those strictly inside C's box from column x1 to x2.
bytes removed(const bytes& from, int x1, int x2, size_t* gone) {
    const size_t start = static_cast<size_t>(position_of(x1, SIZE)), end = static_cast<size_t>(position_of(x2, SIZE));
    bytes left = slice(from, 0, start + 1);
    left.insert(left.end(), from.begin() + static_cast<long>(end), from.end());
    *gone = end - start - 1;
    return left;
}

// C with its start moved `first` fast steps from column 40 and its end
// `second` more from 10 right of it, then the clip menu's Remove.
std::string remove_keys(int first, int second) {
    return "CR" + repeat("{RIGHT}", first) + " " + repeat("{RIGHT}", second) + " R";
}

TEST(StructureEdits, EachEditMovesTheStructureWithTheSamples) {
    size_t inside_gone = 0, across_gone = 0;
    // Columns 200 to 310: samples 323 to 501, inside the loop.
    const bytes inside = removed(samples, 200, 310, &inside_gone);
    // Columns 300 to 410: from inside the loop to past its end.
    const bytes across = removed(samples, 300, 410, &across_gone);
    // K keeps columns 100 to 410 alone: the loop and both markers lie within.
    const size_t kept_from = static_cast<size_t>(position_of(100, SIZE)), kept_to = static_cast<size_t>(position_of(410, SIZE));
    const size_t paste_before = static_cast<size_t>(position_of(100, SIZE));
    const size_t paste_inside = static_cast<size_t>(position_of(300, SIZE));
    const bytes other = numbered_samples(50, 3, 100);
    const auto pasted = [&](size_t at) {
        bytes with = slice(samples, 0, at);
        with.insert(with.end(), other.begin(), other.end());
        with.insert(with.end(), samples.begin() + static_cast<long>(at), samples.end());
        return with;
    };
    bytes reversed_samples(samples.rbegin(), samples.rend());
    const struct {
        const char* name;
        std::string keys;
        bytes expected;
    } cases[] = {
        {"remove inside the loop", remove_keys(16, 10), looped(inside, 200, 600 - inside_gone)},
        // Both markers stay: they lie on the box's edges, not inside it.
        {"remove across the loop's end", remove_keys(26, 10),
         voc_file()
             .sound(166, slice(across, 0, 200))
             .marker(7)
             .sound(166, slice(across, 200, across.size()))
             .end()},
        {"paste before the loop", "PR" + repeat("{RIGHT}", 6) + " OTHER{ENTER}", looped(pasted(paste_before), 250, 650)},
        {"paste inside the loop", "PR" + repeat("{RIGHT}", 26) + " OTHER{ENTER}",
         looped(pasted(paste_inside), 200, 650)},
        // Mirrored: the marker at the loop's end now opens it, the one at its
        // start follows it.
        {"reverse", "R",
         voc_file()
             .sound(166, slice(reversed_samples, 0, 400))
             .repeat(0xffff)
             .marker(9)
             .sound(166, slice(reversed_samples, 400, 800))
             .repeat_end()
             .marker(7)
             .sound(166, slice(reversed_samples, 800, 1000))
             .end()},
        // The rate's byte changes, the positions stay.
        {"a new sampling rate", "M131{ENTER}",
         voc_file()
             .sound(131, slice(samples, 0, 200))
             .repeat(0xffff)
             .marker(7)
             .sound(131, slice(samples, 200, 600))
             .repeat_end()
             .marker(9)
             .sound(131, slice(samples, 600, 1000))
             .end()},
        {"keep only the box", "CR" + repeat("{RIGHT}", 6) + " " + repeat("{RIGHT}", 30) + "K",
         looped(slice(samples, kept_from, kept_to + 1), 200 - kept_from, 600 - kept_from)},
        {"remove, then undo", remove_keys(16, 10) + "{#26}", looped()},
        {"remove, undo and redo", remove_keys(16, 10) + "{#26}{#25}", looped(inside, 200, 600 - inside_gone)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped());
        write_bytes(dir / "OTHER.VOC", make_voc(other));
        expect_same_file(saved_after(dir.path(), c.keys), c.expected);
    }
}

// From the main screen E's crossfade blends the loop's seam: its last
// samples lead into what leads into its start.
TEST(StructureEdits, TheCrossfadeBlendsTheLoopsSeam) {
    // Byte 0 is 3,906.25 Hz: 1 ms is 4 samples.
    const bytes s = {100, 111, 120, 130, 140, 151, 160, 170, 200, 200, 200, 200, 60, 60, 60, 60};
    const auto file = [](const bytes& with) {
        return voc_file()
            .sound(0, slice(with, 0, 4))
            .repeat(0xffff)
            .sound(0, slice(with, 4, 12))
            .repeat_end()
            .sound(0, slice(with, 12, 16))
            .end();
    };
    bytes blended = s;
    // The loop's last four (72 from the centre) towards the four before its
    // start (-28, -17, -8, 2) by 1/4, 2/4, 3/4 and 4/4.
    for (size_t k = 0; k < 4; ++k) blended[8 + k] = std::vector<uint8_t>{175, 156, 140, 130}[k];
    temp_dir dir;
    write_bytes(dir / "IN.VOC", file(s));
    expect_same_file(saved_after(dir.path(), "EC1{ENTER}"), file(blended));
}

// Load replaces the structure with the loaded file's, none for one block.
TEST(StructureEdits, LoadReplacesTheStructure) {
    const bytes plain = make_voc(numbered_samples(500, 3));
    const struct {
        const char* name;
        std::string keys;
        bytes expected;
    } cases[] = {
        {"a file of one block", "LPLAIN{ENTER}", plain},
        {"a looped file after one of one block", "LPLAIN{ENTER}LIN{ENTER}", looped()},
        {"undone", "LPLAIN{ENTER}{#26}", looped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped());
        write_bytes(dir / "PLAIN.VOC", plain);
        expect_same_file(saved_after(dir.path(), c.keys), c.expected);
    }
}

// Work kept at an end, by the editor or by the next start after a kill,
// comes back with its structure, and so do the changes before it.
TEST(StructureEdits, KeptWorkComesBackWithItsStructure) {
    const bytes reversed_samples(samples.rbegin(), samples.rend());
    const bytes reversed = voc_file()
                               .sound(166, slice(reversed_samples, 0, 400))
                               .repeat(0xffff)
                               .marker(9)
                               .sound(166, slice(reversed_samples, 400, 800))
                               .repeat_end()
                               .marker(7)
                               .sound(166, slice(reversed_samples, 800, 1000))
                               .end();
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "the key script ran out");
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped());
        write_bytes(dir / "PLAIN.VOC", make_voc(numbered_samples(300, 3)));
        if (killed) {
            stand_in_player(dir / "bin", "touch PLAYING\nexec sleep 60\n");
            child_options options{.argv = {KELDAR_EXE, "IN"}, .dir = dir.path()};
            options.env = {{"KELDAR_VIDEO", "headless"},
                           {"KELDAR_KEYS", "RH"},
                           {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}};
            child_process child(options);
            ASSERT_TRUE(wait_for_file(dir / "PLAYING", child));
            ::kill(child.pid(), SIGKILL);
            EXPECT_EQ(child.wait(60).signal, SIGKILL);
            fs::remove_all(dir / "bin");
            EXPECT_TRUE(fs::exists(dir / "KDSUB.STR"));
        } else {
            EXPECT_EQ(run_keldar(dir.path(), {.args = {"IN"}, .keys = "R"}).status, 3);
        }
        // Another recording, without structure, is shown when it comes back.
        const run_result run =
            run_keldar(dir.path(), {.args = {"PLAIN"}, .keys = "{#18}SBACK{ENTER}{#26}SBEFORE{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        expect_same_file(read_bytes(dir / "BACK.VOC"), reversed);
        expect_same_file(read_bytes(dir / "BEFORE.VOC"), looped());
    }
}

TEST(StructureEdits, ARemovalThatTakesAnEndOfTheLoopSaysSo) {
    for (int first : {16, 26}) {
        SCOPED_TRACE(first);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped());
        run_result run;
        saved_after(dir.path(), remove_keys(first, 10), &run);
        EXPECT_EQ(run.trace_with("text 10 340 14 The loop was removed too").size(), first == 26 ? 1u : 0u);
    }
}

// The effects and the filter change samples, never where the structure
// stands; N moves it to the nearest of the new samples.
TEST(StructureEdits, PassesKeepTheStructureWhereItStands) {
    const struct {
        const char* name;
        std::string keys;
        double scale;  // of the positions
        int longer;    // samples the pass adds at the end
    } cases[] = {
        {"the DC offset", "ED", 1, 0},
        {"a fade in", "EI50{ENTER}", 1, 0},
        {"the filter", "F5{ENTER}", 1, 1},
        {"N to twice the rate", "N22222{ENTER}", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped());
        const bytes saved = saved_after(dir.path(), c.keys);
        const std::vector<std::string> layout = block_layout(saved);
        ASSERT_EQ(layout.size(), 8u);
        const int total = std::stoi(layout[0].substr(6)) + std::stoi(layout[3].substr(6)) + std::stoi(layout[6].substr(6));
        const auto at = [&](int position) {
            return std::to_string(std::lround(position * c.scale));
        };
        const int rest = total - std::stoi(at(600));
        EXPECT_EQ(layout, (std::vector<std::string>{"sound " + at(200), "repeat 65535", "marker 7",
                                                    "sound " + std::to_string(std::stoi(at(600)) - std::stoi(at(200))),
                                                    "end-repeat", "marker 9", "sound " + std::to_string(rest),
                                                    "terminator"}));
        if (c.scale == 1) {
            EXPECT_EQ(total, 1000 + c.longer);
        }
    }
}

}  // namespace
