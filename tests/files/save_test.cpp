// S, run as the built program: the working copy saved under the typed name,
// the question before an existing file is replaced, saves that fail or are
// refused, saves to other file systems and over files that keep what they
// were (S and the clip's Save alike), and the commands that need the
// working copy after a save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

bytes recording(size_t samples, uint8_t seed) { return make_voc(numbered_samples(samples, seed, 1), seed); }

const bytes frogs = recording(3000, 3);
const bytes old_file = recording(1000, 7);

bytes with_time_constant(bytes voc, uint8_t value) {
    voc[30] = value;
    return voc;
}

const std::string prompt = "text 10 340 14 Enter filename to SAVE AS or hit ENTER to abort [.VOC] : ";
const std::string question = "text 10 340 14 That file already exists. Continue to save (Y/N)";
const std::string saving = "text 10 340 14 Now saving file...";
const std::string done_saving = "text 10 340 14 Done saving file.";
const std::string save_error = "text 10 340 14 Error saving file.";

// Afterwards R reverses the recording, reading it through the open working
// copy; the script then runs out and leaves the working copy on disk.
const std::string then_edit = "R";
const std::string reversing = "text 10 340 14 Now processing...please wait (could take time).";

// What the status line showed and how long it paused, in order, up to a
// reverse that follows.
std::vector<std::string> status_story(const run_result& run) {
    std::vector<std::string> lines;
    for (const auto& line : run.trace) {
        if (line == reversing) break;
        if (line.rfind("text 10 340 ", 0) == 0 || line.rfind("sleep ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(Save, ANewNameTakesTheWorkingCopyWithoutAQuestion) {
    struct name_case {
        std::string typed, saved_as;
    };
    const name_case cases[] = {
        {"new", "new.VOC"},
        {"NEW.SND", "NEW.SND"},
        // More than the twelve characters the field shows.
        {"MNOPQRSTUVWXYZ", "MNOPQRSTUVWXYZ.VOC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", frogs);
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "S" + c.typed + "{ENTER}Q"});
        // Q finds no working copy to delete: the save took it, a normal end.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"FROGS.VOC", c.saved_as}));
        EXPECT_EQ(read_bytes(dir / c.saved_as), frogs);
        EXPECT_EQ(status_story(run),
                  (std::vector<std::string>{prompt, saving, done_saving, "sleep 3", "sleep 2"}));
        EXPECT_EQ(run.bells(), 0);
    }
}

TEST(Save, AnExistingFileIsReplacedOnlyAfterY) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", frogs);
    write_bytes(dir / "OLD.VOC", old_file);
    // Other keys, function keys too, are ignored; the answer is taken in either case.
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "Sold{ENTER}x{F1}{#0}{#78}yQ"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"FROGS.VOC", "OLD.VOC"}));
    EXPECT_EQ(read_bytes(dir / "OLD.VOC"), frogs);
    EXPECT_EQ(status_story(run),
              (std::vector<std::string>{prompt, question, saving, done_saving, "sleep 3", "sleep 2"}));
    EXPECT_EQ(run.bells(), 0);
}

TEST(Save, AnAbandonedSaveLeavesTheWorkingCopyOpen) {
    struct abandon_case {
        const char* what;
        std::string keys;
        std::vector<std::string> story;
    };
    const abandon_case cases[] = {
        {"Enter alone", "S{ENTER}", {prompt}},
        {"answered N", "SOLD{ENTER}{F1}n", {prompt, question}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", frogs);
        write_bytes(dir / "OLD.VOC", old_file);
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = c.keys + then_edit});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(dir / "OLD.VOC"), old_file);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(frogs));
        // The reverse is unsaved: kept for Ctrl+R.
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"FROGS.VOC", "KDSUB.VOC", "KDUNDO.$$$", "OLD.VOC"}));
        EXPECT_EQ(status_story(run), c.story);
        EXPECT_EQ(run.bells(), 0);
    }
}

