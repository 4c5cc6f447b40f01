// Ctrl+Z and Ctrl+Y, run as the built program. The working copy at each
// point is saved with S under a name of its own and compared byte for byte
// afterwards; a save in between is no change, and the history outlives it.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

constexpr const char* FOLDER = "KDUNDO.$$$";

bytes recording(size_t count, unsigned step, uint8_t time_constant = 166) {
    return make_voc(numbered_samples(count, step), time_constant);
}

const bytes original = recording(6000, 7);
const bytes other = recording(2500, 5, 131);

void put_player(const fs::path& dir, const std::string& script) { stand_in_player(dir / "bin", script); }

// The recordings a run's history holds, in its folder of the private folder.
size_t kept_files(const fs::path& dir, const std::string& run = "REC1") {
    size_t count = 0;
    for (const std::string& name : list_dir(dir / FOLDER / run)) count += name.ends_with(".VOC");
    return count;
}

// The file name the main screen shows, each time it is drawn.
std::vector<std::string> names_shown(const run_result& run) {
    std::vector<std::string> names;
    for (const std::string& line : run.trace_with("text 150 25 14 ")) names.push_back(line.substr(15));
    return names;
}

struct move {
    std::string keys;
    std::string change;  // as undo names it; empty: no change
    int bells = 0;       // the refusal's
    std::string shown{}; // the name shown after it, when it changes
};

struct sequence_case {
    std::string label;
    std::vector<move> moves;
};

TEST(Undo, EveryChangeIsUndoneAndRedoneByteForByteWithItsName) {
    const move reverse{"R", "reverse"}, filter{"F5{ENTER}", "filter"}, rate{"M200{ENTER}", "sampling rate"},
        remove{"C  R", "remove"}, paste{"P OTHER{ENTER}", "paste"}, load{"LOTHER{ENTER}", "load", 0, "OTHER.VOC"},
        load_back{"LIN{ENTER}", "load", 0, "IN.VOC"};
    // Not changes: passes cut short, refusals, a clip saved, the listing,
    // help and the player.
    const move aborted_reverse{"R{~}{ESC}", ""}, aborted_filter{"F5{ENTER}{~}{ESC}", ""}, no_filter{"F{ENTER}", ""},
        refused_rate{"M999{ENTER}", "", 1}, refused_paste{"P NOSUCH{ENTER} ", "", 3},
        refused_load{"LNOSUCH{ENTER} ", "", 3}, clip_saved{"C  SPART{ENTER}", ""}, listing{"D{ENTER} ", ""},
        help{"{F1} ", ""}, heard{"H", ""};
    const sequence_case cases[] = {
        {"reverse", {reverse}},
        {"filter", {filter}},
        {"sampling rate", {rate}},
        {"remove", {remove}},
        {"paste", {paste}},
        {"load", {load}},
        {"each in turn", {reverse, filter, rate, remove, paste, load, load_back}},
        {"with refusals and aborted passes between",
         {aborted_reverse, reverse, refused_rate, no_filter, rate, clip_saved, aborted_filter, paste, refused_paste,
          heard, load, refused_load, listing, remove, help, filter}},
    };
    for (const sequence_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        write_bytes(dir / "OTHER.VOC", other);
        put_player(dir.path(), "exit 0\n");

        std::string keys = "SA0{ENTER}";
        std::vector<std::string> changes, shown = {"IN.VOC"};
        int bells = 2;  // Ctrl+Z and Ctrl+Y once there is nothing left
        for (const move& m : c.moves) {
            keys += m.keys;
            bells += m.bells;
            if (m.change.empty()) continue;
            changes.push_back(m.change);
            shown.push_back(m.shown.empty() ? shown.back() : m.shown);
            keys += "SA" + std::to_string(changes.size()) + "{ENTER}";
        }
        const int n = static_cast<int>(changes.size());
        for (int k = n - 1; k >= 0; --k) keys += "{#26}SU" + std::to_string(k) + "{ENTER}";
        keys += "{#26}";
        for (int k = 1; k <= n; ++k) keys += "{#25}SR" + std::to_string(k) + "{ENTER}";
        keys += "{#25}Q";

        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
        // The last Ctrl+Y makes the working copy again after the save.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.bells(), bells);
        EXPECT_EQ(read_bytes(dir / "A0.VOC"), original);
        for (int k = 0; k < n; ++k) EXPECT_EQ(read_bytes(dir / ("U" + std::to_string(k) + ".VOC")),
                                              read_bytes(dir / ("A" + std::to_string(k) + ".VOC"))) << k;
        for (int k = 1; k <= n; ++k) EXPECT_EQ(read_bytes(dir / ("R" + std::to_string(k) + ".VOC")),
                                               read_bytes(dir / ("A" + std::to_string(k) + ".VOC"))) << k;
        if (n > 0) {
            EXPECT_NE(read_bytes(dir / "A1.VOC"), original);
        }

        // Each undo and redo says what it took back, and redraws the name
        // shown with that recording.
        std::vector<std::string> said, expected_said, names_expected;
        for (int k = n - 1; k >= 0; --k) expected_said.push_back("Undone: " + changes[k]);
        for (int k = 0; k < n; ++k) expected_said.push_back("Redone: " + changes[k]);
        for (const std::string& line : run.trace)
            if (line.rfind("text 10 340 7 Undone: ", 0) == 0 || line.rfind("text 10 340 7 Redone: ", 0) == 0)
                said.push_back(line.substr(14));
        EXPECT_EQ(said, expected_said);
        const std::vector<std::string> names = names_shown(run);
        ASSERT_GE(names.size(), static_cast<size_t>(2 * n));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(names[names.size() - 2 * n + k], shown[n - 1 - k]) << k;
            EXPECT_EQ(names[names.size() - n + k], shown[k + 1]) << k;
        }

        EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
        EXPECT_EQ(read_bytes(dir / "OTHER.VOC"), other);
        EXPECT_FALSE(fs::exists(dir / FOLDER));
    }
}

