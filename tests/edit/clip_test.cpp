// The clip file and the clip menu, run as the built program. Every expected
// file is built here from the recording: a column stands for the position
// column / time_scale * accuracy, with time_scale as the drawing computed it
// for the working copy's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

bytes recording(size_t count, uint8_t time_constant = 166) { return make_voc(numbered_samples(count), time_constant); }

// Every sample but those strictly inside the box, and the terminator.
bytes removal_of(const bytes& voc, int x1, int x2) {
    const int32_t start = position_of(x1, voc.size()), end = position_of(x2, voc.size());
    const int32_t n = static_cast<int32_t>(voc.size()) - 33;
    bytes result(voc.begin(), voc.begin() + 32);
    for (int32_t p = 0; p < n; ++p)
        if (p <= start || p >= end) result.push_back(voc[32 + p]);
    result.push_back(voc.back());
    set_block_length(result);
    return result;
}

// A stand-in for the player that notes each file it is given.
void install_noting_player(const fs::path& dir) { stand_in_player(dir / "bin", "echo \"$2\" >> PLAYED.TXT\n"); }

struct box_case {
    std::string marking;  // after C, up to the space that marks the end
    int start, end;       // the columns it marks
};

const std::string to_638 = repeat("{RIGHT}", 300) + " ";

const box_case boxes[] = {
    {"  ", 40, 50},
    // Width zero: one sample clipped, none removed.
    {" " + repeat("{LEFT}", 5) + " ", 40, 40},
    {" {LEFT}{LEFT}{LEFT}{LEFT} ", 40, 42},
    // As far left as the marker goes.
    {repeat("{LEFT}", 19) + " " + repeat("{RIGHT}", 20) + " ", 2, 52},
    // Past the last sample, on the screen and beyond it.
    {"R" + repeat("{RIGHT}", 59) + "  ", 630, 640},
    {to_638 + " ", 638, 648},
};

TEST(Clip, TheClipHoldsThePositionsUnderTheBoxAndRemoveKeepsItsEdges) {
    bytes input = recording(5000, 131);
    input[27] = 0x56;  // a wrong block length, set right in every file written
    for (const auto& c : boxes) {
        for (bool remove : {false, true}) {
            SCOPED_TRACE(c.marking + (remove ? " and Remove" : ""));
            temp_dir dir;
            write_bytes(dir / "IN.VOC", input);
            run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C" + c.marking + (remove ? "R" : "x")});
            ASSERT_EQ(run.status, 3) << run.err;

            const bytes clip = read_bytes(dir / "CLPKEL.VOC");
            EXPECT_EQ(clip, clip_of(input, c.start, c.end));
            EXPECT_EQ(block_length(clip), static_cast<uint32_t>(position_of(c.end, input.size()) -
                                                                position_of(c.start, input.size()) + 3));
            const bytes working_copy = read_bytes(dir / "KDSUB.VOC");
            if (remove) {
                EXPECT_EQ(working_copy, removal_of(input, c.start, c.end));
                EXPECT_EQ(block_length(working_copy), working_copy.size() - 31);
                EXPECT_FALSE(fs::exists(dir / "KELDAR.$$$"));
                EXPECT_EQ(run.trace_with("text 10 340 14 Now removing boxed section...").size(), 1u);
                EXPECT_EQ(run.trace_with("clear").size(), 1u);
            } else {
                EXPECT_EQ(working_copy, input);
                EXPECT_TRUE(run.trace_with("clear").empty());
            }
        }
    }
}

