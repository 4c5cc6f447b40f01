// The recording's structure changed alone, its samples as they are: L in
// C's end phase makes the box the loop, and INFO's keys take the loop or
// the markers away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "voc/voice_structure.h"

// After L in C's end phase: asks on the status line how often the box from
// `start` to `end` (both included) plays, and makes it the loop, a change
// of its own ("loop"); Enter alone changes nothing, and what is no number
// from 0 to 65535 rings the bell and changes nothing.
void loop_box(int64_t start, int64_t end);

// The times typed ("3", "0" endless) as a Repeat block's count: the times
// less one, endless_repeat for 0; nothing for what is no such number.
std::optional<uint16_t> repeat_count_typed(const std::string& typed);

// `changed` made the recording's structure as a change named `change` for
// undo: the working copy replaced by a copy of itself, so that the history
// keeps the structure before it with the samples. False, with the error on
// the status line, when the copy could not be made.
bool change_structure(const voc::voice_structure& changed, const char* change);