TEST(Undo, TheSamplerWorksWithoutSavesBetween) {
    struct done_case {
        std::string keys;
        bytes expected;
    };
    const bytes hello = read_bytes(sample_voc());
    const done_case cases[] = {
        {"RF5{ENTER}{#26}{#26}SOUT{ENTER}Q", hello},
        {"R{#26}{#25}SOUT{ENTER}Q", reversed(hello)},
        // A new change drops what could be redone.
        {"RR{#26}M7{ENTER}{#25}{#26}{#26}{#26}SOUT{ENTER}Q", hello},
    };
    for (const done_case& c : cases) {
        SCOPED_TRACE(c.keys);
        temp_dir dir;
        write_bytes(dir / "HELLO.VOC", hello);
        const run_result run = run_keldar(dir.path(), {.args = {"HELLO"}, .keys = c.keys});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), c.expected);
        EXPECT_EQ(read_bytes(dir / "HELLO.VOC"), hello);
        EXPECT_FALSE(fs::exists(dir / FOLDER));
    }
}

TEST(Undo, ThirtyThreeChangesKeepThirtyTwo) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    // The player counts the kept working copies.
    put_player(dir.path(), "ls 'KDUNDO.$$$/REC1' | grep -c 'VOC$' > COUNT\n");
    const std::string keys = repeat("R", 33) + "H" + repeat("{#26}", 33) + "SOUT{ENTER}Q";
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::stoi(read_text(dir / "COUNT")), 32);
    // Back to the recording after the first change, the one before it lost.
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), reversed(original));
    EXPECT_EQ(run.bells(), 1);
    EXPECT_EQ(run.trace_with("text 10 340 7 Undone: reverse").size(), 32u);
}

TEST(Undo, AChangeWhoseRecordingCannotBeKeptStillHappensAndSaysSo) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    const std::string load_lost = "text 10 340 7 Undo lost: the recording before this load could not be kept.";
    const std::string filter_lost = "text 10 340 7 Undo lost: the recording before this filter could not be kept.";
    struct lost_case {
        std::string label;
        std::string player;  // what H does
        std::string keys;
        std::string shown;
        bytes saved;         // OUT.VOC
        int bells;
        bool users_file_left = false;  // what the player put in the folder's place
    };
    const bytes big = recording(30000, 3);
    // What the filter makes of the reversed recording, from a run that keeps it.
    const bytes filtered_reversed = [&] {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", big);
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "RF5{ENTER}SOUT{ENTER}Q"});
        return read_bytes(dir / "OUT.VOC");
    }();
    const lost_case cases[] = {
        // After a save the recording before a Load has to be copied, and
        // the disk is full: OTHER.VOC (2533 bytes) fits, the 30033 do not.
        {"a full disk", limit_toggle_script(20000), "HSSAVED{ENTER}LOTHER{ENTER}{#26}HSOUT{ENTER}Q", load_lost,
         other, 1},
        // The folder taken away: the earlier reverse cannot be undone either.
        {"the folder gone", "rm -rf 'KDUNDO.$$$'; echo x > 'KDUNDO.$$$'\n",
         "RHF5{ENTER}{#26}SOUT{ENTER}Q", filter_lost, filtered_reversed, 1, true},
    };
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", big);
        write_bytes(dir / "OTHER.VOC", other);
        put_player(dir.path(), c.player);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with(c.shown).size(), 1u);
        EXPECT_EQ(run.bells(), c.bells);
        EXPECT_TRUE(run.trace_with("text 10 340 7 Undone").empty());
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), c.saved);
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), big);
        // A file in the private folder's place is not the editor's to remove.
        EXPECT_EQ(fs::exists(dir / FOLDER), c.users_file_left);
    }
}

