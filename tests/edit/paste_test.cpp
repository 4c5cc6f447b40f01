// P, run as the built program. Every expected working copy is built here:
// the paste column stands for the position column / time_scale * accuracy,
// with time_scale as the drawing computed it for the working copy's size.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/run.h"

namespace {

const char* const mark_prompt =
    "text 10 340 14 Move to BEG. Hit spacebar when done or Q to quit. R changes Keyboard rate";
const char* const open_error = "text 10 340 14 Error opening paste file. Hit any key to continue.";

// 2240 samples: column 630 stands for position 2240, the terminator's.
const bytes working = make_voc(numbered_samples(2240));
// Its own time-constant byte and a wrong block length, neither of them used.
bytes paste_file(size_t count) {
    bytes voc = make_voc(numbered_samples(count, 5, 200), 50);
    voc[27] = 0x77;
    return voc;
}

// The working copy with the paste file's samples (bytes 32 to its last but
// one) in front of the position of `column`; nothing when that lies past
// the terminator.
bytes pasted(const bytes& voc, const bytes& paste, int column) {
    const int32_t position = position_of(column, voc.size());
    const int32_t n = static_cast<int32_t>(voc.size()) - 33;
    bytes result(voc.begin(), voc.begin() + 32 + std::min(position, n + 1));
    if (position <= n && paste.size() > 33) result.insert(result.end(), paste.begin() + 32, paste.end() - 1);
    if (position <= n) result.insert(result.end(), voc.begin() + 32 + position, voc.end());
    set_block_length(result);
    return result;
}

TEST(Paste, TheSamplesGoInFrontOfThePositionOfTheMarkedColumn) {
    ASSERT_EQ(position_of(630, working.size()), 2240);
    struct column_case {
        std::string marking;  // after P, up to the space
        int column;
    };
    const column_case cases[] = {
        {" ", 40},
        {repeat("{LEFT}", 19) + " ", 2},
        {"R" + repeat("{RIGHT}", 59) + " ", 630},   // in front of the terminator
        {repeat("{RIGHT}", 300) + " ", 638},        // past it: nothing goes in
    };
    const bytes paste = paste_file(300);
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", working);
        write_bytes(dir / "PASTE.VOC", paste);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "P" + c.marking + "PASTE{ENTER}"});
        ASSERT_EQ(run.status, 3) << c.marking << run.err;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), pasted(working, paste, c.column)) << c.column;
        EXPECT_EQ(read_bytes(dir / "PASTE.VOC"), paste) << c.column;
        EXPECT_FALSE(fs::exists(dir / "KELDAR.$$$")) << c.column;
        EXPECT_EQ(run.trace_with("clear").size(), 1u) << c.column;
        EXPECT_EQ(run.trace_with("text 10 340 14 Enter name of file to PASTE to or ENTER to abort [.VOC] >").size(), 1u);
        EXPECT_EQ(run.trace_with("text 10 340 14 Now pasting file...").size(), 1u);
    }
}

// Divided by time_scale first, then multiplied by the accuracy: the other
// order would put the samples in one position later.
TEST(Paste, TheColumnIsDividedByTheTimeScaleBeforeTheAccuracyMultiplies) {
    struct rule_case {
        std::string accuracy;  // the switch
        size_t file_size;
        int rights;            // slow steps from column 40
        int32_t position;
    };
    const rule_case cases[] = {
        {"/A7", 639, 41, 121},    // column 122
        {"/A11", 213, 25, 29},    // column 90
        {"/A1.3", 213, 55, 49},   // column 150
    };
    const bytes paste = paste_file(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accuracy);
        const bytes voc = make_voc(numbered_samples(c.file_size - 33));
        bytes expected(voc.begin(), voc.begin() + 32 + c.position);
        expected.insert(expected.end(), paste.begin() + 32, paste.end() - 1);
        expected.insert(expected.end(), voc.begin() + 32 + c.position, voc.end());
        set_block_length(expected);

        temp_dir dir;
        write_bytes(dir / "IN.VOC", voc);
        write_bytes(dir / "PASTE.VOC", paste);
        run_result run = run_keldar(dir.path(), {.args = {"IN", c.accuracy},
                                                 .keys = "P" + repeat("{RIGHT}", c.rights) + " PASTE{ENTER}"});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), expected);
    }
}

