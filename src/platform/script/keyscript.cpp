/*
 * Turns the text of a key script into a list of steps and plays them into the console's buffer in
 * place of a keyboard. parse_key_script builds the list, and keyscript_install copies it into
 * file-level state, where next_step marks the first step not yet carried out. keyscript_press_due
 * moves that mark on, writing shots and honouring waits, until it has pressed a key or mouse
 * action; keyscript_press_next repeats it until something is pressed or the script is used up. The
 * console reaches these functions through script_source, which is handed over during static
 * initialisation.
 */
#include "platform/script/keyscript.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "names/utf8.h"
#include "platform/base/cp437.h"
#include "platform/base/framebuffer.h"
#include "platform/base/message.h"
#include "platform/base/png_shot.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/display/display.h"

namespace {

struct named_key {
    const char* name;
    std::vector<uint8_t> codes;
};

// Each entry holds one code, or KEY_EXTENDED and a second one. press tells the two forms apart by
// the length alone, so an entry must not have any other length.
const named_key named_keys[] = {
    {"ENTER", {KEY_ENTER}},
    {"ESC", {KEY_ESC}},
    {"BS", {KEY_BACKSPACE}},
    {"TAB", {KEY_TAB}},
    {"F1", {KEY_EXTENDED, KEY_F1}},
    {"F2", {KEY_EXTENDED, KEY_F2}},
    {"F3", {KEY_EXTENDED, KEY_F3}},
    {"F4", {KEY_EXTENDED, KEY_F4}},
    {"F5", {KEY_EXTENDED, KEY_F5}},
    {"F6", {KEY_EXTENDED, KEY_F6}},
    {"F7", {KEY_EXTENDED, KEY_F7}},
    {"F8", {KEY_EXTENDED, KEY_F8}},
    {"F9", {KEY_EXTENDED, KEY_F9}},
    {"F10", {KEY_EXTENDED, KEY_F10}},
    {"F11", {KEY_EXTENDED, KEY_F11}},
    {"F12", {KEY_EXTENDED, KEY_F12}},
    {"UP", {KEY_EXTENDED, KEY_UP}},
    {"DOWN", {KEY_EXTENDED, KEY_DOWN}},
    {"LEFT", {KEY_EXTENDED, KEY_LEFT}},
    {"RIGHT", {KEY_EXTENDED, KEY_RIGHT}},
    {"HOME", {KEY_EXTENDED, KEY_HOME}},
    {"END", {KEY_EXTENDED, KEY_END}},
    {"PGUP", {KEY_EXTENDED, KEY_PGUP}},
    {"PGDN", {KEY_EXTENDED, KEY_PGDN}},
    {"INS", {KEY_EXTENDED, KEY_INS}},
    {"DEL", {KEY_EXTENDED, KEY_DEL}},
};

// The codes a brace's name stands for; false when it names no key.
bool brace_codes(const std::string& name, std::vector<uint8_t>* codes) {
    for (const auto& key : named_keys) {
        if (name == key.name) {
            *codes = key.codes;
            return true;
        }
    }
    // A lone "#" has no digits and is refused here, before it could pass as code 0.
    if (name.size() < 2 || name[0] != '#') return false;
    int value = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
        // Testing after each digit keeps value below 2560, so a long row of digits cannot overflow
        // it. "#130" goes 1, 13, 130 and passes; "#256" goes 2, 25, 256 and fails.
        if (value > 255) return false;
    }
    *codes = {static_cast<uint8_t>(value)};
    return true;
}

// A whole number from `lowest` to `highest`, in decimal digits with an
// optional minus sign, the whole of `text`.
bool whole_number(const std::string& text, int lowest, int highest, int* value) {
    const std::size_t digits_at = !text.empty() && text[0] == '-' ? 1 : 0;
    // The first test refuses "" and a lone "-". Four digits at most, and nothing but digits after
    // the sign, mean that std::stoi below neither throws nor overflows.
    if (text.size() == digits_at || text.size() - digits_at > 4 ||
        text.find_first_not_of("0123456789", digits_at) != std::string::npos)
        return false;
    *value = std::stoi(text);
    // An out-of-range number has already been stored in *value by now, so callers must go by the
    // result.
    return *value >= lowest && *value <= highest;
}

struct mouse_spelling {
    const char* name;
    mouse_action::kind_type kind;
    const char* arguments;  // as the error message names them
};

const mouse_spelling mouse_spellings[] = {
    {"CLICK", mouse_action::click, "a column"},
    {"DRAG", mouse_action::drag, "two columns"},
    {"WHEEL", mouse_action::wheel, "a number of notches and a column"},
    {"RDRAG", mouse_action::right_drag, "two columns"},
};

