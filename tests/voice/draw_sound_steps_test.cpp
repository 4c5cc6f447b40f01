// The waveform drawn column by column has the pixels, the position and the
// state of drawing it step by step, one lineto and one baseline line each.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/base/numeric.h"
#include "state/globals.h"
#include "support/drawing.h"
#include "support/run.h"
#include "support/screen.h"
#include "voice/draw_sound.h"

namespace {

// Pink-ish noise: a random walk that wanders up to `spread` either side of
// 128, with the two samples that mean the centre (0 and 127) sprinkled in.
bytes noise(size_t count, unsigned seed, int spread) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> move(-9, 9);
    std::uniform_int_distribution<int> rare(0, 499);
    bytes samples(count);
    int value = 128;
    for (auto& sample : samples) {
        value = std::clamp(value + move(random), 128 - spread, 128 + spread);
        const int pick = rare(random);
        sample = static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? 127 : pick == 2 ? 128 + spread : value);
    }
    return samples;
}

int row_of(int centre_row, double value) { return trunc_saturate<int>(centre_row + value * height_scale); }

// The waveform as the steps draw it, one at a time, from the state that
// draw_sound leaves before its first step; returns the counters it ends with.
drawing_counters draw_steps(const bytes& working_copy, float time_scale) {
    const int centre_row = getmaxy() / 2;
    const int baseline_row = row_of(centre_row, 1.0);
    uint8_t sound_buffer[1000];
    int32_t numread = 1000, buffer_pos = 0;
    float x_loc = 0.0f;
    setcolor(7);
    moveto(1, row_of(centre_row, byte));
    size_t offset = 32;
    while (numread == 1000) {
        numread = static_cast<int32_t>(std::min<size_t>(1000, working_copy.size() - offset));
        std::copy_n(working_copy.begin() + static_cast<ptrdiff_t>(offset), numread, sound_buffer);
        offset += static_cast<size_t>(numread);
        buffer_pos = 0;
        while (buffer_pos < numread) {
            x_loc = x_loc + time_scale;
            int sample = sound_buffer[buffer_pos];
            if (sample == 0) sample = 127;
            byte = static_cast<int16_t>(sample - 127);
            const int column = trunc_saturate<int>(x_loc);
            if (getmaxx() > x_loc) lineto(column, row_of(centre_row, byte));
            if (kbhit() && getch() == 27) numread = 1;
            setcolor(15);
            line(trunc_saturate<int>(x_loc - 2.0), baseline_row, column, baseline_row);
            setcolor(7);
            buffer_pos = trunc_saturate<int32_t>(buffer_pos + static_cast<double>(accuracy));
        }
    }
    return {.numread = numread, .buffer_pos = buffer_pos, .x_loc = x_loc};
}

// What a drawing leaves behind besides the screen.
struct drawing_state {
    screen pixels;
    uint32_t x_loc_bits;
    int16_t byte;
    int32_t buffer_pos, numread;
    int x, y, colour;
};

drawing_state state_now(const drawing_counters& counters) {
    return {snapshot(), std::bit_cast<uint32_t>(counters.x_loc), byte, counters.buffer_pos, counters.numread,
            getx(), gety(), getcolor()};
}

struct drawing_case {
    std::string label;
    size_t samples;
    float accuracy, scale;
    int16_t byte_before;  // the value the previous drawing ended on
    std::vector<uint8_t> keys_waiting;
    bool viewport = false;  // drawn inside a clipping viewport
    int spread = 127;       // how far the samples go either side of 128
};

class DrawSteps : public drawing_test {
protected:
    void SetUp() override {
        drawing_test::SetUp();
        filename = "steps.voc";
    }

    void prepare(const drawing_case& c) {
        height_scale = c.scale;
        accuracy = c.accuracy;
        byte = c.byte_before;
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        cleardevice();
        if (c.viewport) setviewport(40, 30, 600, 300, 1);
        console_flush_keys();
        for (uint8_t code : c.keys_waiting) console_push_key(code);
    }

