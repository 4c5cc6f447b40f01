// Start-up, the command loop and shutdown, run as the built program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "support/child_process.h"
#include "support/run.h"

namespace {

// Compared byte for byte with standard output by two tests, so a changed space or line end fails
// both. The line ends put \n before \r, which is the reverse of the usual pair.
const char* const usage_text =
    "+++ KELDAR +++\n\n\r"
    "Supports VPLAY.EXE V1.5\n\n\r"
    "Enter filename and scale factor and/or accuracy.\n\r"
    "EXAMPLE:\n\r"
    "         KELDAR FROGS\n\n\r"
    "             or\n\n\r"
    "         KELDAR TV4 /s.5 /a4.00\n\n\r"
    "Notes: Default scale is 1.00      (.0001 - 10)\n\r"
    "       Default accuracy is 10.00  (1     - 100)\n\r"
    "       1 is the most accurate.\n\r"
    "       10 is the fastest but least accurate.\n\r"
    "       Default extension is .VOC\n\r"
    "\n\r";

// The parentheses matter: bytes(100, 128) is a hundred bytes of 128, where braces would make the
// two bytes 100 and 128. The content is the same at each call, so a test can check a file on disk
// against a fresh call.
bytes small_recording() { return make_voc(bytes(100, 128)); }

// The text of the "text X Y C S" line drawn at (x, y), or "" if none.
std::string text_at(const run_result& run, int x, int y) {
    // The trailing space closes the y coordinate: "text 150 25 " cannot match a line drawn at y
    // 250.
    std::string prefix = "text " + std::to_string(x) + " " + std::to_string(y) + " ";
    for (const auto& line : run.trace_with(prefix)) {
        auto rest = line.substr(prefix.size());
        // What follows the prefix is the colour and then the text: "14 FROGS.VOC" gives
        // "FROGS.VOC". The cut is at the first space only, so text with spaces of its own comes
        // back whole. The return inside the loop makes the first matching line count when the
        // place is drawn more than once.
        return rest.substr(rest.find(' ') + 1);
    }
    // An empty text drawn there would look the same as none, so this serves only callers that
    // expect some text.
    return "";
}

TEST(StartUp, WithoutAFileNamePrintsTheUsageAndMakesNothing) {
    temp_dir dir;
    run_result run = run_keldar(dir.path(), {.keys = "Q"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, usage_text);
    EXPECT_TRUE(list_dir(dir.path()).empty());
    // Exactly one closegraph: neither leaving the graphics open nor closing them twice passes on
    // this early way out.
    EXPECT_EQ(run.trace_with("closegraph").size(), 1u);
}

TEST(StartUp, QuitRemovesTheWorkingFilesAndLeavesTheUsersFile) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    // Stands for a working file left by an earlier run. The listing after Q must show it gone too,
    // along with whatever this run made.
    write_bytes(dir / "KELDAR.$$$", bytes{1, 2, 3});
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "Q"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"});
    EXPECT_EQ(read_bytes(dir / "FROGS.VOC"), small_recording());
}

TEST(StartUp, TheNameIsUpperCasedAndGetsTheDefaultExtension) {
    struct name_case {
        std::string file_on_disk, typed, shown;
    };
    // The names on disk differ in case from those typed and shown, so the file has to be found
    // whatever its case. "mixed" needs both steps: it gains .VOC and then matches Mixed.Voc, while
    // "frogs.snd" keeps the extension it has.
    const name_case cases[] = {
        {"FROGS.VOC", "frogs", "FROGS.VOC"},
        {"frogs.snd", "frogs.snd", "FROGS.SND"},
        {"Mixed.Voc", "mixed", "MIXED.VOC"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / c.file_on_disk, small_recording());
        run_result run = run_keldar(dir.path(), {.args = {c.typed}, .keys = "Q"});
        EXPECT_EQ(run.status, 0) << c.typed;
        EXPECT_EQ(text_at(run, 150, 25), c.shown) << c.typed;
    }
}

TEST(StartUp, ANameWithADotInItsDirectoryGetsNoExtension) {
    temp_dir dir;
    fs::create_directories(dir / "sounds" / "work");
    // The file has no extension on disk, so adding .VOC to the typed name would miss it. The dots
    // of "..\\" are enough to stop that, and the backslash has to work as a folder separator from
    // sounds/work.
    write_bytes(dir / "sounds" / "FROG", small_recording());
    run_result run = run_keldar(dir / "sounds" / "work", {.args = {"..\\FROG"}, .keys = "Q"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(text_at(run, 150, 25), "..\\FROG");
}

// A read-only file opens (tests/reliability/read_only_test.cpp).
TEST(StartUp, AMissingFileOrAFolderIsReportedWithTheNameAsTyped) {
    temp_dir dir;
    // With the default extension "sub" becomes SUB.VOC, which exists but is a folder, so a check
    // for existence alone would let it through.
    fs::create_directory(dir / "SUB.VOC");
    for (std::string typed : {"nothere", "sub"}) {
        run_result run = run_keldar(dir.path(), {.args = {typed}, .keys = "Q"});
        std::string upper = typed;
        for (auto& ch : upper) ch = static_cast<char>(toupper(ch));
        EXPECT_EQ(run.status, 1);
        // The name appears in capitals but without the .VOC that the search adds: "sub" is
        // reported as SUB.
        EXPECT_EQ(run.out, "\n\rCould not find " + upper + "\n\rEnter the correct full name again.\n\r");
        EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
    }
}

TEST(StartUp, SwitchesSetScaleAndAccuracy) {
    struct switch_case {
        std::vector<std::string> switches;
        std::string scale_shown, accuracy_shown;
    };
    // Two switches are counted and the later of two alike wins: /s2 /s3 gives 3, but in /s2 /a2.5
    // /s7 the third is dropped and the scale stays 2. A bare /D takes no place, while /d4 does, so
    // the /s7 two places after it is dropped and the scale stays 1. A switch without a readable
    // number sets 0, which is accepted for the scale.
    const switch_case cases[] = {
        {{}, "1", "10"},
        {{"/s2"}, "2", "10"},
        {{"/S.5"}, "0.5", "10"},
        {{"/S10"}, "10", "10"},
        {{"/a4.00"}, "1", "4"},
        {{"-S3"}, "3", "10"},
        {{"/x5"}, "1", "10"},
        {{"/S"}, "0", "10"},
        {{"/Sabc"}, "0", "10"},
        {{"/s2", "/s3"}, "3", "10"},
        {{"/s2", "/a2.5", "/s7"}, "2", "2.5"},
        // D takes no number and leaves the others be, a third switch too.
        {{"/D", "/s2"}, "2", "10"},
        {{"/s2", "/a2.5", "/D"}, "2", "2.5"},
        {{"/d4", "/a2.5", "/s7"}, "1", "2.5"},
        {{"/"}, "1", "10"},
        // Decimal only: a hexadecimal number reads as its leading 0.
        {{"/S0x2"}, "0", "10"},
        {{"/s 2.5e-1x"}, "0.25", "10"},
        {{"/S+.5"}, "0.5", "10"},
        {{"/S2e"}, "2", "10"},
        {{"/S3e+x"}, "3", "10"},
        {{"/S-"}, "0", "10"},
        {{"/S."}, "0", "10"},
        {{"/a1E1", "/s0X1p4"}, "0", "10"},
        // Words, not numbers.
        {{"/Sinf"}, "0", "10"},
        {{"/SNaN"}, "0", "10"},
        {{"/s2", "/s-Infinity"}, "0", "10"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", small_recording());
        run_options options{.args = {"FROGS"}, .keys = "Q"};
        // The switches go after the file name. The first row adds none and so checks the defaults.
        options.args.insert(options.args.end(), c.switches.begin(), c.switches.end());
        run_result run = run_keldar(dir.path(), options);
        std::string label = c.switches.empty() ? "(none)" : c.switches[0];
        ASSERT_EQ(run.status, 0) << label;
        // The scale follows "Scale Factor: " at 250 + 14 * 8; the accuracy
        // follows "      Accuracy: " after it.
        auto scale = run.trace_with("text 362 25 14 ");
        // An assertion rather than an expectation, because scale[0] on an empty list would be
        // undefined. It ends the whole test, not just this row.
        ASSERT_FALSE(scale.empty()) << label;
        EXPECT_EQ(scale[0], "text 362 25 14 " + c.scale_shown) << label;
        // Characters are 8 pixels wide and the label "      Accuracy: " has 16 of them, so the
        // accuracy moves with the length of the scale: for "0.5" it is at 362 + 24 + 128 = 514,
        // for "1" at 498.
        int accuracy_x = 362 + 8 * static_cast<int>(c.scale_shown.size()) + 16 * 8;
        EXPECT_EQ(text_at(run, accuracy_x, 25), c.accuracy_shown) << label;
    }
}

TEST(StartUp, UnusableSwitchesAndShortFilesAreRefusedBeforeTheWorkingCopy) {
    struct refusal_case {
        // Only a label for failure messages; the run depends on content and switches.
        std::string file_size_or_switch;
        bytes content;
        std::vector<std::string> switches;
        std::string message_part;
    };
    // An accuracy that reads as 0 is refused where a scale of 0 is not, so /a, /anan and /a0x10
    // all end here. The overflow rows use numbers beyond the range of a double, one of them
    // negative. The 31-byte file is one short of the least size accepted.
    const refusal_case cases[] = {
        {"accuracy 0.5", small_recording(), {"/a.5"}, "accuracy (/A)"},
        {"accuracy 0", small_recording(), {"/a"}, "accuracy (/A)"},
        {"accuracy -3", small_recording(), {"/a-3"}, "accuracy (/A)"},
        {"accuracy nan, which is 0", small_recording(), {"/anan"}, "accuracy (/A)"},
        {"accuracy 0x10, which is 0", small_recording(), {"/a0x10"}, "accuracy (/A)"},
        {"accuracy overflowing", small_recording(), {"/a1e999"}, "accuracy (/A)"},
        {"scale overflowing", small_recording(), {"/s-2e400"}, "scale (/S)"},
        {"31 bytes", bytes(31, 1), {}, "fewer than the 32"},
        {"empty", bytes{}, {}, "fewer than the 32"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", c.content);
        run_options options{.args = {"FROGS"}, .keys = "Q"};
        options.args.insert(options.args.end(), c.switches.begin(), c.switches.end());
        run_result run = run_keldar(dir.path(), options);
        EXPECT_EQ(run.status, 1) << c.file_size_or_switch;
        // KELDAR's own refusals: one line on standard error.
        EXPECT_TRUE(run.err.starts_with("keldar: ")) << c.file_size_or_switch << ": " << run.err;
        EXPECT_NE(run.err.find(c.message_part), std::string::npos) << c.file_size_or_switch << ": " << run.err;
        EXPECT_TRUE(run.err.ends_with("\n")) << c.file_size_or_switch;
        // Together with the check of the ending, one newline in all means the message is a single
        // complete line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.file_size_or_switch;
        EXPECT_EQ(run.out, "") << c.file_size_or_switch;
        // The recording alone in the folder shows that the refusal came before KDSUB.VOC was made.
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"}) << c.file_size_or_switch;
    }
}

TEST(StartUp, ACopyThatFailsShowsAsAWorkingCopyThatCannotBeOpened) {
    const fs::path prlimit = "/usr/bin/prlimit";
    if (!fs::exists(prlimit)) GTEST_SKIP() << "prlimit is not installed";
    const bytes recording = make_voc(bytes(20000, 200));
    // Differs from the recording in both length and sample value, so a KDSUB.VOC that was
    // overwritten, even in part, cannot pass for the old one.
    const bytes left_over = make_voc(bytes(100, 50));
    for (bool earlier_working_copy : {false, true}) {
        SCOPED_TRACE(earlier_working_copy ? "a KDSUB.VOC left from an earlier run" : "no KDSUB.VOC");
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", recording);
        // The recording has at least 20000 bytes against a limit of 1000, so the copy fails part
        // of the way through. prlimit sets the limit and then runs the editor, whose output and
        // status are the ones checked below.
        if (earlier_working_copy) write_bytes(dir / "KDSUB.VOC", left_over);
        // A file-size limit below the recording's size: the copy cannot be written.
        run_result run = run_keldar(dir.path(), {.args = {"--fsize=1000", KELDAR_EXE, "FROGS"},
                                                 .keys = "Q",
                                                 .program = prlimit.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "\n\rCould not find KDSUB.VOC\n\rMemory full?\n\r");
        // Nothing was written on the screen: the failure comes before the main screen is drawn.
        EXPECT_TRUE(run.trace_with("text ").empty());
        EXPECT_EQ(read_bytes(dir / "FROGS.VOC"), recording);
        if (earlier_working_copy) {
            EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"FROGS.VOC", "KDSUB.VOC"}));
            // A failed copy must neither damage nor remove the earlier working copy; in the other
            // case it must leave no partial file.
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), left_over);
        } else {
            EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"});
        }
    }
}

// The working copy goes beside the recording: a folder that cannot be
// written ends the run at once, saying so, where root may still write it.
TEST(StartUp, AFolderThatCannotBeWrittenEndsTheRunBeforeTheScreenOpens) {
    const bytes recording = make_voc(bytes(2000, 200));
    for (const bool as_root : {true, false}) {
        SCOPED_TRACE(as_root ? "as root" : "as an ordinary user");
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", recording);
        ::chmod((dir / "FROGS.VOC").c_str(), 0444);
        ::chmod(dir.path().c_str(), 0555);
        // The folder is closed to writing only for the run itself. It is opened again before any
        // check, since removing the scratch folder's contents needs write permission on it.
        const run_result run = run_as(as_root, dir.path(), {.args = {"FROGS"}, .keys = "Q"});
        ::chmod(dir.path().c_str(), 0755);
        // Permission bits do not hold root back, so the same folder works and the run ends
        // normally; the refusal below is for the ordinary user only.
        if (as_root) {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The message gives the folder with symbolic links resolved, hence canonical; the plain
        // path would differ if the scratch folder lay behind a link.
        EXPECT_EQ(run.err, "keldar: cannot work in " + fs::canonical(dir.path()).string() +
                               ": Permission denied (the editor keeps its working copy beside the recording; start "
                               "it in a folder you can write, or from the desktop)\n");
        EXPECT_TRUE(run.trace.empty());
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"});
    }
}

TEST(StartUp, TheEditorsOwnFilesAreRefusedAsRecordings) {
    for (std::string name : {"KDSUB.VOC", "kdsub.voc", "KELDAR.$$$", "Clpkel.voc"}) {
        temp_dir dir;
        // The file exists under the refused name, so the refusal cannot come from a missing file.
        // Names in mixed case must be caught as well.
        write_bytes(dir / name, small_recording());
        run_result run = run_keldar(dir.path(), {.args = {name}, .keys = "Q"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_TRUE(run.err.starts_with("keldar: ")) << name << ": " << run.err;
        EXPECT_NE(run.err.find("the editor writes and deletes"), std::string::npos) << name;
        EXPECT_EQ(read_bytes(dir / name), small_recording()) << name;
    }
}

TEST(StartUp, AHeaderAloneOrWithItsTerminatorIsAccepted) {
    bytes header_alone = make_voc({});
    // make_voc ends with the terminator byte; dropping it leaves the header alone.
    header_alone.pop_back();
    for (const bytes& content : {header_alone, make_voc({})}) {
        SCOPED_TRACE(content.size());
        temp_dir dir;
        write_bytes(dir / "EMPTY.VOC", content);
        // Every command that rewrites the recording, on nothing to rewrite.
        run_result run = run_keldar(dir.path(), {.args = {"EMPTY"}, .keys = "RF5{ENTER}C  R P EMPTY{ENTER}Q"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.bells(), 0);
        // The bytes must come out as they went in: the bare header gains no terminator and the
        // other file does not lose its own.
        EXPECT_EQ(read_bytes(dir / "EMPTY.VOC"), content);
        // CLPKEL.VOC outlives Q, unlike KDSUB.VOC and KELDAR.$$$.
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"CLPKEL.VOC", "EMPTY.VOC"}));
    }
}

TEST(StartUp, ANameOfAnyLengthWorks) {
    temp_dir dir;
    // With .VOC this makes 204 bytes, far beyond a DOS name yet within the 255 that Linux file
    // systems commonly allow for one.
    std::string long_name(200, 'N');
    write_bytes(dir / (long_name + ".VOC"), small_recording());
    run_result run = run_keldar(dir.path(), {.args = {long_name}, .keys = "Q"});
    EXPECT_EQ(run.status, 0);
    // The screen has room for twelve characters of it; the title holds it whole.
    EXPECT_EQ(text_at(run, 150, 25), "NNNNNNN~.VOC");
    const std::vector<std::string> titles = run.trace_with("title ");
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(titles.front().find(long_name + ".VOC"), std::string::npos) << titles.front();
}

TEST(CommandLoop, UnknownKeysAreSilentAndEveryKeyIsReadWhole) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "xZ1 {UP}{F2}{F12}{#200}{ENTER}{ESC}q"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.bells(), 0);
    EXPECT_EQ(run.out, "");
    // Every code was read by the command loop itself: nothing was drawn after
    // the main screen but the closing.
    auto keys = run.trace_with("key ");
    // Counted in codes, not keys: x, Z, 1 and the space give 4, the arrow and the two function
    // keys 2 each, and {#200}, Enter, Esc and q one each, 14 in all. The second code of Up is 72,
    // which is also H, so a loop that took it for a key of its own would run a command.
    EXPECT_EQ(keys.size(), 14u);
    // 113 is the small q: it ends the run as the capital does.
    EXPECT_EQ(keys.back(), "key 113");
}

