// The program's surroundings going wrong under it: its working folder
// deleted, its working copy deleted behind its back, a player that cannot
// be started. Each command then does what its Part says for the failure it
// meets (a status-line error, or the fatal message and status), never
// crashes, and never touches the user's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

bytes recording(size_t count) { return make_voc(numbered_samples(count)); }

const bytes original = recording(3000);

struct command_case {
    std::string keys;  // after the H that pulls the ground away
    int status;
    std::string shown;  // a trace line, or a part of standard output for a fatal end
    bool fatal = false;
};

void expect_outcome(const command_case& c, const run_result& run) {
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
    if (c.fatal)
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    else
        EXPECT_EQ(run.trace_with(c.shown).size(), 1u);
}

const std::string window_not_opened = "text 10 340 14 Error opening window.    Hit any key to continue.";
const std::string clip_not_created = "text 10 340 14 Error opening clip file.    Hit any key to continue.";
const std::string header_not_opened = "\a\a\aError opening header of KDSUB.VOC. Fix problem and rerun.\n\n\r";
const std::string working_copy_gone = "\n\rCould not open KDSUB.VOC\n\r";

TEST(Surroundings, AWorkingFolderDeletedUnderTheProgram) {
    // Nothing can be made in it any more: no clip, no scratch file, no
    // window's temporary file. The working copy is still open, deleted.
    const command_case cases[] = {
        {"R Q", 0, clip_not_created},
        {"F Q", 0, window_not_opened},
        {"C    Q", 0, clip_not_created},
        {"P IN{ENTER} Q", 0, "text 10 340 14 Error opening paste file. Hit any key to continue."},
        {"L Q", 0, window_not_opened},
        {"D Q", 0, window_not_opened},
        {"{F1} Q", 0, window_not_opened},
        {"HQ", 0, "closegraph"},
        {"M5{ENTER}", 1, header_not_opened, true},
        {"SOUT{ENTER}", 1, working_copy_gone, true},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.keys);
        temp_dir root;
        fs::create_directory(root / "home");
        fs::create_directory(root / "work");
        write_bytes(root / "home" / "IN.VOC", original);
        const fs::path work = root / "work";
        const fs::path player = stand_in_player(root / "bin", "rm -f '" + (work / "KDSUB.VOC").string() +
                                                                   "'\nrmdir '" + work.string() + "' 2>/dev/null\nexit 0\n");
        const run_result run = run_keldar(work, {.args = {"..\\HOME\\IN.VOC"},
                                                 .keys = "H" + c.keys,
                                                 .env = {{"PATH", player.string() + ":/usr/bin:/bin"}}});
        expect_outcome(c, run);
        EXPECT_EQ(read_bytes(root / "home" / "IN.VOC"), original);
    }
}

TEST(Surroundings, AWorkingCopyDeletedBehindTheProgramsBack) {
    // Reverse and filter read the open copy and go on; the commands whose
    // Parts test the deletion or reopen the copy end the program.
    const command_case cases[] = {
        {"RQ", 0, "text 10 340 7 Done."},
        {"F5{ENTER}Q", 0, "text 10 340 7 Done."},
        {"C  SPART{ENTER}Q", 0, "text 10 340 3 Done.  "},
        {"LIN{ENTER}Q", 0, "clear"},
        {"C  R", 1, "#1 update of IN.VOC failed.\n\r", true},
        {"P IN{ENTER}", 1, "#1 update of IN.VOC failed.\n\r", true},
        {"M5{ENTER}", 1, header_not_opened, true},
        {"SOUT{ENTER}", 1, working_copy_gone, true},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.keys);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        const fs::path player = stand_in_player(dir / "bin", "rm -f KDSUB.VOC\nexit 0\n");
        const run_result run = run_keldar(dir.path(), {.args = {"IN"},
                                                       .keys = "H" + c.keys,
                                                       .env = {{"PATH", player.string() + ":/usr/bin:/bin"}}});
        expect_outcome(c, run);
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
        for (const std::string& name : list_dir(dir.path()))
            EXPECT_FALSE(name.starts_with("TMP") || name.starts_with("COPY")) << name << " left behind";
        if (c.keys == "RQ") {
            EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
        }
        if (c.keys.starts_with("C  S")) {
            const bytes part = read_bytes(dir / "PART.VOC");
            EXPECT_EQ(block_length(part), part.size() - 31);
        }
    }
}

TEST(Surroundings, APlayerThatCannotBeStartedIsReportedOnTheStatusLine) {
    struct player_case {
        std::string label;
        std::string keys;
        std::vector<std::string> shown;  // trace lines, in order
    };
    const player_case cases[] = {
        {"none on the path", "H Q", {"text 10 340 14 Error running VPLAY.EXE.  File not found. Hit any key to continue."}},
        {"not executable", "H Q",
         {"text 10 340 14 Error running VPLAY.EXE.  ", "text 218 340 14 Err # ", "text 266 340 14 13",
          "text 282 340 14 Hit key to continue."}},
        {"a folder", "H Q", {"text 218 340 14 Err # ", "text 266 340 14 13"}},
        {"not a program", "H Q", {"text 10 340 14 Error running VPLAY.EXE.  Not a DOS file.   Hit any key to continue."}},
        // From the clip menu: the menu goes on reading keys after the error.
        {"not executable, for the clip", "C  H xQ", {"text 266 340 14 13"}},
    };
    for (const player_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        fs::create_directory(dir / "bin");
        if (c.label.starts_with("not executable")) {
            write_bytes(dir / "bin" / "VPLAY.EXE", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
            fs::permissions(dir / "bin" / "VPLAY.EXE", fs::perms::owner_read | fs::perms::owner_write);
        } else if (c.label == "a folder") {
            fs::create_directory(dir / "bin" / "VPLAY.EXE");
        } else if (c.label == "not a program") {
            write_bytes(dir / "bin" / "VPLAY.EXE", bytes(64, 0xee));
            fs::permissions(dir / "bin" / "VPLAY.EXE", fs::perms::owner_all);
        }
        const run_result run = run_keldar(dir.path(), {.args = {"IN"},
                                                       .keys = c.keys,
                                                       .env = {{"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}},
                                                       .program = keldar_without_player()});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
        EXPECT_EQ(run.bells(), 3);
        for (const std::string& line : c.shown) EXPECT_EQ(run.trace_with(line).size(), 1u) << line;
        EXPECT_EQ(run.trace_with("spawn -1 VPLAY.EXE|/Q > NUL|").size(), 1u);
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
    }
}

}  // namespace
