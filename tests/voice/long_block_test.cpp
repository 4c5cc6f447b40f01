// Blocks of 16 MiB and more, as sox writes them: a block header has 24 bits
// for the length, so the stated length keeps only its low 24 bits and ends
// inside the block's own samples, where a 0 byte (a quiet sample) looks like
// the terminator. Each file is converted, every sample compared with the
// samples the test wrote, and one just too long is refused with its count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "player/voc_fixture.h"
#include "support/run.h"
#include "support/sound_files.h"
#include "voice/conversion.h"

namespace {

using vplay_test::voc_file;

constexpr std::size_t WRAP = std::size_t{1} << 24;

// The conversion's rule: 8-bit u enters as (u - 128) << 8, stereo becomes
// the average of the two rounded down, 16 bits become 8 as
// 128 + round(s / 256).
int from8(int u) { return (u - 128) * 256; }
uint8_t to8(int s) { return nearest_eight_bits(s); }

// Bytes that go through the whole range in no pattern a length could hide in.
bytes noise(std::size_t count) {
    bytes out(count);
    uint32_t x = 12345;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

// A 16-bit sample from its two bytes, least significant first.
int s16(const bytes& data, std::size_t at) { return static_cast<int16_t>(data[at] | (data[at + 1] << 8)); }

struct long_case {
    const char* name;
    bytes file;
    bytes converted;  // the samples of the one-block file it must become
};

// `data` as one type 9 block of 16-bit PCM at 22,050 Hz, laid out as sox
// writes it, with `there` at the byte where its stated length ends.
long_case sixteen_bit(const char* name, int channels, std::size_t frames, uint8_t there, const bytes& after = {}) {
    bytes data = noise(frames * channels * 2);
    const std::size_t stated = (frames * channels + 2) * 2 % WRAP;
    // The block's data begins after 12 bytes of its own head; a length that
    // wraps to less ends in that head.
    if (stated >= 12) data.at(stated - 12) = there;
    bytes converted;
    for (std::size_t at = 0; at < data.size(); at += 2 * channels)
        converted.push_back(to8(channels == 1 ? s16(data, at) : (s16(data, at) + s16(data, at + 2)) >> 1));
    return {name, voc_file().sox_typed_sound(22050, 16, uint8_t(channels), data).raw(after).end(), converted};
}

// 8-bit stereo, as sox writes it: the extended block for 22,050 Hz stereo,
// then a type 1 block whose length, 2 x frames + 2, keeps its low 24 bits.
long_case eight_bit_stereo(const char* name, std::size_t frames, uint8_t there) {
    bytes body = noise(2 + frames * 2);
    body[0] = body[1] = 0;  // time constant (the extended block's stands) and pack byte
    const std::size_t stated = body.size() % WRAP;
    body.at(stated) = there;
    bytes converted;
    for (std::size_t at = 2; at < body.size(); at += 2) converted.push_back(to8((from8(body[at]) + from8(body[at + 1])) >> 1));
    return {name, voc_file().extended(59731, 0, 1).block_declaring(1, body, uint32_t(stated)).end(), converted};
}

// A long sound whose block lengths are all right must not be read longer:
// the first block ends where the second begins, though a length 16 MiB
// longer would end inside the file.
long_case right_lengths() {
    const bytes first = noise(200), second = noise(10'000'000), third = noise(10'000'000);
    bytes typed_head{0x22, 0x56, 0, 0, 16, 1, 4, 0, 0, 0, 0, 0};
    typed_head.insert(typed_head.end(), first.begin(), first.end());
    bytes converted;
    for (const bytes* data : {&first, &second, &third})
        for (std::size_t at = 0; at < data->size(); at += 2) converted.push_back(to8(s16(*data, at)));
    return {"a long sound in blocks whose lengths are right",
            voc_file().block(9, typed_head).continuation(second).continuation(third).end(), converted};
}

TEST(LongBlock, LengthsThatWrapPast24BitsAreReadWholeAndConverted) {
    const bytes text{5, 3, 0, 0, 'h', 'i', 0};  // a text block
    const long_case cases[] = {
        sixteen_bit("16-bit mono, a 0 byte where the stated length ends", 1, 8'400'000, 0),
        sixteen_bit("16-bit mono, a block type where it ends", 1, 8'400'000, 1),
        sixteen_bit("16-bit stereo, a 0 byte where it ends", 2, 4'200'000, 0),
        sixteen_bit("16-bit mono, a text block after it", 1, 8'400'000, 0, text),
        eight_bit_stereo("8-bit stereo, a 0 byte where it ends", 8'400'000, 0),
        eight_bit_stereo("8-bit stereo, an unknown block type where it ends", 8'400'000, 0x42),
        right_lengths(),
    };
    for (const long_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(is_converted_layout(c.file));
        const converted_file conversion = convert_voice_file(c.file, "LONG.VOC");
        ASSERT_EQ(conversion.refusal, "");
        const bytes expected = make_voc(c.converted, 211);
        ASSERT_EQ(conversion.file.size(), expected.size());
        EXPECT_TRUE(conversion.file == expected) << "the samples differ";
    }
}

TEST(LongBlock, OneSampleMoreThanOneBlockHoldsIsRefusedWithItsCount) {
    {
        SCOPED_TRACE("16-bit mono, converted");
        const long_case c = sixteen_bit("", 1, 16'777'214, 0);
        const converted_file conversion = convert_voice_file(c.file, "LONG.VOC");
        EXPECT_EQ(conversion.refusal, "LONG.VOC holds 16,777,214 samples, more than the 16,777,213 of one block");
        EXPECT_TRUE(conversion.file.empty());
    }
    {
        // 8-bit mono is the editor's own layout, whose length wraps to 0.
        SCOPED_TRACE("8-bit mono, taken as it is");
        temp_dir dir;
        bytes samples = noise(16'777'214);
        write_bytes(dir / "LONG.VOC", make_voc(samples, 211));
        samples = {};
        const run_result run = run_keldar(dir.path(), {.args = {"LONG"}, .keys = ""});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "keldar: LONG.VOC holds 16,777,214 samples, more than the 16,777,213 of one block\n");
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"LONG.VOC"});
    }
}

