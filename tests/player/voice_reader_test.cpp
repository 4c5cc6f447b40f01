// Reading voice files into PCM: every block layout, mixed formats, damaged
// files and the sample limit.
#include <gtest/gtest.h>

#include <string>

#include "voc_fixture.h"
#include "voc/voice_reader.h"

namespace {

using vplay_test::bytes;
using vplay_test::le16_bytes;
using vplay_test::voc_file;

// The rate and channel count are those of the whole decoded sound, which can differ from those of
// a single block; the samples are interleaved, one value per channel in each frame.
struct decode_case {
    const char* name;
    bytes file;
    uint32_t rate_hz;
    int channels;
    std::vector<int16_t> samples;
};

// An ASSERT leaves only the function it stands in, so with the checks in here a refused file ends
// its own row and the caller's loop goes on to the next.
void expect_decodes(const decode_case& c) {
    SCOPED_TRACE(c.name);
    const voc::voice_read_result read = voc::read_voice(c.file);
    ASSERT_TRUE(read.sound) << read.error;
    EXPECT_EQ(read.sound->rate_hz, c.rate_hz);
    EXPECT_EQ(read.sound->channels, c.channels);
    EXPECT_EQ(read.sound->samples, c.samples);
}

// 8-bit samples s become (s - 128) * 256: 0x90 -> 4096, 0x70 -> -4096,
// 0xa0 -> 8192, 0x60 -> -8192, 0xb0 -> 12288.
TEST(VoiceReader, DecodesEveryBlockLayout) {
    // A type 1 rate is 1,000,000 / (256 - time constant): 131 gives 1,000,000 / 125 = 8000 and 166
    // gives 1,000,000 / 90 = 11111. A type 8 rate is 256,000,000 / (channels x (65536 - time
    // constant)), rounded: 53926 leaves 11610, so mono is 22050 and stereo 11025.
    const decode_case cases[] = {
        {"one type 1 block, as the editor writes it",
         voc_file().sound(131, {0x90, 0x70, 0xff, 0x00, 0x80, 0x81}).end(), 8000, 1,
         {4096, -4096, 32512, -32768, 0, 256}},
        {"an empty type 1 block still sets the rate", voc_file().sound(166, {}).end(), 11111, 1, {}},
        {"type 1 continued by type 2", voc_file().sound(131, {0x90}).continuation({0x70, 0xa0}).end(), 8000, 1,
         {4096, -4096, 8192}},
        {"silence between sounds", voc_file().sound(131, {0x90}).silence(3, 131).sound(131, {0x70}).end(), 8000, 1,
         {4096, 0, 0, 0, -4096}},
        {"silence alone", voc_file().silence(4, 131).end(), 8000, 1, {0, 0, 0, 0}},
        {"type 8 stereo; the type 1 block's own time constant is ignored",
         voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70, 0xa0, 0x60}).end(), 11025, 2,
         {4096, -4096, 8192, -8192}},
        {"type 8 mono", voc_file().extended(53926, 0, 0).sound(0, {0x90}).end(), 22050, 1, {4096}},
        {"a stereo frame split across a continuation",
         voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70, 0xa0}).continuation({0x60}).end(), 11025, 2,
         {4096, -4096, 8192, -8192}},
        {"type 9 16-bit stereo",
         voc_file().typed_sound(22050, 16, 2, 4, le16_bytes({1000, -1000, 32767, -32768})).end(), 22050, 2,
         {1000, -1000, 32767, -32768}},
        {"type 9 8-bit mono", voc_file().typed_sound(44100, 8, 1, 0, {0x90, 0x70}).end(), 44100, 1, {4096, -4096}},
        {"a continuation after silence keeps the 16-bit format",
         voc_file().typed_sound(8000, 16, 1, 4, le16_bytes({300})).silence(2, 131).continuation(le16_bytes({-300})),
         8000, 1, {300, 0, 0, -300}},
        {"the odd last byte of 16-bit data is dropped", voc_file().typed_sound(8000, 16, 1, 4, {0x10, 0x00, 0x20}),
         8000, 1, {16}},
        {"markers, text, repeats and unknown types are skipped",
         voc_file()
             .sound(131, {0x90})
             .block(4, {1, 0})
             .block(5, {'h', 'i', 0})
             .block(6, {2, 0})
             .continuation({0x70})
             .block(7, {})
             .block(0x42, {1, 2, 3})
             .continuation({0xa0})
             .end(),
         8000, 1, {4096, -4096, 8192}},
        {"an endless repeat without its end plays once",
         voc_file().block(6, {0xff, 0xff}).sound(131, {0x90, 0x70}), 8000, 1, {4096, -4096}},
        {"a block running past the end plays what is there",
         voc_file().block_declaring(1, {131, 0, 0x90, 0x70, 0xa0}, 1000), 8000, 1, {4096, -4096, 8192}},
        {"packed sound cut short decodes what is there: the reference byte, then two codes 0",
         voc_file().block_declaring(1, {131, 1, 0x90, 0x00}, 1000), 8000, 1, {4096, 0, 0}},
        {"a block header cut short ends the sound", voc_file().sound(131, {0x90}).raw({1, 5}), 8000, 1, {4096}},
        {"the first block is where the header says",
         voc_file(30).raw({9, 9, 9, 9}).sound(131, {0x90}).end(), 8000, 1, {4096}},
        {"nothing after the terminator counts", voc_file().sound(131, {0x90}).end().sound(131, {0x70}), 8000, 1,
         {4096}},
        {"a sound block's half frame is dropped, not joined to the next block's",
         voc_file().typed_sound(8000, 16, 2, 4, le16_bytes({100, 200, 300})).typed_sound(8000, 16, 2, 4,
                                                                                         le16_bytes({400, 500})),
         8000, 2, {100, 200, 400, 500}},
        {"each packed sound block starts its decoder afresh: a reference byte, then two codes 0",
         voc_file().sound(131, {0x90, 0x00}, 1).sound(131, {0x90, 0x00}, 1).end(), 8000, 1,
         {4096, 0, 0, 4096, 0, 0}},
        {"many small blocks in one format", voc_file().sound(131, {0x90}).sound(131, {}).sound(131, {0x70, 0xa0})
                                                .sound(131, {0x60}).end(),
         8000, 1, {4096, -4096, 8192, -8192}},
    };
    // Two of these rows belong together. A continuation carries on the same sound, so a stereo
    // frame split across it is joined up again; a new sound block starts afresh, so the lone 300
    // left at the end of the first block is dropped instead of pairing with 400. Several rows have
    // no terminator, and the end of the file then ends the sound.
    for (const decode_case& c : cases) expect_decodes(c);
}