TEST(Save, AFailedSaveKeepsTheWorkingCopyAndClaimsNoSuccess) {
    const std::string targets[] = {"NODIR\\X.VOC", "SUB.VOC"};
    for (const auto& target : targets) {
        SCOPED_TRACE(target);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", frogs);
        // A directory does not open as a file, so there is no question; it is not replaced either.
        fs::create_directory(dir / "SUB.VOC");
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "S" + target + "{ENTER}" + then_edit});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(status_story(run),
                  (std::vector<std::string>{prompt, saving, save_error, "sleep 2", "sleep 2"}));
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(frogs));
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"FROGS.VOC", "KDSUB.VOC", "KDUNDO.$$$", "SUB.VOC"}));
        EXPECT_TRUE(fs::is_empty(dir / "SUB.VOC"));
    }
}

TEST(Save, AReadOnlyFileIsNotReplaced) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", frogs);
    write_bytes(dir / "OLD.VOC", old_file);
    fs::permissions(dir / "OLD.VOC", fs::perms::owner_read);
    // It cannot be opened for writing, so there is no question: the new name
    // is taken, and the rename fails.
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "SOLD{ENTER}Y" + then_edit});
    ASSERT_EQ(run.status, 3) << run.err;
    const auto story = status_story(run);
    EXPECT_NE(std::find(story.begin(), story.end(), save_error), story.end());
    EXPECT_EQ(std::find(story.begin(), story.end(), done_saving), story.end());
    EXPECT_EQ(read_bytes(dir / "OLD.VOC"), old_file);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(frogs));
}

TEST(Save, TheEditorsOwnFilesAreRefusedBeforeAnyQuestion) {
    struct own_case {
        std::string typed, refused;
        std::string existing;  // a file of that name already there, or ""
    };
    const own_case cases[] = {
        {"KDSUB.VOC", "KDSUB.VOC", ""},
        {"kdsub", "KDSUB.VOC", ""},
        {"./KDSUB.VOC", "KDSUB.VOC", ""},
        {".\\kdsub.Voc", "KDSUB.VOC", ""},
        {"KELDAR.$$$", "KELDAR.$$$", ""},
        {"CLPKEL.VOC", "CLPKEL.VOC", ""},
        {"clpkel", "CLPKEL.VOC", ""},
        {"keldar.$$$", "KELDAR.$$$", "KELDAR.$$$"},
        {"kdlock.$$$", "KDLOCK.$$$", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", frogs);
        if (!c.existing.empty()) write_bytes(dir / c.existing, old_file);
        run_result run =
            run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "S" + c.typed + "{ENTER}{UP}" + then_edit});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.bells(), 3);
        EXPECT_EQ(status_story(run),
                  (std::vector<std::string>{
                      prompt, "text 10 340 14 Cannot save as " + c.refused +
                                  ": the editor uses that file. Hit any key to continue."}));
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(frogs));
        std::vector<std::string> files = {"FROGS.VOC", "KDSUB.VOC", "KDUNDO.$$$"};
        if (!c.existing.empty()) {
            files.push_back(c.existing);
            EXPECT_EQ(read_bytes(dir / c.existing), old_file);
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(list_dir(dir.path()), files);
    }
}