TEST(Undo, AnUndoThatCannotKeepTheWorkingCopyChangesNothing) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    put_player(dir.path(), "rm -rf 'KDUNDO.$$$'; echo x > 'KDUNDO.$$$'\n");
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "RH{#26} "});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Cannot undo: the working copy could not be kept.").size(), 1u);
    EXPECT_EQ(run.bells(), 3);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), reversed(original));
}

// What the next start brings back with Ctrl+R, saved after it and after
// each undo: the kept recording, each step back through its history, and
// then what that start showed itself (OTHER.VOC).
void expect_brought_back(const fs::path& dir, const std::vector<bytes>& kept_then_undone) {
    std::string keys = "{#18}";
    for (size_t k = 0; k <= kept_then_undone.size(); ++k) keys += (k ? "{#26}" : "") + ("SB" + std::to_string(k)) + "{ENTER}";
    const run_result run = run_keldar(dir, {.args = {"OTHER"}, .keys = keys + "Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Unsaved IN.VOC of ").size(), 1u);
    EXPECT_EQ(run.trace_with("text 10 340 7 Brought back: IN.VOC").size(), 1u);
    for (size_t k = 0; k < kept_then_undone.size(); ++k)
        EXPECT_EQ(read_bytes(dir / ("B" + std::to_string(k) + ".VOC")), kept_then_undone[k]) << k;
    EXPECT_EQ(read_bytes(dir / ("B" + std::to_string(kept_then_undone.size()) + ".VOC")), other);
    // Q after Ctrl+R: the user's word, for the recording brought back too.
    EXPECT_FALSE(fs::exists(dir / FOLDER));
}

TEST(Undo, OnlyQDiscardsTheHistory) {
    struct end_case {
        std::string label;
        std::string player;
        std::string keys;
        int status;
        bool kept;
        bool working_copy_left;  // as it always was
    };
    const end_case cases[] = {
        {"Q", "exit 0\n", "RQ", 0, false, false},
        {"the key script running out", "exit 0\n", "R", 3, true, true},
        {"the key script running out after undoing", "exit 0\n", "R{#26}", 3, false, true},
        {"the key script running out after a save", "exit 0\n", "RSSAVED{ENTER}", 3, false, false},
        // The working copy made read-only from outside: the next reverse
        // cannot put its clip file in its place.
        {"a fatal error", "chmod a-w KDSUB.VOC\n", "RHR", 1, true, true},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        write_bytes(dir / "OTHER.VOC", other);
        put_player(dir.path(), c.player);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
        EXPECT_EQ(fs::exists(dir / "KDSUB.VOC"), c.working_copy_left);
        if (!c.kept) {
            EXPECT_FALSE(fs::exists(dir / FOLDER));
            continue;
        }
        fs::remove_all(dir / "bin");
        expect_brought_back(dir.path(), {reversed(original), original});
    }
}

TEST(Undo, ASignalKeepsTheHistory) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        write_bytes(dir / "OTHER.VOC", other);
        put_player(dir.path(), "touch PLAYING\nexec sleep 60\n");
        child_options options{.argv = {KELDAR_EXE, "IN"}, .dir = dir.path()};
        options.env = {
            {"KELDAR_VIDEO", "headless"}, {"KELDAR_KEYS", "RH"}, {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}};
        child_process child(options);
        ASSERT_TRUE(wait_for_file(dir / "PLAYING", child));
        EXPECT_TRUE(fs::is_directory(dir / FOLDER));
        kill(child.pid(), signal_number);
        const child_result ended = child.wait(60);
        EXPECT_EQ(ended.status, 0) << ended.err;
        EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
        expect_brought_back(dir.path(), {reversed(original), original});
    }
}

