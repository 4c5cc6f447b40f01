#include "voice/repeated_sum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// The largest k in [1, most] for which holds(k) is true, given holds(1) and
// a close estimate; holds is true up to some k and false after it.
template <class Test>
int64_t largest(double estimate, int64_t most, Test holds) {
    int64_t k = static_cast<int64_t>(std::clamp(estimate, 1.0, static_cast<double>(most)));
    while (k > 1 && !holds(k)) --k;
    while (k < most && holds(k + 1)) ++k;
    return k;
}

// 2^k for a k whose power is a normal double.
double power_of_two(int k) { return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52); }

}  // namespace

repeated_sum add_while_below(float x, float t, float limit, int64_t max_steps) {
    int64_t steps = 0;
    while (steps < max_steps) {
        const float next = x + t;
        if (!(next < limit)) break;
        // A step too small to change x never changes it.
        if (next == x) return {x, max_steps};

        if (std::isnormal(x)) {
            // x lies in [top / 2, top), where the floats are the multiples of
            // ulp. While x + t stays below top it is rounded to that grid, so
            // every step adds the same d, t rounded to the grid; only a tie
            // (t half-way between two multiples) rounds by x, to the even
            // multiple, and from an even x every step lands on an even one.
            // In double, every sum below is exact and so every comparison.
            // The last bit of a normal float tells whether it is an even
            // multiple of its ulp.
            const uint32_t bits = std::bit_cast<uint32_t>(x);
            const int exponent = static_cast<int>(bits >> 23) - 126;
            const double top = power_of_two(exponent);
            const double ulp = power_of_two(exponent - 24);
            const double d = static_cast<double>(next) - x;
            const bool tie = std::fabs(t - d) == ulp / 2;
            const bool even = (bits & 1) == 0;
            if (static_cast<double>(x) + t < top && (!tie || even)) {
                const auto stays_on_grid = [&](int64_t k) { return x + (k - 1) * d + t < top; };
                const auto stays_below = [&](int64_t k) { return x + k * d < limit; };
                const int64_t on_grid = largest((top - t - x) / d + 1, max_steps - steps, stays_on_grid);
                const int64_t k = largest((limit - x) / d, on_grid, stays_below);
                x = static_cast<float>(x + k * d);
                steps += k;
                continue;
            }
        }
        x = next;
        ++steps;
    }
    return {x, steps};
}
