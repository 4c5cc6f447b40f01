// Sound files of other formats converted into the one-block layout by the
// documented rule, held against the library's own decoding of each.
#include "voice/sound_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/files.h"
#include "support/run.h"
#include "voice/voice_file.h"
#include "support/sound_files.h"

namespace {

// The rule, written out: the average of a frame's channels rounded down,
// then 16 bits to 8 as 128 + round(s / 256).
bytes by_the_rule(const library_decoding& decoding) {
    bytes samples;
    // Samples are interleaved, so each step covers one frame. The floor matters for negative sums:
    // a stereo frame of -3 and 0 averages -1.5 and must give -2, where a plain cast to int would
    // give -1.
    for (size_t at = 0; at < decoding.samples.size(); at += static_cast<size_t>(decoding.channels)) {
        double sum = 0;
        for (int c = 0; c < decoding.channels; ++c) sum += decoding.samples[at + static_cast<size_t>(c)];
        samples.push_back(nearest_eight_bits(static_cast<int>(std::floor(sum / decoding.channels))));
    }
    return samples;
}

struct sound_case {
    const char* name;  // the file, as shown
    std::string sox;   // what sox is given to make it; empty: written by libsndfile
    // Format, rate and channels matter only when `sox` is empty; the other rows leave them 0 and
    // state theirs in the sox options.
    int library_format = 0;
    int rate_hz = 0, channels = 0;
    // The rate byte expected in the voice file, 256 - 1,000,000 / rate with the quotient rounded.
    // For 44,100 Hz that is 22.68, so 23 and byte 233, which plays at 1,000,000 / 23 = 43,478 Hz;
    // the note shows this as -1.4 %.
    uint8_t time_constant;
    const char* note;
};

// Returns void because ASSERT_TRUE needs that of the function it stands in.
void make(const temp_dir& dir, const sound_case& c) {
    if (!c.sox.empty()) {
        // Six different tones, so that the six-channel file has its own in each channel and an
        // average that left a channel out would show.
        ASSERT_TRUE(run_sox(dir.path(), c.sox + " " + c.name + " synth 0.05 sine 300 square 450 sine 2000 sawtooth 700 "
                                                             "sine 90 triangle 1200 gain -0.5"));
    } else {
        // A twentieth of a second, like sox's 0.05: 2,205 for 44,100 Hz.
        write_with_libsndfile(dir / c.name, c.library_format, c.rate_hz, c.channels, test_tones(c.rate_hz / 20, c.channels));
    }
}

const sound_case sound_cases[] = {
    {"U8.WAV", "-r 11025 -n -b 8 -e unsigned -c 1", 0, 0, 0, 165,
     "U8.WAV: WAV, 8-bit mono, 11,025 Hz -> 8-bit mono, 10,989 Hz (-0.3 %)"},
    {"S16.WAV", "-r 44100 -n -b 16 -c 2", 0, 0, 0, 233,
     "S16.WAV: WAV, 16-bit stereo, 44,100 Hz -> 8-bit mono, 43,478 Hz (-1.4 %)"},
    {"S24.WAV", "-r 48000 -n -b 24 -c 1", 0, 0, 0, 235,
     "S24.WAV: WAV, 24-bit mono, 48,000 Hz -> 8-bit mono, 47,619 Hz (-0.8 %)"},
    {"S32.WAV", "-r 16000 -n -b 32 -c 2", 0, 0, 0, 193,
     "S32.WAV: WAV, 32-bit stereo, 16,000 Hz -> 8-bit mono, 15,873 Hz (-0.8 %)"},
    {"F32.WAV", "-r 96000 -n -e floating-point -b 32 -c 2", 0, 0, 0, 246,
     "F32.WAV: WAV, 32-bit float stereo, 96,000 Hz -> 8-bit mono, 100,000 Hz (+4.2 %)"},
    {"C6.WAV", "-r 8000 -n -b 16 -c 6", 0, 0, 0, 131,
     "C6.WAV: WAV, 16-bit 6-channel, 8,000 Hz -> 8-bit mono, 8,000 Hz (0.0 %)"},
    {"ALAW.WAV", "-r 8000 -n -e a-law -c 1", 0, 0, 0, 131,
     "ALAW.WAV: WAV, A-law mono, 8,000 Hz -> 8-bit mono, 8,000 Hz (0.0 %)"},
    {"IMA.WAV", "-r 22050 -n -e ima-adpcm -c 1", 0, 0, 0, 211,
     "IMA.WAV: WAV, IMA ADPCM mono, 22,050 Hz -> 8-bit mono, 22,222 Hz (+0.8 %)"},
    {"S.AIFF", "-r 22050 -n -b 16 -c 2", 0, 0, 0, 211,
     "S.AIFF: AIFF, 16-bit stereo, 22,050 Hz -> 8-bit mono, 22,222 Hz (+0.8 %)"},
    {"S.FLAC", "-r 32000 -n -b 24 -c 1", 0, 0, 0, 225,
     "S.FLAC: FLAC, 24-bit mono, 32,000 Hz -> 8-bit mono, 32,258 Hz (+0.8 %)"},
    {"S.OGG", "-r 44100 -n -c 2", 0, 0, 0, 233,
     "S.OGG: Ogg Vorbis, stereo, 44,100 Hz -> 8-bit mono, 43,478 Hz (-1.4 %)"},
    {"S.MP3", "", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 233,
     "S.MP3: MP3, stereo, 44,100 Hz -> 8-bit mono, 43,478 Hz (-1.4 %)"},
    {"S.OPUS", "", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 235,
     "S.OPUS: Opus, mono, 48,000 Hz -> 8-bit mono, 47,619 Hz (-0.8 %)"},
};

// Opened at start-up, noted on the status line, and saved as a voice file.
TEST(SoundFile, EveryFormatOpensAsTheRulesOneBlockFile) {
    for (const sound_case& c : sound_cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        make(dir, c);
        // Read before the program runs, so that the last check can tell whether opening or saving
        // touched the source file.
        const bytes original = read_bytes(dir / c.name);
        const run_result run = run_keldar(dir.path(), {.args = {c.name}, .keys = "SOUT{ENTER}Q"});
        EXPECT_EQ(run.status, 0) << run.err;
        const library_decoding decoding = decode_with_libsndfile(dir / c.name);
        // The expectation is decoded from the very file the program read, so lossy formats need no
        // tolerance. This guard keeps a decoding that yields nothing from being taken for a valid
        // expectation.
        ASSERT_GT(decoding.samples.size(), 100u);
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), make_voc(by_the_rule(decoding), c.time_constant));
        EXPECT_EQ(run.trace_with(std::string("text 10 340 7 ") + c.note).size(), 1u);
        EXPECT_EQ(read_bytes(dir / c.name), original);
    }
}

