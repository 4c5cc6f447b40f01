// Editors in one folder would share its working copy, so that one's Save
// could write the other's recording over the user's file. The first editor
// holds the folder; a second one there, by any path, leaves at once and
// touches nothing, while editors in other folders work as ever. A start-up
// that holds the folder clears away temporary files a run ended too early
// to remove.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step, 3)); }

const bytes one = recording(3000, 7);
const bytes two = recording(4000, 5);

TEST(OneEditorPerFolder, ASecondEditorThereIsRefusedAndTheFirstGoesOnUnharmed) {
    temp_dir dir, other_dir, bin;
    write_bytes(dir / "ONE.VOC", one);
    write_bytes(dir / "TWO.VOC", two);
    write_bytes(other_dir / "TWO.VOC", two);
    fs::create_directory_symlink(dir.path(), bin / "LINKED");

    // The first editor plays, and its player waits for GO; it notes the
    // files it was given open, which must not include the folder's lock.
    const fs::path playing = bin / "PLAYING", go = bin / "GO", open_files = bin / "FDS";
    const std::string script = "readlink /proc/$$/fd/* > '" + open_files.string() + "'\n" +
                               "touch '" + playing.string() + "'\n" +
                               "i=0\n" +
                               "while [ ! -e '" + go.string() + "' ] && [ $i -lt 600 ]; do\n" +
                               "  sleep 0.1; i=$((i+1))\n" +
                               "done\n";
    const fs::path player = stand_in_player(bin / "bin", script);
    child_options first{.argv = {KELDAR_EXE, "ONE"}, .dir = dir.path()};
    first.env = {{"KELDAR_VIDEO", "headless"},
                 {"KELDAR_KEYS", "HSONE{ENTER}YQ"},
                 {"PATH", player.string() + ":/usr/bin:/bin"}};
    child_process editor(first);
    ASSERT_TRUE(wait_for_file(playing, editor));
    // As if a window of the first editor were open.
    write_bytes(dir / "TMP1.$$$", {1, 2, 3});
    const std::vector<std::string> before = list_dir(dir.path());

    for (const fs::path& folder : {dir.path(), bin / "LINKED"}) {
        SCOPED_TRACE(folder);
        const run_result second = run_keldar(folder, {.args = {"TWO"}, .keys = "RQ"});
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, "keldar: another editor is working in this folder\n");
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(list_dir(dir.path()), before);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), one);
        EXPECT_EQ(read_bytes(dir / "TMP1.$$$"), (bytes{1, 2, 3}));
    }

    const run_result elsewhere = run_keldar(other_dir.path(), {.args = {"TWO"}, .keys = "SSAVED{ENTER}Q"});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.out << elsewhere.err;
    EXPECT_EQ(read_bytes(other_dir / "SAVED.VOC"), two);

    write_bytes(go, {});
    const child_result ended = editor.wait(60);
    // After its Save there is no working copy to delete, a normal end.
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    EXPECT_EQ(read_bytes(dir / "ONE.VOC"), one);
    EXPECT_EQ(read_bytes(dir / "TWO.VOC"), two);
    const std::string given = read_text(open_files);
    EXPECT_EQ(given.find(dir.path().string() + "\n"), std::string::npos) << given;
    fs::remove(dir / "TMP1.$$$");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"ONE.VOC", "TWO.VOC"}));
}

TEST(OneEditorPerFolder, StartUpRemovesOnlyTheTemporaryFilesOfEarlierRuns) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", one);
    const std::vector<std::string> stale = {"COPYa1B2c3.$$$", "TMP1.$$$", "TMP65535.$$$"};
    // Names the editor never makes.
    const std::vector<std::string> kept = {"COPY.$$$", "COPYabcdefg.$$$", "TMP.$$$", "TMP0.$$$", "TMP01.$$$",
                                           "TMP65536.$$$", "TMPX.$$$", "tmp1.$$$", "TMP1.VOC"};
    for (const auto& names : {stale, kept})
        for (const std::string& name : names) write_bytes(dir / name, {9});
    fs::permissions(dir / "TMP1.$$$", fs::perms::owner_read);

    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "Q"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> expected = kept;
    expected.push_back("IN.VOC");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_dir(dir.path()), expected);
    EXPECT_EQ(read_bytes(dir / "IN.VOC"), one);
}

}  // namespace
