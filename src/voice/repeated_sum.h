// Many steps of x = x + t in float at once, each sum rounded as the single
// additions would round it. The drawing moves its column on this way once
// per plotted step; a recording of millions of samples takes millions of
// steps, nearly all of which stay in one column.
#pragma once

#include <cstdint>

struct repeated_sum {
    float value;    // x after the steps taken
    int64_t steps;  // how many were taken
};

// Takes up to max_steps steps of x = x + t while the new x stays below
// limit; stops before the first step that would reach it. x >= 0, t > 0,
// both finite; max_steps at most 2^24.
repeated_sum add_while_below(float x, float t, float limit, int64_t max_steps);
