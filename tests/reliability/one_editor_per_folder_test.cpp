// Editors in one folder would share its working copy, so that one's Save
// could write the other's recording over the user's file. The first editor
// holds the folder; a second one there, by any path, leaves at once and
// touches nothing, while editors in other folders work as ever. Where the
// folder cannot be locked (a folder we may not read, a file system without
// flock) a lock file does it, and where neither can be had no editor
// starts. A start-up that holds the folder clears away temporary files a
// run ended too early to remove.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step, 3)); }

const bytes one = recording(3000, 7);
const bytes two = recording(4000, 5);

const std::string lock_file = "KDLOCK.$$$";
const std::string another_editor = "keldar: another editor is working in this folder";

// Who starts an editor: root or the unprivileged user, and whether its
// flock fails as on a file system without one.
struct starter {
    bool as_root;
    bool flock_fails;
};

std::map<std::string, std::string> environment_of(const starter& who, std::map<std::string, std::string> env) {
    return who.flock_fails ? with_flock_failing(std::move(env)) : env;
}

run_result run_by(const starter& who, const fs::path& dir, run_options options) {
    options.env = environment_of(who, options.env);
    return run_as(who.as_root, dir, options);
}

std::string host_name() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The process id of a process that has ended.
pid_t a_gone_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// An editor started on ONE.VOC in `dir` that plays, its stand-in player
// waiting for GO: it holds the folder until released. The player notes the
// files it was given open.
class playing_editor {
public:
    playing_editor(const fs::path& dir, const starter& who, const std::string& keys = "HQ") {
        fs::permissions(bin_.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        const std::string script = "readlink /proc/$$/fd/* > '" + (bin_ / "FDS").string() + "'\n" +
                                   "touch '" + (bin_ / "PLAYING").string() + "'\n" +
                                   "i=0\n" +
                                   "while [ ! -e '" + (bin_ / "GO").string() + "' ] && [ $i -lt 600 ]; do\n" +
                                   "  sleep 0.1; i=$((i+1))\n" +
                                   "done\n";
        const fs::path player = stand_in_player(bin_ / "bin", script);
        child_options options{.argv = {KELDAR_EXE, "ONE"}, .dir = dir};
        if (!who.as_root) {
            give_to_nobody(bin_.path());
            give_to_nobody(dir);
            options.argv = keldar_as_nobody({"ONE"});
        }
        options.env = environment_of(
            who, {{"KELDAR_VIDEO", "headless"}, {"KELDAR_KEYS", keys}, {"PATH", player.string() + ":/usr/bin:/bin"}});
        editor_ = std::make_unique<child_process>(options);
    }
    // Whether it has come as far as playing.
    bool playing() { return wait_for_file(bin_ / "PLAYING", *editor_); }
    std::string open_files() const { return read_text(bin_ / "FDS"); }
    pid_t pid() const { return editor_->pid(); }
    child_result release() {
        write_bytes(bin_ / "GO", {});
        return editor_->wait(60);
    }

private:
    temp_dir bin_;
    std::unique_ptr<child_process> editor_;
};

TEST(OneEditorPerFolder, ASecondEditorThereIsRefusedAndTheFirstGoesOnUnharmed) {
    temp_dir dir, other_dir, bin;
    write_bytes(dir / "ONE.VOC", one);
    write_bytes(dir / "TWO.VOC", two);
    write_bytes(other_dir / "TWO.VOC", two);
    fs::create_directory_symlink(dir.path(), bin / "LINKED");

    // The first editor plays and saves afterwards; the files its player was
    // given open must not include the folder's lock.
    playing_editor editor(dir.path(), {.as_root = true, .flock_fails = false}, "HSONE{ENTER}YQ");
    ASSERT_TRUE(editor.playing());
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

    const child_result ended = editor.release();
    // After its Save there is no working copy to delete, a normal end.
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    EXPECT_EQ(read_bytes(dir / "ONE.VOC"), one);
    EXPECT_EQ(read_bytes(dir / "TWO.VOC"), two);
    const std::string given = editor.open_files();
    EXPECT_EQ(given.find(dir.path().string() + "\n"), std::string::npos) << given;
    fs::remove(dir / "TMP1.$$$");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"ONE.VOC", "TWO.VOC"}));
}

// What a window keeps in its TMPn.$$$ file: a screen area, width and
// height first, as long as that area takes.
bytes saved_screen_area(int width, int height) {
    bytes area(6 + static_cast<size_t>((width + 7) / 8 * 4 * height), 0);
    area[0] = static_cast<uint8_t>(width);
    area[1] = static_cast<uint8_t>(width >> 8);
    area[2] = static_cast<uint8_t>(height);
    return area;
}

