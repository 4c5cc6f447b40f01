/*
 * Checks what a program sees when it reads its keyboard from a key script, and what console output
 * puts on the wire. A test installs a parsed script, then alternates getch, which lets the script
 * press its next key, with kbhit, which only looks at codes already waiting. Script and key buffer
 * belong to the whole process, so the fixture clears both after each of its tests, and tests
 * outside it that push codes flush first. Cases that end the program run in death-test children
 * and are judged by exit status and standard error.
 */
#include "platform/console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/script/keyscript.h"
#include "support/run.h"

namespace {

using testing::ExitedWithCode;

// Death tests compare the child's standard error exactly.
testing::Matcher<const std::string&> stderr_is(const std::string& text) { return text; }

// GoogleTest's ASSERT macros need a function that returns void. A script that does not parse is
// reported with the parser's own message and is not installed.
void install(const std::string& script) {
    std::vector<script_step> steps;
    std::string error;
    ASSERT_TRUE(parse_key_script(script, &steps, &error)) << error;
    keyscript_install(steps);
}

class ScriptedKeyboard : public testing::Test {
protected:
    // This runs even when an ASSERT has stopped the test early, so unread keys do not reach the
    // next test.
    void TearDown() override {
        keyscript_uninstall();
        console_flush_keys();
    }
};

// kbhit is polled many times between keys, as a drawing does.
bool polled_kbhit() {
    for (int i = 0; i < 1000; ++i)
        if (kbhit()) return true;
    return false;
}

TEST_F(ScriptedKeyboard, AKeyIsPressedOnlyWhenTheProgramWaitsForIt) {
    install("ab");
    EXPECT_FALSE(polled_kbhit());
    EXPECT_EQ(getch(), 'a');
    EXPECT_FALSE(polled_kbhit());
    EXPECT_EQ(getch(), 'b');
}

TEST_F(ScriptedKeyboard, TheSecondCodeOfATwoCodeKeyWaitsInTheBuffer) {
    install("{F1}x");
    // F1 arrives as two codes, 0 and then 59. Reading the 0 leaves 59 waiting, so kbhit is true
    // although x has not been pressed yet.
    EXPECT_EQ(getch(), 0);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 59);
    EXPECT_FALSE(polled_kbhit());
    EXPECT_EQ(getch(), 'x');
}

TEST_F(ScriptedKeyboard, KeysPressedTogetherAreSeenAfterTheFirstIsRead) {
    // {~} joins the keys on either side of it into one press. The getch that presses R brings x
    // and Esc (27) with it; y is not joined to Esc, so it stays back until the program waits
    // again.
    install("R{~}x{~}{ESC}y");
    EXPECT_EQ(getch(), 'R');
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'x');
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 27);
    EXPECT_FALSE(polled_kbhit());
    EXPECT_EQ(getch(), 'y');
}

TEST_F(ScriptedKeyboard, KeysTogetherAtTheStartWaitBeforeAnyRead) {
    // With no key before it, the leading {~} puts z and the F2 joined to it in the buffer before
    // any read, as the codes 'z', 0 and 60.
    install("{~}z{~}{F2}a");
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'z');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 60);
    EXPECT_FALSE(polled_kbhit());
    EXPECT_EQ(getch(), 'a');
}

// A drawing that leaves keys for the command loop holds them, and looks
// only for an Esc typed after them.
TEST_F(ScriptedKeyboard, HeldKeysAreOutOfKbhitsSightAndStillReadFirst) {
    // All the keys are joined, so reading a leaves four codes waiting: b, then 0 and 60 for F2,
    // then c.
    install("a{~}b{~}{F2}{~}c");
    EXPECT_EQ(getch(), 'a');
    console_hold_waiting_keys();
    EXPECT_FALSE(polled_kbhit());
    // Codes pushed after the hold are visible again. The take removes the 27 from in front of d
    // and leaves d waiting.
    console_push_key(27);
    console_push_key('d');
    EXPECT_TRUE(kbhit());
    EXPECT_TRUE(console_take_key(27));
    // The second hold puts d behind the codes already held, so the release gives back b, 0, 60, c,
    // d.
    console_hold_waiting_keys();
    EXPECT_FALSE(polled_kbhit());
    console_release_held_keys();
    EXPECT_TRUE(kbhit());
    for (int code : {int{'b'}, 0, 60, int{'c'}, int{'d'}}) EXPECT_EQ(getch(), code);
}

TEST_F(ScriptedKeyboard, APauseUntilAKeyEndsOnOneWaitingAndPressesNoneOfTheScript) {
    install("a{~}bc");
    EXPECT_EQ(getch(), 'a');
    // The b that came with a is already waiting; the pause leaves it for the next getch.
    console_pause_until_key(2);
    EXPECT_EQ(getch(), 'b');
    // Headless, the pause takes no time, and the script's next key is typed
    // only when the program asks for one.
    console_pause_until_key(2);
    EXPECT_FALSE(polled_kbhit());
    EXPECT_EQ(getch(), 'c');
}

TEST_F(ScriptedKeyboard, ShotsAreWrittenWhenTheProgramNextWaits) {
    temp_dir dir;
    // The shot names are relative, so they land in the temporary directory only while it is the
    // working one.
    scoped_cwd inside(dir.path());
    install("{SHOT one.png}x{SHOT two.png}{SHOT three.png}y");
    EXPECT_FALSE(fs::exists(dir / "one.png"));
    // The getch that presses x first writes one.png, the shot before x. The two shots after x stay
    // unwritten until the getch for y.
    EXPECT_EQ(getch(), 'x');
    EXPECT_TRUE(fs::exists(dir / "one.png"));
    EXPECT_FALSE(fs::exists(dir / "two.png"));
    EXPECT_EQ(getch(), 'y');
    EXPECT_TRUE(fs::exists(dir / "two.png"));
    EXPECT_TRUE(fs::exists(dir / "three.png"));
}