const mouse_spelling* mouse_spelling_of(const std::string& name) {
    for (const auto& spelling : mouse_spellings) {
        const std::string word = spelling.name;
        // The word must stand alone or be followed by a space, so "CLICKS 5" is no mouse action
        // and ends up as an unknown key. A bare "CLICK" does match, which lets parse_mouse_action
        // say what it takes.
        if (name == word || name.rfind(word + " ", 0) == 0) return &spelling;
    }
    return nullptr;
}

// The mouse action a brace names ("DRAG 100 200"); false with a message
// when its numbers are wrong.
bool parse_mouse_action(const std::string& name, const mouse_spelling& spelling, mouse_action* action,
                        std::string* error) {
    std::vector<std::string> numbers;
    // Splits what follows the word at spaces, and several in a row count as one: "DRAG 100  200"
    // gives "100" and "200". Other characters stay in the piece and make whole_number refuse it.
    for (std::size_t at = std::strlen(spelling.name); at < name.size();) {
        if (name[at] == ' ') {
            ++at;
            continue;
        }
        // For the last number find returns npos, which min brings back to the end of the name.
        const std::size_t end = std::min(name.find(' ', at), name.size());
        numbers.push_back(name.substr(at, end - at));
        at = end;
    }
    const int last_column = 639;
    action->kind = spelling.kind;
    action->y = SCRIPT_MOUSE_ROW;
    // Each case below tests the count first, so that numbers is not indexed past its end.
    bool right = false;
    if (spelling.kind == mouse_action::click)
        right = numbers.size() == 1 && whole_number(numbers[0], 0, last_column, &action->x);
    else if (spelling.kind == mouse_action::wheel)
        right = numbers.size() == 2 && whole_number(numbers[0], -99, 99, &action->notches) && action->notches != 0 &&
                whole_number(numbers[1], 0, last_column, &action->x);
    else
        right = numbers.size() == 2 && whole_number(numbers[0], 0, last_column, &action->x) &&
                whole_number(numbers[1], 0, last_column, &action->to_x);
    // The message starts with a verb because fail in parse_key_script puts "the key script "
    // before it.
    if (!right)
        *error = "has {" + name + "}, but " + spelling.name + " takes " + spelling.arguments +
                 " (columns 0 to 639, notches -99 to 99 and not 0)";
    return right;
}

// The names a batch fills in.
constexpr const char* FILE_NAME_TOKENS[] = {"NAME", "STEM"};

bool is_file_name_token(const std::string& name) {
    return std::find(std::begin(FILE_NAME_TOKENS), std::end(FILE_NAME_TOKENS), name) != std::end(FILE_NAME_TOKENS);
}

// The script's spelling of the keys that type `codes`: printable ASCII as
// itself, the braces and every other code as {#N}.
std::string spelled_keys(const std::string& codes) {
    // Spelling the braces as codes keeps a file name from being read as script: "a{b" becomes
    // "a{#123}b". The cast to unsigned char matters where char is signed, as a code above 127
    // would otherwise come out negative.
    std::string keys;
    for (const char code : codes) {
        const auto byte = static_cast<unsigned char>(code);
        if (byte >= ' ' && byte < 0x7f && byte != '{' && byte != '}')
            keys += code;
        else
            keys += "{#" + std::to_string(byte) + "}";
    }
    return keys;
}

// The longest {WAIT}: an hour.
constexpr int LONGEST_WAIT_MS = 3'600'000;

// The script of KELDAR_KEYS; a malformed one ends the run.
std::vector<script_step> environment_script(const char* text);

std::vector<script_step> script;
// Index of the first step not yet carried out; equal to script.size() once the script is used up.
std::size_t next_step = 0;
// Neither installing nor uninstalling a script changes the watch.
void (*watch_keys)(const script_step* next) = nullptr;
// Kept apart from script, since an empty or used-up script still counts as installed.
bool installed = false;
// When the {WAIT} the script has reached is over; none before it is reached.
std::optional<std::chrono::steady_clock::time_point> wait_over;

// Takes key and mouse steps alone: a shot or wait has no codes, so codes[0] would not exist. Both
// callers sort those out first.
void press(const script_step& step) {
    if (step.kind == script_step::mouse)
        console_push_mouse(step.action);
    else if (step.codes.size() == 2)
        console_push_key(step.codes[0], step.codes[1]);
    else
        console_push_key(step.codes[0]);
}

// Presses the keys marked {~} that follow the one just pressed.
void press_companions() {
    // Runs through a whole chain, so after the "a" of "a{~}b{~}c" both "b" and "c" are pressed in
    // one call. A shot, a wait, a mouse action or an unmarked key ends it.
    while (next_step < script.size() && script[next_step].kind == script_step::key && script[next_step].with_previous)
        press(script[next_step++]);
}

}  // namespace

