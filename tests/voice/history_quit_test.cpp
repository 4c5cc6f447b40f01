// Q leaves the folder as the DOS program did, and still keeps a way back:
// the recording it discards waits outside the folder, in the state folder's
// KDQUIT.$$$, for Ctrl+R at a later start in the same folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step, uint8_t time_constant = 166) {
    return make_voc(numbered_samples(count, step), time_constant);
}

const bytes original = recording(3000, 7);
const bytes other = recording(1200, 5, 131);

// What a plain run of `keys` on IN.VOC saves.
bytes made(const std::string& keys) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
    return read_bytes(dir / "OUT.VOC");
}

fs::path quit_folder() { return fs::path(std::getenv("XDG_STATE_HOME")) / "keldar" / "KDQUIT.$$$"; }

// The entries Q kept from every folder.
size_t entries_kept() { return fs::exists(quit_folder()) ? list_dir(quit_folder()).size() : 0; }

// A start in `dir` on OTHER.VOC pressing Ctrl+R `times` times, saving what
// each brought back as B1.VOC, B2.VOC, ...
run_result bring_back(const fs::path& dir, int times, const std::map<std::string, std::string>& env = {}) {
    std::string keys;
    for (int i = 1; i <= times; ++i) keys += "{#18}SB" + std::to_string(i) + "{ENTER}";
    return run_keldar(dir, {.args = {"OTHER"}, .keys = keys + "Q", .env = env});
}

std::vector<std::string> brought_back_names(const run_result& run) {
    std::vector<std::string> names;
    for (const std::string& line : run.trace_with("text 10 340 7 Brought back: ")) names.push_back(line.substr(28));
    return names;
}

void fill(const fs::path& dir) {
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
}

TEST(QuitKeeps, TheDiscardedRecordingComesBackAtTheNextStartHere) {
    struct quit_case {
        std::string label;
        std::vector<std::string> runs;  // on IN, each ended by Q
        std::vector<std::string> back;  // what Ctrl+R brings, newest first: the keys that make it
        std::vector<std::string> names;
    };
    const quit_case cases[] = {
        {"a change", {"RQ"}, {"R"}, {"IN.VOC"}},
        {"nothing unsaved keeps nothing", {"Q", "R{#26}Q", "RSSAVED{ENTER}Q"}, {}, {}},
        {"a Load over unsaved work keeps that too",
         {"RLOTHER{ENTER}F40{ENTER}Q"},
         {"LOTHER{ENTER}F40{ENTER}", "R"},
         {"OTHER.VOC", "IN.VOC"}},
        {"a Load over nothing unsaved keeps only the end", {"LOTHER{ENTER}RQ"}, {"LOTHER{ENTER}R"}, {"OTHER.VOC"}},
        {"newest first", {"RQ", "M200{ENTER}Q"}, {"M200{ENTER}", "R"}, {"IN.VOC", "IN.VOC"}},
    };
    for (const quit_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        fill(dir.path());
        for (const std::string& keys : c.runs) {
            const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
            ASSERT_EQ(run.status, 0) << keys << run.err;
            EXPECT_EQ(run.err, "");
            // Nothing of the editor's stays in the folder.
            EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
            EXPECT_FALSE(fs::exists(dir / "KDUNDO.$$$"));
        }
        const int times = static_cast<int>(c.back.size()) + 1;
        const run_result run = bring_back(dir.path(), times);
        ASSERT_EQ(run.status, 0) << run.err;
        // The start offers only what other ends kept; Ctrl+R rings once nothing is left.
        EXPECT_TRUE(run.trace_with("text 10 340 14 Unsaved ").empty());
        EXPECT_EQ(run.bells(), 1);
        EXPECT_EQ(brought_back_names(run), c.names);
        for (size_t i = 0; i < c.back.size(); ++i)
            EXPECT_EQ(read_bytes(dir / ("B" + std::to_string(i + 1) + ".VOC")), made(c.back[i])) << i;
    }
}