TEST(CommandLoop, KeysTypedBeforeTheFirstDrawingEndAreDiscarded) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    // Q pressed before start-up is flushed with the other waiting keys; the
    // script's own Q then ends the run.
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "{~}x{~}Q{#81}"});
    EXPECT_EQ(run.status, 0);
    // The discarded keys are traced too: x, the early Q, and the code 81, which is the Q that ends
    // the run. Had the early Q been obeyed, the last would be absent.
    EXPECT_EQ(run.trace_with("key ").size(), 3u);
}

TEST(CommandLoop, TheScriptRunningOutEndsLikeAFatalError) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "x"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("keldar: the key script has run out"), std::string::npos);
    // The working copy stays behind here, where Q would have deleted it.
    EXPECT_TRUE(fs::exists(dir / "KDSUB.VOC"));
}

// Whatever the script would do, nothing of it happens: the run ends before
// anything is drawn or made.
TEST(CommandLoop, AMalformedKeyScriptEndsTheRunBeforeTheWorkingCopyIsMade) {
    // Two of the scripts begin with valid commands before the faulty part, so checking each key
    // only when it is reached would not pass.
    const std::pair<std::string, std::string> cases[] = {
        {"R{BOGUS}Q", "names an unknown key {BOGUS}"},
        {"SOUT{ENTER}Y{#256}", "has {#256}, but a code is a number from 0 to 255"},
        {"Q{~}", "has {~} without a key after it"},
    };
    for (const auto& [keys, reason] : cases) {
        SCOPED_TRACE(keys);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", small_recording());
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = keys});
        // Status 2 is for the script itself being malformed; one that merely runs out gives 3, and
        // a refused recording 1.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "keldar: the key script " + reason + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.trace.empty()) << testing::PrintToString(run.trace);
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"});
        EXPECT_EQ(read_bytes(dir / "FROGS.VOC"), small_recording());
    }
}

}  // namespace