TEST(Undo, AKilledRunsWorkIsKeptByTheNextStart) {
    // Killed while it plays, after a reverse and a filter: the next start
    // must not make its working copy over the dead one's.
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    put_player(dir.path(), "echo $$ > PLAYING.NEW; mv PLAYING.NEW PLAYING\nexec sleep 60\n");
    const bytes filtered_reversed = [&] {
        temp_dir plain;
        write_bytes(plain / "IN.VOC", original);
        run_keldar(plain.path(), {.args = {"IN"}, .keys = "RF5{ENTER}SOUT{ENTER}Q"});
        return read_bytes(plain / "OUT.VOC");
    }();
    child_options options{.argv = {KELDAR_EXE, "IN"}, .dir = dir.path()};
    options.env = {{"KELDAR_VIDEO", "headless"},
                   {"KELDAR_KEYS", "RF5{ENTER}H"},
                   {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}};
    child_process child(options);
    ASSERT_TRUE(wait_for_file(dir / "PLAYING", child));
    kill(child.pid(), SIGKILL);
    EXPECT_EQ(child.wait(60).signal, SIGKILL);
    kill(std::stoi(read_text(dir / "PLAYING")), SIGKILL);
    fs::remove(dir / "PLAYING");
    fs::remove_all(dir / "bin");
    EXPECT_TRUE(fs::exists(dir / "KDSUB.VOC"));
    expect_brought_back(dir.path(), {filtered_reversed, reversed(original), original});
}

TEST(Undo, TwoEditorsInTwoFoldersKeepTheirOwn) {
    // Each holds still in its player until both have made their change.
    temp_dir a, b;
    for (const temp_dir* dir : {&a, &b}) {
        write_bytes(*dir / "IN.VOC", original);
        put_player(dir->path(), "touch PLAYING\nwhile [ ! -e GO ]; do sleep 0.01; done\n");
    }
    child_options first{.argv = {KELDAR_EXE, "IN"}, .dir = a.path()};
    first.env = {{"KELDAR_VIDEO", "headless"},
                 {"KELDAR_KEYS", "RH{#26}SOUT{ENTER}Q"},
                 {"PATH", (a / "bin").string() + ":/usr/bin:/bin"}};
    child_options second{.argv = {KELDAR_EXE, "IN"}, .dir = b.path()};
    second.env = {{"KELDAR_VIDEO", "headless"},
                  {"KELDAR_KEYS", "RRHR{#26}{#26}{#26}{#25}SOUT{ENTER}Q"},
                  {"PATH", (b / "bin").string() + ":/usr/bin:/bin"}};
    child_process one(first), two(second);
    ASSERT_TRUE(wait_for_file(a / "PLAYING", one));
    ASSERT_TRUE(wait_for_file(b / "PLAYING", two));
    EXPECT_EQ(kept_files(a.path()), 1u);
    EXPECT_EQ(kept_files(b.path()), 2u);
    write_bytes(a / "GO", {});
    write_bytes(b / "GO", {});
    EXPECT_EQ(one.wait(60).status, 0);
    EXPECT_EQ(two.wait(60).status, 0);
    EXPECT_EQ(read_bytes(a / "OUT.VOC"), original);
    EXPECT_EQ(read_bytes(b / "OUT.VOC"), reversed(original));
    EXPECT_FALSE(fs::exists(a / FOLDER));
    EXPECT_FALSE(fs::exists(b / FOLDER));
}

TEST(Undo, KeptRecordingsComeBackNewestFirstOneCtrlRAtATime) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    const bytes filtered_other = [&] {
        temp_dir plain;
        write_bytes(plain / "OTHER.VOC", other);
        run_keldar(plain.path(), {.args = {"OTHER"}, .keys = "F40{ENTER}SOUT{ENTER}Q"});
        return read_bytes(plain / "OUT.VOC");
    }();
    // Two runs end with unsaved work, neither brought back in between.
    EXPECT_EQ(run_keldar(dir.path(), {.args = {"IN"}, .keys = "R"}).status, 3);
    EXPECT_EQ(run_keldar(dir.path(), {.args = {"OTHER"}, .keys = "F40{ENTER}"}).status, 3);

    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "{#18}SB1{ENTER}{#18}SB2{ENTER}{#18}{#26}{#26}SB3{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Unsaved OTHER.VOC of ").size(), 1u);
    EXPECT_EQ(read_bytes(dir / "B1.VOC"), filtered_other);
    EXPECT_EQ(read_bytes(dir / "B2.VOC"), reversed(original));
    // Nothing more is kept: a bell. Each bringing back is a change: one
    // undo walks back through the second's own history, the next to what
    // the first brought back.
    EXPECT_EQ(run.bells(), 1);
    EXPECT_EQ(read_bytes(dir / "B3.VOC"), filtered_other);
    EXPECT_FALSE(fs::exists(dir / FOLDER));
}