    // draw_sound itself, then the same screen drawn a step at a time: its
    // frame and texts by draw_sound on the header alone, which plots
    // nothing, then the steps over the whole working copy.
    void compare(const drawing_case& c) {
        SCOPED_TRACE(c.label);
        const bytes working_copy = make_voc(noise(c.samples, static_cast<unsigned>(c.samples), c.spread));

        prepare(c);
        ASSERT_NO_FATAL_FAILURE(open_working_copy(working_copy));
        draw_sound();
        const drawing_counters drawn_counters = last_drawing();
        const drawing_state drawn = state_now(drawn_counters);

        prepare(c);
        ASSERT_NO_FATAL_FAILURE(open_working_copy(bytes(working_copy.begin(), working_copy.begin() + 32)));
        draw_sound();
        const float time_scale = static_cast<float>(static_cast<double>(getmaxx()) / working_copy.size() * accuracy);
        ASSERT_EQ(time_scale, drawn_counters.time_scale);
        const drawing_state stepped = state_now(draw_steps(working_copy, time_scale));

        EXPECT_EQ(drawn.x_loc_bits, stepped.x_loc_bits);
        EXPECT_EQ(drawn.byte, stepped.byte);
        EXPECT_EQ(drawn.buffer_pos, stepped.buffer_pos);
        EXPECT_EQ(drawn.numread, stepped.numread);
        EXPECT_EQ(drawn.x, stepped.x);
        EXPECT_EQ(drawn.y, stepped.y);
        EXPECT_EQ(drawn.colour, stepped.colour);
        int differing = 0, first = -1;
        for (size_t i = 0; i < drawn.pixels.size(); ++i) {
            if (drawn.pixels[i] == stepped.pixels[i]) continue;
            if (first < 0) first = static_cast<int>(i);
            ++differing;
        }
        EXPECT_EQ(differing, 0) << "first at (" << first % SCREEN_WIDTH << ", " << first / SCREEN_WIDTH << ")";
    }
};

TEST_F(DrawSteps, ManyStepsToAColumn) {
    const drawing_case cases[] = {
        {"1 M samples, every one plotted", 1000000, 1.0f, 1.0f, 0, {}},
        {"1 M samples at the default accuracy", 1000000, 10.0f, 1.0f, 0, {}},
        {"200 k samples at scale 2", 200000, 1.0f, 2.0f, 30, {}},
        {"200 k samples upside down", 200000, 1.0f, -1.0f, 0, {}},
        {"200 k samples flattened", 200000, 3.0f, 0.0f, 0, {}},
        {"300 k samples at scale 0.1", 300000, 7.0f, 0.1f, -5, {}},
        {"200 k samples in a viewport", 200000, 1.0f, 1.5f, 0, {}, true},
        // Where a 0, the centre, is a column's lowest or highest value.
        {"200 k quiet samples", 200000, 1.0f, 4.0f, 0, {}, false, 3},
    };
    for (const auto& c : cases) compare(c);
}

TEST_F(DrawSteps, AFewStepsToAColumnOrManyColumnsToAStep) {
    const drawing_case cases[] = {
        {"10 k samples at the default accuracy", 10000, 10.0f, 1.0f, 0, {}},
        {"3 k samples, dashed trace", 3000, 10.0f, 1.0f, 100, {}},
        {"500 samples, one step a chunk", 500, 1000.0f, 1.0f, 0, {}},
        {"5 k samples, huge accuracy", 5000, 1e9f, 1.0f, 0, {}},
        {"40 k samples, in the viewport", 40000, 4.0f, 1.0f, 0, {}, true},
    };
    for (const auto& c : cases) compare(c);
}

TEST_F(DrawSteps, StepsRunningOffTheRightEdge) {
    const drawing_case cases[] = {
        {"200 k samples at accuracy 2.5", 200000, 2.5f, 1.0f, 0, {}},
        {"20 k samples at accuracy 1.9", 20000, 1.9f, 0.5f, 0, {}},
        {"30 k samples at accuracy 99.99", 30000, 99.99f, 1.0f, 0, {}},
        {"20 k samples at accuracy 150.5, dashed", 20000, 150.5f, 1.0f, 0, {}},
    };
    for (const auto& c : cases) compare(c);
}

TEST_F(DrawSteps, KeysWaitingWhenTheDrawingStarts) {
    const drawing_case cases[] = {
        {"Esc at once", 200000, 1.0f, 1.0f, 0, {27}},
        {"two keys, then Esc", 200000, 1.0f, 1.0f, 0, {'x', 'y', 27}},
        {"an extended key, then Esc", 50000, 10.0f, 1.0f, 0, {0, 75, 27}},
        {"a key that is spent", 200000, 1.0f, 1.0f, 0, {'q'}},
    };
    for (const auto& c : cases) compare(c);
}

}  // namespace
