// The key codes getch returns, as a DOS keyboard gives them: a function or
// cursor key is KEY_EXTENDED and then its second code. The command loop,
// text entry, the key scripts and the window's keyboard all speak these.
#pragma once

#include <cstdint>

constexpr uint8_t KEY_EXTENDED = 0;  // first code of a function or cursor key
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_CTRL_R = 18;
constexpr uint8_t KEY_CTRL_Y = 25;
constexpr uint8_t KEY_CTRL_Z = 26;
constexpr uint8_t KEY_ESC = 27;

// Second codes.
constexpr uint8_t KEY_F1 = 59;
constexpr uint8_t KEY_F2 = 60;
constexpr uint8_t KEY_F3 = 61;
constexpr uint8_t KEY_F4 = 62;
constexpr uint8_t KEY_F5 = 63;
constexpr uint8_t KEY_F6 = 64;
constexpr uint8_t KEY_F7 = 65;
constexpr uint8_t KEY_F8 = 66;
constexpr uint8_t KEY_F9 = 67;
constexpr uint8_t KEY_F10 = 68;
constexpr uint8_t KEY_F11 = 133;
constexpr uint8_t KEY_F12 = 134;
constexpr uint8_t KEY_HOME = 71;
constexpr uint8_t KEY_UP = 72;
constexpr uint8_t KEY_PGUP = 73;
constexpr uint8_t KEY_LEFT = 75;
constexpr uint8_t KEY_RIGHT = 77;
constexpr uint8_t KEY_END = 79;
constexpr uint8_t KEY_DOWN = 80;
constexpr uint8_t KEY_PGDN = 81;
constexpr uint8_t KEY_INS = 82;
constexpr uint8_t KEY_DEL = 83;