namespace {

// A window is asked for where none can be had.
const std::map<std::string, std::string> no_display = {
    {"KELDAR_VIDEO", "sdl"}, {"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

TEST(CommandLine, HelpAndVersionAnswerBeforeGraphicsStart) {
    struct option_case {
        std::vector<std::string> args;
        std::string out_begins;
    };
    const option_case cases[] = {
        {{"--help"}, "Usage: keldar FILE [/Sn] [/An] [/D]\n"},
        {{"-h"}, "Usage: keldar FILE [/Sn] [/An] [/D]\n"},
        // Recognised before anything else: the rest of the line is not read.
        {{"--help", "/a0"}, "Usage: keldar FILE [/Sn] [/An] [/D]\n"},
        {{"--version"}, "keldar " + project_version() + "\n"},
    };
    // An empty version would weaken the last row to matching little more than the program's name.
    ASSERT_NE(project_version(), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        temp_dir dir;
        // With this environment a run that opened graphics would fail, as the next test shows, so
        // status 0 proves that the answer came first.
        run_result run = run_keldar(dir.path(), {.args = c.args, .keys_set = false, .env = no_display});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(c.out_begins)) << run.out;
        // These answers use plain newlines, unlike the usage shown for a missing file name, with
        // its \n\r.
        EXPECT_EQ(run.out.find('\r'), std::string::npos);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.trace.empty());
        EXPECT_TRUE(list_dir(dir.path()).empty());
    }
}

TEST(CommandLine, WithoutAFileOrADisplayTheUsageIsStillShown) {
    temp_dir dir;
    run_result run = run_keldar(dir.path(), {.keys_set = false, .env = no_display});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, usage_text);
    // With a file the missing display is still the graphics error.
    write_bytes(dir / "FROGS.VOC", small_recording());
    // The same environment, now with a recording to show: only here is a window needed.
    run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys_set = false, .env = no_display});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with("Graphics error: ")) << run.out;
}

