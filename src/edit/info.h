// I: the INFO window, what the recording is and holds besides its samples,
// a page at a time; in it X takes the loop away and M the markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voc/voice_structure.h"

// One line of the window: a label, or none where a line goes on the one
// before, and its text.
struct info_line {
    std::string label;
    std::string text;

    bool operator==(const info_line&) const = default;
};

// What the window says of a recording.
struct info_facts {
    std::string name;
    std::string format;  // as it was opened; empty: as the working copy holds it
    std::string note;    // the conversion's; empty for none
    double rate_hz = 0;  // the rate it plays at
    uint8_t time_constant = 0;
    int64_t samples = 0;
    const voc::voice_structure* structure = nullptr;
};

// The window's lines, none wider than `columns` characters after its label:
// the name, the format, the rate, the length, the loop, each marker, text
// and silence, and the note.
std::vector<info_line> info_lines(const info_facts& facts, std::size_t columns);

// Opens the window over the main screen; PgDn, PgUp, Home and End turn its
// pages, X and M change the structure and close it (the bell when there is
// nothing to take away), and any other key closes it.
void show_info();