// The bytes of the data chunk, independently of any library.
TEST(SoundFile, An8BitMonoWavKeepsItsSampleBytes) {
    temp_dir dir;
    ASSERT_TRUE(run_sox(dir.path(), "-r 11025 -n -b 8 -e unsigned -c 1 U8.WAV synth 0.1 whitenoise"));
    const bytes wav = read_bytes(dir / "U8.WAV");
    // Fixes the layout the offsets below rely on: 12 bytes of RIFF header, 24 of "fmt " chunk and
    // 8 of "data" header put the first sample at byte 44.
    ASSERT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    const size_t length = wav[40] | (wav[41] << 8);
    // 0.1 s at 11,025 Hz is 1,102.5 samples, rounded up. The odd length is useful: a conversion
    // that took everything after the header would also take the pad byte and come out one sample
    // too long.
    ASSERT_EQ(length, 1103u);  // and a pad byte
    const bytes samples(wav.begin() + 44, wav.begin() + 44 + 1103);
    const std::optional<converted_file> conversion = convert_sound_file(wav, "U8.WAV");
    ASSERT_TRUE(conversion);
    EXPECT_EQ(conversion->file, make_voc(samples, 165));
}

// A 16-bit mono PCM WAV of `samples`, its sizes as stated.
bytes pcm_wav(const std::vector<int16_t>& samples, uint16_t format_tag = 1, uint32_t rate_hz = 8000,
              uint32_t data_size = UINT32_MAX) {
    // UINT32_MAX stands for "not stated" and gives the true size, two bytes a sample. A stated
    // size changes only the header fields, never the samples written.
    const uint32_t length = data_size != UINT32_MAX ? data_size : static_cast<uint32_t>(2 * samples.size());
    auto u32 = [](bytes& to, uint32_t v) {
        for (int k = 0; k < 4; ++k) to.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    auto u16 = [](bytes& to, uint16_t v) {
        to.push_back(static_cast<uint8_t>(v));
        to.push_back(static_cast<uint8_t>(v >> 8));
    };
    bytes wav = {'R', 'I', 'F', 'F'};
    // The sum is in 32 bits and wraps for a huge stated size: 0xfffffff0 + 36 gives 20.
    u32(wav, 36 + length);
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
    u32(wav, 16);
    u16(wav, format_tag);
    u16(wav, 1);
    u32(wav, rate_hz);
    u32(wav, 2 * rate_hz);
    // Bytes a frame, at offset 32, with bits a sample after it at 34 and the data size at 40. The
    // one-block test patches these offsets, so the order and widths of the fields must stay.
    u16(wav, 2);
    u16(wav, 16);
    for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
    u32(wav, length);
    for (int16_t sample : samples) u16(wav, static_cast<uint16_t>(sample));
    return wav;
}

// Steps of 300 exceed the 256 of one 8-bit step, so neighbouring samples differ after conversion
// and a lost or shifted one shows. The values start at -30,000 and fit 16 bits up to a count of
// 210; 200 samples end at 29,700.
std::vector<int16_t> ramp(int count) {
    std::vector<int16_t> samples;
    for (int k = 0; k < count; ++k) samples.push_back(static_cast<int16_t>(k * 300 - 30000));
    return samples;
}

bytes eight_bits_of(const std::vector<int16_t>& samples) {
    bytes eight;
    for (int16_t s : samples) eight.push_back(nearest_eight_bits(s));
    return eight;
}

// What a damaged or strange file gives: the sound it holds, or a refusal
// naming it; the declared sizes never decide how much is read.
TEST(SoundFile, DamagedFilesGiveWhatTheyHoldOrARefusal) {
    const bytes whole = pcm_wav(ramp(200));
    struct damage_case {
        const char* name;
        bytes file;
        bytes samples;        // expected; empty: refused
        const char* refusal;  // its start
    };
    // The first cut ends just before the data size field. The second leaves 101 bytes of samples,
    // 50 whole ones and half of another, which must be dropped. At 1 Hz the sample period is
    // 1,000,000 microseconds, while a one-byte time constant reaches only 256, about 3,906 Hz.
    const damage_case cases[] = {
        {"cut inside its header", bytes(whole.begin(), whole.begin() + 40), {}, "IN.WAV cannot be converted: "},
        {"cut inside its samples", bytes(whole.begin(), whole.begin() + 44 + 101), eight_bits_of(ramp(50)), ""},
        {"a huge declared size", pcm_wav(ramp(4), 1, 8000, 0xfffffff0), eight_bits_of(ramp(4)), ""},
        {"an unknown coding", pcm_wav(ramp(4), 0x1234), {}, "IN.WAV cannot be converted: "},
        {"no samples", pcm_wav({}), {}, "IN.WAV holds no sound to edit"},
        {"a rate of 1 Hz", pcm_wav(ramp(4), 1, 1), {}, "IN.WAV cannot be converted: a rate of 1 Hz"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<converted_file> conversion = convert_sound_file(c.file, "IN.WAV");
        // A refusal is still a value, with `file` empty and `refusal` filled. An empty optional
        // means something else: the bytes are no sound file at all.
        ASSERT_TRUE(conversion);
        if (c.samples.empty()) {
            EXPECT_TRUE(conversion->file.empty());
            EXPECT_TRUE(conversion->refusal.starts_with(c.refusal)) << conversion->refusal;
            // The refusal is shown as one line of text, so it must not carry a line break.
            EXPECT_EQ(conversion->refusal.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(conversion->refusal, "");
            // 131 is the time constant of pcm_wav's default 8,000 Hz: 256 - 125.
            EXPECT_EQ(conversion->file, make_voc(c.samples, 131));
        }
    }
}

// The block's 24-bit length bounds what can be taken in.
TEST(SoundFile, AFileOfMoreSamplesThanOneBlockIsRefused) {
    // The 24-bit block length also counts the two bytes ahead of the samples, so the most is
    // 16,777,215 - 2 = 16,777,213. The pair tests both sides of that limit.
    for (const int32_t count : {MOST_SAMPLES, MOST_SAMPLES + 1}) {
        SCOPED_TRACE(count);
        // Only the header is wanted here. It is turned into an 8-bit one, so that a byte is a
        // sample and the count is also the data size.
        bytes wav = pcm_wav({});
        wav[34] = 8;  // bits a sample
        wav[32] = 1;  // bytes a frame
        const uint32_t length = static_cast<uint32_t>(count);
        for (int k = 0; k < 4; ++k) wav[40 + static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (8 * k));
        // The samples are really present, so the refusal comes from what the file holds and not
        // merely from its declared size.
        wav.resize(wav.size() + length, 0x90);
        const std::optional<converted_file> conversion = convert_sound_file(wav, "IN.WAV");
        ASSERT_TRUE(conversion);
        if (count == MOST_SAMPLES) {
            EXPECT_EQ(conversion->file.size(), static_cast<size_t>(LARGEST_VOICE_FILE));
        } else {
            EXPECT_EQ(conversion->refusal, "IN.WAV holds more than the 16,777,213 samples of one block");
        }
    }
}

TEST(SoundFile, FilesThatAreNoSoundFileAreLeftToTheOthers) {
    const bytes text(200, 'x');
    bytes random;
    // Scattered but repeatable bytes: 251 is prime and does not divide 7919, so the values run
    // through 0 to 250 before they repeat.
    for (int k = 0; k < 4000; ++k) random.push_back(static_cast<uint8_t>(k * 7919 % 251));
    const bytes voice = make_voc(numbered_samples(100));
    for (const bytes& file : {text, random, voice}) EXPECT_FALSE(convert_sound_file(file, "IN.VOC"));
}

// Lines of the trace that hold `text`.
size_t lines_holding(const run_result& run, const std::string& text) {
    // Counts lines, not occurrences: a line holding the text twice counts once.
    return static_cast<size_t>(std::count_if(run.trace.begin(), run.trace.end(),
                                             [&](const std::string& line) { return line.find(text) != line.npos; }));
}

// A sound file the library cannot read is refused by start-up, Load and
// Paste alike, each in its own words, and nothing changes; a file that is
// neither a voice file nor a sound file is taken byte for byte, as before.
TEST(SoundFile, UnreadableSoundFilesAreRefusedAndOtherFilesTakenAsTheyAre) {
    const bytes whole = pcm_wav(ramp(200));
    const std::pair<const char*, bytes> unreadable[] = {
        {"cut inside its header", bytes(whole.begin(), whole.begin() + 40)},
        {"an unknown coding", pcm_wav(ramp(4), 0x1234)},
    };
    const bytes recording = make_voc(numbered_samples(500), 131);
    for (const auto& [what, file] : unreadable) {
        SCOPED_TRACE(what);
        temp_dir dir;
        write_bytes(dir / "IN.WAV", file);
        write_bytes(dir / "A.VOC", recording);
        const run_result start = run_keldar(dir.path(), {.args = {"IN.WAV"}, .keys = ""});
        EXPECT_EQ(start.status, 1);
        EXPECT_TRUE(start.err.starts_with("keldar: IN.WAV cannot be converted: ")) << start.err;
        // Refused at start-up, the program must end before it creates its working copy.
        EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));

        // The final x answers "Hit any key to continue." and must not act as a command; the
        // recording is then still the working copy.
        const run_result load = run_keldar(dir.path(), {.args = {"A"}, .keys = "LIN.WAV{ENTER}x"});
        EXPECT_EQ(lines_holding(load, "IN.WAV cannot be converted: "), 1u);
        EXPECT_EQ(lines_holding(load, ".  Hit any key to continue."), 1u);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), recording);

        const run_result paste = run_keldar(dir.path(), {.args = {"A"}, .keys = "P IN.WAV{ENTER}x"});
        EXPECT_EQ(lines_holding(paste, "text 10 340 14 IN.WAV cannot be converted: "), 1u);
        EXPECT_EQ(paste.bells(), 3);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), recording);
        EXPECT_EQ(read_bytes(dir / "IN.WAV"), file);
    }
    temp_dir dir;
    bytes text(100, 'x');
    write_bytes(dir / "NOTES.TXT", text);
    const run_result run = run_keldar(dir.path(), {.args = {"NOTES.TXT"}, .keys = ""});
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), text);
    EXPECT_EQ(run.trace_with("text 10 340 7 NOTES.TXT").size(), 0u);
}