TEST(VoiceReader, BringsMixedFormatsToTheHighestRateAndChannelCount) {
    // Going from 8 to 16 kHz, each frame becomes two: itself and the midpoint to the next one. So
    // 4096, 12288 turns into 4096, 8192, 12288, 12288, the last frame being held because nothing
    // follows it within its block. In the same way 3 frames of silence become 6, and mono samples
    // are written once for each channel.
    const decode_case cases[] = {
        {"8 kHz mono interpolated up to 16 kHz stereo",
         voc_file().sound(131, {0x90, 0xb0}).typed_sound(16000, 16, 2, 4, le16_bytes({100, -100})).end(), 16000, 2,
         {4096, 4096, 8192, 8192, 12288, 12288, 12288, 12288, 100, -100}},
        {"a slower block after a faster one",
         voc_file().typed_sound(16000, 16, 1, 4, le16_bytes({500})).sound(131, {0x90, 0xb0}).end(), 16000, 1,
         {500, 4096, 8192, 12288, 12288}},
        {"silence keeps its duration at the higher rate",
         voc_file().typed_sound(16000, 16, 1, 4, le16_bytes({500})).silence(3, 131).end(), 16000, 1,
         {500, 0, 0, 0, 0, 0, 0}},
        {"mono doubled beside stereo at one rate",
         voc_file().sound(131, {0x90}).typed_sound(8000, 8, 2, 0, {0x70, 0xa0}).end(), 8000, 2,
         {4096, 4096, -4096, 8192}},
    };
    for (const decode_case& c : cases) expect_decodes(c);
}