TEST(QuitKeeps, WhatOtherEndsKeptComesFirstAndOtherFoldersKeepTheirOwn) {
    temp_dir dir, elsewhere;
    fill(dir.path());
    fill(elsewhere.path());
    ASSERT_EQ(run_keldar(dir.path(), {.args = {"IN"}, .keys = "RQ"}).status, 0);
    ASSERT_EQ(run_keldar(elsewhere.path(), {.args = {"IN"}, .keys = "M200{ENTER}Q"}).status, 0);
    // The key script running out keeps the work in the folder.
    ASSERT_EQ(run_keldar(dir.path(), {.args = {"IN"}, .keys = "F40{ENTER}"}).status, 3);

    const run_result run = bring_back(dir.path(), 3);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Unsaved IN.VOC of ").size(), 1u);
    EXPECT_EQ(read_bytes(dir / "B1.VOC"), made("F40{ENTER}"));
    EXPECT_EQ(read_bytes(dir / "B2.VOC"), made("R"));
    EXPECT_EQ(run.bells(), 1);
    // The other folder's waits there.
    EXPECT_EQ(bring_back(elsewhere.path(), 1).bells(), 0);
    EXPECT_EQ(read_bytes(elsewhere / "B1.VOC"), made("M200{ENTER}"));
}

TEST(QuitKeeps, TheNewestEightStay) {
    temp_dir dir;
    fill(dir.path());
    // Nine recordings, each another rate.
    for (int rate = 1; rate <= 9; ++rate)
        ASSERT_EQ(run_keldar(dir.path(), {.args = {"IN"}, .keys = "M" + std::to_string(rate) + "{ENTER}Q"}).status, 0);
    EXPECT_EQ(entries_kept(), 8u);
    const run_result run = bring_back(dir.path(), 9);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.bells(), 1);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(read_bytes(dir / ("B" + std::to_string(i) + ".VOC"))[30], 10 - i) << i;
}

TEST(QuitKeeps, AStateFolderOnAnotherFileSystemGetsACopy) {
    other_file_system_dir state;
    temp_dir dir;
    fill(dir.path());
    const std::map<std::string, std::string> env = {{"XDG_STATE_HOME", state.path().string()}};
    ASSERT_EQ(run_keldar(dir.path(), {.args = {"IN"}, .keys = "RQ", .env = env}).status, 0);
    const fs::path entries = state / "keldar" / "KDQUIT.$$$";
    ASSERT_EQ(list_dir(entries).size(), 1u);
    EXPECT_EQ(read_bytes(entries / list_dir(entries)[0] / "WORK.VOC"), made("R"));
    const run_result run = bring_back(dir.path(), 1, env);
    EXPECT_EQ(brought_back_names(run), (std::vector<std::string>{"IN.VOC"}));
    EXPECT_EQ(read_bytes(dir / "B1.VOC"), made("R"));
}

TEST(QuitKeeps, WhereItCannotBeKeptQStillEndsAndSaysSo) {
    temp_dir dir, state;
    fill(dir.path());
    // A file where the state folder's keldar folder would be.
    write_bytes(state / "keldar", {});
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "RQ", .env = {{"XDG_STATE_HOME", state.path().string()}}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "keldar: the discarded recording could not be kept: Not a directory\n");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "OTHER.VOC"}));
}

TEST(QuitKeeps, TheDefaultStateFolderIsInTheHomeFolder) {
    // As the README tells it: a reverse discarded by Q, then brought back.
    temp_dir dir, home;
    fs::copy_file(sample_voc(), dir / "HELLO.VOC");
    const std::map<std::string, std::string> env = {{"HOME", home.path().string()}, {"XDG_STATE_HOME", ""}};
    ASSERT_EQ(run_keldar(dir.path(), {.args = {"HELLO"}, .keys = "RQ", .env = env}).status, 0);
    EXPECT_TRUE(fs::is_directory(home / ".local" / "state" / "keldar" / "KDQUIT.$$$"));
    ASSERT_EQ(run_keldar(dir.path(), {.args = {"HELLO"}, .keys = "{#18}SOUT{ENTER}Q", .env = env}).status, 0);
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), reversed(read_bytes(sample_voc())));
}

}  // namespace
