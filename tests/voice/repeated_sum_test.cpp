// Many float steps at once agree with taking them one by one.
#include "voice/repeated_sum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

repeated_sum one_by_one(float x, float t, float limit, int64_t max_steps) {
    int64_t steps = 0;
    for (; steps < max_steps; ++steps) {
        const float next = x + t;
        if (!(next < limit)) break;
        x = next;
    }
    return {x, steps};
}

void expect_same_as_one_by_one(float x, float t, float limit, int64_t max_steps) {
    const repeated_sum expected = one_by_one(x, t, limit, max_steps);
    const repeated_sum got = add_while_below(x, t, limit, max_steps);
    EXPECT_EQ(std::bit_cast<uint32_t>(got.value), std::bit_cast<uint32_t>(expected.value))
        << "x " << x << " t " << t << " limit " << limit << " max " << max_steps << ": " << got.value << " vs "
        << expected.value;
    EXPECT_EQ(got.steps, expected.steps) << "x " << x << " t " << t << " limit " << limit << " max " << max_steps;
}

// t half-way between two multiples of the spacing of the floats around x.
float tie_for(float x, int multiples) {
    const float ulp = std::nextafter(x, std::numeric_limits<float>::infinity()) - x;
    return (multiples + 0.5f) * ulp;
}

struct step_case {
    float x, t, limit;
    int64_t max_steps;
};

TEST(RepeatedSum, AgreesWithSingleStepsOnTheDrawingsOwnSteps) {
    const float inf = std::numeric_limits<float>::infinity();
    const step_case cases[] = {
        // Columns per step of 16 M, 1 M, 100 k and 10 k samples, from the
        // start, inside a column and near the right edge.
        {0.0f, 639.0f / 16000033, 1.0f, 1000},
        {0.0f, 639.0f / 16000033, 1.0f, 1 << 24},
        {511.9f, 639.0f / 16000033, 512.0f, 1 << 24},
        {637.2f, 639.0f / 16000033, 638.0f, 100000},
        {3.99f, 639.0f / 1000033, 4.0f, 1000},
        {0.0f, 639.0f / 100033 * 10, 639.0f, 1000},
        {100.0f, 639.0f / 10033 * 10, 101.0f, 1000},
        // Steps of a column or more, and limits that are no column's end.
        {0.0f, 6.19f, 639.0f, 1000},
        {0.5f, 1.0f, 20.25f, 1000},
        {2.0f, 0.75f, inf, 3000},
        // Steps that round to nothing once x is large: x stays for good.
        {600.0f, 1e-5f, 601.0f, 1 << 20},
        {1.0f, 1e-8f, 2.0f, 500},
        // Ties, from an even and from an odd multiple, and at a binade's end.
        {256.0f, tie_for(256.0f, 0), 257.0f, 10000},
        {256.0f, tie_for(256.0f, 1), 257.0f, 10000},
        {256.0f, tie_for(256.0f, 2), 300.0f, 100000},
        {std::nextafter(256.0f, 0.0f), tie_for(128.0f, 3), 257.0f, 1000},
        {std::nextafter(300.0f, 1000.0f), tie_for(300.0f, 1), 301.0f, 100000},
        {std::nextafter(300.0f, 1000.0f), tie_for(300.0f, 4), 310.0f, 100000},
        {0.375f, 0.125f, 639.0f, 10000},
        // Nothing to take.
        {5.0f, 0.5f, 5.25f, 1000},
        {5.0f, 0.5f, 639.0f, 0},
    };
    for (const auto& c : cases) expect_same_as_one_by_one(c.x, c.t, c.limit, c.max_steps);
}

TEST(RepeatedSum, AgreesWithSingleStepsOnRandomSteps) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> position(0.0f, 640.0f);
    std::uniform_real_distribution<float> log_step(-24.0f, 4.0f);
    std::uniform_int_distribution<int> count(0, 5000);
    std::uniform_int_distribution<int> multiples(0, 6);
    for (int i = 0; i < 20000; ++i) {
        float x = i % 7 == 0 ? 0.0f : position(random);
        float t = std::exp2(log_step(random));
        // Every fourth a tie in x's binade or the next.
        if (i % 4 == 1 && x > 0) t = tie_for(i % 8 == 1 ? x : 2 * x, multiples(random));
        const float limit = i % 3 == 0 ? std::floor(x) + 1 : x + position(random);
        expect_same_as_one_by_one(x, t, limit, count(random));
        if (testing::Test::HasFailure()) return;
    }
}

}  // namespace
