// The help windows: F1's list of the editing commands, and F2's of every
// other key and switch.
#pragma once

#include <span>
#include <string>

// Lists the editing commands in a window until a key is pressed.
void show_menu();

// One line of F2's window and of --help: a key or switch and what it does.
// A line without a key heads the lines after it.
struct help_line {
    const char* key;
    const char* does;
};

// Every key and switch that F1's window does not list, in the order shown.
std::span<const help_line> more_keys();

// F2: more_keys() in a window.
void show_more_keys();

// `lines` in the "MORE KEYS" window, a page at a time, until a key leaves
// the last page or Esc any page.
void show_key_list(std::span<const help_line> lines);

// more_keys() as plain text for --help: headings flush left, keys indented.
std::string more_keys_text();
