// ./run-sample, the first thing a new user runs: the editor on the bundled
// sample, in a scratch folder of its own, leaving nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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

// The run's trace, beside the scratch folder so that it holds only what run-sample leaves.
fs::path trace_of(const fs::path& scratch) {
    return scratch.parent_path() / (scratch.filename().string() + ".trace");
}

// ./run-sample with the build folder `build`, from `caller` as the current
// directory and with `scratch` as TMPDIR.
child_options sample_options(const fs::path& caller, const fs::path& scratch, const std::string& keys,
                             const fs::path& build) {
    child_options options{.argv = {std::string(KELDAR_SOURCE_DIR) + "/run-sample"}, .dir = caller};
    options.env = {{"KELDAR_BUILD_DIR", build.string()},
                   {"KELDAR_VIDEO", "headless"},
                   {"KELDAR_KEYS", keys},
                   {"KELDAR_TRACE", trace_of(scratch).string()},
                   {"TMPDIR", scratch.string()}};
    return options;
}

// Runs it to the end, by default with the build folder of these tests.
sample_run run_sample(const fs::path& caller, const fs::path& scratch, const std::string& keys,
                      const fs::path& build = KELDAR_BUILD_DIR) {
    const fs::path trace = trace_of(scratch);
    sample_run result{run_child(sample_options(caller, scratch, keys, build), 300), {}};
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
        ASSERT_EQ(kept.size(), 1u) << keys << ": " << ended.run.err;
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

// The parent of process `pid`, or 0 (also when it has ended).
pid_t parent_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t name_end = stat.rfind(')');
    int parent = 0;
    if (name_end == std::string::npos || std::sscanf(stat.c_str() + name_end, ") %*c %d", &parent) != 1) return 0;
    return parent;
}

// Whether /proc/locks lists a child of `parent` waiting for a flock on `file`.
bool flock_awaited(const fs::path& file, pid_t parent) {
    struct ::stat held;
    if (::stat(file.c_str(), &held) != 0) return false;
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return false;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, locks)) {
        int waiter = 0;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*d: -> FLOCK %*s %*s %d %x:%x:%lu", &waiter, &major, &minor, &inode) == 4)
            found = major == ::major(held.st_dev) && minor == ::minor(held.st_dev) && inode == held.st_ino &&
                    parent_of(waiter) == parent;
    }
    std::fclose(locks);
    return found;
}

// Two at once would configure one build folder at once, and one of them
// fail on the files the other writes: the second waits for the first.
TEST(RunSample, WaitsForAnotherBuildingInTheSameFolder) {
    const fs::path build = KELDAR_BUILD_DIR;
    const fs::path lock = build / "run-sample.lock";
    const int other = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    temp_dir caller, tmp;
    const fs::path scratch = tmp / "tmp";
    fs::create_directory(scratch);
    child_process waiting(sample_options(caller.path(), scratch, "Q", build));
    // A waiter found once is enough: the list read on a busy system can miss one.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool waited = false;
    while (!waited && waiting.running() && std::chrono::steady_clock::now() < bound) {
        waited = flock_awaited(lock, waiting.pid());
        if (!waited) ::usleep(10000);
    }
    EXPECT_TRUE(list_dir(scratch).empty());
    ::close(other);

    const child_result ended = waiting.wait(300);
    fs::remove(trace_of(scratch));
    EXPECT_TRUE(waited) << ended.out << ended.err;
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("run-sample: waiting for another run-sample to finish building in " + build.string()),
              std::string::npos)
        << ended.err;
    EXPECT_TRUE(list_dir(scratch).empty());
}

}  // namespace
