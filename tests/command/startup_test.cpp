// Start-up, the command loop and shutdown, run as the built program.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run.h"

namespace {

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

bytes small_recording() { return make_voc(bytes(100, 128)); }

// The text of the "text X Y C S" line drawn at (x, y), or "" if none.
std::string text_at(const run_result& run, int x, int y) {
    std::string prefix = "text " + std::to_string(x) + " " + std::to_string(y) + " ";
    for (const auto& line : run.trace_with(prefix)) {
        auto rest = line.substr(prefix.size());
        return rest.substr(rest.find(' ') + 1);
    }
    return "";
}

TEST(StartUp, WithoutAFileNamePrintsTheUsageAndMakesNothing) {
    temp_dir dir;
    run_result run = run_keldar(dir.path(), {.keys = "Q"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, usage_text);
    EXPECT_TRUE(list_dir(dir.path()).empty());
    EXPECT_EQ(run.trace_with("closegraph").size(), 1u);
}

TEST(StartUp, QuitRemovesTheWorkingFilesAndLeavesTheUsersFile) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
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
    write_bytes(dir / "sounds" / "FROG", small_recording());
    run_result run = run_keldar(dir / "sounds" / "work", {.args = {"..\\FROG"}, .keys = "Q"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(text_at(run, 150, 25), "..\\FROG");
}

TEST(StartUp, AMissingOrReadOnlyFileIsReportedWithTheNameAsTyped) {
    temp_dir dir;
    write_bytes(dir / "LOCKED.VOC", small_recording());
    fs::permissions(dir / "LOCKED.VOC", fs::perms::owner_read);
    for (std::string typed : {"nothere", "locked"}) {
        run_result run = run_keldar(dir.path(), {.args = {typed}, .keys = "Q"});
        std::string upper = typed;
        for (auto& ch : upper) ch = static_cast<char>(toupper(ch));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "\n\rCould not find " + upper + "\n\rEnter the correct full name again.\n\r");
        EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
    }
}

TEST(StartUp, SwitchesSetScaleAndAccuracy) {
    struct switch_case {
        std::vector<std::string> switches;
        std::string scale_shown, accuracy_shown;
    };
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
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", small_recording());
        run_options options{.args = {"FROGS"}, .keys = "Q"};
        options.args.insert(options.args.end(), c.switches.begin(), c.switches.end());
        run_result run = run_keldar(dir.path(), options);
        std::string label = c.switches.empty() ? "(none)" : c.switches[0];
        ASSERT_EQ(run.status, 0) << label;
        // The scale follows "Scale Factor: " at 250 + 14 * 8; the accuracy
        // follows "      Accuracy: " after it.
        auto scale = run.trace_with("text 362 25 14 ");
        ASSERT_FALSE(scale.empty()) << label;
        EXPECT_EQ(scale[0], "text 362 25 14 " + c.scale_shown) << label;
        int accuracy_x = 362 + 8 * static_cast<int>(c.scale_shown.size()) + 16 * 8;
        EXPECT_EQ(text_at(run, accuracy_x, 25), c.accuracy_shown) << label;
    }
}

TEST(StartUp, UnusableSwitchesAndShortFilesAreRefusedBeforeTheWorkingCopy) {
    struct refusal_case {
        std::string file_size_or_switch;
        bytes content;
        std::vector<std::string> switches;
        std::string message_part;
    };
    const refusal_case cases[] = {
        {"accuracy 0.5", small_recording(), {"/a.5"}, "accuracy (/A)"},
        {"accuracy 0", small_recording(), {"/a"}, "accuracy (/A)"},
        {"accuracy -3", small_recording(), {"/a-3"}, "accuracy (/A)"},
        {"accuracy nan", small_recording(), {"/anan"}, "accuracy (/A)"},
        {"accuracy 0x10, which is 0", small_recording(), {"/a0x10"}, "accuracy (/A)"},
        {"scale inf", small_recording(), {"/sinf"}, "scale (/S)"},
        {"32 bytes", bytes(32, 1), {}, "fewer than the 33"},
        {"empty", bytes{}, {}, "fewer than the 33"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", c.content);
        run_options options{.args = {"FROGS"}, .keys = "Q"};
        options.args.insert(options.args.end(), c.switches.begin(), c.switches.end());
        run_result run = run_keldar(dir.path(), options);
        EXPECT_EQ(run.status, 1) << c.file_size_or_switch;
        EXPECT_NE(run.out.find(c.message_part), std::string::npos) << c.file_size_or_switch << ": " << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.file_size_or_switch;
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"}) << c.file_size_or_switch;
    }
}

TEST(StartUp, ACopyThatFailsShowsAsAWorkingCopyThatCannotBeOpened) {
    const fs::path prlimit = "/usr/bin/prlimit";
    if (!fs::exists(prlimit)) GTEST_SKIP() << "prlimit is not installed";
    const bytes recording = make_voc(bytes(20000, 200));
    const bytes left_over = make_voc(bytes(100, 50));
    for (bool earlier_working_copy : {false, true}) {
        SCOPED_TRACE(earlier_working_copy ? "a KDSUB.VOC left from an earlier run" : "no KDSUB.VOC");
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", recording);
        if (earlier_working_copy) write_bytes(dir / "KDSUB.VOC", left_over);
        // A file-size limit below the recording's size: the copy cannot be written.
        run_result run = run_keldar(dir.path(), {.args = {"--fsize=1000", KELDAR_EXE, "FROGS"},
                                                 .keys = "Q",
                                                 .program = prlimit.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "\n\rCould not find KDSUB.VOC\n\rMemory full?\n\r");
        EXPECT_TRUE(run.trace_with("text ").empty());
        EXPECT_EQ(read_bytes(dir / "FROGS.VOC"), recording);
        if (earlier_working_copy) {
            EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"FROGS.VOC", "KDSUB.VOC"}));
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), left_over);
        } else {
            EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"FROGS.VOC"});
        }
    }
}

