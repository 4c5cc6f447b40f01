// E: the clean-ups of a recording, chosen in the EFFECTS window: the DC
// offset removed, the peak normalised, a fade in or out, a volume ramp, a
// crossfade of a loop's seam. From the main screen each works on the whole
// recording, from C's end phase on the box. Each is a pass through the clip
// file, as reverse and filter are, and leaves every other sample as it was.
#pragma once

#include <cstdint>

// The window, its choice and the effect chosen, on the whole recording.
void effects();

// The same on the samples from `start` to `end`, both included, as far as
// the recording reaches; the bell when it holds none of them.
void box_effects(int64_t start, int64_t end);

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

// The samples `length_ms` takes at the time-constant byte's exact rate,
// 1,000,000 / (256 - byte).
int64_t samples_in_ms(int64_t length_ms, uint8_t time_constant);

// The samples a fade of `length_ms` takes, at most the whole recording of
// `count` samples.
int64_t fade_samples(int64_t length_ms, uint8_t time_constant, int64_t count);

// The scaling of a fade or a ramp: `s` at place i becomes 128 + (s - 128) ×
// (base + slope × i) / denominator, rounded as every rule is, for places
// where base + slope × i is not below 0; the denominator is above 0.
class linear_scale {
public:
    linear_scale(int64_t base, int64_t slope, int64_t denominator);
    uint8_t operator()(uint8_t s, int64_t i) const;

    // `count` samples at the places from `place` on, in place, each as
    // above. Each sample value's result changes only where its scaled
    // distance from the centre reaches the next half, so a long fade or
    // ramp goes through a table of the 256 results, changed at those places
    // alone, instead of dividing for every sample.
    void apply(uint8_t* samples, int32_t count, int64_t place) const;

private:
    // A distance from the centre scaled at place i, rounded.
    int64_t magnitude(int distance, int64_t i) const;
    // The first place after i where that differs, or INT64_MAX.
    int64_t next_change(int distance, int64_t i) const;

    int64_t base_, slope_, denominator_;
};

// `s` scaled by `step` / `steps`: the step-th of a fade of `steps` samples,
// counted from the silent end.
uint8_t faded(uint8_t s, int64_t step, int64_t steps);

// `s` at place `i` of a ramp over `count` samples from `from` to `to`
// percent: scaled by (from + (to - from) * i / (count - 1)) / 100, or by
// from / 100 when the ramp has one sample.
uint8_t ramped(uint8_t s, int64_t i, int64_t count, int from, int to);

// The k-th of the `length` samples that lead into a seam's end, `into`,
// blended towards `from`, its counterpart before the seam's start, by
// (k + 1) / length: the last becomes `from` itself.
uint8_t crossfaded(uint8_t into, uint8_t from, int64_t k, int64_t length);