// 8,400,000 samples of 16-bit mono from sox itself, 381 seconds: opened
// whole, and saved over the file it came from.
TEST(LongBlock, ALongSixteenBitFileFromSoxOpensWholeAndIsSavedWhole) {
    temp_dir dir;
    const std::string sox = "cd '" + dir.path().string() +
                            "' && sox -V1 -r 22050 -n -r 22050 -b 16 -c 1 LONG.VOC synth 8400000s sine 440 vol 0.9";
    ASSERT_EQ(std::system(sox.c_str()), 0);
    const bytes file = read_bytes(dir / "LONG.VOC");
    ASSERT_EQ(file.size(), 26 + 4 + 12 + 2 * 8'400'000u + 1);
    bytes samples;
    for (std::size_t at = 26 + 4 + 12; at + 2 <= file.size() - 1; at += 2) samples.push_back(to8(s16(file, at)));
    const run_result run = run_keldar(dir.path(), {.args = {"LONG"}, .keys = "SLONG{ENTER}YQ"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 7 LONG.VOC: 1 block, 16-bit mono, 22,050 Hz -> one 8-bit mono block")
                  .size(),
              1u);
    const bytes saved = read_bytes(dir / "LONG.VOC");
    const bytes expected = make_voc(samples, 211);
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << "the samples differ";
}

}  // namespace

// A sound file too long for one block is offered at the highest rate the
// byte gives at which it fits: 17,000,000 samples at 22,050 Hz fit at
// 21,739 Hz (byte 210), not at 22,222 (211). N refuses it as before; a
// voice file too long is refused without an offer (above).
TEST(LongBlock, ASoundFileTooLongIsOfferedAtTheHighestRateAtWhichItFits) {
    temp_dir dir;
    const std::string sox = "cd '" + dir.path().string() +
                            "' && sox -V1 -r 22050 -n -r 22050 -b 8 -c 1 LONG.WAV synth 17000000s sine 440 vol 0.9";
    ASSERT_EQ(std::system(sox.c_str()), 0);
    write_bytes(dir / "SHORT.VOC", make_voc(bytes(1000, 128)));
    const std::string question =
        "text 10 340 14 LONG.WAV holds 17,000,000 samples at 22,050 Hz: open it at 21,739 Hz? (Y/N)";
    struct offer_case {
        const char* what;
        std::vector<std::string> args;
        std::string keys;
        bool opened;
    };
    const offer_case cases[] = {
        {"at start-up, taken", {"LONG.WAV"}, "xYSOUT{ENTER}Q", true},
        {"at start-up, declined", {"LONG.WAV"}, "N", false},
        {"by Load, taken", {"SHORT"}, "LLONG.WAV{ENTER}YSOUT{ENTER}Q", true},
    };
    for (const offer_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "OUT.VOC");
        const run_result run = run_keldar(dir.path(), {.args = c.args, .keys = c.keys});
        EXPECT_EQ(run.trace_with(question).size(), 1u);
        if (!c.opened) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "keldar: LONG.WAV holds more than the 16,777,213 samples of one block\n");
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 7 LONG.WAV: WAV, 8-bit mono, 22,050 Hz -> 8-bit mono, resampled to "
                                 "21,739 Hz")
                      .size(),
                  1u);
        const bytes saved = read_bytes(dir / "OUT.VOC");
        ASSERT_GT(saved.size(), 32u);
        EXPECT_EQ(saved[30], 210);
        const std::size_t samples = saved.size() - 33;
        EXPECT_LE(samples, 16'777'213u);
        EXPECT_GT(samples, 16'760'000u);
    }
}