TEST_F(ScriptedKeyboard, RunningOutEndsTheProgramAfterTheLastShots) {
    temp_dir dir;
    scoped_cwd inside(dir.path());
    install("x{SHOT end.png}");
    EXPECT_EQ(getch(), 'x');
    EXPECT_FALSE(fs::exists(dir / "end.png"));
    // The exit happens in a child process, but it shares this working directory, so the shot it
    // writes on the way out can be looked for here afterwards.
    EXPECT_EXIT(getch(), ExitedWithCode(3), stderr_is("keldar: the key script has run out\n"));
    EXPECT_TRUE(fs::exists(dir / "end.png"));
}

TEST_F(ScriptedKeyboard, APendingQuitIsCarriedOutBeforeTheNextKey) {
    install("a");
    // If getch delivered the key first, the child would print "key 97" and exit with 0 instead of
    // 5.
    EXPECT_EXIT(
        {
            console_set_quit_handler([] {
                std::fputs("quitting\n", stderr);
                std::exit(5);
            });
            console_request_quit();
            std::fprintf(stderr, "key %d\n", getch());
            std::exit(0);
        },
        ExitedWithCode(5), stderr_is("quitting\n"));
}

TEST(Keyboard, ASignalEndsAWaitForAKeyThatCannotCome) {
    EXPECT_EXIT(
        {
            console_set_quit_handler([] { std::exit(5); });
            console_install_signal_handlers();
            std::thread([] {
                // The delay gives getch time to start waiting. Status 5 comes from the quit
                // handler, whereas a getch that simply returned would lead to status 0.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                kill(getpid(), SIGTERM);
            }).detach();
            getch();
            std::exit(0);
        },
        ExitedWithCode(5), "");
}

TEST(Keyboard, TakingAnEscapeLeavesTheOtherCodesInOrder) {
    console_flush_keys();
    console_push_key('a');
    console_push_key(27);
    console_push_key(0, 72);
    console_push_key(27);
    // The buffer holds 'a', 27, 0, 72, 27. Two takes remove the 27s from the middle and the end,
    // the third finds none, and 'a', 0, 72 keep their order.
    EXPECT_TRUE(console_take_escape());
    EXPECT_TRUE(console_take_escape());
    EXPECT_FALSE(console_take_escape());
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 72);
    EXPECT_FALSE(polled_kbhit());
}

TEST(Keyboard, ALongRunOfKeysIsKeptWhole) {
    console_flush_keys();
    // All 5000 codes are pushed before the first read, so the buffer has to hold them at once.
    // Codes are single bytes: push 256 stores 0, which is what 256 & 0xff expects back.
    for (int i = 0; i < 5000; ++i) console_push_key(static_cast<uint8_t>(i));
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(getch(), i & 0xff) << i;
    EXPECT_FALSE(polled_kbhit());
}

// The trace opens standard error anew (it is a file in a death test), so
// both must append for their lines to stay in order.
void trace_to_stderr() {
    // The flags are read first so that O_APPEND is added to those already set instead of replacing
    // them.
    fcntl(STDERR_FILENO, F_SETFL, fcntl(STDERR_FILENO, F_GETFL) | O_APPEND);
    setenv("KELDAR_TRACE", "/dev/stderr", 1);
}

// These run in a fresh copy of the test program, so the console and the
// trace read their environment for the first time there.
class FreshProcess : public testing::Test {
protected:
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // nothing initialised in this process carries over. GoogleTest restores its flags after each
    // test.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshProcess, OutputIsByteForByteAndEveryBellIsTraced) {
    // Text and trace end up in one stream because the child points standard output at standard
    // error. The 600 characters must come back unbroken, and the colour, clear and cursor calls
    // add no bytes. The 7 printed by %c and the \a are the same byte, so two bells sound and two
    // trace lines follow.
    const std::string long_text(600, 'x');
    EXPECT_EXIT(
        {
            trace_to_stderr();
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            cprintf("\n\rCould not find %s\n\r", "FROGS");
            textcolor(14);
            textbackground(1);
            clrscr();
            gotoxy(1, 1);
            cprintf("%s%c\a", long_text.c_str(), 7);
            std::exit(0);
        },
        ExitedWithCode(0), stderr_is("\n\rCould not find FROGS\n\r" + long_text + "\a\abell\nbell\n"));
}

TEST_F(FreshProcess, TheScriptComesFromTheEnvironment) {
    // F1 waits from the start, so the first kbhit prints 1 and two reads take 0 and 59. Then
    // nothing waits and kbhit prints 0. The third getch presses q, code 113, and the fourth finds
    // the script at its end and exits with 3.
    EXPECT_EXIT(
        {
            setenv("KELDAR_KEYS", "{~}{F1}q", 1);
            trace_to_stderr();
            std::fprintf(stderr, "waiting %d\n", kbhit());
            getch();
            getch();
            std::fprintf(stderr, "waiting %d\n", kbhit());
            getch();
            getch();
        },
        ExitedWithCode(3),
        stderr_is("waiting 1\nkey 0\nkey 59\nwaiting 0\nkey 113\nkeldar: the key script has run out\n"));
}

TEST_F(FreshProcess, AMalformedScriptEndsTheProgram) {
    // A kbhit is enough to have the script read and parsed. Status 2 tells a malformed script from
    // one that has run out, which gives 3.
    EXPECT_EXIT(
        {
            setenv("KELDAR_KEYS", "ab{F13}", 1);
            kbhit();
        },
        ExitedWithCode(2), stderr_is("keldar: the key script names an unknown key {F13}\n"));
}

}  // namespace
