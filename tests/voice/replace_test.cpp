// The start and end of the reverse and filter passes, run as the built
// program: a clip file that cannot be made, the baseline trace painted back
// after Esc, a clip file that a full disk cut short, which must never
// replace the working copy, and a replacement whose rename fails.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "support/child_process.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

constexpr int BASELINE_ROW = 175;  // the white trace at scale 1

const char* const write_error = "text 10 340 14 Error writing clip file. Disk full? Hit any key to continue.";

std::vector<int> baseline(const std::vector<int>& screen) {
    if (screen.empty()) return {};
    auto row = screen.begin() + BASELINE_ROW * 640;
    return std::vector<int>(row, row + 640);
}

bytes recording(size_t samples) { return make_voc(numbered_samples(samples)); }

TEST(ClipPass, EscPaintsTheBaselineTraceBackOverTheProgressLine) {
    for (std::string command : {"R", "F5{ENTER}"}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording(2500));
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = command + "{~}{ESC}{SHOT screen.png}"});
        ASSERT_EQ(run.status, 3) << command;
        EXPECT_EQ(run.trace_with("text 10 340 14 Aborted.").size(), 1u) << command;
        const std::vector<int> row = baseline(read_shot(dir / "screen.png"));
        ASSERT_FALSE(row.empty()) << command;
        EXPECT_EQ(std::count(row.begin() + 1, row.begin() + 639, WHITE), 638) << command;
    }
}

struct full_disk_case {
    std::string command;
    size_t limit;         // the file-size limit during the command
    int progress_end;     // the progress line's last column; 0: not looked at
};

TEST(ClipPass, AClipFileTheDiskCutShortIsDeletedAndTheWorkingCopyStays) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    const bytes original = recording(20000);  // 20033 bytes
    const full_disk_case cases[] = {
        // Every block is taken, only the terminator is not; it shows when the
        // file is flushed. The progress line has reached its end then.
        {"R", 20032, 20000 * 639 / 20033},
        {"F5{ENTER}", 20033, 20001 * 639 / 20033},
        // Blocks refused halfway (the filter's window needs 12.9 KB of its own).
        {"R", 10000, 0},
        {"F5{ENTER}", 15000, 0},
    };
    for (const auto& c : cases) {
        const std::string label = c.command + " at " + std::to_string(c.limit);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        install_limit_toggle(dir.path(), c.limit);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "H" + c.command + "{SHOT screen.png} "});
        ASSERT_EQ(run.status, 3) << label << run.err;

        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), original) << label;
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC")) << label;
        EXPECT_EQ(run.trace_with(write_error).size(), 1u) << label;
        EXPECT_EQ(run.bells(), 3) << label;
        EXPECT_TRUE(run.trace_with("text 10 340 7 Done.").empty()) << label;
        EXPECT_TRUE(run.trace_with("text 10 340 14 Aborted.").empty()) << label;

        if (c.progress_end == 0) continue;
        const std::vector<int> row = baseline(read_shot(dir / "screen.png"));
        ASSERT_FALSE(row.empty()) << label;
        EXPECT_EQ(row[1], WHITE) << label;
        EXPECT_EQ(std::count(row.begin() + 2, row.begin() + c.progress_end + 1, MAGENTA), c.progress_end - 1)
            << label;
        EXPECT_NE(row[c.progress_end + 1], MAGENTA) << label;
    }
}

TEST(ClipPass, AfterAFullDiskTheWorkingCopyIsStillOpenForTheNextCommand) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    const bytes original = recording(3000);
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    install_limit_toggle(dir.path(), 2000);
    // The first R fails under the limit; the second H lifts it again.
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "HR HR"});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with(write_error).size(), 1u);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(original));
}

TEST(ClipPass, AClipFileThatCannotBeCreatedIsReportedAfterTheProcessingMessage) {
    // A directory in its place cannot be opened for writing.
    struct start_case {
        std::string command;
        int colour;  // of the processing message: the one in force
    };
    const start_case cases[] = {{"R", 7}, {"F5{ENTER}", 14}};
    for (const auto& c : cases) {
        temp_dir dir;
        const bytes input = recording(100);
        write_bytes(dir / "IN.VOC", input);
        fs::create_directory(dir / "CLPKEL.VOC");
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.command + " "});
        ASSERT_EQ(run.status, 3) << c.command;

        const std::string processing =
            "text 10 340 " + std::to_string(c.colour) + " Now processing...please wait (could take time).";
        const std::string error = "text 10 340 14 Error opening clip file.    Hit any key to continue.";
        const auto shown = std::find(run.trace.begin(), run.trace.end(), processing);
        ASSERT_NE(shown, run.trace.end()) << c.command;
        EXPECT_EQ(std::count(shown, run.trace.end(), error), 1) << c.command;
        EXPECT_EQ(run.bells(), 3) << c.command;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << c.command;
        EXPECT_TRUE(run.trace_with("clear").empty()) << c.command;
        EXPECT_TRUE(run.trace_with("text 10 340 14 Aborted.").empty()) << c.command;
    }
}

TEST(ClipPass, ARenameThatFailsEndsTheProgramAndLeavesTheClipFile) {
    // A stand-in for the player puts a directory where the working copy was:
    // reverse and filter read the open copy, go on when it cannot be deleted,
    // and the rename onto it fails.
    const std::string script = "rm -f KDSUB.VOC\nmkdir KDSUB.VOC\n";
    for (std::string command : {"R", "F5{ENTER}"}) {
        temp_dir dir;
        const bytes input = recording(2500);
        write_bytes(dir / "IN.VOC", input);
        stand_in_player(dir / "bin", script);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "H" + command});
        EXPECT_EQ(run.status, 1) << command << run.err;
        EXPECT_TRUE(run.out.ends_with("#2 Rename failed.\n\r")) << command << run.out;
        ASSERT_FALSE(run.trace.empty()) << command;
        EXPECT_EQ(run.trace.back(), "closegraph") << command;
        EXPECT_TRUE(fs::is_regular_file(dir / "CLPKEL.VOC")) << command;
        EXPECT_TRUE(fs::is_directory(dir / "KDSUB.VOC")) << command;
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input) << command;
    }
}

}  // namespace