// With these accuracies the column is divided by time_scale before it is
// multiplied by the accuracy: the other order gives one position more at
// the box's left edge.
TEST(Clip, AColumnIsDividedByTheTimeScaleBeforeTheAccuracyMultiplies) {
    struct rule_case {
        std::string accuracy;  // the switch
        size_t file_size;
        int rights;            // slow steps from column 40
        int32_t start, end;    // the positions of the column and of 10 right of it
    };
    const rule_case cases[] = {
        {"/A7", 639, 41, 121, 132},    // column 122
        {"/A11", 213, 25, 29, 33},     // column 90
        {"/A1.3", 213, 55, 49, 53},    // column 150
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accuracy);
        const bytes input = recording(c.file_size - 33);
        bytes clip(input.begin(), input.begin() + 32);
        clip.insert(clip.end(), input.begin() + 32 + c.start, input.begin() + 32 + c.end + 1);
        clip.push_back(0);
        set_block_length(clip);
        bytes removed(input.begin(), input.begin() + 32 + c.start + 1);
        removed.insert(removed.end(), input.begin() + 32 + c.end, input.end());
        set_block_length(removed);

        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        run_result run =
            run_keldar(dir.path(), {.args = {"IN", c.accuracy}, .keys = "C" + repeat("{RIGHT}", c.rights) + "  R"});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), removed);
    }
}

TEST(Clip, TheClipCarriesATimeConstantChangedSinceTheDrawing) {
    temp_dir dir;
    const bytes input = recording(3000);
    write_bytes(dir / "IN.VOC", input);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "M200{ENTER}C  x"});
    ASSERT_EQ(run.status, 3) << run.err;
    bytes expected = clip_of(input, 40, 50);
    expected[30] = 200;
    EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), expected);
}

TEST(Clip, TheMenuOffersHearAsOftenAsWanted) {
    struct hear_case {
        std::string keys;  // at the clip menu
        int plays;
    };
    // The up arrow's second code is H: read whole, it neither plays the clip
    // nor reaches the command loop, where H would play the working copy.
    const hear_case cases[] = {{"HHHx", 3}, {"hH{UP}", 2}, {"{UP}", 0}};
    for (const auto& c : cases) {
        temp_dir dir;
        const bytes input = recording(3000);
        write_bytes(dir / "IN.VOC", input);
        install_noting_player(dir.path());
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  " + c.keys});
        ASSERT_EQ(run.status, 3) << c.keys << run.err;

        EXPECT_EQ(run.trace_with("spawn "),
                  std::vector<std::string>(c.plays, "spawn 0 VPLAY.EXE|/Q > NUL|CLPKEL.VOC")) << c.keys;
        EXPECT_EQ(run.trace_with("text 10 340 3 Done.  ").size(), 1u) << c.keys;
        EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(input, 40, 50)) << c.keys;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << c.keys;
    }
}

TEST(Clip, TheMenuIsWrittenInItsColours) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording(3000));
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  x"});
    ASSERT_EQ(run.status, 3) << run.err;
    const std::vector<std::string> expected = {
        "text 10 340 14 Now clipping area...",
        "text 10 340 3 Done.  ",
        "text 66 340 14 H",
        "text 74 340 15  - Hear clip   ",
        "text 194 340 14 S",
        "text 202 340 15  - Save   ",
        "text 282 340 14 R",
        "text 290 340 15  - remove   or any other key to abort clip.",
    };
    const std::vector<std::string> texts = run.trace_with("text ");
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<long>(expected.size()), texts.end()), expected);
}

TEST(Clip, SaveRenamesTheClipFile) {
    struct save_case {
        std::string typed;
        std::string saved_as;  // empty: not saved
    };
    const save_case cases[] = {
        {"PART", "PART.VOC"},
        {"part", "part.VOC"},
        {"PART.SND", "PART.SND"},
        // A dot anywhere, also in a directory part, keeps the name as typed.
        {".\\PART", "PART"},
        {"", ""},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const bytes input = recording(3000);
        write_bytes(dir / "IN.VOC", input);
        write_bytes(dir / "OLD.VOC", make_voc(bytes(100, 9)));
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  S" + c.typed + "{ENTER}"});
        ASSERT_EQ(run.status, 3) << c.typed << run.err;

        EXPECT_EQ(run.trace_with("text 10 340 14 Enter filename or hit ENTER to abort [.VOC] : ").size(), 1u);
        EXPECT_EQ(run.bells(), 0) << c.typed;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << c.typed;
        const bytes clip = clip_of(input, 40, 50);
        if (c.saved_as.empty()) {
            EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip);
            EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"CLPKEL.VOC", "IN.VOC", "KDSUB.VOC", "OLD.VOC"}));
        } else {
            EXPECT_EQ(read_bytes(dir / c.saved_as), clip) << c.typed;
            EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC")) << c.typed;
        }
    }
}