TEST(StartUp, TheEditorsOwnFilesAreRefusedAsRecordings) {
    for (std::string name : {"KDSUB.VOC", "kdsub.voc", "KELDAR.$$$", "Clpkel.voc"}) {
        temp_dir dir;
        write_bytes(dir / name, small_recording());
        run_result run = run_keldar(dir.path(), {.args = {name}, .keys = "Q"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.out.find("the editor writes and deletes"), std::string::npos) << name;
        EXPECT_EQ(read_bytes(dir / name), small_recording()) << name;
    }
}

TEST(StartUp, ASmallestVoiceFileIsAccepted) {
    temp_dir dir;
    write_bytes(dir / "EMPTY.VOC", make_voc({}));
    run_result run = run_keldar(dir.path(), {.args = {"EMPTY"}, .keys = "Q"});
    EXPECT_EQ(run.status, 0);
}

TEST(StartUp, ANameOfAnyLengthWorks) {
    temp_dir dir;
    std::string long_name(200, 'N');
    write_bytes(dir / (long_name + ".VOC"), small_recording());
    run_result run = run_keldar(dir.path(), {.args = {long_name}, .keys = "Q"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(text_at(run, 150, 25), long_name + ".VOC");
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
    EXPECT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys.back(), "key 113");
}

TEST(CommandLoop, KeysTypedBeforeTheFirstDrawingEndAreDiscarded) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    // Q pressed before start-up is flushed with the other waiting keys; the
    // script's own Q then ends the run.
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "{~}x{~}Q{#81}"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.trace_with("key ").size(), 3u);
}

TEST(CommandLoop, TheScriptRunningOutEndsLikeAFatalError) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", small_recording());
    run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "x"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("keldar: the key script has run out"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "KDSUB.VOC"));
}

}  // namespace
