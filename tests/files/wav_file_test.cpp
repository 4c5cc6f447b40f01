// The WAV files Save writes for a name ending in .WAV: the header, the pad
// byte, and a file other programs read as 8-bit mono at its rate.
#include "files/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/run.h"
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

bytes samples_of(const bytes& voc) { return bytes(voc.begin() + 32, voc.end() - 1); }

// The samples of a WAV as sox reads them, and the rate its header gives.
struct wav_reading {
    bytes samples;
    std::string rate;
};
wav_reading read_with_sox(const temp_dir& dir, const std::string& name) {
    EXPECT_TRUE(run_sox(dir.path(), "'" + name + "' -t raw -e unsigned -b 8 SOX.RAW"));
    const bytes wav = read_bytes(dir / name);
    const uint32_t rate = wav[24] | (wav[25] << 8) | (wav[26] << 16) | (static_cast<uint32_t>(wav[27]) << 24);
    return {read_bytes(dir / "SOX.RAW"), std::to_string(rate)};
}

// A one-block voice file saved as a WAV and that WAV saved as a voice file
// again, in two sessions, gives the file it started from, byte for byte:
// the WAV holds the byte's rate, which gives the byte back.
TEST(WavFile, AVoiceFileThroughAWavComesBackByteForByte) {
    for (const uint8_t byte : {0, 131, 165, 211, 233, 255}) {
        for (const size_t length : {1u, 2u, 5001u}) {
            SCOPED_TRACE(std::to_string(byte) + ", " + std::to_string(length) + " samples");
            temp_dir dir;
            const bytes original = make_voc(numbered_samples(length), byte);
            write_bytes(dir / "IN.VOC", original);
            run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "SOUT.WAV{ENTER}Q"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
            const wav_reading wav = read_with_sox(dir, "OUT.WAV");
            EXPECT_EQ(wav.samples, numbered_samples(length));
            EXPECT_EQ(wav.rate, std::to_string(std::lround(1e6 / (256 - byte))));
            run = run_keldar(dir.path(), {.args = {"OUT.WAV"}, .keys = "SBACK{ENTER}Q"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_bytes(dir / "BACK.VOC"), original);
        }
    }
}

// An 8-bit mono WAV saved as a voice file and then as a WAV again keeps its
// samples and its own rate, which no byte gives.
TEST(WavFile, An8BitMonoWavThroughAVoiceFileKeepsItsSamplesAndRate) {
    temp_dir dir;
    ASSERT_TRUE(run_sox(dir.path(), "-r 11025 -n -b 8 -e unsigned -c 1 IN.WAV synth 0.3001 sine 300 vol 0.9"));
    const bytes original = read_bytes(dir / "IN.WAV");
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN.WAV"}, .keys = "SMID{ENTER}SBACK.WAV{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "MID.VOC")[30], 165);
    EXPECT_EQ(read_bytes(dir / "BACK.WAV"), original);
}

// The rate a WAV is saved with: the opened file's while the byte stays
// as it got it, else the byte's, rounded.
TEST(WavFile, AWavKeepsTheOpenedRateUntilTheByteChanges) {
    struct rate_case {
        const char* what;
        std::string keys;  // before the save
        const char* rate;
    };
    const rate_case cases[] = {
        {"saved at once", "", "11025"},
        {"reversed", "R", "11025"},
        {"a stretch removed", "C  R", "11025"},
        {"M to the byte it has", "M165{ENTER}", "11025"},
        {"M to another byte", "M166{ENTER}", "11111"},
        {"resampled to the rate typed", "N11025{ENTER}", "10989"},
        {"a change undone", "R{#26}", "11025"},
    };
    temp_dir made;
    ASSERT_TRUE(run_sox(made.path(), "-r 11025 -n -b 16 -c 2 IN.WAV synth 0.2 sine 300 sine 500"));
    for (const rate_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        fs::copy(made / "IN.WAV", dir / "IN.WAV");
        const run_result run = run_keldar(dir.path(), {.args = {"IN.WAV"}, .keys = c.keys + "SOUT.WAV{ENTER}"});
        EXPECT_EQ(run.status, 3) << run.err;
        const wav_reading wav = read_with_sox(dir, "OUT.WAV");
        EXPECT_EQ(wav.rate, c.rate);
        EXPECT_EQ(wav.samples, samples_of(read_bytes(dir / "KDSUB.VOC")));
    }
}