// A file of the typed name is replaced only after Y, as S asks; a file that
// cannot be written is not asked about, and the save fails.
TEST(Clip, SaveAsksBeforeItReplacesAFile) {
    const std::string question = "text 10 340 14 That file already exists. Continue to save (Y/N)";
    const std::string refused = "text 10 340 14 Error renaming tmp file. Duplicate file? Hit any key to continue.";
    struct answer_case {
        const char* what;
        std::string keys;  // after the name
        bool read_only;
        bool replaced;
        std::string last_text;  // the last status-line text, after the clip's prompt
    };
    const answer_case cases[] = {
        // Other keys, function keys too, are ignored; the answer is taken in either case.
        {"Y", "x{F1}{#0}{#78}y", false, true, question},
        {"N", "{UP}N", false, false, question},
        {"read-only", " ", true, false, refused},
    };
    const bytes old_file = make_voc(bytes(100, 9));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const bytes input = recording(3000);
        write_bytes(dir / "IN.VOC", input);
        write_bytes(dir / "old.voc", old_file);
        if (c.read_only) fs::permissions(dir / "old.voc", fs::perms::owner_read);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  SOLD{ENTER}" + c.keys});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.bells(), c.read_only ? 3 : 0);
        const std::vector<std::string> texts = run.trace_with("text 10 340 14 ");
        const auto prompt = std::find(texts.begin(), texts.end(),
                                      "text 10 340 14 Enter filename or hit ENTER to abort [.VOC] : ");
        ASSERT_NE(prompt, texts.end());
        ASSERT_NE(prompt + 1, texts.end());
        EXPECT_EQ(prompt[1], c.last_text);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), question), c.read_only ? 0 : 1);

        // The old file keeps its own spelling; the clip file stays unless it was saved.
        const bytes clip = clip_of(input, 40, 50);
        std::vector<std::string> files = {"IN.VOC", "KDSUB.VOC", "old.voc"};
        if (!c.replaced) {
            files.insert(files.begin(), "CLPKEL.VOC");
            EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip);
        }
        EXPECT_EQ(list_dir(dir.path()), files);
        EXPECT_EQ(read_bytes(dir / "old.voc"), c.replaced ? clip : old_file);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
    }
}

TEST(Clip, ASaveThatCannotRenameKeepsTheClipFile) {
    // A directory of that name is neither deleted nor replaced.
    temp_dir dir;
    const bytes input = recording(3000);
    write_bytes(dir / "IN.VOC", input);
    fs::create_directories(dir / "PART.VOC" / "INSIDE");
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  SPART{ENTER} "});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Error renaming tmp file. Duplicate file? Hit any key to continue.").size(),
              1u);
    EXPECT_EQ(run.bells(), 3);
    EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(input, 40, 50));
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
}

TEST(Clip, ASaveOverAReadOnlyFileFailsAndLeavesIt) {
    // The delete before the rename leaves a read-only file in place, so the
    // rename fails as it does for any file still there.
    temp_dir dir;
    const bytes input = recording(3000);
    write_bytes(dir / "IN.VOC", input);
    write_bytes(dir / "OLD.VOC", bytes{9, 9});
    fs::permissions(dir / "OLD.VOC", fs::perms::owner_read);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  SOLD{ENTER} "});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Error renaming tmp file. Duplicate file? Hit any key to continue.").size(),
              1u);
    EXPECT_EQ(read_bytes(dir / "OLD.VOC"), (bytes{9, 9}));
    EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(input, 40, 50));
}