// Each command that needs the working copy makes it again from the saved
// file first, and works on the recording the screen still shows.
TEST(Save, CommandsAfterASaveWorkOnTheSavedRecording) {
    struct after_case {
        const char* what;
        std::string keys;
        std::map<std::string, bytes> files;
    };
    const after_case cases[] = {
        {"change the time constant, save again", "SNEW{ENTER}M200{ENTER}SNEW2{ENTER}Q",
         {{"FROGS.VOC", frogs},
          {"NEW.VOC", frogs},
          {"NEW2.VOC", with_time_constant(frogs, 200)},
          {"OTHER.VOC", old_file}}},
        {"play", "SNEW{ENTER}HQ",
         {{"FROGS.VOC", frogs}, {"NEW.VOC", frogs}, {"OTHER.VOC", old_file}, {"PLAYED.VOC", frogs}}},
        {"save again under the saved name", "SNEW{ENTER}SNEW{ENTER}yQ",
         {{"FROGS.VOC", frogs}, {"NEW.VOC", frogs}, {"OTHER.VOC", old_file}}},
        // The loaded file is the working copy now, not the saved one.
        {"load another, save it", "SNEW{ENTER}LOTHER{ENTER}SOUT{ENTER}Q",
         {{"FROGS.VOC", frogs}, {"NEW.VOC", frogs}, {"OTHER.VOC", old_file}, {"OUT.VOC", old_file}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", frogs);
        write_bytes(dir / "OTHER.VOC", old_file);
        // A player that keeps a copy of what it was given to play.
        stand_in_player(dir / "bin", "cp \"$2\" PLAYED.VOC\n");
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = c.keys});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.bells(), 0);
        fs::remove_all(dir / "bin");
        std::vector<std::string> names;
        for (const auto& [name, content] : c.files) {
            names.push_back(name);
            EXPECT_EQ(read_bytes(dir / name), content) << name;
        }
        EXPECT_EQ(list_dir(dir.path()), names);
    }
}

// Where the saved name lies and what was there, for S and the clip's Save,
// by root and by an ordinary user: a name on another file system (reached
// through SHM, a link to a folder there) is saved to, a replaced file keeps
// its mode and owner, and a link is saved through.
TEST(Save, EverySaveReachesAnyFolderAndKeepsWhatTheFileWas) {
    struct target_case {
        const char* what;
        std::string typed;
        // Makes what lies there before the save, in `dir` and `other`; the
        // file that is to receive the recording.
        std::function<fs::path(const fs::path& dir, const fs::path& other)> prepare;
        bool exists;  // asked about, answered Y
        bool only_root;
    };
    auto file = [](const fs::path& path, mode_t mode, uid_t owner = 0, gid_t group = 0) {
        write_bytes(path, old_file);
        EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    const target_case cases[] = {
        {"a new name on another file system", "SHM\\NEW", [](auto&, auto& other) { return other / "NEW.VOC"; },
         false, false},
        {"a 0600 file on another file system", "SHM\\OLD",
         [&](auto&, auto& other) { return file(other / "OLD.VOC", 0600); }, true, false},
        {"a 0600 file", "OLD", [&](auto& dir, auto&) { return file(dir / "OLD.VOC", 0600); }, true, false},
        {"another user's file", "OLD",
         [&](auto& dir, auto&) { return file(dir / "OLD.VOC", 0664, 1234, 5678); }, true, true},
        {"a link", "REC",
         [&](auto& dir, auto&) {
             fs::create_directory(dir / "lib");
             fs::create_symlink("lib/REAL.VOC", dir / "REC.VOC");
             return file(dir / "lib" / "REAL.VOC", 0640);
         },
         true, false},
        {"a link to another file system", "REC",
         [&](auto& dir, auto& other) {
             fs::create_symlink(other / "REAL.VOC", dir / "REC.VOC");
             return file(other / "REAL.VOC", 0600);
         },
         true, false},
    };
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const bool as_root : {true, false}) {
        for (const bool clip : {false, true}) {
            for (const auto& c : cases) {
                if (c.only_root && !as_root) continue;
                SCOPED_TRACE(std::string(c.what) + (clip ? ", the clip's Save" : ", S") +
                             (as_root ? ", as root" : ", as an ordinary user"));
                temp_dir dir;
                other_file_system_dir other;
                write_bytes(dir / "FROGS.VOC", frogs);
                fs::create_directory_symlink(other.path(), dir / "SHM");
                const fs::path receiver = c.prepare(dir.path(), other.path());
                if (!as_root) {
                    give_to_nobody(dir.path());
                    give_to_nobody(other.path());
                }
                struct stat before {};
                if (c.exists) {
                    ASSERT_EQ(::stat(receiver.c_str(), &before), 0);
                }
                const std::vector<std::string> files_here = list_dir(dir.path());

                const std::string keys = (clip ? "C  S" : "S") + c.typed + "{ENTER}" + (c.exists ? "Y" : "") + "Q";
                run_result run = run_as(as_root, dir.path(), {.args = {"FROGS"}, .keys = keys});
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.bells(), 0);
                if (!clip) {
                    EXPECT_EQ(run.trace_with(done_saving).size(), 1u);
                }

                EXPECT_EQ(read_bytes(receiver), clip ? clip_of(frogs, 40, 50) : frogs);
                struct stat after {};
                ASSERT_EQ(::stat(receiver.c_str(), &after), 0);
                const uid_t runner = as_root ? 0 : NOBODY;
                EXPECT_EQ(after.st_mode & 07777, c.exists ? before.st_mode & 07777 : 0666 & ~mask);
                EXPECT_EQ(after.st_uid, c.exists ? before.st_uid : runner);
                EXPECT_EQ(after.st_gid, c.exists ? before.st_gid : runner);
                // Links stay links; nothing is left beside the name, and the
                // working copy and the clip file are gone.
                EXPECT_EQ(list_dir(dir.path()), files_here);
                for (const auto& name : list_dir(other.path())) EXPECT_EQ(name.find("COPY"), std::string::npos) << name;
            }
        }
    }
}

