// Playback through VPLAY.EXE, run as the built program with stand-in players.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/run.h"

namespace {

// A folder holding the recording FROGS.VOC and, unless `player` is empty,
// a VPLAY.EXE with that content and those permissions in `player_folder`
// (under the folder).
void set_up(const temp_dir& dir, const std::string& player, fs::perms mode, const std::string& player_folder = "bin") {
    write_bytes(dir / "FROGS.VOC", make_voc(bytes(2000, 127)));
    if (player.empty()) return;
    fs::create_directories(dir / player_folder);
    write_bytes(dir / player_folder / "VPLAY.EXE", bytes(player.begin(), player.end()));
    fs::permissions(dir / player_folder / "VPLAY.EXE", mode);
}

const fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
const fs::perms not_executable = fs::perms::owner_read | fs::perms::owner_write;

// No VPLAY.EXE along PATH but the one in the run's bin folder.
const std::map<std::string, std::string> bare_path = {{"PATH", "/usr/bin:/bin"}};

TEST(Play, ThePlayerGetsItsArgumentsAndItsStatusIsIgnored) {
    temp_dir dir;
    set_up(dir,
           "#!/bin/sh\n"
           "for argument in \"$@\"; do echo \"$argument\"; done > ARGS.TXT\n"
           "exit 7\n",
           executable);
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"},
                                             .keys = "{SHOT BEFORE.PNG}H{SHOT AFTER.PNG}Q",
                                             .env = bare_path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(dir / "ARGS.TXT"), "/Q > NUL\nKDSUB.VOC\n");
    EXPECT_EQ(run.trace_with("spawn "), std::vector<std::string>{"spawn 7 VPLAY.EXE|/Q > NUL|KDSUB.VOC"});
    EXPECT_EQ(run.bells(), 0);
    EXPECT_EQ(run.trace_with("text 10 340 ").size(), 0u);
    EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
}

TEST(Play, APlayerThatCannotStartIsReportedOnTheStatusLine) {
    struct failure_case {
        const char* what;
        std::string player;  // empty: none at all
        fs::perms mode;
        std::vector<std::string> message;
        std::string player_folder = "bin";
    };
    const failure_case cases[] = {
        {"missing", "", executable,
         {"text 10 340 14 Error running VPLAY.EXE.  File not found. Hit any key to continue."}},
        // One that came with the recordings never runs.
        {"only in the current folder", "#!/bin/sh\ntouch RAN\n", executable,
         {"text 10 340 14 Error running VPLAY.EXE.  File not found. Hit any key to continue."}, "."},
        {"not a program", std::string("\x7f\x01\x02 not a program\n"), executable,
         {"text 10 340 14 Error running VPLAY.EXE.  Not a DOS file.   Hit any key to continue."}},
        // Any other error shows its number, run straight into the closing words.
        {"not executable", "#!/bin/sh\nexit 0\n", not_executable,
         {"text 10 340 14 Error running VPLAY.EXE.  ", "text 218 340 14 Err # ", "text 266 340 14 13",
          "text 282 340 14 Hit key to continue."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        set_up(dir, c.player, c.mode, c.player_folder);
        // Up arrow answers the message whole: its second code, 72, is also H.
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"},
                                                 .keys = "{SHOT BEFORE.PNG}H{UP}{SHOT AFTER.PNG}Q",
                                                 .env = bare_path,
                                                 .program = keldar_without_player()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.bells(), 3);
        EXPECT_EQ(run.trace_with("spawn "), std::vector<std::string>{"spawn -1 VPLAY.EXE|/Q > NUL|KDSUB.VOC"});
        EXPECT_EQ(run.trace_with("text 10 340 ").size(), 1u);
        std::vector<std::string> status_texts;
        for (const auto& line : run.trace_with("text "))
            if (line.find(" 340 14 ") != std::string::npos) status_texts.push_back(line);
        EXPECT_EQ(status_texts, c.message);
        EXPECT_EQ(run.trace_with("key "), (std::vector<std::string>{"key 72", "key 0", "key 72", "key 81"}));
        // The status line is cleared again afterwards.
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
        EXPECT_FALSE(fs::exists(dir / "RAN"));
    }
}

// A player that starts and cannot play says why on its standard error; the
// last line it wrote shows on the status line for two seconds, and then the
// status line is as it was (a prompt left there, the clip menu).
TEST(Play, APlayerThatFailsSaysWhyOnTheStatusLineForTwoSeconds) {
    struct reason_case {
        const char* what;
        std::string player;  // a stand-in's script; empty: the real player
        std::map<std::string, std::string> env;
        std::string keys;    // {SHOT B.PNG} before the play, {SHOT A.PNG} after
        std::string shown;   // the start of the status line's text
    };
    const reason_case cases[] = {
        {"the last line of several, over a prompt left on the status line",
         "echo 'VPLAY.EXE: starting' >&2\necho 'VPLAY.EXE: KDSUB.VOC: cannot be read' >&2\nexit 1\n", bare_path,
         "S{ENTER}{SHOT B.PNG}H{SHOT A.PNG}Q", "VPLAY.EXE: KDSUB.VOC: cannot be read"},
        {"no sound device, from the real player",
         "", {{"SDL_AUDIODRIVER", "none-such"}},
         "{SHOT B.PNG}H{SHOT A.PNG}Q", "VPLAY.EXE: no sound device: "},
        {"the clip's Hear, over the clip menu", "echo 'VPLAY.EXE: no sound device' >&2\nexit 1\n", bare_path,
         "C  {SHOT B.PNG}H{SHOT A.PNG}xQ", "VPLAY.EXE: no sound device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        set_up(dir, "", executable);
        if (!c.player.empty()) stand_in_player(dir / "bin", c.player);
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = c.keys, .env = c.env});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.bells(), 0);

        const std::vector<std::string> trace = run.trace;
        auto spawn = std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.starts_with("spawn 1 "); });
        ASSERT_NE(spawn, trace.end());
        ASSERT_LT(spawn + 2, trace.end());
        EXPECT_TRUE(spawn[1].starts_with("text 10 340 14 " + c.shown)) << spawn[1];
        EXPECT_EQ(spawn[2], "sleep 2");
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << "passed on to standard error too";
        EXPECT_EQ(read_bytes(dir / "B.PNG"), read_bytes(dir / "A.PNG"));
    }
}

// The player beside the editor plays when none is along PATH.
TEST(Play, ThePlayerBesideTheEditorIsFound) {
    temp_dir dir;
    set_up(dir, "", executable);
    const std::map<std::string, std::string> disk_audio = {{"PATH", "/usr/bin:/bin"},
                                                           {"SDL_AUDIODRIVER", "disk"},
                                                           {"SDL_DISKAUDIOFILE", (dir / "SOUND.RAW").string()},
                                                           {"SDL_DISKAUDIODELAY", "0"}};
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "HQ", .env = disk_audio});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("spawn "), std::vector<std::string>{"spawn 0 VPLAY.EXE|/Q > NUL|KDSUB.VOC"});
    EXPECT_TRUE(fs::exists(dir / "SOUND.RAW"));
}

}  // namespace