TEST(VoiceReader, RefusesFilesItCannotPlayWithAOneLineReason) {
    struct refused_case {
        const char* name;
        bytes file;
        std::string reason;  // a part of the error text
    };
    // Kept in a variable so that both iterators of the cut-short row come from one vector. Its
    // first 22 bytes hold the 20-byte identification and the offset of the first block, but not
    // the two 16-bit words that complete the header.
    const bytes header = voc_file();
    // The numbers in the reasons follow from the bytes: time constant 65535 leaves 65536 - 65535 =
    // 1, hence 256,000,000 Hz; pack byte 0x80 is 128; codec 0x300 is 768. Byte 26 is where the
    // first block starts, straight after the header.
    const refused_case cases[] = {
        {"an empty file", {}, "not a voice file"},
        {"a header cut short", bytes(header.begin(), header.begin() + 22), "the file header is cut short"},
        {"another format", bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x40, 0x1f, 0, 0},
         "not a voice file"},
        {"an unknown pack byte", voc_file().sound(131, {1, 2}, 4).end(),
         "block at byte 26: unknown pack byte 4"},
        {"an unknown pack byte announced by type 8", voc_file().extended(53926, 0x80, 0).sound(131, {1}).end(),
         "pack byte 128"},
        {"a type 8 time constant giving 256 MHz", voc_file().extended(65535, 0, 0).sound(131, {0x90}).end(),
         "256000000 Hz"},
        {"a type 8 mode that is neither mono nor stereo", voc_file().extended(53926, 0, 5).sound(131, {0x90}),
         "mode 5"},
        {"type 9 at 0 Hz", voc_file().typed_sound(0, 8, 1, 0, {0x90}).end(), "0 Hz"},
        {"type 9 at 5 MHz", voc_file().typed_sound(5'000'000, 8, 1, 0, {0x90}).end(), "5000000 Hz"},
        {"type 9 with no channels", voc_file().typed_sound(8000, 8, 0, 0, {0x90}).end(), "0 channels"},
        {"type 9 with three channels", voc_file().typed_sound(8000, 8, 3, 0, {0x90, 0x90, 0x90}).end(), "3 channels"},
        {"type 9 with an unknown codec", voc_file().typed_sound(8000, 8, 1, 0x300, {0x90}).end(), "codec 768"},
        {"type 9 with codec 5, which no writer uses", voc_file().typed_sound(8000, 8, 1, 5, {0x90}).end(),
         "codec 5"},
        {"type 9 sample size against its codec", voc_file().typed_sound(8000, 16, 1, 0, {0x90, 0x90}).end(),
         "16-bit samples with the 8-bit codec"},
        {"a continuation with no sound before it", voc_file().continuation({0x90}).end(), "no sound before it"},
        {"a first block inside the header", voc_file(10).sound(131, {0x90}).end(), "inside the file header"},
        {"a terminator and nothing else", voc_file().end(), "holds no sound"},
        {"nothing after the header", voc_file(), "holds no sound"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        const voc::voice_read_result read = voc::read_voice(c.file);
        EXPECT_FALSE(read.sound);
        // Only a part of the message is compared, so its wording can change around the part that
        // names the cause.
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
    }
}

