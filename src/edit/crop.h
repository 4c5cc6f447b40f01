// K in C's end phase: only the box kept as the recording.
#pragma once

#include <cstdint>

// The samples from `start` to `end`, both included as the clip has them, as
// far as the recording reaches, become the whole recording: a pass as the
// effects' is, undone as "crop". The bell when the recording holds none of
// them.
void crop(int64_t start, int64_t end);