TEST(Paste, WhatThePasteFileHoldsAfterItsHeaderIsPasted) {
    struct file_case {
        std::string what;
        bytes content;  // of PASTE.VOC; empty with `typed` naming another file
        std::string typed;
        bytes inserted;
    };
    const bytes sound_voc = paste_file(50), sound_snd = make_voc(numbered_samples(70, 3, 1));
    const file_case cases[] = {
        {"a header and a terminator", make_voc({}), "PASTE", {}},
        {"shorter than a header", bytes(20, 9), "PASTE", {}},
        {"empty", {}, "PASTE", {}},
        {"no dot: .VOC added", {}, "SOUND", sound_voc},
        {"found in any case", {}, "sound", sound_voc},
        {"a dot: as typed", {}, "SOUND.SND", sound_snd},
        {"the working copy itself", {}, "KDSUB", working},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", working);
        write_bytes(dir / "SOUND.VOC", sound_voc);
        write_bytes(dir / "SOUND.SND", sound_snd);
        if (c.typed == "PASTE") write_bytes(dir / "PASTE.VOC", c.content);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "P " + c.typed + "{ENTER}"});
        ASSERT_EQ(run.status, 3) << c.what << run.err;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), pasted(working, c.inserted, 40)) << c.what;
        EXPECT_EQ(run.trace_with("clear").size(), 1u) << c.what;
    }
}

// Cut short by someone else after its size was taken: the paste takes what
// the file still holds, and nothing that was never in it.
TEST(Paste, APasteFileCutShortWhileItIsReadGivesWhatItHolds) {
    // Long enough that the copy is still reading it when it is cut; no
    // sample is 255, which an end of file written as a sample would be.
    bytes samples(8'000'000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 251);
    const bytes paste_file = make_voc(samples);
    // The cut is made from outside at the file's first read, which a busy
    // machine can delay until the copy has read it all; such a run missed
    // the moment and is made again, and only the run that caught it is
    // checked.
    constexpr int RUNS = 5;
    for (int runs = 1; runs <= RUNS; ++runs) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", working);
        write_bytes(dir / "PASTE.VOC", paste_file);

        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, (dir / "PASTE.VOC").c_str(), IN_ACCESS), 0);
        // At its first read, the file is cut to its header and 1000 samples.
        std::thread cutter([&] {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 60'000) == 1) fs::resize_file(dir / "PASTE.VOC", 32 + 1000);
        });
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "P PASTE{ENTER}"});
        cutter.join();
        close(watch);
        const bytes result = read_bytes(dir / "KDSUB.VOC");
        if (run.status == 3 && result.size() == working.size() + samples.size()) continue;

        ASSERT_EQ(run.status, 3) << run.err;
        ASSERT_GE(result.size(), working.size() + 1000);
        const bytes inserted(samples.begin(), samples.begin() + static_cast<long>(result.size() - working.size()));
        EXPECT_EQ(result, pasted(working, make_voc(inserted), 40));
        return;
    }
    ADD_FAILURE() << "in " << RUNS << " runs the file was never cut while it was read";
}

TEST(Paste, APasteFileThatCannotBeOpenedChangesNothing) {
    struct unopened_case {
        std::string what;
        std::string typed;
        bool read_only;
    };
    const unopened_case cases[] = {
        {"missing", "NOSUCH", false},
        {"read-only", "PASTE", true},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", working);
        write_bytes(dir / "PASTE.VOC", paste_file(100));
        if (c.read_only) fs::permissions(dir / "PASTE.VOC", fs::perms::owner_read);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "P " + c.typed + "{ENTER} "});
        ASSERT_EQ(run.status, 3) << c.what << run.err;
        EXPECT_EQ(run.trace_with(open_error).size(), 1u) << c.what;
        EXPECT_EQ(run.bells(), 3) << c.what;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), working) << c.what;
        EXPECT_TRUE(run.trace_with("clear").empty()) << c.what;
    }
}

