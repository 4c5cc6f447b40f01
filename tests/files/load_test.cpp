// L, run as the built program: the file named in the window becomes the
// working copy, and every refusal leaves the screen and the working copy
// as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

// A recording whose bytes tell it apart from one made with another seed.
bytes recording(size_t samples, uint8_t seed) { return make_voc(numbered_samples(samples, seed, 1), seed); }

// No player but the one a test puts into the run's bin folder.
const std::map<std::string, std::string> bare_path = {{"PATH", "/usr/bin:/bin"}};

// The client area of the "Load File" window starts at (21, 162).
const std::string error_line = "text 36 182 14 ";

TEST(Load, TheNamedFileBecomesTheWorkingCopyAndIsShown) {
    struct load_case {
        std::string typed, on_disk, shown;
    };
    const load_case cases[] = {
        {"frog", "FROG.VOC", "FROG.VOC"},
        {"FROG.SND", "FROG.SND", "FROG.SND"},
        // The dot in the directory part stops the default extension.
        {"SUB.D\\FROG", "SUB.D/FROG", "SUB.D\\FROG"},
        // Shell syntax is only part of a name: nothing is run.
        // Shortened on the screen to the room before the scale factor.
        {"X;TOUCH P.VOC", "X;TOUCH P.VOC", "X;TOUCH~.VOC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", recording(3000, 3));
        fs::create_directory(dir / "SUB.D");
        write_bytes(dir / c.on_disk, recording(5000, 7));
        // The script runs out afterwards, which leaves the working copy on disk.
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "L" + c.typed + "{ENTER}"});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), recording(5000, 7));
        EXPECT_EQ(run.bells(), 0);

        // The screen is cleared and drawn afresh under the new name.
        const auto after_clear = std::find(run.trace.begin(), run.trace.end(), "clear");
        ASSERT_NE(after_clear, run.trace.end());
        EXPECT_NE(std::find(after_clear, run.trace.end(), "text 150 25 14 " + c.shown), run.trace.end());

        std::vector<std::string> expected = {"FROGS.VOC", "KDSUB.VOC", "SUB.D"};
        if (c.on_disk.find('/') == std::string::npos) expected.push_back(c.on_disk);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_dir(dir.path()), expected);
    }
}

TEST(Load, ARefusalChangesNothing) {
    struct refusal_case {
        const char* what;
        std::string keys;     // after L
        std::string message;  // "" for none
    };
    const refusal_case cases[] = {
        {"Enter alone", "{ENTER}", ""},
        {"missing", "NOPE{ENTER}{UP}", "Error opening NOPE.VOC.  Hit any key to continue."},
        {"a directory", "SUB.VOC{ENTER}{UP}", "Error opening SUB.VOC.  Hit any key to continue."},
        {"too short for a header", "short{ENTER}{UP}",
         "Error: short.VOC is not a voice file.  Hit any key to continue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", recording(3000, 3));
        write_bytes(dir / "SHORT.VOC", bytes(31, 1));
        fs::create_directory(dir / "SUB.VOC");
        // The second code of Up is H: were it left over, it would start the player.
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"},
                                                 .keys = "{SHOT BEFORE.PNG}L" + c.keys + "{SHOT AFTER.PNG}",
                                                 .env = bare_path});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), recording(3000, 3));
        EXPECT_EQ(run.trace_with("clear").size(), 0u);
        EXPECT_EQ(run.trace_with("spawn ").size(), 0u);
        if (c.message.empty()) {
            EXPECT_EQ(run.bells(), 0);
            EXPECT_EQ(run.trace_with(error_line).size(), 0u);
        } else {
            EXPECT_EQ(run.bells(), 3);
            EXPECT_EQ(run.trace_with(error_line), std::vector<std::string>{error_line + c.message});
        }
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"AFTER.PNG", "BEFORE.PNG", "FROGS.VOC",
                                                                   "KDSUB.VOC", "SHORT.VOC", "SUB.VOC"}));
    }
}

// A copy the disk does not take in full is noticed, by Load and by the
// command that makes the working copy again after a save: nothing changes
// and no half-written file is left behind.
TEST(Load, ACopyThatFailsChangesNothing) {
    struct copy_case {
        const char* what;
        std::string keys;     // after an H that sets the size limit
        std::string message;  // the trace line of the error
        std::string holds_the_recording;
        std::vector<std::string> files;
    };
    const copy_case cases[] = {
        {"load", "LBIG{ENTER}{UP}", error_line + "Error copying BIG.VOC.  Hit any key to continue.", "KDSUB.VOC",
         {"AFTER.PNG", "BEFORE.PNG", "BIG.VOC", "FROGS.VOC", "KDSUB.VOC", "bin"}},
        {"after a save", "SNEW{ENTER}M{UP}",
         "text 10 340 14 Error copying NEW.VOC to KDSUB.VOC.  Hit any key to continue.", "NEW.VOC",
         {"AFTER.PNG", "BEFORE.PNG", "BIG.VOC", "FROGS.VOC", "NEW.VOC", "bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        // Larger than the limit; the window's saved area, the screenshots
        // and the trace stay below it.
        write_bytes(dir / "FROGS.VOC", recording(60000, 3));
        write_bytes(dir / "BIG.VOC", recording(60000, 7));
        install_limit_toggle(dir.path(), 40000);
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"},
                                                 .keys = "{SHOT BEFORE.PNG}H" + c.keys + "{SHOT AFTER.PNG}",
                                                 .env = bare_path});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.bells(), 3);
        EXPECT_EQ(std::count(run.trace.begin(), run.trace.end(), c.message), 1);
        EXPECT_EQ(run.trace_with("clear").size(), 0u);
        EXPECT_EQ(list_dir(dir.path()), c.files);
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
        EXPECT_EQ(read_bytes(dir / c.holds_the_recording), recording(60000, 3));
    }
}

}  // namespace