TEST(OneEditorPerFolder, StartUpRemovesOnlyTheEditorsOwnLeftoversAndOnlyOnceTheRecordingIsTaken) {
    // Windows' files a killed run left, recognised by what they hold.
    const std::map<std::string, bytes> stale = {{"TMP1.$$$", saved_screen_area(10, 5)},
                                                {"TMP65535.$$$", saved_screen_area(600, 50)}};
    // The user's, whatever their names: text where a window's file would
    // be, a copy's name (its contents tell nothing), names the editor never
    // makes, and a folder of the private folder's name in another case.
    const std::map<std::string, bytes> users = {
        {"TMP2.$$$", {'n', 'o', 't', 'e', 's'}}, {"TMP3.$$$", saved_screen_area(10, 5)},
        {"COPYa1B2c3.$$$", {9}},                 {"COPY.$$$", {9}},
        {"COPYabcdefg.$$$", {9}},                {"TMP.$$$", {9}},
        {"TMP0.$$$", {9}},                       {"TMP01.$$$", {9}},
        {"TMP65536.$$$", {9}},                   {"TMPX.$$$", {9}},
        {"tmp1.$$$", {9}},                       {"TMP1.VOC", {9}}};
    struct start_case {
        std::string label;
        std::string started_on;
        bool users_private_folder;
        int status;
    };
    const start_case cases[] = {
        {"refused: no such file", "NOSUCH", false, 1},
        {"refused: a private folder that is the user's", "IN", true, 1},
        {"taken", "IN", false, 0},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", one);
        std::map<std::string, bytes> files = users;
        files.insert(stale.begin(), stale.end());
        files["TMP3.$$$"].pop_back();  // one byte short of an area
        for (const auto& [name, content] : files) write_bytes(dir / name, content);
        fs::permissions(dir / "TMP1.$$$", fs::perms::owner_read);
        if (c.users_private_folder) {
            fs::create_directory(dir / "kdundo.$$$");
            write_bytes(dir / "kdundo.$$$" / "MINE.VOC", one);
        }

        const run_result run = run_keldar(dir.path(), {.args = {c.started_on}, .keys = "Q"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        std::vector<std::string> expected = {"IN.VOC"};
        for (const auto& [name, content] : files)
            if (c.status != 0 || !stale.count(name)) expected.push_back(name);
        if (c.users_private_folder) expected.push_back("kdundo.$$$");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_dir(dir.path()), expected);
        for (const auto& [name, content] : files) {
            if (fs::exists(dir / name)) {
                EXPECT_EQ(read_bytes(dir / name), content) << name;
            }
        }
        if (c.users_private_folder) {
            EXPECT_EQ(list_dir(dir / "kdundo.$$$"), (std::vector<std::string>{"MINE.VOC"}));
        }
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), one);
    }
}

// Where the folder cannot be locked, the first editor's lock file keeps a
// second one out, whichever kind of lock either of them has; it goes when
// the editor ends.
TEST(OneEditorPerFolder, WhereTheFolderCannotBeLockedALockFileKeepsASecondEditorOut) {
    const starter root{.as_root = true, .flock_fails = false};
    const starter nobody{.as_root = false, .flock_fails = false};
    const starter root_without_flock{.as_root = true, .flock_fails = true};
    const starter nobody_without_flock{.as_root = false, .flock_fails = true};
    struct lock_case {
        const char* what;
        fs::perms folder;
        starter first, second;
        bool named;  // the refusal names the first editor's lock file
    };
    const fs::perms unreadable = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                 fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    const lock_case cases[] = {
        {"a folder without read permission", unreadable, nobody, nobody, true},
        {"no flock", open, root_without_flock, root_without_flock, true},
        {"no flock, as an ordinary user", open, nobody_without_flock, nobody_without_flock, true},
        // The first holds the folder itself, the second comes by a lock file, and the other way round.
        {"a folder that only root may read, root first", unreadable, root, nobody, false},
        {"a folder that only root may read, root second", unreadable, nobody, root, true},
        {"no flock for the second", open, root, root_without_flock, false},
        {"no flock for the first", open, root_without_flock, root, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "ONE.VOC", one);
        write_bytes(dir / "TWO.VOC", two);
        if (!c.first.as_root || !c.second.as_root) give_to_nobody(dir.path());
        fs::permissions(dir.path(), c.folder);

        playing_editor first(dir.path(), c.first);
        ASSERT_TRUE(first.playing());
        const bool by_lock_file = !c.first.as_root || c.first.flock_fails;
        EXPECT_EQ(fs::exists(dir / lock_file), by_lock_file);
        if (by_lock_file) {
            EXPECT_EQ(read_text(dir / lock_file), std::to_string(first.pid()) + " " + host_name() + "\n");
        }

        const run_result second = run_by(c.second, dir.path(), {.args = {"TWO"}, .keys = "RQ"});
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, c.named ? another_editor + " (process " + std::to_string(first.pid()) + " on " +
                                            host_name() + ", by its lock file KDLOCK.$$$)\n"
                                      : another_editor + "\n");
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), one);

        const child_result ended = first.release();
        EXPECT_EQ(ended.status, 0) << ended.err;
        fs::permissions(dir.path(), open);
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"ONE.VOC", "TWO.VOC"}));
    }
}