TEST(CommandLine, AHeadlessRunWithoutAKeyScriptEndsAtOnce) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys_set = false, .env = {{"KELDAR_VIDEO", "headless"}}});
    // Guards against an editor that waits for a key no one can press.
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.err.starts_with("keldar: ")) << run.err;
    EXPECT_NE(run.err.find("KELDAR_KEYS"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_EQ(run.out, "");
    // The status is the one for a script that runs out, but that run leaves KDSUB.VOC and this one
    // must not: it ends before the working copy is made.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"});
}

TEST(Shutdown, QEndsWith255OnlyForAWorkingCopyThatCannotBeDeleted) {
    struct quit_case {
        std::string label;
        std::string player;  // what the stand-in player does to the folder
        std::string keys;
        int status;
    };
    const quit_case cases[] = {
        {"deleted", "exit 0\n", "HQ", 0},
        {"taken by a save", "exit 0\n", "SNEW{ENTER}Q", 0},
        {"gone behind its back", "rm -f KDSUB.VOC\n", "HQ", 0},
        {"read-only", "chmod a-w KDSUB.VOC\n", "HQ", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", small_recording());
        const fs::path player = stand_in_player(dir / "bin", c.player);
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"},
                                                 .keys = c.keys,
                                                 .env = {{"PATH", player.string() + ":/usr/bin:/bin"}}});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
    }
}

