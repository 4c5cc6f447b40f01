// The WAV files Save writes for a name ending in .WAV: the header, the pad
// byte, and a file other programs read as 8-bit mono at its rate.
#include "files/wav_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/sound_files.h"

namespace {

TEST(WavFile, NamesEndingInWavInAnyCaseAreSavedAsWav) {
    const std::pair<const char*, bool> cases[] = {
        {"OUT.WAV", true}, {"out.wav", true}, {"Out.Wav", true}, {"DIR.WAV\\OUT.VOC", false},
        {"OUT.WAVE", false}, {"OUT", false}, {".WAV", true}, {"WAV", false}, {"OUTWAV", false},
    };
    for (const auto& [name, wav] : cases) EXPECT_EQ(is_wav_name(name), wav) << name;
}

TEST(WavFile, TheHeaderCountsThePadByteInTheRiffLengthOnly) {
    const bytes even = {'R', 'I', 'F', 'F', 40, 0,  0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't',
                        ' ', 16,  0,   0,   0,   1,  0,    1,    0,   0x11, 0x2b, 0,  0,   0x11, 0x2b,
                        0,   0,   1,   0,   8,   0,  'd',  'a',  't', 'a', 4,   0,   0,   0};
    EXPECT_EQ(wav_header(11025, 4), even);
    bytes odd = even;
    odd[4] = 42;  // 36 + 5 samples + the pad byte
    odd[40] = 5;
    EXPECT_EQ(wav_header(11025, 5), odd);
    const bytes large = wav_header(1'000'000, 16'777'213);
    EXPECT_EQ(bytes(large.begin() + 24, large.begin() + 32), bytes({0x40, 0x42, 0x0f, 0, 0x40, 0x42, 0x0f, 0}));
    EXPECT_EQ(bytes(large.begin() + 40, large.end()), bytes({0xfd, 0xff, 0xff, 0}));
}

// sox, an independent reader, takes the file as it was meant.
TEST(WavFile, TheWavOfARecordingHoldsItsSamplesAtItsRate) {
    const size_t lengths[] = {0, 1, 2, 999, 70000};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        temp_dir dir;
        const bytes samples = numbered_samples(length);
        write_bytes(dir / "IN.VOC", make_voc(samples, 165));
        {
            scoped_cwd here(dir.path());
            ASSERT_TRUE(write_wav("IN.VOC", "OUT.WAV", 11025));
        }
        const bytes wav = read_bytes(dir / "OUT.WAV");
        EXPECT_EQ(wav.size(), 44 + length + length % 2);
        EXPECT_EQ(bytes(wav.begin(), wav.begin() + 44), wav_header(11025, static_cast<uint32_t>(length)));
        if (length % 2) {
            EXPECT_EQ(wav.back(), 0);
        }
        if (length == 0) continue;
        ASSERT_TRUE(run_sox(dir.path(), "OUT.WAV -t raw OUT.RAW"));
        EXPECT_EQ(read_bytes(dir / "OUT.RAW"), samples);
        const std::string soxi =
            "cd '" + dir.path().string() + "' && for o in -r -c -b -e -s; do soxi $o OUT.WAV; done > INFO 2>&1";
        ASSERT_EQ(std::system(soxi.c_str()), 0);
        EXPECT_EQ(read_text(dir / "INFO"), "11025\n1\n8\nUnsigned Integer PCM\n" + std::to_string(length) + "\n");
    }
}

}  // namespace
