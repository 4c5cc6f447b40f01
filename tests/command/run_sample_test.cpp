// ./run-sample, the first thing a new user runs: the editor on the bundled
// sample, in a scratch folder of its own, leaving nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "support/child_process.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

struct sample_run {
    child_result run;
    std::vector<std::string> trace;
};

// Runs ./run-sample with the build folder `build` (by default that of
// these tests), from `caller` as the current directory and with `scratch`
// as TMPDIR.
sample_run run_sample(const fs::path& caller, const fs::path& scratch, const std::string& keys,
                      const fs::path& build = KELDAR_BUILD_DIR) {
    const fs::path trace = scratch.parent_path() / (scratch.filename().string() + ".trace");
    child_options options{.argv = {std::string(KELDAR_SOURCE_DIR) + "/run-sample"}, .dir = caller};
    options.env = {{"KELDAR_BUILD_DIR", build.string()},
                   {"KELDAR_VIDEO", "headless"},
                   {"KELDAR_KEYS", keys},
                   {"KELDAR_TRACE", trace.string()},
                   {"TMPDIR", scratch.string()}};
    sample_run result{run_child(options, 300), {}};
    if (fs::exists(trace)) {
        std::istringstream lines(read_text(trace));
        for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
        fs::remove(trace);
    }
    return result;
}

TEST(RunSample, ShowsTheSampleUnderItsShortNameAndLeavesNothingBehind) {
    const fs::path samples = fs::path(KELDAR_SOURCE_DIR) / "samples";
    const std::vector<std::string> samples_before = list_dir(samples);
    temp_dir caller, tmp;
    const fs::path scratch = tmp / "tmp";
    fs::create_directory(scratch);
    const fs::path shot = tmp / "shot.png";

    const sample_run ended = run_sample(caller.path(), scratch, "{SHOT " + shot.string() + "}Q");
    EXPECT_EQ(ended.run.status, 0) << ended.run.out << ended.run.err;
    // The name follows "File displayed: " as the editor was given it.
    EXPECT_NE(std::find_if(ended.trace.begin(), ended.trace.end(),
                           [](const std::string& line) {
                               return line.starts_with("text 150 25 ") && line.ends_with(" HELLO.VOC");
                           }),
              ended.trace.end());
    EXPECT_EQ(read_shot(shot).size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    EXPECT_TRUE(list_dir(caller.path()).empty());
    EXPECT_TRUE(list_dir(scratch).empty());
    EXPECT_EQ(list_dir(samples), samples_before);

    // An end that is not Q gives its status and, with nothing unsaved,
    // leaves nothing either.
    const sample_run cut_short = run_sample(caller.path(), scratch, "x");
    EXPECT_EQ(cut_short.run.status, 3) << cut_short.run.err;
    EXPECT_TRUE(list_dir(caller.path()).empty());
    EXPECT_TRUE(list_dir(scratch).empty());
}

TEST(RunSample, KeepsItsFolderWhenTheEditorLeftSomethingOfTheUsers) {
    // A saved file, and unsaved work kept for Ctrl+R, would go with it.
    for (const std::string keys : {"RSOUT{ENTER}Q", "R"}) {
        temp_dir caller, tmp;
        const fs::path scratch = tmp / "tmp";
        fs::create_directory(scratch);
        const sample_run ended = run_sample(caller.path(), scratch, keys);
        const std::vector<std::string> kept = list_dir(scratch);
        ASSERT_EQ(kept.size(), 1u) << keys;
        EXPECT_NE(ended.run.err.find("run-sample: what the editor left is kept in " + (scratch / kept[0]).string()),
                  std::string::npos)
            << keys << ": " << ended.run.err;
        EXPECT_TRUE(fs::exists(scratch / kept[0] / (keys == "R" ? "KDUNDO.$$$" : "OUT.VOC"))) << keys;
    }
}

// A configure cut short leaves its cache but no build files; the next
// ./run-sample configures again and builds, where a build alone would stop
// at the missing Makefile.
TEST(RunSample, BuildsInAFolderThatAConfigureLeftHalfDone) {
    temp_dir build, caller, tmp;
    const fs::path scratch = tmp / "tmp";
    fs::create_directory(scratch);
    child_options configure{.argv = {KELDAR_CMAKE, "-S", KELDAR_SOURCE_DIR, "-B", build.path().string()},
                            .dir = caller.path()};
    const child_result configured = run_child(configure, 300);
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    fs::remove(build / "Makefile");

    const sample_run ended = run_sample(caller.path(), scratch, "Q", build.path());
    EXPECT_EQ(ended.run.status, 0) << ended.run.out << ended.run.err;
    EXPECT_TRUE(fs::exists(build / "keldar"));
    EXPECT_TRUE(fs::exists(build / "VPLAY.EXE"));
    // A plain configure builds no test.
    EXPECT_FALSE(fs::exists(build / "tests"));
}

}  // namespace