// Standard output of a headless run of keldar on FROGS with `keys`, when
// that output is a terminal.
std::string terminal_output(const fs::path& dir, const std::string& keys) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side cannot be opened until grantpt and unlockpt have succeeded. The text returned
    // matches no expected output, so the caller's comparison fails and shows the reason.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
    // Copied at once, because ptsname returns a buffer that a later call overwrites.
    const std::string slave = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        const int terminal = open(slave.c_str(), O_RDWR | O_NOCTTY);
        // _exit leaves the child without flushing the output buffers it shares in copy with the
        // test process, which would print them twice. 120 means that the terminal or the folder
        // failed, 121 that the program could not be started.
        if (terminal < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(terminal, STDOUT_FILENO);
        setenv("KELDAR_KEYS", keys.c_str(), 1);
        setenv("KELDAR_VIDEO", "headless", 1);
        // A trace path inherited from the environment would otherwise send this run's trace there.
        unsetenv("KELDAR_TRACE");
        execl(KELDAR_EXE, KELDAR_EXE, "FROGS", static_cast<char*>(nullptr));
        _exit(121);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // What it wrote waits in the terminal; a few bytes, well inside its buffer.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string out;
    char chunk[4096];
    // Ends on any result that is not positive: nothing left to read, or the error Linux gives once
    // the slave side is closed. Being non-blocking, it cannot hang on an empty terminal.
    for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(got));
    close(master);
    // A failed run gives the raw wait status instead of the output: exit code 120 appears as
    // "status 30720", which is 120 * 256.
    return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 ? out : "status " + std::to_string(wstatus);
}