// A pasted file more than 0.5 % from the recording's rate is brought to it
// as sox's rate effect would; nearer, it is converted as it stands.
TEST(SoundFile, APasteAtAnotherRateIsResampledToTheRecordings) {
    struct paste_case {
        int rate_hz;
        size_t pasted;  // samples
        const char* note;
    };
    // The recording plays at 8,000 Hz, so 0.1 s becomes 800 samples from either 1,600 or 500.
    // 8,039 Hz is 0.49 % away, just inside the limit, and keeps its 1,600 samples. Its own rate
    // decides: the rounded 8,065 Hz of the note would already be 0.8 % away.
    const paste_case cases[] = {
        {16000, 800, "P.WAV: WAV, 16-bit mono, 16,000 Hz -> 8-bit mono, resampled to 8,000 Hz"},
        {5000, 800, "P.WAV: WAV, 16-bit mono, 5,000 Hz -> 8-bit mono, resampled to 8,000 Hz"},
        {8039, 1600, "P.WAV: WAV, 16-bit mono, 8,039 Hz -> 8-bit mono, 8,065 Hz (+0.3 %)"},
    };
    const bytes recording = make_voc(bytes(3000, 0x80), 131);
    for (const paste_case& c : cases) {
        SCOPED_TRACE(c.rate_hz);
        temp_dir dir;
        write_bytes(dir / "A.VOC", recording);
        const double seconds = c.rate_hz == 8039 ? 1600.0 / 8039 : 0.1;
        char sox[160];
        std::snprintf(sox, sizeof sox, "-r %d -n -b 16 -c 1 P.WAV synth %.6f sine 300 sine 900 remix 1,2 gain -1",
                      c.rate_hz, seconds);
        ASSERT_TRUE(run_sox(dir.path(), sox));
        const run_result run = run_keldar(dir.path(), {.args = {"A"}, .keys = "P P.WAV{ENTER}"});
        const bytes result = read_bytes(dir / "KDSUB.VOC");
        // Must hold before the slice below is taken, or its iterators could run past the end of
        // the result.
        ASSERT_EQ(result.size(), recording.size() + c.pasted);
        // The samples start after 32 header bytes; the paste goes in at the position of column 40.
        const int32_t at = 32 + position_of(40, recording.size());
        const bytes pasted(result.begin() + at, result.begin() + at + static_cast<std::ptrdiff_t>(c.pasted));
        EXPECT_EQ(run.trace_with(std::string("text 10 340 7 ") + c.note).size(), 1u);
        if (c.rate_hz == 8039) {
            EXPECT_EQ(pasted, by_the_rule(decode_with_libsndfile(dir / "P.WAV")));
            continue;
        }
        // -D turns dithering off, whose random noise would make samples differ from run to run.
        // Raw output has no header to skip.
        ASSERT_TRUE(run_sox(dir.path(), "-D P.WAV -t raw -e unsigned -b 8 SOX.RAW rate -v 8000"));
        const bytes by_sox = read_bytes(dir / "SOX.RAW");
        ASSERT_EQ(by_sox.size(), c.pasted);
        size_t apart = 0;
        for (size_t k = 0; k < c.pasted; ++k) {
            ASSERT_LE(std::abs(pasted[k] - by_sox[k]), 1) << k;
            apart += pasted[k] != by_sox[k];
        }
        // At most 8 of the 800 samples may be a step apart.
        EXPECT_LE(apart, c.pasted / 100);
    }
}

}  // namespace