// Scans the text once from left to right, one character or brace at a time. On failure *steps is
// left empty, so no half-read script can be run; an empty text is a valid script without steps.
bool parse_key_script(const std::string& text, std::vector<script_step>* steps, std::string* error) {
    steps->clear();
    bool with_previous = false;  // a {~} waits for its key
    auto fail = [&](const std::string& message) {
        *error = "the key script " + message;
        steps->clear();
        return false;
    };
    // Gives the key a pending {~} and clears it, so one {~} marks one key.
    auto add_key = [&](std::vector<uint8_t> codes) {
        script_step step;
        step.codes = std::move(codes);
        step.with_previous = with_previous;
        with_previous = false;
        steps->push_back(std::move(step));
    };
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        // A character beyond ASCII takes several bytes but makes one key: "é" is two bytes, adds
        // the single code 130 and moves at on by 2.
        if (byte >= 0x80) {
            char32_t character;
            std::size_t length;
            if (!decode_utf8(text, at, &character, &length))
                return fail("is not valid UTF-8 at byte " + std::to_string(at));
            std::optional<uint8_t> code = cp437_from_unicode(character);
            if (!code) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(character));
                return fail("has \"" + text.substr(at, length) + "\" (" + hex + "), which has no code-page-437 code");
            }
            add_key({*code});
            at += length;
            continue;
        }
        // A } outside a brace and control characters such as a newline land here too, each a key
        // with its own byte as the code.
        if (byte != '{') {
            add_key({byte});
            ++at;
            continue;
        }
        // The first } closes the brace, with no nesting or escape, so a {SHOT} path cannot contain
        // one and a { is typed as {#123}.
        std::size_t close = text.find('}', at + 1);
        if (close == std::string::npos) return fail("has a { without its }");
        std::string name = text.substr(at + 1, close - at - 1);
        // Moved on before the name is looked at, so none of the branches below has to.
        at = close + 1;
        if (name == "~") {
            if (with_previous) return fail("has {~} without a key after it");
            // A {~} with no step before it is accepted, and its key is pressed by
            // keyscript_install. One after a mouse action is accepted too, and its key goes in
            // together with that action.
            if (!steps->empty() && steps->back().kind == script_step::shot)
                return fail("has {~} after a {SHOT}, not after a key");
            if (!steps->empty() && steps->back().kind == script_step::wait)
                return fail("has {~} after a {WAIT}, not after a key");
            with_previous = true;
        } else if (name == "SHOT" || name.rfind("SHOT ", 0) == 0) {
            if (with_previous) return fail("has {~} without a key after it");
            // "SHOT" and "SHOT " are 4 and 5 characters long; anything longer has a path from
            // index 5 on, further spaces included.
            if (name.size() <= 5) return fail("has {SHOT} without a file name");
            script_step step;
            step.kind = script_step::shot;
            step.path = name.substr(5);
            steps->push_back(std::move(step));
        } else if (name == "WAIT" || name.rfind("WAIT ", 0) == 0) {
            if (with_previous) return fail("has {~} without a key after it");
            const std::string digits = name.size() > 5 ? name.substr(5) : "";
            // The order matters: std::stoi is reached only with one to seven digits, so it neither
            // throws nor overflows. 0 is allowed, and leading zeros count towards the seven.
            if (digits.empty() || digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(digits) > LONGEST_WAIT_MS)
                return fail("has {" + name + "}, but a wait is a number of milliseconds from 0 to " +
                            std::to_string(LONGEST_WAIT_MS));
            const int milliseconds = std::stoi(digits);
            script_step step;
            step.kind = script_step::wait;
            step.milliseconds = milliseconds;
            steps->push_back(std::move(step));
        } else if (const mouse_spelling* spelling = mouse_spelling_of(name)) {
            if (with_previous) return fail("has {~} before a mouse action, not before a key");
            script_step step;
            step.kind = script_step::mouse;
            std::string wrong;
            if (!parse_mouse_action(name, *spelling, &step.action, &wrong)) return fail(wrong);
            steps->push_back(std::move(step));
        } else {
            std::vector<uint8_t> codes;
            if (!brace_codes(name, &codes)) {
                // These two are still here only if with_file_names has not replaced them, so they
                // get a message of their own.
                if (is_file_name_token(name)) return fail("has {" + name + "}, which only a batch (--batch) fills in");
                if (!name.empty() && name[0] == '#')
                    return fail("has {" + name + "}, but a code is a number from 0 to 255");
                return fail("names an unknown key {" + name + "}");
            }
            add_key(std::move(codes));
        }
    }
    // Catches a {~} at the very end, which no later step could report.
    if (with_previous) return fail("has {~} without a key after it");
    return true;
}

