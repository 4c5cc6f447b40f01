// The bell's tone, at whatever rate the audio device settled on.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_bell.h"

namespace {

TEST(SdlBell, An880HertzSquareWaveFor150MillisecondsThenSilence) {
    for (int rate : {22050, 44100, 48000}) {
        std::vector<int16_t> samples = bell_samples(rate);
        std::size_t tone_length = std::size_t(rate * 150 / 1000);
        ASSERT_EQ(samples.size(), tone_length + std::size_t(rate * 50 / 1000)) << rate;
        ASSERT_NE(samples[0], 0);
        int level_changes = 0;
        for (std::size_t i = 0; i < tone_length; ++i) {
            ASSERT_TRUE(samples[i] == samples[0] || samples[i] == -samples[0]) << rate << " at " << i;
            if (i > 0 && samples[i] != samples[i - 1]) ++level_changes;
        }
        // 132 periods in 150 ms: two changes each, less the one at the start.
        EXPECT_NEAR(level_changes, 2 * 132 - 1, 1) << rate;
        for (std::size_t i = tone_length; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << rate;
    }
}

}  // namespace
