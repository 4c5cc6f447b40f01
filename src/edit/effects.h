// E: the clean-ups of a whole recording, chosen in the EFFECTS window:
// the DC offset removed, the peak normalised, a fade in or out. Each is a
// pass through the clip file, as reverse and filter are.
#pragma once

#include <cstdint>

// The window, its choice and the effect chosen.
void effects();

// The rules, one sample at a time. `s` is an unsigned 8-bit sample, 128 the
// centre; every result is held within 0 to 255, and every division rounds
// its halves away from zero.

// The offset of a recording whose `count` samples add up to `sum`: its mean
// less 128, rounded. 0 for a recording without samples.
int dc_offset(uint64_t sum, int64_t count);
uint8_t without_offset(uint8_t s, int offset);

// `s` scaled so that a peak of `peak` (the largest distance from 128 in the
// recording, above 0) becomes `percent` of 127.
uint8_t normalised(uint8_t s, int peak, int percent);

// The samples a fade of `length_ms` takes at the time-constant byte's rate,
// at most the whole recording of `count` samples.
int64_t fade_samples(int64_t length_ms, uint8_t time_constant, int64_t count);

// `s` scaled by `step` / `steps`: the step-th of a fade of `steps` samples,
// counted from the silent end.
uint8_t faded(uint8_t s, int64_t step, int64_t steps);
