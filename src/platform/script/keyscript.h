// The key script of a scripted run (KELDAR_KEYS).
//
// Every character is one key with its own code; braces name the others:
// {ENTER} {ESC} {BS} {TAB} {F1}..{F12} {UP} {DOWN} {LEFT} {RIGHT} {HOME}
// {END} {PGUP} {PGDN} {INS} {DEL}, {#N} the single code N. {~} before a key
// makes it pressed together with the key before it. {SHOT path} writes the
// screen to a PNG when the script reaches it. {WAIT ms} holds the next key
// back for that many milliseconds of real time once the script reaches it,
// so that a key can come while something plays.
//
// Mouse actions, as the window reports them, on the waveform's middle row:
// {CLICK x} the left button pressed and let go at column x, {DRAG x1 x2}
// pressed at x1 and let go at x2, {RDRAG x1 x2} the same with the right
// button, {WHEEL n x} the wheel turned n notches over column x (more than 0
// away from the user). Columns run from 0 to 639; n from -99 to 99, not 0.
// A mouse action is pressed when the program waits for a key, like a key.
//
// The script is UTF-8: a character beyond ASCII is the key of its
// code-page-437 code ("é" is 130); one that code page lacks, or bytes that
// are not UTF-8, make the script malformed. Brace names are upper case.
//
// A batch (keldar --batch) fills in {NAME}, the keys of the file's name as
// the screen shows it, and {STEM}, the same without its extension, before
// the script is run: anywhere else they make it malformed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/mouse.h"

struct script_step {
    enum kind_type { key, shot, wait, mouse } kind = key;
    std::vector<uint8_t> codes;  // key: one code, or 0 and a second code
    bool with_previous = false;  // key: preceded by {~}
    std::string path;            // shot: where to write the PNG
    int milliseconds = 0;        // wait: how long
    mouse_action action;         // mouse: what the mouse does
};

// Parses a script; false with a message for a malformed one.
bool parse_key_script(const std::string& text, std::vector<script_step>* steps, std::string* error);

// `text` with {NAME} and {STEM} spelled out as the keys that type `name`
// and `stem`, which are code page 437. Braces the parser would take
// otherwise stay as they are.
std::string with_file_names(const std::string& text, const std::string& name, const std::string& stem);

// Installs a script as the keyboard (used by the console when KELDAR_KEYS is
// set, and by tests).
void keyscript_install(const std::vector<script_step>& steps);
// Takes the script away again, leaving the keyboard to the window alone.
void keyscript_uninstall();
bool keyscript_active();
// Called by a blocking getch with an empty buffer: writes the shots reached,
// sits out the waits, then presses the next key together with those marked
// {~} after it. Returns false when the script has run out.
bool keyscript_press_next();
// The same for a program that waits for a key without blocking (while the
// player runs): presses the next key only once a wait before it is over,
// and returns at once, true when it pressed one.
bool keyscript_press_due();

// Told before the script presses each key or mouse action, with its step,
// and with nullptr once the program waits for a key after the last, before
// the run ends; it may end the run itself. One watch; nullptr for none.
void keyscript_set_watch(void (*watch)(const script_step* next));

// The script of KELDAR_KEYS is installed at the keyboard's first use
// (console.h); the program waiting for a key after its last ends the run
// (status 3).

// Ends the run as a malformed key script does at the first key (status 2,
// the reason on standard error) if KELDAR_KEYS holds one; nothing otherwise.
void keyscript_check_environment();

// False when no key can ever arrive: the screen gives none and there is no
// key script, so the first wait for a key would never end.
bool keys_can_arrive();