// Saving over a sound file of more channels or bits says what it holds
// before it is lost; N keeps it, Y writes the 8-bit mono WAV.
TEST(WavFile, SavingOverARicherSoundFileSaysWhatIsLost) {
    struct question_case {
        const char* sox;  // the file saved over
        const char* name;
        const char* question;
    };
    const question_case cases[] = {
        {"-b 16 -c 2", "TONE.WAV", "TONE.WAV holds 16-bit stereo: save it as 8-bit mono (Y/N)"},
        {"-b 8 -c 2 -e unsigned", "TONE.WAV", "TONE.WAV holds 8-bit stereo: save it as 8-bit mono (Y/N)"},
        {"-b 24 -c 1", "TONE.FLAC", "TONE.FLAC holds 24-bit mono: save it as 8-bit mono (Y/N)"},
        {"-b 8 -c 1 -e unsigned", "TONE.WAV", "That file already exists. Continue to save (Y/N)"},
        // A name too long for the line is shortened to what the line holds.
        {"-b 16 -c 2", "A_TAKE_OF_THE_WHOLE_DRAGON_ROAR_BEFORE_THE_SECOND_MIX.WAV",
         "A_TAKE_OF_THE_WHOLE_DRAG~.WAV holds 16-bit stereo: save it as 8-bit mono (Y/N)"},
    };
    for (const question_case& c : cases) {
        for (const char answer : {'N', 'Y'}) {
            SCOPED_TRACE(std::string(c.name) + " " + c.sox + " " + answer);
            temp_dir dir;
            ASSERT_TRUE(run_sox(dir.path(), std::string("-r 8000 -n ") + c.sox + " " + c.name + " synth 0.1 sine 300"));
            const bytes before = read_bytes(dir / c.name);
            const run_result run =
                run_keldar(dir.path(), {.args = {c.name}, .keys = std::string("S") + c.name + "{ENTER}" + answer});
            EXPECT_EQ(run.trace_with(std::string("text 10 340 14 ") + c.question).size(), 1u);
            if (answer == 'N') {
                EXPECT_EQ(read_bytes(dir / c.name), before);
                continue;
            }
            if (std::string(c.name).ends_with(".WAV")) {
                EXPECT_EQ(read_with_sox(dir, c.name).samples, samples_of(read_bytes(dir / "KDSUB.VOC")));
            } else {
                // The working copy itself, a voice file, under the name.
                const bytes saved = read_bytes(dir / c.name);
                EXPECT_EQ(std::string(saved.begin(), saved.begin() + 19), "Creative Voice File");
                EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
            }
        }
    }
}

// A WAV whose header is damaged is taken byte for byte; saved to its own
// name it goes back as those bytes, never made into a WAV that would lose
// them. Another .WAV name still gets a WAV.
TEST(WavFile, AFileTakenByteForByteGoesBackToItsOwnNameAsItsBytes) {
    temp_dir made;
    ASSERT_TRUE(run_sox(made.path(), "-r 8000 -n -b 8 -e unsigned -c 1 GOOD.WAV synth 0.1 sine 300"));
    bytes damaged = read_bytes(made / "GOOD.WAV");
    damaged[11] = 'X';  // "WAVX"
    // What R makes of it, saved where no .WAV name is involved.
    temp_dir reference;
    write_bytes(reference / "BROKEN.WAV", damaged);
    ASSERT_EQ(run_keldar(reference.path(), {.args = {"BROKEN.WAV"}, .keys = "RSOUT.VOC{ENTER}Q"}).status, 0);
    const bytes reversed_bytes = read_bytes(reference / "OUT.VOC");
    ASSERT_NE(reversed_bytes, damaged);

    struct save_case {
        const char* what;
        std::string keys;
        const char* saved_name;
        bytes saved;  // empty: a WAV sox reads
    };
    const save_case cases[] = {
        {"saved over itself", "SBROKEN.WAV{ENTER}Y", "BROKEN.WAV", damaged},
        {"named in another case", "Sbroken.wav{ENTER}Y", "BROKEN.WAV", damaged},
        {"reversed, then saved over itself", "RSBROKEN.WAV{ENTER}Y", "BROKEN.WAV", reversed_bytes},
        {"saved to another .WAV name", "SNEW.WAV{ENTER}", "NEW.WAV", {}},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "BROKEN.WAV", damaged);
        const run_result run = run_keldar(dir.path(), {.args = {"BROKEN.WAV"}, .keys = c.keys + "Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 14 Done saving file.").size(), 1u);
        if (c.saved.empty()) {
            EXPECT_EQ(read_with_sox(dir, c.saved_name).samples.size(), damaged.size() - 33);
            EXPECT_EQ(read_bytes(dir / "BROKEN.WAV"), damaged);
        } else {
            EXPECT_EQ(read_bytes(dir / c.saved_name), c.saved);
        }
    }
}

TEST(WavFile, TheClipSavedAsAWavHoldsTheClip) {
    temp_dir dir;
    const bytes input = make_voc(numbered_samples(3000), 131);
    write_bytes(dir / "IN.VOC", input);
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C  SPART.WAV{ENTER}"});
    EXPECT_EQ(run.status, 3) << run.err;
    const wav_reading wav = read_with_sox(dir, "PART.WAV");
    EXPECT_EQ(wav.samples, samples_of(clip_of(input, 40, 50)));
    EXPECT_EQ(wav.rate, "8000");
    EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
}

}  // namespace
