#include "platform/script/keyscript.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"

#include <string>
#include <vector>

namespace {

// A parsed script written compactly: each step's codes joined by commas, a
// leading "~" for {~}, "shot:" and the path for a screenshot, "wait:" and
// the milliseconds for a wait, "click:x", "drag:x-to", "rdrag:x-to" and
// "wheel:n@x" for the mouse (every mouse action on the waveform's middle row).
std::string mouse_written(const mouse_action& action) {
    // The row is written only when it differs from SCRIPT_MOUSE_ROW. No expected text has a "row"
    // prefix, so an action on another row fails the comparison instead of passing unnoticed.
    std::string text = action.y == SCRIPT_MOUSE_ROW ? "" : "row " + std::to_string(action.y) + " ";
    const std::string x = std::to_string(action.x), to = std::to_string(action.to_x);
    switch (action.kind) {
        case mouse_action::click: return text + "click:" + x;
        case mouse_action::drag: return text + "drag:" + x + "-" + to;
        case mouse_action::right_drag: return text + "rdrag:" + x + "-" + to;
        case mouse_action::wheel: return text + "wheel:" + std::to_string(action.notches) + "@" + x;
    }
    // Reached only when kind is none of the cases above; it keeps the function from ending without
    // a value.
    return text;
}

// Spaces separate steps and commas separate the codes within one step, so the two can't be
// confused: {F10}{~}{F11} is two steps of two codes each and gives "0,68 ~0,133".
std::string written(const std::vector<script_step>& steps) {
    std::string text;
    for (const auto& step : steps) {
        if (!text.empty()) text += ' ';
        if (step.kind == script_step::shot) {
            text += "shot:" + step.path;
            continue;
        }
        if (step.kind == script_step::wait) {
            text += "wait:" + std::to_string(step.milliseconds);
            continue;
        }
        if (step.kind == script_step::mouse) {
            text += mouse_written(step.action);
            continue;
        }
        // Only key steps get this far, the other kinds having left through continue, so
        // with_previous shows in the text for keys alone.
        if (step.with_previous) text += '~';
        for (std::size_t i = 0; i < step.codes.size(); ++i)
            text += (i ? "," : "") + std::to_string(step.codes[i]);
    }
    return text;
}

struct parse_case {
    const char* script;
    const char* steps;
};

// The rows include the edges of what is accepted: a lone } is an ordinary key, {#n} runs from 0 to
// 255 and may have leading zeros, a wait may be 0 or 3600000, columns run from 0 to 639, and extra
// spaces around the columns do no harm. A {~} may follow a mouse action, though not a screenshot
// or a wait.
const parse_case well_formed[] = {
    {"", ""},
    {"r", "114"},
    {"R", "82"},
    {" ", "32"},
    {"rR q", "114 82 32 113"},
    {"}", "125"},
    {"\n", "10"},
    {"{ENTER}", "13"},
    {"{ESC}", "27"},
    {"{BS}", "8"},
    {"{TAB}", "9"},
    {"{F1}", "0,59"},
    {"{F2}", "0,60"},
    {"{F3}", "0,61"},
    {"{F4}", "0,62"},
    {"{F5}", "0,63"},
    {"{F6}", "0,64"},
    {"{F7}", "0,65"},
    {"{F8}", "0,66"},
    {"{F9}", "0,67"},
    {"{F10}", "0,68"},
    {"{F11}", "0,133"},
    {"{F12}", "0,134"},
    {"{UP}", "0,72"},
    {"{DOWN}", "0,80"},
    {"{LEFT}", "0,75"},
    {"{RIGHT}", "0,77"},
    {"{HOME}", "0,71"},
    {"{END}", "0,79"},
    {"{PGUP}", "0,73"},
    {"{PGDN}", "0,81"},
    {"{INS}", "0,82"},
    {"{DEL}", "0,83"},
    {"{#0}", "0"},
    {"{#123}", "123"},
    {"{#255}", "255"},
    {"{#007}", "7"},
    {"a{~}b", "97 ~98"},
    {"R{~}x{~}{ESC}", "82 ~120 ~27"},
    {"{~}{F1}q", "~0,59 113"},
    {"{F10}{~}{F11}", "0,68 ~0,133"},
    {"{SHOT x.png}", "shot:x.png"},
    {"a{SHOT shots/a b.png}{SHOT c.png}b", "97 shot:shots/a b.png shot:c.png 98"},
    {"a{~}b{SHOT x.png}", "97 ~98 shot:x.png"},
    {"{WAIT 250}", "wait:250"},
    {" {WAIT 0}{ESC}", "32 wait:0 27"},
    {"a{~}b{WAIT 3600000}{SHOT x.png}", "97 ~98 wait:3600000 shot:x.png"},
    {"{CLICK 0}{CLICK 639}", "click:0 click:639"},
    {"C{DRAG 120 80}R", "67 drag:120-80 82"},
    {"{DRAG  5   5 }", "drag:5-5"},
    {"{RDRAG 600 10}", "rdrag:600-10"},
    {"{WHEEL 3 320}{WHEEL -99 0}{WHEEL 99 639}", "wheel:3@320 wheel:-99@0 wheel:99@639"},
    {"{DRAG 1 2}{~}q", "drag:1-2 ~113"},
    // Beyond ASCII: the code-page-437 code of the character.
    {"\u00C7", "128"},
    {"\u00E9t\u00E9", "130 116 130"},
    {"\u2591", "176"},
    {"\u00A0", "255"},
};

TEST(KeyScriptParse, WellFormedScriptsGiveTheirKeys) {
    for (const auto& row : well_formed) {
        std::vector<script_step> steps;
        std::string error;
        // EXPECT rather than ASSERT, so one bad row does not hide the results of the rows after
        // it.
        EXPECT_TRUE(parse_key_script(row.script, &steps, &error)) << row.script << ": " << error;
        EXPECT_EQ(written(steps), row.steps) << row.script;
    }
}

struct error_case {
    const char* script;
    const char* message_part;
};

const error_case malformed[] = {
    {"ab{F13}", "unknown key {F13}"},
    {"{enter}", "unknown key {enter}"},
    {"{}", "unknown key {}"},
    {"a{ENTER", "{ without its }"},
    {"{", "{ without its }"},
    {"{#256}", "{#256}"},
    {"{#}", "{#}"},
    {"{#1a}", "{#1a}"},
    {"{#-1}", "{#-1}"},
    {"{#99999999999}", "{#99999999999}"},
    {"{SHOT}", "{SHOT} without a file name"},
    {"{SHOT }", "{SHOT} without a file name"},
    {"a{~}", "{~} without a key after it"},
    {"a{~}{~}b", "{~} without a key after it"},
    {"a{~}{SHOT x.png}b", "{~} without a key after it"},
    {"{SHOT x.png}{~}a", "{~} after a {SHOT}"},
    {"{WAIT}", "{WAIT}, but a wait is a number of milliseconds"},
    {"{WAIT }", "{WAIT }, but a wait is a number of milliseconds"},
    {"{WAIT 1.5}", "{WAIT 1.5}"},
    {"{WAIT -5}", "{WAIT -5}"},
    {"{WAIT 3600001}", "from 0 to 3600000"},
    {"{WAIT 99999999999}", "{WAIT 99999999999}"},
    {"a{~}{WAIT 5}b", "{~} without a key after it"},
    {"{WAIT 5}{~}a", "{~} after a {WAIT}"},
    {"{CLICK}", "{CLICK}, but CLICK takes a column"},
    {"{CLICK 640}", "columns 0 to 639"},
    {"{CLICK -1}", "{CLICK -1}"},
    {"{CLICK 1 2}", "{CLICK 1 2}"},
    {"{DRAG 100}", "DRAG takes two columns"},
    {"{DRAG 1.5 3}", "{DRAG 1.5 3}"},
    {"{RDRAG 1 2 3}", "RDRAG takes two columns"},
    {"{WHEEL 0 100}", "notches -99 to 99 and not 0"},
    {"{WHEEL 100 100}", "{WHEEL 100 100}"},
    {"{WHEEL 2}", "WHEEL takes a number of notches and a column"},
    {"{WHEEL - 2}", "{WHEEL - 2}"},
    {"{DRAGS 1 2}", "unknown key {DRAGS 1 2}"},
    {"a{~}{CLICK 5}", "{~} before a mouse action"},
    {"\xff", "not valid UTF-8 at byte 0"},
    {"ab\xc3", "not valid UTF-8 at byte 2"},
    {"\xc3(", "not valid UTF-8"},
    {"\xc0\xa9", "not valid UTF-8"},
    {"\xed\xa0\x80", "not valid UTF-8"},
    {"\u20AC", "U+20AC"},
    {"S{STEM}.VOC", "{STEM}, which only a batch (--batch) fills in"},
    {"{NAME}", "{NAME}, which only a batch (--batch) fills in"},
};

TEST(KeyScriptParse, MalformedScriptsAreRefusedWithTheReason) {
    for (const auto& row : malformed) {
        std::vector<script_step> steps;
        std::string error;
        EXPECT_FALSE(parse_key_script(row.script, &steps, &error)) << row.script;
        EXPECT_NE(error.find(row.message_part), std::string::npos) << row.script << ": " << error;
        // A script can fail after good keys, as "ab{F13}" does after two; those keys must not be
        // handed over either.
        EXPECT_TRUE(steps.empty()) << row.script;
    }
}

// A batch's names, spelled into a script: the keys that type them, parsed
// back to exactly the name's codes, and everything else left as it was.
TEST(KeyScriptFileNames, NameAndStemBecomeTheKeysThatTypeThem) {
    struct name_case {
        const char* script;
        const char* name;  // code page 437
        const char* stem;
        const char* spelled;
    };
    const name_case cases[] = {
        {"S{STEM}.VOC{ENTER}", "TONE.WAV", "TONE", "STONE.VOC{ENTER}"},
        {"{NAME}{NAME}", "A B", "A", "A BA B"},
        {"{NAME}", "A{B}\x82", "A", "A{#123}B{#125}{#130}"},
        {"{STEM", "X", "X", "{STEM"},
        {"{SHOT {NAME}.png}{NAME}", "X.WAV", "X", "{SHOT {NAME}.png}X.WAV"},
        {"{name}{#83}", "X", "X", "{name}{#83}"},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(with_file_names(c.script, c.name, c.stem), c.spelled) << c.script;
    }
    std::vector<script_step> steps;
    std::string error;
    ASSERT_TRUE(parse_key_script(with_file_names("{NAME}", "\x01{}\xff", ""), &steps, &error)) << error;
    EXPECT_EQ(written(steps), "1 123 125 255");
}

// A program that asks without blocking is given the next key only once the
// wait before it is over; shots and keys before the wait come at once.
TEST(KeyScriptWait, HoldsTheNextKeyBackUntilItIsOver) {
    struct wait_case {
        const char* script;
        std::vector<int> pressed;  // the codes waiting after two asks
    };
    const wait_case cases[] = {
        {"a{WAIT 0}b", {97, 98}},
        // An hour: not over while the test runs.
        {"a{WAIT 3600000}b", {97}},
        {"{WAIT 3600000}a", {}},
        {"a{~}b{WAIT 3600000}c", {97, 98}},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<script_step> steps;
        std::string error;
        ASSERT_TRUE(parse_key_script(c.script, &steps, &error)) << error;
        keyscript_install(steps);
        // Two asks are enough for the key before a wait and, when the wait is {WAIT 0}, for the
        // key after it.
        keyscript_press_due();
        keyscript_press_due();
        // getch is called only while kbhit reports a key, so a row held back by the hour's wait
        // ends the loop instead of blocking in getch.
        std::vector<int> pressed;
        while (kbhit()) pressed.push_back(getch());
        EXPECT_EQ(pressed, c.pressed);
        keyscript_uninstall();
        console_flush_keys();
    }
}

// A mouse action comes where the program waits for a key, as a key does;
// getch_or_mouse reads it, and a plain getch, which no mouse action is
// for, throws it away and waits for the key after it.
TEST(KeyScriptMouse, OnlyTheWaitsThatTakeTheMouseReadIt) {
    struct mouse_case {
        const char* script;
        bool mouse_taken;
        const char* read;  // each read's key code, or the action as written above
    };
    const mouse_case cases[] = {
        {"{CLICK 5}a{DRAG 1 2}b", true, "click:5 97 drag:1-2 98"},
        {"{WHEEL -2 7}{RDRAG 9 3}", true, "wheel:-2@7 rdrag:9-3"},
        {"{CLICK 5}a{DRAG 1 2}{WHEEL 1 1}b", false, "97 98"},
        // A key pressed together with the action comes first.
        {"{DRAG 1 2}{~}q", true, "113 drag:1-2"},
    };
    for (const mouse_case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<script_step> steps;
        std::string error;
        ASSERT_TRUE(parse_key_script(c.script, &steps, &error)) << error;
        keyscript_install(steps);
        std::string read;
        // In these rows a step gives at most one read, so the step count is an upper bound. The
        // plain getch row has five steps but only two reads, 97 and 98; the break stops it before
        // a third getch asks for a key the script does not have.
        for (std::size_t keys = 0; keys < steps.size(); ++keys) {
            if (!read.empty()) read += ' ';
            mouse_action action;
            const int code = c.mouse_taken ? getch_or_mouse(&action) : getch();
            // The action is meaningful only when the code is MOUSE_INPUT; any other code is a key
            // and is written as its number.
            read += code == MOUSE_INPUT ? mouse_written(action) : std::to_string(code);
            if (read == std::string(c.read)) break;
        }
        EXPECT_EQ(read, c.read);
        keyscript_uninstall();
        console_flush_keys();
    }
}

}  // namespace
