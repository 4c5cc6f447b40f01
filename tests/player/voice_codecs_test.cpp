// The reader's decoders against ffmpeg's decoding of the same files,
// sample for sample.
#include <gtest/gtest.h>

#include <fstream>

#include "coded_voice.h"
#include "support/files.h"
#include "voc/voice_reader.h"

namespace {

using namespace vplay_test;

TEST(VoiceCodecs, DecodeAsFfmpegDoes) {
    for (const coded_case& c : coded_cases()) {
        SCOPED_TRACE(c.name);
        const bytes file = coded_voice_file(c, 2000);
        temp_dir dir;
        std::ofstream(dir / "CODED.VOC", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

        const voc::voice_read_result read = voc::read_voice(file);
        ASSERT_TRUE(read.sound) << read.error;
        EXPECT_EQ(read.sound->channels, c.channels);
        std::vector<int16_t> ours;
        // For the Sound Blaster ADPCMs the value 0x90 is 4096 here and 2048 in ffmpeg. Their
        // samples are multiples of 256, so halving loses nothing.
        for (int16_t s : read.sound->samples) ours.push_back(static_cast<int16_t>(s / c.ffmpeg_scale_down));

        const std::vector<int16_t> theirs = ffmpeg_decoding((dir / "CODED.VOC").string());
        ASSERT_FALSE(theirs.empty()) << "ffmpeg decoded nothing";
        // One byte can decode to several samples, and the encoder stops only once all are covered,
        // so the last byte may run past the 2000 frames; fewer would mean lost sound.
        EXPECT_GE(ours.size(), 2000u * c.channels);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(ours, theirs);
    }
}

}  // namespace