// A lock file is taken over only when the process it names is gone from
// this host; otherwise it keeps the editor out, saying whose it is.
TEST(OneEditorPerFolder, ALockFileIsTakenOverOnlyWhenItsProcessIsGone) {
    struct stale_case {
        const char* what;
        std::string contents;
        bool taken_over;
        std::string holder;  // in the refusal
    };
    const std::string gone = std::to_string(a_gone_process());
    const std::string running = std::to_string(::getpid());
    const stale_case cases[] = {
        {"a process gone from this host", gone + " " + host_name() + "\n", true, ""},
        {"a process still running here", running + " " + host_name() + "\n", false,
         "process " + running + " on " + host_name() + ", by its lock file KDLOCK.$$$"},
        {"a process of another host", gone + " elsewhere.example\n", false,
         "process " + gone + " on elsewhere.example, by its lock file KDLOCK.$$$"},
        {"no process", "", false,
         "its lock file KDLOCK.$$$, which names no process of ours: delete it if no editor works here"},
    };
    // Without flock the process id alone decides; in a folder the user may
    // not read the lock file's flock says more, but a running process keeps it too.
    const struct {
        const char* what;
        starter who;
        bool readable;
    } ways[] = {
        {"no flock", {.as_root = true, .flock_fails = true}, true},
        {"an unreadable folder", {.as_root = false, .flock_fails = false}, false},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            temp_dir dir;
            write_bytes(dir / "ONE.VOC", one);
            write_bytes(dir / lock_file, bytes(c.contents.begin(), c.contents.end()));
            if (!way.who.as_root) give_to_nobody(dir.path());
            if (!way.readable)
                fs::permissions(dir.path(), fs::perms::owner_write | fs::perms::owner_exec);

            const run_result run = run_by(way.who, dir.path(), {.args = {"ONE"}, .keys = "RSTWO{ENTER}Q"});
            fs::permissions(dir.path(), fs::perms::owner_all);
            if (c.taken_over) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(read_bytes(dir / "TWO.VOC"), reversed(one));
                EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"ONE.VOC", "TWO.VOC"}));
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, another_editor + " (" + c.holder + ")\n");
                EXPECT_EQ(read_text(dir / lock_file), c.contents);
                EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"KDLOCK.$$$", "ONE.VOC"}));
            }
        }
    }
}

// The lock file goes at every end of the editor that made it.
TEST(OneEditorPerFolder, TheLockFileGoesAtEveryEnd) {
    const starter without_flock{.as_root = true, .flock_fails = true};
    struct end_case {
        const char* what;
        std::vector<std::string> args;
        std::string keys;
        int status;
    };
    const end_case cases[] = {
        {"Q", {"ONE"}, "Q", 0},
        {"the key script running out", {"ONE"}, "R", 3},
        {"a file that cannot be found", {"NOSUCH"}, "Q", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "ONE.VOC", one);
        const run_result run = run_by(without_flock, dir.path(), {.args = c.args, .keys = c.keys});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_FALSE(fs::exists(dir / lock_file));
    }

    // A signal, while the player plays.
    temp_dir dir;
    write_bytes(dir / "ONE.VOC", one);
    playing_editor editor(dir.path(), without_flock);
    ASSERT_TRUE(editor.playing());
    EXPECT_TRUE(fs::exists(dir / lock_file));
    ASSERT_EQ(::kill(editor.pid(), SIGTERM), 0);
    const child_result ended = editor.release();
    EXPECT_EQ(ended.signal, 0);
    EXPECT_FALSE(fs::exists(dir / lock_file));
}

// Where neither the folder can be locked nor a lock file made, no editor
// starts, and it says so in one line.
TEST(OneEditorPerFolder, NoLockNoEditing) {
    const std::string refusal =
        "keldar: cannot lock this folder or make a lock file in it (Permission denied): a second editor could not be "
        "kept out\n";
    struct refused_case {
        const char* what;
        fs::perms folder;
        bool flock_fails;
    };
    const refused_case cases[] = {
        {"a folder that may only be entered", fs::perms::owner_exec, false},
        {"a folder that may not be written, without flock", fs::perms::owner_read | fs::perms::owner_exec, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "ONE.VOC", one);
        give_to_nobody(dir.path());
        fs::permissions(dir.path(), c.folder);
        const run_result run =
            run_by({.as_root = false, .flock_fails = c.flock_fails}, dir.path(), {.args = {"ONE"}, .keys = "Q"});
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, refusal);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"ONE.VOC"});
    }
}

}  // namespace