TEST(Clip, ASaveOverTheEditorsOwnFilesIsRefused) {
    struct refused_case {
        std::string typed;
        std::string message;
    };
    const std::string in_use = " is in use by the editor. Clip not saved. Hit any key to continue.";
    const refused_case cases[] = {
        {"KDSUB", "KDSUB.VOC" + in_use},
        {"kdsub.voc", "KDSUB.VOC" + in_use},
        {"./KDSUB.VOC", "KDSUB.VOC" + in_use},
        {".\\Kdsub.Voc", "KDSUB.VOC" + in_use},
        {"CLPKEL", "CLPKEL.VOC" + in_use},
        // Not there between commands, but the next paste or remove would write it.
        {"keldar.$$$", "KELDAR.$$$" + in_use},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const bytes input = recording(3000);
        write_bytes(dir / "IN.VOC", input);
        // The working copy must still be open and whole: the second cut removes.
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  S" + c.typed + "{ENTER} C  R"});
        ASSERT_EQ(run.status, 3) << c.typed << run.err;

        EXPECT_EQ(run.trace_with("text 10 340 14 " + c.message).size(), 1u) << c.typed;
        EXPECT_EQ(run.bells(), 3) << c.typed;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), removal_of(input, 40, 50)) << c.typed;
        EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(input, 40, 50)) << c.typed;
        // The removal is unsaved: kept for Ctrl+R.
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"CLPKEL.VOC", "IN.VOC", "KDSUB.VOC", "KDUNDO.$$$"}))
            << c.typed;
    }
}

TEST(Clip, AClipFileThatCannotBeCreatedIsReported) {
    // A directory in its place cannot be opened for writing.
    temp_dir dir;
    const bytes input = recording(3000);
    write_bytes(dir / "IN.VOC", input);
    fs::create_directory(dir / "CLPKEL.VOC");
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C   "});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Error opening clip file.    Hit any key to continue.").size(), 1u);
    EXPECT_EQ(run.bells(), 3);
    EXPECT_TRUE(run.trace_with("text 10 340 3 Done.  ").empty());
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
}

TEST(Clip, RemoveWithoutAScratchFileLeavesTheWorkingCopy) {
    temp_dir dir;
    const bytes input = recording(3000);
    write_bytes(dir / "IN.VOC", input);
    fs::create_directory(dir / "KELDAR.$$$");
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  R "});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Error opening clip file. Disk Full? Hit any key to continue.").size(), 1u);
    EXPECT_EQ(run.bells(), 3);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
    EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(input, 40, 50));
}

TEST(Clip, RemoveOnAFullDiskLeavesTheWorkingCopyAsItWas) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    const bytes input = recording(20000);  // 20033 bytes
    const bytes removed = removal_of(input, 54, 64);
    // The scratch file refused halfway, and refused only its last byte, which
    // shows when it is closed.
    for (size_t limit : {size_t{9000}, removed.size() - 1}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        install_limit_toggle(dir.path(), limit);
        // H at the clip menu sets the limit, the H of the command loop lifts
        // it; the second Remove then works on the working copy left open.
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C{RIGHT}{RIGHT}R{RIGHT}  HR HC  R"});
        ASSERT_EQ(run.status, 3) << limit << run.err;

        EXPECT_EQ(run.trace_with("text 10 340 14 Error writing tmp file. Disk Full? Hit any key to continue.").size(),
                  1u) << limit;
        EXPECT_EQ(run.bells(), 3) << limit;
        EXPECT_EQ(run.trace_with("clear").size(), 1u) << limit;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), removed) << limit;
    }
}

TEST(Clip, AClipTheDiskCannotTakeEndsTheProgram) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    temp_dir dir;
    const bytes input = recording(20000);
    write_bytes(dir / "IN.VOC", input);
    install_limit_toggle(dir.path(), 1000);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "HC " + repeat("{RIGHT}", 300) + " "});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("Error saving clipped area...possible disk full condition.\n\n\r"), std::string::npos);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
}

}  // namespace