TEST(VoiceReader, RefusesSoundBeyondTheSampleLimitCountedAfterConversion) {
    struct limit_case {
        const char* name;
        bytes file;
        std::size_t limit;
        bool accepted;
    };
    // The limit itself is still allowed: 600 + 400 samples pass and 600 + 401 do not. The stereo
    // row has 1002 bytes, which is only 501 frames but 1002 samples. In the last row the 11 stored
    // samples count as 2560 + 1 = 2561, over the limit of 2000.
    const limit_case cases[] = {
        {"exactly at the limit", voc_file().silence(600, 131).sound(131, bytes(400, 0x90)).end(), 1000, true},
        {"one sample over", voc_file().silence(600, 131).sound(131, bytes(401, 0x90)).end(), 1000, false},
        {"stereo counts both channels", voc_file().extended(53926, 0, 1).sound(0, bytes(1002, 0x90)).end(), 1000,
         false},
        // 10 frames at 3906 Hz become 2560 at 1 MHz.
        {"a slow block counts at the rate it is played at",
         voc_file().sound(0, bytes(10, 0x90)).typed_sound(1'000'000, 8, 1, 0, {0x90}).end(), 2000, false},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const voc::voice_read_result read = voc::read_voice(c.file, c.limit);
        EXPECT_EQ(read.sound.has_value(), c.accepted) << read.error;
        if (!c.accepted) {
            EXPECT_NE(read.error.find("longer than"), std::string::npos) << read.error;
        }
    }
}

// The player's reading of a block whose length, 16 MiB and more, keeps only
// its low 24 bits, as sox writes it: every frame, both channels, exactly.
TEST(VoiceReader, ReadsABlockWhoseLengthWrapsPast24BitsWhole) {
    // Two channels of 2 bytes make 16,800,000 bytes, just past the 16,777,216 that 24 bits can
    // count.
    constexpr std::size_t frames = 4'200'000;
    std::vector<int16_t> samples(2 * frames);
    // The multiplier is odd, so the low 16 bits run through all 65,536 values before any repeats,
    // and a lost or shifted stretch shows up as a difference.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7919 + 1);
    // Written out by hand because le16_bytes takes only a braced list, not a vector filled at run
    // time.
    bytes data(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        data[2 * i] = uint8_t(uint16_t(samples[i]) & 0xff);
        data[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    // Where the stated length ends, a quiet sample whose low byte is 0.
    const std::size_t stated_end = ((samples.size() + 2) * 2) % (1u << 24) - 12;
    // A zero here reads as a terminator block to anyone who follows the stated length, so the
    // wrapped length looks like a proper end of file. This makes it the hardest place to tell that
    // the sound goes on.
    data[stated_end] = data[stated_end + 1] = 0;
    // The expected samples get the same change as the bytes, or the final comparison would fail at
    // this sample.
    samples[stated_end / 2] = 0;
    const voc::voice_read_result read =
        voc::read_voice(voc_file().sox_typed_sound(22050, 16, 2, data).end().data());
    ASSERT_TRUE(read.sound) << read.error;
    EXPECT_EQ(read.sound->channels, 2);
    // Frames count once for both channels, so this is half the number of samples.
    EXPECT_EQ(read.frames, frames);
    ASSERT_EQ(read.sound->samples.size(), samples.size());
    // Compared inside EXPECT_TRUE, so a failure gives one short message instead of printing from
    // two vectors of 8,400,000 samples.
    EXPECT_TRUE(read.sound->samples == samples) << "the samples differ";
}

TEST(VoiceReader, RefusesAFewKilobytesOfSilenceThatWouldFillGigabytes) {
    // 4096 silences of 65,536 frames: 2^28 samples from a 32 KiB file.
    voc_file file;
    // 65,536 is the longest silence one block can state, since it stores the frame count less one
    // in 16 bits. Each block takes 7 bytes, 4 of header and 3 of body.
    for (int i = 0; i < 4096; ++i) file.silence(65536, 131);
    // No limit is passed, so it is read_voice's default that has to refuse the 268,435,456
    // samples.
    const voc::voice_read_result read = voc::read_voice(file.data());
    EXPECT_FALSE(read.sound);
    EXPECT_NE(read.error.find("longer than"), std::string::npos) << read.error;
}

}  // namespace