TEST(Undo, TheOfferEndsAtTheFirstKeyWhichActsAsUsual) {
    struct offer_case {
        std::string label;
        std::string earlier;  // keys of an earlier run on IN
        bool offered;
    };
    const offer_case cases[] = {
        {"something kept", "R", true},
        {"nothing kept: the screen of a DOS session", "RQ", false},
    };
    for (const offer_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        write_bytes(dir / "OTHER.VOC", other);
        run_keldar(dir.path(), {.args = {"IN"}, .keys = c.earlier});
        const run_result run = run_keldar(dir.path(), {.args = {"OTHER"}, .keys = "RSOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 14 Unsaved ").size(), c.offered ? 1u : 0u);
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), reversed(other));
        // Q is the word for this run's work only: what an earlier one kept stays.
        EXPECT_EQ(fs::exists(dir / FOLDER / "REC1" / "WORK.VOC"), c.offered);
    }
}

TEST(Undo, APrivateFolderThatIsNotTheEditorsRefusesTheStart) {
    // Made by the user, in any case: the editor cannot keep anything there
    // and touches nothing of it.
    for (const std::string folder : {"KDUNDO.$$$", "kdundo.$$$"}) {
        SCOPED_TRACE(folder);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        fs::create_directory(dir / folder);
        write_bytes(dir / folder / "1.VOC", original);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "RQ"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("KDUNDO.$$$ here is not the editor's"), std::string::npos) << run.err;
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", folder}));
        EXPECT_EQ(list_dir(dir / folder), (std::vector<std::string>{"1.VOC"}));
    }
}

TEST(Undo, TheHistoryIsTheEditorsOwn) {
    struct own_case {
        std::string label;
        std::string keys;
        std::string refusal;  // on the status line
    };
    const own_case cases[] = {
        {"save as the folder", "RSKDUNDO.$$${ENTER} ",
         "text 10 340 14 Cannot save as KDUNDO.$$$: the editor uses that file. Hit any key to continue."},
        {"save into it", "RSKDUNDO.$$$\\X{ENTER} ",
         "text 10 340 14 Cannot save as KDUNDO.$$$: the editor uses that file. Hit any key to continue."},
        {"a clip saved into it", "RC  Skdundo.$$$/1.VOC{ENTER} ",
         "text 10 340 14 KDUNDO.$$$ is in use by the editor. Clip not saved. Hit any key to continue."},
    };
    for (const own_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "{#26}SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with(c.refusal).size(), 1u);
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), original);
    }

    // Started on a file in the private folder: refused, and nothing of it goes.
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    run_keldar(dir.path(), {.args = {"IN"}, .keys = "R"});
    const run_result started = run_keldar(dir.path(), {.args = {std::string(FOLDER) + "\\REC1\\1.VOC"}, .keys = "Q"});
    EXPECT_EQ(started.status, 1);
    EXPECT_NE(started.err.find("KDUNDO.$$$ is a file the editor writes"), std::string::npos) << started.err;
    EXPECT_EQ(read_bytes(dir / FOLDER / "REC1" / "1.VOC"), original);
    EXPECT_EQ(read_bytes(dir / FOLDER / "REC1" / "WORK.VOC"), reversed(original));

    // The listing leaves it out.
    temp_dir listed;
    write_bytes(listed / "IN.VOC", original);
    const run_result listing = run_keldar(listed.path(), {.args = {"IN"}, .keys = "RD*.*{ENTER}"});
    EXPECT_EQ(listing.status, 3);
    bool in_listing = false;
    for (const std::string& line : listing.trace) in_listing = in_listing || line.find("KDUNDO") != std::string::npos;
    EXPECT_FALSE(in_listing);
    bool listed_working_copy = false;
    for (const std::string& line : listing.trace)
        listed_working_copy = listed_working_copy || line.find("KDSUB.VOC") != std::string::npos;
    EXPECT_TRUE(listed_working_copy);
}

}  // namespace