// A save whose folder cannot be flushed afterwards is not known to be on the
// disk: it says so as an error, though the recording is under the name now,
// and the commands after it work on the saved file, as after any save.
TEST(Save, ASaveNotKnownToBeOnTheDiskIsAnErrorAndStillTheSavedFile) {
    struct unflushed_case {
        const char* what;
        std::string keys;
        std::string error;
        std::string saved_as;
        bytes saved;
    };
    const unflushed_case cases[] = {
        {"S", "SNEW{ENTER}" + then_edit, save_error, "NEW.VOC", frogs},
        {"the clip's Save", "C  SPART{ENTER} " + then_edit,
         "text 10 340 14 Error renaming tmp file. Duplicate file? Hit any key to continue.", "PART.VOC",
         clip_of(frogs, 40, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", frogs);
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = c.keys, .env = with_folder_flush_failing()});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.trace_with(c.error).size(), 1u);
        EXPECT_TRUE(run.trace_with(done_saving).empty());
        EXPECT_EQ(read_bytes(dir / c.saved_as), c.saved);
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(frogs));
    }
}

// A save that fails at its rename leaves the working copy as it was, not
// with the mode and attributes of the file it was to replace.
TEST(Save, ARenameThatFailsGivesTheWorkingCopyBackWhatItWas) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", frogs);
    fs::create_directory(dir / "SUB");
    write_bytes(dir / "SUB" / "OLD.VOC", old_file);
    ASSERT_EQ(::chmod((dir / "SUB" / "OLD.VOC").c_str(), 0606), 0);
    ASSERT_EQ(::setxattr((dir / "SUB" / "OLD.VOC").c_str(), "user.origin", "field", 5, 0), 0);
    give_to_nobody(dir.path());
    // The unprivileged user may write the file but not its folder.
    ASSERT_EQ(::chmod((dir / "SUB").c_str(), 0555), 0);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    run_result run = run_as(false, dir.path(), {.args = {"FROGS"}, .keys = "SSUB\\OLD{ENTER}Y"});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(status_story(run),
              (std::vector<std::string>{prompt, question, saving, save_error, "sleep 2", "sleep 2"}));
    EXPECT_EQ(read_bytes(dir / "SUB" / "OLD.VOC"), old_file);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), frogs);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "KDSUB.VOC").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
    EXPECT_LT(::getxattr((dir / "KDSUB.VOC").c_str(), "user.origin", nullptr, 0), 0);
}

}  // namespace