TEST(Shutdown, TheTerminalGetsItsOwnAttributesBack) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    // SGR 0, then the screen cleared; no colour forced on it.
    EXPECT_EQ(terminal_output(dir.path(), "Q"), "\x1b[0m\x1b[2J\x1b[H");
}

TEST(WindowTitle, CarriesTheNameAndTheRateInHertz) {
    // Byte 165 gives 1,000,000 / 91 = 10,989.01, shown as 10,989; byte 250 gives 166,666.67, which
    // rounds up to 166,667. The largest byte, 255, leaves a divisor of 1, so there is no division
    // by zero.
    struct rate_case {
        uint8_t time_constant;
        std::string hertz;
    };
    // 1,000,000 / (256 - byte), to the nearest hertz.
    const rate_case cases[] = {
        {0, "3,906"},   {131, "8,000"},   {165, "10,989"}, {211, "22,222"},
        {250, "166,667"}, {255, "1,000,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.time_constant));
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", make_voc(bytes(100, 128), c.time_constant));
        run_result run = run_keldar(dir.path(), {.args = {"frogs"}, .keys = "Q"});
        EXPECT_EQ(run.status, 0);
        // The whole list is compared, so a second title, even an identical one, fails.
        EXPECT_EQ(run.trace_with("title "),
                  std::vector<std::string>{"title KELDAR \u2014 FROGS.VOC \u2014 " + c.hertz + " Hz"});
    }
}

TEST(WindowTitle, FollowsTheTimeConstantAndTheLoadedFile) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", make_voc(bytes(100, 128), 165));
    // Its byte differs from both rates that FROGS has in this test, so the last title shows that
    // loading replaced the rate as well as the name.
    write_bytes(dir / "TOADS.VOC", make_voc(bytes(100, 128), 131));
    // The title changes only when what it shows does: an unknown key, or
    // an M that sets the same byte, leaves it.
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "xM211{ENTER}M211{ENTER}LTOADS{ENTER}Q"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Three titles for the whole script: one at the start, one for the first M211 (1,000,000 / 45
    // = 22,222) and one for the load. The x and the second M211 add none.
    EXPECT_EQ(run.trace_with("title "), (std::vector<std::string>{
                                            "title KELDAR \u2014 FROGS.VOC \u2014 10,989 Hz",
                                            "title KELDAR \u2014 FROGS.VOC \u2014 22,222 Hz",
                                            "title KELDAR \u2014 TOADS.VOC \u2014 8,000 Hz",
                                        }));
}

TEST(WindowTitle, SpellsANameBeyondAsciiAsTheDesktopDoes) {
    temp_dir dir;
    // The a with the umlaut takes two bytes in UTF-8, so upper-casing byte by byte as ASCII would
    // leave it small and fail the title below.
    write_bytes(dir / "k\u00e4se.voc", make_voc(bytes(100, 128), 165));
    run_result run = run_keldar(dir.path(), {.args = {"k\u00e4se"}, .keys = "Q"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("title "), std::vector<std::string>{"title KELDAR \u2014 K\u00c4SE.VOC \u2014 10,989 Hz"});
}

}  // namespace