TEST(Paste, NoScratchFileChangesNothing) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", working);
    write_bytes(dir / "PASTE.VOC", paste_file(100));
    fs::create_directory(dir / "KELDAR.$$$");
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "P PASTE{ENTER} "});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Error opening tmp file. Disk Full? Hit any key to continue.").size(), 1u);
    EXPECT_EQ(run.bells(), 3);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), working);
    EXPECT_TRUE(run.trace_with("clear").empty());
}

TEST(Paste, QOrAnEmptyNameLeavesTheScreenAndTheWorkingCopy) {
    for (std::string keys : {"Q", "{RIGHT}R{RIGHT}Q", " {ENTER}"}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", working);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT main.png}P" + keys + "{SHOT after.png}"});
        ASSERT_EQ(run.status, 3) << keys << run.err;
        EXPECT_EQ(read_bytes(dir / "main.png"), read_bytes(dir / "after.png")) << keys;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), working) << keys;
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "KDSUB.VOC", "after.png", "main.png"}));
        EXPECT_TRUE(run.trace_with("clear").empty()) << keys;
    }
}

TEST(Paste, RShowsItsRateThenThePastePromptAgain) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", working);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "PRRQ"});
    ASSERT_EQ(run.status, 3) << run.err;
    std::vector<std::string> shown;
    for (const auto& line : run.trace)
        if (line.rfind("text 10 340 ", 0) == 0 || line.rfind("sleep", 0) == 0) shown.push_back(line);
    const std::vector<std::string> expected = {
        mark_prompt, "text 10 340 14 NOW FAST KEY RATE.", "sleep 1", mark_prompt,
        "text 10 340 14 NOW SLOW KEY RATE.", "sleep 1", mark_prompt,
    };
    EXPECT_EQ(shown, expected);
}

TEST(Paste, ThePasteColumnIsKeptApartFromTheCutColumns) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", working);
    const bytes paste = paste_file(300);
    write_bytes(dir / "PASTE.VOC", paste);
    // Paste left at 50, the cut at 46; both pastes then go in at 50.
    const std::string keys = "P" + repeat("{RIGHT}", 5) + "QC" + repeat("{RIGHT}", 3) + "  x" +
                             "P PASTE{ENTER}P PASTE{ENTER}";
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), pasted(pasted(working, paste, 50), paste, 50));
    const bytes clip = read_bytes(dir / "CLPKEL.VOC");
    ASSERT_GT(clip.size(), 33u);
    EXPECT_EQ(clip[32], working[32 + position_of(46, working.size())]);
}

TEST(Paste, APasteTheDiskCannotTakeLeavesTheWorkingCopyAsItWas) {
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is not installed";
    const bytes big = paste_file(20000), small = paste_file(10);
    const size_t full_size = pasted(working, big, 40).size();
    // Refused halfway, and refused only the last byte, which shows when the
    // scratch file is closed.
    for (size_t limit : {size_t{9000}, full_size - 1}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", working);
        write_bytes(dir / "BIG.VOC", big);
        write_bytes(dir / "SMALL.VOC", small);
        // The working copy stays open: the small paste after the error works.
        run_result run = run_keldar(dir.path(), {.args = {"--fsize=" + std::to_string(limit), KELDAR_EXE, "IN"},
                                                 .keys = "P BIG{ENTER} P SMALL{ENTER}",
                                                 .program = "/usr/bin/prlimit"});
        ASSERT_EQ(run.status, 3) << limit << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 14 Error writing tmp file. Disk Full? Hit any key to continue.").size(),
                  1u) << limit;
        EXPECT_EQ(run.bells(), 3) << limit;
        EXPECT_EQ(run.trace_with("clear").size(), 1u) << limit;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), pasted(working, small, 40)) << limit;
        EXPECT_FALSE(fs::exists(dir / "KELDAR.$$$")) << limit;
    }
}

}  // namespace
