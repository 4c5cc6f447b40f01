// The status line, the bottom text row of the main screen, and the two
// small sequences every command shares on it.
#pragma once

#include <cstdint>
#include <vector>

// Where messages and prompts are written.
constexpr int STATUS_X = 10;
constexpr int STATUS_Y = 340;
// The characters a message has room for, from STATUS_X to the line's end.
constexpr int STATUS_COLUMNS = 78;
// Where a name or number is typed, after the prompt, and how many
// characters of a name show there; a longer one scrolls.
constexpr int STATUS_ENTRY_X = 475;
constexpr uint16_t STATUS_ENTRY_WIDTH = 12;

// Fills (1, 340)-(638, 348) with the current fill (solid blue whenever the
// program uses it).
void clear_status_line();

// Waits for one whole key and returns its first code: a function or cursor
// key is read with both of its codes, so nothing of it is left for the
// command loop, and counts as 0.
int read_whole_key();

// The same, for a key that only lets the program go on.
void wait_for_whole_key();

// A recoverable error: three bells, the status line cleared, the message in
// yellow at (10, 340), a key, the status line cleared again.
void show_status_error(const char* message);

// What the status line shows, to be put back as it was with
// put_back_status_line after something has been shown there for a while.
std::vector<uint8_t> keep_status_line();
void put_back_status_line(const std::vector<uint8_t>& kept);

// A note that needs no key: `message` in yellow for two seconds or until a
// key, which is then acted on; then the status line as it was, in the
// colour that was current.
void show_status_note(const char* message);
