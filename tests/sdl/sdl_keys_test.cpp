// The window's keys as the DOS keyboard gave them, from SDL's key-down and
// text events.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "platform/sdl/sdl_keys.h"

// Defined outside the unnamed namespace, so that GoogleTest finds it by argument-dependent lookup
// when a comparison of keys fails. A key whose first code is 0 is known only by its second, so
// Alt+X prints as (0,45) and Enter as 13. The casts make the codes print as numbers rather than as
// characters.
void PrintTo(const dos_key& key, std::ostream* out) {
    if (key.code == 0) *out << "(0," << int(key.second_code) << ")";
    else *out << int(key.code);
}

namespace {

// Leaves the event's scancode as key_event sets it up; cases that depend on the physical key use
// down_at instead.
key_event down(SDL_Keycode key, uint16_t modifiers = KMOD_NONE) {
    key_event event;
    event.kind = key_event::key_down;
    event.key = key;
    event.modifiers = modifiers;
    return event;
}

// Text is an event of its own, as in SDL, so a case lists it after the press that typed it, or
// alone when no press did.
key_event text(const char* utf8) {
    key_event event;
    event.kind = key_event::text_input;
    event.text = utf8;
    return event;
}

// One batch of events, as a pump of the window would take them.
keyboard_output type_batch(const std::vector<key_event>& events) {
    // A new keyboard for each batch, so a press still waiting in one case cannot leak into the
    // next.
    dos_keyboard keyboard;
    keyboard_output out;
    for (const key_event& event : events) keyboard.feed(event, &out);
    // A right Alt press may be Alt or AltGr, and only what follows tells which. When it is the
    // last event nothing follows, so the end of the batch has to settle it: right Alt on A with no
    // text must still come out as 0, 30.
    keyboard.finish(&out);
    return out;
}

// Shared by the two tables below. The toggle count comes last with a default of 0, so only the
// fullscreen rows need to give it.
struct press_case {
    const char* what;
    std::vector<key_event> events;
    std::vector<dos_key> keys;
    int fullscreen_toggles = 0;
};

TEST(SdlKeys, EachPressIsOneKey) {
    // Ctrl with a letter gives the letter's place in the alphabet, 1 for A and 26 for Z, and the
    // text that may come along adds no second key. Alt with a letter gives 0 and a scan code.
    // Right Alt is judged by its text: the key's own letter or none means Alt, so M gives 0, 50,
    // while another character means AltGr and is typed, so Q with @ gives only @.
    const press_case cases[] = {
        {"a letter, down and text", {down(SDLK_a), text("a")}, {{'a'}}},
        {"Shift", {down(SDLK_a, KMOD_LSHIFT), text("A")}, {{'A'}}},
        {"Caps Lock", {down(SDLK_a, KMOD_CAPS), text("A")}, {{'A'}}},
        {"a shifted digit", {down(SDLK_1, KMOD_RSHIFT), text("!")}, {{'!'}}},
        {"space", {down(SDLK_SPACE), text(" ")}, {{' '}}},
        {"Ctrl+A", {down(SDLK_a, KMOD_LCTRL)}, {{1}}},
        {"Ctrl+Z with text", {down(SDLK_z, KMOD_RCTRL), text("z")}, {{26}}},
        {"Ctrl+Shift+C", {down(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT), text("C")}, {{3}}},
        {"Alt+X", {down(SDLK_x, KMOD_LALT), text("x")}, {{0, 45}}},
        {"Alt+Shift+Q", {down(SDLK_q, KMOD_LALT | KMOD_LSHIFT), text("Q")}, {{0, 16}}},
        {"right Alt typing the letter is Alt", {down(SDLK_m, KMOD_RALT), text("m")}, {{0, 50}}},
        {"right Alt typing nothing is Alt", {down(SDLK_a, KMOD_RALT)}, {{0, 30}}},
        {"AltGr typing a character", {down(SDLK_q, KMOD_RALT), text("@")}, {{'@'}}},
        {"AltGr typing beyond ASCII", {down(SDLK_m, KMOD_RALT), text("\u00b5")}, {{230}}},
        {"AltGr on a digit", {down(SDLK_8, KMOD_RALT), text("[")}, {{'['}}},
        {"Alt with a digit types nothing", {down(SDLK_1, KMOD_LALT), text("1")}, {}},
        {"Ctrl with a digit types nothing", {down(SDLK_1, KMOD_LCTRL), text("1")}, {}},
        {"Alt+Enter toggles fullscreen", {down(SDLK_RETURN, KMOD_LALT), text("\r")}, {}, 1},
        {"Alt+keypad Enter too", {down(SDLK_KP_ENTER, KMOD_RALT)}, {}, 1},
        {"a modifier alone", {down(SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
        {"keypad with NumLock types digits", {down(SDLK_KP_8, KMOD_NUM), text("8")}, {{'8'}}},
        {"keypad without NumLock is the cursor", {down(SDLK_KP_8)}, {{0, 72}}},
        {"keypad full stop without NumLock is Del", {down(SDLK_KP_PERIOD)}, {{0, 83}}},
        {"a held key repeats", {down(SDLK_r), text("r"), down(SDLK_r), text("r")}, {{'r'}, {'r'}}},
        {"after Ctrl+letter the next press types",
         {down(SDLK_c, KMOD_LCTRL), down(SDLK_b), text("b")}, {{3}, {'b'}}},
        {"a right Alt press is settled by the next press",
         {down(SDLK_q, KMOD_RALT), down(SDLK_b), text("b")}, {{0, 16}, {'b'}}},
        {"an input method committing two characters", {text("ab")}, {{'a'}, {'b'}}},
        {"a dead key then its letter", {down(SDLK_QUOTE), down(SDLK_e), text("\u00e9")}, {{130}}},
    };
    for (const press_case& c : cases) {
        keyboard_output out = type_batch(c.events);
        // Whole lists are compared, so an extra key, a missing one or a wrong order fails the
        // case.
        EXPECT_EQ(out.keys, c.keys) << c.what;
        EXPECT_EQ(out.fullscreen_toggles, c.fullscreen_toggles) << c.what;
    }
}

key_event down_at(SDL_Scancode scancode, char32_t character, uint16_t modifiers = KMOD_NONE) {
    key_event event = down(static_cast<SDL_Keycode>(character), modifiers);
    event.scancode = scancode;
    return event;
}

// Under a layout whose letters the code page lacks, a key is the same
// physical key of a US layout; what the code page has is typed as it is.
TEST(SdlKeys, KeysTheCodePageLacksAreTheUsLayoutsKeys) {
    const press_case cases[] = {
        {"Cyrillic short i on Q", {down_at(SDL_SCANCODE_Q, U'\u0439'), text("\u0439")}, {{'q'}}},
        {"with Shift", {down_at(SDL_SCANCODE_Q, U'\u0439', KMOD_LSHIFT), text("\u0419")}, {{'Q'}}},
        {"with Caps Lock", {down_at(SDL_SCANCODE_R, U'\u043a', KMOD_CAPS), text("\u041a")}, {{'R'}}},
        {"Shift and Caps Lock", {down_at(SDL_SCANCODE_R, U'\u043a', KMOD_CAPS | KMOD_LSHIFT), text("\u043a")}, {{'r'}}},
        {"Cyrillic yo on the grave key", {down_at(SDL_SCANCODE_GRAVE, U'\u0451'), text("\u0451")}, {{'`'}}},
        {"Cyrillic ha on a bracket, shifted",
         {down_at(SDL_SCANCODE_LEFTBRACKET, U'\u0445', KMOD_RSHIFT), text("\u0425")}, {{'{'}}},
        {"Hebrew shin on A", {down_at(SDL_SCANCODE_A, U'\u05e9'), text("\u05e9")}, {{'a'}}},
        {"Arabic dad on Q", {down_at(SDL_SCANCODE_Q, U'\u0636'), text("\u0636")}, {{'q'}}},
        {"Ctrl", {down_at(SDL_SCANCODE_S, U'\u044b', KMOD_LCTRL), text("\u044b")}, {{19}}},
        {"Alt", {down_at(SDL_SCANCODE_X, U'\u0447', KMOD_LALT)}, {{0, 45}}},
        {"right Alt typing the layout's letter", {down_at(SDL_SCANCODE_Q, U'\u0439', KMOD_RALT), text("\u0439")},
         {{0, 16}}},
        {"AltGr typing what the code page has", {down_at(SDL_SCANCODE_Q, U'\u0439', KMOD_RALT), text("@")}, {{'@'}}},
        {"a character the code page has stays", {down_at(SDL_SCANCODE_SLASH, U'.'), text(".")}, {{'.'}}},
        {"Greek alpha stays, the code page has it", {down_at(SDL_SCANCODE_A, U'\u03b1'), text("\u03b1")}, {{224}}},
        {"a Latin layout's key without a code types nothing",
         {down_at(SDL_SCANCODE_E, U'e', KMOD_RALT), text("\u20ac")}, {}},
        {"a key the US layout has no character for", {down_at(SDL_SCANCODE_INTERNATIONAL1, U'\u3080'), text("\u3080")},
         {}},
        {"one stand-in per press", {down_at(SDL_SCANCODE_Q, U'\u0439'), text("\u0439\u0439")}, {{'q'}}},
        {"presses in a row",
         {down_at(SDL_SCANCODE_Q, U'\u0439'), text("\u0439"), down(SDLK_RETURN), down_at(SDL_SCANCODE_W, U'\u0446'),
          text("\u0446")},
         {{'q'}, {13}, {'w'}}},
    };
    for (const press_case& c : cases) EXPECT_EQ(type_batch(c.events).keys, c.keys) << c.what;
}

TEST(SdlKeys, NonPrintingKeysComeFromTheKeyDown) {
    struct key_case {
        SDL_Keycode key;
        dos_key dos;
    };
    // Enter, Esc, Backspace and Tab are single control codes; the others are 0 and a second code.
    // F1 to F10 run from 59 to 68, but F11 and F12 do not follow on: they are 133 and 134.
    const key_case cases[] = {
        {SDLK_RETURN, {13}},      {SDLK_KP_ENTER, {13}},    {SDLK_ESCAPE, {27}},
        {SDLK_BACKSPACE, {8}},    {SDLK_TAB, {9}},          {SDLK_F1, {0, 59}},
        {SDLK_F2, {0, 60}},       {SDLK_F5, {0, 63}},       {SDLK_F10, {0, 68}},
        {SDLK_F11, {0, 133}},     {SDLK_F12, {0, 134}},     {SDLK_UP, {0, 72}},
        {SDLK_DOWN, {0, 80}},     {SDLK_LEFT, {0, 75}},     {SDLK_RIGHT, {0, 77}},
        {SDLK_HOME, {0, 71}},     {SDLK_END, {0, 79}},      {SDLK_PAGEUP, {0, 73}},
        {SDLK_PAGEDOWN, {0, 81}}, {SDLK_INSERT, {0, 82}},   {SDLK_DELETE, {0, 83}},
    };
    for (const key_case& c : cases) {
        // Whatever text SDL might add (a control character) is not a second key.
        keyboard_output out = type_batch({down(c.key), text("\x7f")});
        EXPECT_EQ(out.keys, std::vector<dos_key>{c.dos}) << SDL_GetKeyName(c.key);
    }
}

TEST(SdlKeys, AltLettersGiveTheirScanCodes) {
    const char* letters = "qwertyuiopasdfghjklzxcvbnm";
    // Paired by index with the letters above, which follow the keyboard's rows: 16 to 25 for Q to
    // P, 30 to 38 for A to L, 44 to 50 for Z to M. Z is at index 19, after rows of ten and nine,
    // and so gets 44. Reordering one list means reordering the other.
    const uint8_t scan_codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                  33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    for (int i = 0; i < 26; ++i) {
        char letter[2] = {letters[i], 0};
        // A small letter's character value is also its SDL keycode. The text is sent too, to show
        // that Alt keeps it from becoming a second key.
        keyboard_output out = type_batch({down(letters[i], KMOD_LALT), text(letter)});
        std::vector<dos_key> alt_letter = {{0, scan_codes[i]}};
        EXPECT_EQ(out.keys, alt_letter) << letter;
    }
}

TEST(SdlKeys, TypedTextBecomesCodePage437) {
    struct text_case {
        const char* utf8;
        std::vector<dos_key> keys;
    };
    // The cut-off case is split into two literals because a hex escape takes in every hex digit
    // after it, and A is one. In the mixed case the euro drops out and its neighbours keep their
    // order.
    const text_case cases[] = {
        {"\u00e9", {{130}}},                   // e acute
        {"\u00fc", {{129}}},                   // u umlaut
        {"\u00a3", {{156}}},                   // pound sign
        {"\u00df", {{225}}},                   // sharp s
        {"\u20ac", {}},                        // the euro sign has no code
        {"\u00e9\u20ac\u00fc", {{130}, {129}}},
        {"\xc3" "A", {{'A'}}},                 // a cut-off sequence is dropped alone
        {"\xf0\x9f\x8e\xb5", {}},              // beyond the Basic Multilingual Plane
    };
    for (const text_case& c : cases) EXPECT_EQ(type_batch({text(c.utf8)}).keys, c.keys) << c.utf8;
}

TEST(SdlKeys, UnicodeToCodePage437) {
    struct character_case {
        char32_t character;
        std::optional<uint8_t> code;
    };
    // An empty code means the character cannot be typed: the control characters tab, 0x7F and 0x85
    // are refused as well as characters the code page lacks. Beta gives 225, the code that sharp s
    // gets above, so the mapping cannot be reversed one to one.
    const character_case cases[] = {
        {U'A', 65},       {U'~', 126},      {U'\u00c7', 128}, {U'\u00ff', 152},
        {U'\u2591', 176}, {U'\u03c0', 227}, {U'\u03b2', 225}, {U'\u00a0', 255},
        {U'\t', {}},      {0x7F, {}},       {0x85, {}},       {U'\u00a4', {}},
        {U'\u65e5', {}},
    };
    for (const character_case& c : cases)
        EXPECT_EQ(cp437_from_unicode(c.character), c.code) << "U+" << std::hex << uint32_t(c.character);
}

TEST(SdlKeys, OnlyKeyDownAndTextEventsAreKeys) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(describe_key_event(event));

    // The same event is reused, so the key symbol set above is still in place and is what the
    // check for SDLK_a relies on.
    event.type = SDL_KEYDOWN;
    event.key.keysym.mod = KMOD_LALT;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    auto described = describe_key_event(event);
    // Stops the test here if nothing was described, since the lines below dereference the result.
    ASSERT_TRUE(described);
    EXPECT_EQ(described->kind, key_event::key_down);
    EXPECT_EQ(described->key, SDLK_a);
    EXPECT_EQ(described->scancode, SDL_SCANCODE_A);
    EXPECT_EQ(described->modifiers, KMOD_LALT);

    // SDL_Event is a union whose text and key members share storage, so the text case starts from
    // a zeroed event of its own.
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strcpy(typed.text.text, "\u00e9");
    described = describe_key_event(typed);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->kind, key_event::text_input);
    // The text is still UTF-8 at this stage; turning it into code page 437 is left to the keyboard
    // that is fed the event.
    EXPECT_EQ(described->text, "\u00e9");
}

}  // namespace