// Copies the text in one pass and does not look again at what it has put in. With the name "A{1",
// "{NAME}{ENTER}" becomes "A{#123}1{ENTER}".
std::string with_file_names(const std::string& text, const std::string& name, const std::string& stem) {
    std::string spelled;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string::npos ? open : text.find('}', open + 1);
        // No complete brace is left. The rest is copied as it is, so an unclosed { reaches
        // parse_key_script, which reports it.
        if (close == std::string::npos) {
            spelled += text.substr(at);
            break;
        }
        spelled += text.substr(at, open - at);
        const std::string brace = text.substr(open + 1, close - open - 1);
        if (brace == "NAME")
            spelled += spelled_keys(name);
        else if (brace == "STEM")
            spelled += spelled_keys(stem);
        else
            spelled += text.substr(open, close + 1 - open);
        at = close + 1;
    }
    return spelled;
}

void keyscript_install(const std::vector<script_step>& steps) {
    script = steps;
    next_step = 0;
    installed = true;
    wait_over.reset();
    // Must come before press_companions, or the flush could take the keys pressed there.
    console_flush_keys();
    // Keys marked {~} at the very start are waiting before the program
    // first looks at the keyboard.
    press_companions();
}

void keyscript_uninstall() {
    script.clear();
    next_step = 0;
    installed = false;
    wait_over.reset();
}

bool keyscript_active() { return installed; }

void keyscript_set_watch(void (*watch)(const script_step* next)) { watch_keys = watch; }

// False means either that a wait is still running or that the script is used up;
// keyscript_press_next tells the two apart by next_step.
bool keyscript_press_due() {
    while (next_step < script.size()) {
        const script_step& step = script[next_step];
        if (step.kind == script_step::shot) {
            // Moved on before the write, so a shot that fails is reported once and the script
            // carries on.
            ++next_step;
            if (!write_screen_png(step.path.c_str(), framebuffer_pixels))
                keldar_message("cannot write the screenshot %s", step.path.c_str());
            continue;
        }
        if (step.kind == script_step::wait) {
            const auto now = std::chrono::steady_clock::now();
            // The end is fixed on the first call that reaches the wait, and later calls compare
            // with it. A {WAIT 50} reached at 1000 ms ends at 1050: a call at 1020 returns false,
            // one at 1050 goes on to the next step.
            if (!wait_over) wait_over = now + std::chrono::milliseconds(step.milliseconds);
            if (now < *wait_over) return false;
            // Without this a second {WAIT} would find the old end, already past, and not wait at
            // all.
            wait_over.reset();
            ++next_step;
            continue;
        }
        // The pointer leads into script, so a watch must not keep it beyond the next install or
        // uninstall.
        if (watch_keys) watch_keys(&step);
        press(script[next_step++]);
        press_companions();
        return true;
    }
    return false;
}

bool keyscript_press_next() {
    while (!keyscript_press_due()) {
        // With steps left, false can only mean a running wait, so wait_over holds a value when it
        // is read below.
        if (next_step == script.size()) return false;
        // A wait is not over yet; the window stays live meanwhile.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*wait_over - std::chrono::steady_clock::now());
        // Sleeps 1 to 20 ms at a time: 250 ms left gives 20, so the window and a request to quit
        // are seen to in between. The cast drops fractions and the end may just have passed, so 0
        // or less becomes 1.
        display_wait(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, 20)));
        display_service();
        console_check_quit();
    }
    return true;
}

void keyscript_check_environment() {
    // Parsed only for the fatal error a malformed script brings; the steps are dropped and nothing
    // is installed.
    if (const char* text = std::getenv("KELDAR_KEYS")) environment_script(text);
}

// Goes by whether KELDAR_KEYS is set, not by what it holds, and an installed script counts even
// when it is used up.
bool keys_can_arrive() { return display_gives_keys() || std::getenv("KELDAR_KEYS") != nullptr || installed; }

namespace {

std::vector<script_step> environment_script(const char* text) {
    std::vector<script_step> steps;
    std::string error;
    // The message goes in as an argument, not as the format, because it can quote script text with
    // percent signs.
    if (!parse_key_script(text, &steps, &error)) keldar_fatal(2, "%s", error.c_str());
    return steps;
}

// At the keyboard's first use: the script of KELDAR_KEYS, unless one is
// installed already.
void start_from_environment() {
    const char* text = std::getenv("KELDAR_KEYS");
    if (!text || installed) return;
    keyscript_install(environment_script(text));
}

void run_out() {
    // Comes first because the next call ends the run; a watch that returns leads on to status 3.
    if (watch_keys) watch_keys(nullptr);
    keldar_fatal(3, "the key script has run out");
}

// The console asks the script for keys from program start on.
const console_key_source script_source = {start_from_environment, keyscript_active, keyscript_press_next,
                                          keyscript_press_due, run_out};
// The comma expression makes the call part of a variable's initialisation, so it runs without
// anyone calling into this code. It stands below script_source, whose address the console is given
// and which lasts as long as the program.
[[maybe_unused]] const bool handed_over = (console_set_key_source(&script_source), true);

}  // namespace
