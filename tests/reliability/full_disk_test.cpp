// Every command that writes, run against a disk that fills up: a file-size
// limit set by a stand-in player when H is pressed (a limit below the
// working copy's size would stop the start-up copy itself). Each command
// either completes or says that it failed, on the status line, in the Load
// window, or as the fatal message its Part gives; the working copy is
// never replaced by a file the disk cut short, the user's files stay as
// they were, and no temporary file is left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step, 3)); }

const bytes original = recording(20000, 7);  // 20033 bytes
const bytes other = recording(30000, 5);     // the file Load and paste name

bool length_matches_size(const bytes& voc) { return voc.size() >= 31 && block_length(voc) == voc.size() - 31; }

struct full_disk_case {
    std::string label;
    std::string keys;   // after the H that sets the limit
    size_t limit;       // bytes
    int status;         // 3: the command ended and the script ran out
    std::string shown;  // a trace line, or (status 0 or 1) a part of standard output
    // The working copy afterwards: true when it must be the original.
    bool working_copy_kept;
    std::function<void(const fs::path&)> also = [](const fs::path&) {};
};

const std::string clip_error = "text 10 340 14 Error writing clip file. Disk full? Hit any key to continue.";
const std::string tmp_error = "text 10 340 14 Error writing tmp file. Disk Full? Hit any key to continue.";

TEST(FullDisk, EveryCommandThatWritesCompletesOrSaysItFailed) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    const full_disk_case cases[] = {
        {"reverse", "R", 10000, 3, clip_error, true},
        {"filter", "F5{ENTER}", 15000, 3, clip_error, true},
        // The 12.9 KB the window covers do not fit: they are kept in memory.
        {"filter's window", "F5{ENTER}", 5000, 3, clip_error, true},
        // Only the header is written, in place.
        {"sampling rate", "M100{ENTER}", 1000, 3, "text 138 40 14 100", false,
         [](const fs::path& dir) {
             const bytes now = read_bytes(dir / "KDSUB.VOC");
             bytes expected = original;
             expected[30] = 100;
             EXPECT_EQ(now, expected);
         }},
        // A clip smaller than a stream's buffer fails only when it is closed.
        {"clip saved", "C  SPART{ENTER}", 200, 1, "Error saving clipped area...possible disk full condition.\n\n\r",
         true, [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "PART.VOC")); }},
        {"clip removed", "C  R", 9000, 3, tmp_error, true},
        {"paste", "P OTHER{ENTER}", 25000, 3, tmp_error, true},
        // Save only renames; the copy that the next command makes back
        // cannot be written and says so, and the saved file stays whole.
        {"save, then reverse", "SSAVED{ENTER}R", 1000, 3,
         "text 10 340 14 Error copying SAVED.VOC to KDSUB.VOC.  Hit any key to continue.", false,
         [](const fs::path& dir) {
             EXPECT_EQ(read_bytes(dir / "SAVED.VOC"), original);
             EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
         }},
        {"load", "LOTHER{ENTER}", 20000, 3, "text 36 182 14 Error copying OTHER.VOC.  Hit any key to continue.",
         true},
        {"directory's window", "D{ENTER} ", 1000, 3, "text 61 72 15 Done. Hit any key to continue.", true},
    };
    for (const full_disk_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        write_bytes(dir / "OTHER.VOC", other);
        install_limit_toggle(dir.path(), c.limit);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "H" + c.keys});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.status == 3)
            EXPECT_EQ(run.trace_with(c.shown).size(), 1u);
        else
            EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;

        EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
        EXPECT_EQ(read_bytes(dir / "OTHER.VOC"), other);
        if (c.working_copy_kept) {
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), original);
        }
        for (const std::string& name : list_dir(dir.path())) {
            // Unsaved work is kept there on purpose.
            if (name == "KDUNDO.$$$") continue;
            EXPECT_FALSE(name.ends_with(".$$$")) << name << " left behind";
            // A fatal error leaves the clip file as it was at that moment.
            if (name == "CLPKEL.VOC" && c.status == 3) {
                EXPECT_TRUE(length_matches_size(read_bytes(dir / name)));
            }
        }
        c.also(dir.path());
    }
}

// A window whose covered area the disk cannot take closes all the same, and
// the screen is as it was before it opened; the H before the shot lifts the
// limit again, so that the shot can be written.
TEST(FullDisk, AWindowTheDiskCannotHoldClosesAndTheScreenComesBack) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    struct window_case {
        const char* what;
        std::string keys;  // open, then close
    };
    // Their areas: 34, 59, 15.5 and 12.9 KB.
    const window_case windows[] = {
        {"help", "{F1} "}, {"directory", "D{ENTER} "}, {"load", "L{ENTER}"}, {"filter", "F{ENTER}"}};
    for (const window_case& window : windows) {
        for (const size_t limit : {1000, 13000, 40000}) {
            SCOPED_TRACE(std::string(window.what) + " at " + std::to_string(limit) + " bytes");
            temp_dir dir;
            write_bytes(dir / "IN.VOC", original);
            install_limit_toggle(dir.path(), limit);
            const run_result run = run_keldar(
                dir.path(), {.args = {"IN"}, .keys = "{SHOT BEFORE.PNG}H" + window.keys + "H{SHOT AFTER.PNG}Q"});
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            if (run.status != 0) continue;
            EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
            EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"AFTER.PNG", "BEFORE.PNG", "IN.VOC", "bin"}));
        }
    }
}

// A limit exactly the recording's size still holds the working copy and a
// clip of the same size; one byte less does not, and says so at start-up.
TEST(FullDisk, ALimitEqualToTheRecordingsSizeIsEnough) {
    const std::string prlimit = "/usr/bin/prlimit";
    if (!fs::exists(prlimit)) GTEST_SKIP() << "prlimit is not installed";
    struct limit_case {
        size_t limit;
        int status;
        std::string out;
    };
    const limit_case cases[] = {
        {original.size(), 0, ""},
        {original.size() - 1, 1, "\n\rCould not find KDSUB.VOC\n\rMemory full?\n\r"},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.limit);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        const run_result run = run_keldar(
            dir.path(),
            {.args = {"--fsize=" + std::to_string(c.limit), KELDAR_EXE, "IN"}, .keys = "RQ", .program = prlimit});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(run.out.find(c.out), 0u) << run.out;
        if (c.out.empty()) {
            EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u);
        }
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"IN.VOC"});
    }
}

}  // namespace
