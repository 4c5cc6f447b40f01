// Voice files in other layouts, converted into the one-block layout when
// the editor takes them in; the one-block layout itself taken byte for byte.
#include "voice/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "player/coded_voice.h"
#include "player/voc_fixture.h"
#include "support/run.h"
#include "support/sound_files.h"

namespace {

using vplay_test::le16_bytes;
using vplay_test::voc_file;

// The rule, written out: an 8-bit sample enters as (u - 128) << 8, stereo
// becomes the average of the two rounded down, and 16 bits become 8 as
// 128 + round(s / 256).
int from8(int u) { return (u - 128) * 256; }
// Hands the rounding to nearest_eight_bits instead of spelling the formula out, so the expected
// samples in these tests follow that function.
uint8_t to8(int s) { return nearest_eight_bits(s); }
// The sum is taken as int, so two full-scale samples cannot overflow: 32767 + 32767 halves back to
// 32767. The shift rounds down where a division would round towards zero: 1000 and -3001 sum to
// -2001, which gives -1001, not -1000.
uint8_t mono(int left, int right) { return to8((left + right) >> 1); }

TEST(Conversion, TheRuleTakesTheOneBlockLayoutAsItIsAndConvertsEveryOtherVoiceFile) {
    struct rule_case {
        const char* name;
        bytes file;
        // False does not only mean the one-block layout: a file with a damaged signature, an
        // unknown block type or a second block running past the end also has to answer false.
        bool converted;
    };
    // Ten samples make a 43-byte file: 26 of header, 4 of block type and length, rate and pack
    // bytes, the samples, the terminator. The length at bytes 27 to 29 is 12, low byte first, so a
    // 5 there ends the block at byte 35, on the fourth sample.
    bytes short_length = make_voc(bytes(10, 0x90));
    short_length[27] = 5;  // lands among the samples, on no block type
    bytes long_length = make_voc(bytes(10, 0x90));
    // Byte 28 is the middle byte of the length, so this adds 256 and states 268 bytes in a file of
    // 43.
    long_length[28] = 1;  // past the end
    bytes no_terminator = make_voc(bytes(10, 0x90));
    no_terminator.pop_back();
    bytes not_voice = make_voc(bytes(10, 0x90));
    not_voice[0] = 'c';
    const rule_case cases[] = {
        {"one block and its terminator", make_voc(bytes(10, 0x90)), false},
        {"a block length short of the samples", short_length, false},
        {"a block length past the end", long_length, false},
        {"no terminator", no_terminator, false},
        {"no samples", make_voc({}), false},
        {"anything after the terminator", voc_file().sound(131, {0x90}).end().raw({1, 2, 3}), false},
        {"not a voice file", not_voice, false},
        {"a block of an unknown type after the first",
         voc_file().sound(131, {0x90}).block(0x42, {1}).end(), false},
        {"a second block running past the end", voc_file().sound(131, {0x90}).block_declaring(2, {0x70}, 9), false},
        {"the first block elsewhere than at 26", voc_file(30).raw({9, 9, 9, 9}).sound(131, {0x90}).end(), false},
        {"a continuation after the first block", voc_file().sound(131, {0x90}).continuation({0x70}).end(), true},
        {"a text block after the first, no terminator", voc_file().sound(131, {0x90}).block(5, {'a', 0}), true},
        {"4-bit ADPCM in one block", voc_file().sound(131, {0x90, 0x12}, 1).end(), true},
        {"type 9", voc_file().typed_sound(8000, 8, 1, 0, {0x90}).end(), true},
        {"type 8 before type 1", voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70}).end(), true},
        {"a silence first", voc_file().silence(3, 131).sound(131, {0x90}).end(), true},
        {"a terminator where the first block would be", voc_file().end().raw(bytes(10, 0)), true},
    };
    for (const rule_case& c : cases) EXPECT_EQ(is_converted_layout(c.file), c.converted) << c.name;
}

TEST(Conversion, TheTimeConstantIsTheOneNearestTheRate) {
    // Byte b stands for 1,000,000 / (256 - b) Hz. For 22,050 Hz, byte 211 gives 22,222 and byte
    // 210 gives 21,739, so 211 is nearer. Distance counts in hertz, not in the divisor: 750,000 Hz
    // has a divisor of 1.33, which would round to byte 255. Rates under the 3,906.25 Hz of byte 0
    // stay at 0.
    const std::pair<uint32_t, uint8_t> cases[] = {
        {22050, 211}, {8000, 131}, {11025, 165}, {44100, 233}, {1'000'000, 255}, {1000, 0}, {3906, 0}, {3922, 1},
        // Bytes 254 and 255 give 500,000 and 1,000,000 Hz, as near as each
        // other: the lower one wins.
        {750'000, 254}};
    for (const auto& [rate, byte] : cases) EXPECT_EQ(nearest_time_constant(rate), byte) << rate;
}

struct layout_case {
    const char* name;
    bytes file;
    bytes expected;  // the working copy
    // Compared only when the file and its expected copy differ; a case whose bytes stay as they
    // are must produce no note at all.
    const char* note_end = " -> one 8-bit mono block";
};

// Start-up makes the working copy; the key script running out ends the
// run and leaves it there.
void expect_working_copy(const layout_case& c) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so a KDSUB.VOC left by an earlier case cannot be read as this
    // one's result.
    temp_dir dir;
    write_bytes(dir / "IN.VOC", c.file);
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = ""});
    // Status 3 is how a run ends when its key script is used up; a refused file ends with status 1
    // instead, before any key is wanted.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), c.expected);
    // The input must survive its conversion unchanged, since only the working copy takes the new
    // layout.
    EXPECT_EQ(read_bytes(dir / "IN.VOC"), c.file);
    // Whether a note is due follows from the bytes themselves, so a case needs no flag of its own
    // for it.
    const bool converted = c.file != c.expected;
    const auto notes = run.trace_with("text 10 340 7 IN.VOC: ");
    // An assertion rather than an expectation, because notes[0] is read below and must exist.
    ASSERT_EQ(notes.size(), converted ? 1u : 0u);
    if (converted) {
        EXPECT_TRUE(notes[0].ends_with(c.note_end)) << notes[0];
        // A conversion at start-up holds the screen once for its note.
        EXPECT_EQ(run.trace_with("sleep 2").size(), 1u);
    }
}

TEST(Conversion, EveryLayoutBecomesTheRulesOneBlockFile) {
    // The rates are worked out too. Type 8 with 53926 means 256,000,000 / (65536 - 53926) = 22,050
    // samples a second, halved for stereo to 11,025 Hz, hence byte 165. With mixed rates the
    // highest wins: 16,000 Hz lies 127 Hz from byte 193 and 129 Hz from byte 194, so 193 is
    // expected, and the sample between 0x90 and 0xb0 becomes 0xa0.
    const layout_case cases[] = {
        {"type 1 + 2 + 3 + 1", voc_file().sound(131, {0x90, 0x70}).continuation({0xa0}).silence(3, 131)
                                   .sound(131, {0x60}).end(),
         make_voc({0x90, 0x70, 0xa0, 0x80, 0x80, 0x80, 0x60}, 131), " -> one block; kept: 1 silence"},
        {"type 8 + 1 stereo", voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70, 0xa0, 0x62, 0x70, 0x81}).end(),
         make_voc({mono(from8(0x90), from8(0x70)), mono(from8(0xa0), from8(0x62)), mono(from8(0x70), from8(0x81))},
                  165)},
        {"type 9 8-bit stereo", voc_file().typed_sound(22050, 8, 2, 0, {0xff, 0x00, 0xc0, 0xc1}).end(),
         make_voc({mono(from8(0xff), from8(0x00)), mono(from8(0xc0), from8(0xc1))}, 211)},
        {"type 9 16-bit mono",
         voc_file().typed_sound(44100, 16, 1, 4, le16_bytes({1000, -1000, 32767, -32768, -1})).end(),
         make_voc({to8(1000), to8(-1000), to8(32767), to8(-32768), to8(-1)}, 233)},
        {"type 9 16-bit stereo",
         voc_file().typed_sound(8000, 16, 2, 4, le16_bytes({1000, -3001, 32767, 32767, -32768, -1})).end(),
         make_voc({mono(1000, -3001), mono(32767, 32767), mono(-32768, -1)}, 131)},
        // 8 kHz to 16 kHz: each new frame halfway between its neighbours,
        // the last one held.
        {"mixed rates", voc_file().sound(131, {0x90, 0xb0}).typed_sound(16000, 8, 1, 0, {0x70}).end(),
         make_voc({0x90, to8((from8(0x90) + from8(0xb0)) / 2), 0xb0, 0xb0, 0x70}, 193)},
        {"markers and text between sound blocks",
         voc_file().sound(131, {0x90}).block(4, {1, 0}).block(5, {'h', 'i', 0}).sound(131, {0x70}).end(),
         make_voc({0x90, 0x70}, 131), " -> one block; kept: 1 marker, 1 text"},
        {"a repeat block", voc_file().block(6, {2, 0}).sound(131, {0x90, 0x70}).block(7, {}).end(),
         make_voc({0x90, 0x70}, 131), " -> one block; kept: loop"},
    };
    for (const layout_case& c : cases) expect_working_copy(c);
}

// What a file holds besides its sound comes beside the one-block file (a
// paste keeps none of it), and the note names it in as many words as the
// status line holds.
TEST(Conversion, TheNoteSaysWhatOfTheStructureWasKeptAndWhatDropped) {
    // Five blocks, as the terminator is not counted. The repeat and the marker both fall after the
    // third sample, and four more samples follow before the repeat ends.
    const bytes water = voc_file().sound(166, {0x90, 0x90, 0x90}).repeat(0xffff).marker(1).sound(166, bytes(4, 0x70))
                            .repeat_end().end();
    const bytes nested = voc_file().repeat(1).sound(131, {0x90}).repeat(2).sound(131, {0x70}).repeat_end()
                             .sound(131, {0x90}).repeat_end().end();
    // An end with no start before it, then a start with no end after it: neither makes a loop, so
    // both count as dropped.
    const bytes unpaired = voc_file().repeat_end().sound(131, {0x90}).repeat(0xffff).sound(131, {0x70}).end();
    voc_file some_of_each, many_of_each;
    some_of_each.sound(131, {0x90});
    many_of_each.repeat(0).sound(131, {0x90});
    // A thousand of a kind shows the counts in the note at their widest. With the single sound,
    // text and silence, one file comes to 1,003 blocks; three blocks a turn plus the loop and the
    // sound bring the other to 3,003.
    for (int i = 0; i < 1000; ++i) {
        some_of_each.marker(static_cast<uint16_t>(i));
        many_of_each.marker(static_cast<uint16_t>(i)).text("t").silence(2, 131);
    }
    some_of_each.text("t").silence(2, 131);
    many_of_each.repeat_end();
    const struct {
        const char* name;
        bytes file;
        // Zero stands for a file that is opened rather than pasted. Any other value is the rate to
        // paste at: it drops the structure, and resamples the sound when the file's own rate
        // differs.
        double paste_rate_hz;
        std::string note;
        bool kept = true;  // any of the structure
    } cases[] = {
        {"WATER.VOC", water, 0, "WATER.VOC: 5 blocks, 8-bit mono, 11,111 Hz -> one block; kept: loop, 1 marker"},
        // Too long with the formats and the rates.
        {"N.VOC", nested, 0, "N.VOC: 7 blocks -> one block; kept: loop; dropped: 1 inner loop"},
        {"S.VOC", some_of_each.end(), 0, "S.VOC: 1003 blocks -> one block; kept: 1,000 markers, 1 text, 1 silence"},
        // Too long with each kind of repeat block named.
        {"UNPAIRED.VOC", unpaired, 0, "UNPAIRED.VOC: 4 blocks -> one block; dropped: 2 repeat blocks", false},
        // Too long with the counts.
        {"MANY.VOC", many_of_each.end(), 0, "MANY.VOC: 3003 blocks -> one block; kept: loop, markers, texts, silences"},
        {"WATER.VOC", water, 11111, "WATER.VOC: 5 blocks -> one block; dropped: loop, 1 marker", false},
        {"WATER.VOC", water, 8000, "WATER.VOC: 5 blocks -> one block, resampled to 8,000 Hz; dropped: loop, marker",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const converted_file conversion = convert_voice_file(c.file, c.name, c.paste_rate_hz);
        EXPECT_EQ(conversion.note, c.note);
        // The limit is met exactly by the paste at 8,000 Hz: its note is 78 characters long, and
        // "1 marker" in place of "marker" would make it 80.
        EXPECT_LE(conversion.note.size(), 78u);
        EXPECT_EQ(conversion.structure.empty(), !c.kept);
    }
    const converted_file conversion = convert_voice_file(water, "WATER.VOC");
    // Positions count samples of the converted sound: the loop runs from 3 up to 7, the end of the
    // 3 + 4 samples, and the marker of value 1 sits at 3.
    EXPECT_EQ(conversion.structure.loop, (voc::voice_loop{3, 7, 0xffff}));
    EXPECT_EQ(conversion.structure.markers, (std::vector<voc::voice_marker>{{3, 1}}));
}

TEST(Conversion, TheOneBlockLayoutIsCopiedByteForByte) {
    bytes short_length = make_voc(bytes(10, 0x90));
    short_length[27] = 5;
    bytes long_length = make_voc(bytes(10, 0x90));
    // The top byte of the length this time, which makes the block claim over eight million bytes.
    // The claim must be copied as it stands, not corrected.
    long_length[29] = 0x7f;
    bytes no_terminator = make_voc(bytes(10, 0x90));
    no_terminator.pop_back();
    const layout_case cases[] = {
        {"the right block length", make_voc({0x90, 0x70, 0x00, 0xff}), make_voc({0x90, 0x70, 0x00, 0xff})},
        {"a block length too short", short_length, short_length},
        {"a block length too long", long_length, long_length},
        {"no terminator", no_terminator, no_terminator},
        {"no samples", make_voc({}), make_voc({})},
    };
    for (const layout_case& c : cases) expect_working_copy(c);
}

TEST(Conversion, PackedSoundBecomesItsDecodingAsFfmpegGivesIt) {
    const vplay_test::coded_case adpcm{"4-bit ADPCM", voc::coding::adpcm_4, 1, 2};
    temp_dir dir;
    const bytes file = vplay_test::coded_voice_file(adpcm, 500);
    // This copy is for ffmpeg alone; expect_working_copy writes the same bytes again into a folder
    // of its own.
    write_bytes(dir / "CODED.VOC", file);
    bytes expected;
    // The doubled sample is an int and reaches to8 as one, so it cannot wrap at 16 bits on the
    // way.
    for (int16_t s : vplay_test::ffmpeg_decoding((dir / "CODED.VOC").string())) expected.push_back(to8(s * 2));
    // Without this, a decoding that yielded nothing would turn into an expected file of no
    // samples.
    ASSERT_FALSE(expected.empty());
    expect_working_copy({"4-bit ADPCM", file, make_voc(expected, 166)});
}

// sox's 16-bit stereo, whose type 9 block states a length 8 bytes short of
// what it holds; typed in lower case, it is named as the main screen names it.
TEST(Conversion, SoxsSixteenBitStereoBecomesTwentyTwoThousandSamplesAtByte211) {
    temp_dir dir;
    const std::string sox = "cd '" + dir.path().string() + "' && sox -n -r 22050 -b 16 -c 2 S16.VOC synth 1 sine 440";
    ASSERT_EQ(std::system(sox.c_str()), 0);
    const bytes file = read_bytes(dir / "S16.VOC");
    // The name is typed in lower case without its extension. The keys then save the sound as OUT
    // and quit, so the result is read from OUT.VOC and not from the working copy.
    const run_result run = run_keldar(dir.path(), {.args = {"s16"}, .keys = "SOUT{ENTER}Q"});
    EXPECT_EQ(run.trace_with("text 10 340 7 S16.VOC: 1 block, 16-bit stereo, 22,050 Hz -> one 8-bit mono block")
                  .size(),
              1u);
    bytes samples;
    // The file header, the block's type and length, and the 12 bytes of type 9 fields before its
    // first sample.
    const std::size_t data = 26 + 4 + 12;
    // Runs to the end of the file less its terminator, not to the stated length, which would lose
    // the last two frames of 4 bytes. The casts to int16_t give the joined bytes their sign back.
    for (std::size_t at = data; at + 4 <= file.size() - 1; at += 4)
        samples.push_back(mono(int16_t(file[at] | file[at + 1] << 8), int16_t(file[at + 2] | file[at + 3] << 8)));
    ASSERT_EQ(samples.size(), 22050u);
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), make_voc(samples, 211));
    EXPECT_EQ(read_bytes(dir / "S16.VOC"), file);
    // sox reads it as 22,222 Hz 8-bit mono, with these samples.
    const std::string out = "'" + (dir / "OUT.VOC").string() + "'";
    const std::string soxi = "soxi -r " + out + " > '" + (dir / "rate").string() + "' && sox " + out + " -t raw '" +
                             (dir / "OUT.RAW").string() + "'";
    ASSERT_EQ(std::system(soxi.c_str()), 0);
    // Byte 211 can only state 1,000,000 / 45 Hz, so the 22,050 Hz of the source comes back as
    // 22,222.2.
    EXPECT_EQ(read_text(dir / "rate"), "22222.2\n");
    EXPECT_EQ(read_bytes(dir / "OUT.RAW"), samples);
}

TEST(Conversion, AFileThatCannotBeConvertedIsRefusedAndNothingIsMade) {
    voc_file too_long;  // 257 x 65,536 samples of silence
    // 257 x 65,536 is 16,842,752 samples, the figure the message must state.
    for (int i = 0; i < 257; ++i) too_long.silence(65536, 131);
    const struct {
        const char* name;
        bytes file;
        std::string message;
    } cases[] = {
        {"an unknown codec", voc_file().typed_sound(8000, 8, 1, 0x300, {0x90}).end(),
         "IN.VOC cannot be converted: block at byte 26: unknown codec 768"},
        {"an unknown pack byte", voc_file().sound(131, {0x90}, 9).end(), "unknown pack byte 9"},
        {"more samples than one block holds", too_long.end(),
         "IN.VOC holds 16,842,752 samples, more than the 16,777,213 of one block"},
        {"no sound at all", voc_file().block(5, {'a', 0}).end(), "IN.VOC cannot be converted: the file holds no sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", c.file);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = ""});
        EXPECT_EQ(run.status, 1);
        // The two streams are joined because the message may come on either, and it is looked for
        // as a part, since one case gives only its last words.
        EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
        // The input alone is left in the folder: no working copy is begun for a refused file.
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"IN.VOC"});
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), c.file);
    }
}

// Silence is cheap to state, so a few blocks of it reach the limit exactly.
TEST(Conversion, TheMostSamplesOfOneBlockAreConvertedAndOneMoreIsRefused) {
    // A block length has three bytes, at most 16,777,215, and two of the bytes it counts are the
    // rate and the pack byte.
    constexpr uint32_t MOST_SAMPLES = 16'777'213;
    for (const uint32_t samples : {MOST_SAMPLES, MOST_SAMPLES + 1}) {
        SCOPED_TRACE(samples);
        voc_file file;
        // Each silence block takes at most 65,536 samples, so there are 255 full ones and a last
        // one of 65,533, or 65,534 for the sample too many. The step and the body work out the
        // same amount, as left changes only after the body.
        for (uint32_t left = samples; left > 0; left -= std::min<uint32_t>(left, 65536))
            file.silence(std::min<uint32_t>(left, 65536), 131);
        const converted_file conversion = convert_voice_file(file.end().data(), "F.VOC");
        if (samples == MOST_SAMPLES) {
            EXPECT_EQ(conversion.refusal, "");
            EXPECT_EQ(conversion.file, make_voc(bytes(samples, 128), 131));
        } else {
            EXPECT_EQ(conversion.refusal, "F.VOC holds 16,777,214 samples, more than the 16,777,213 of one block");
            // A refusal leaves no partial file behind for a caller to use by mistake.
            EXPECT_TRUE(conversion.file.empty());
        }
    }
}

TEST(Conversion, LoadAndPasteConvertTooAndSaySo) {
    const bytes typed = voc_file().typed_sound(8000, 16, 1, 4, le16_bytes({1000, -1000, 5000})).end();
    const bytes converted = make_voc({to8(1000), to8(-1000), to8(5000)}, 131);
    {
        SCOPED_TRACE("Load");
        temp_dir dir;
        write_bytes(dir / "A.VOC", make_voc(bytes(100, 0x80)));
        write_bytes(dir / "IN.VOC", typed);
        const run_result run = run_keldar(dir.path(), {.args = {"A"}, .keys = "LIN{ENTER}"});
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), converted);
        EXPECT_EQ(run.trace_with("text 10 340 7 IN.VOC: 1 block, 16-bit mono, 8,000 Hz -> one 8-bit mono block")
                      .size(),
                  1u);
    }
    {
        SCOPED_TRACE("Paste");
        temp_dir dir;
        // At the pasted file's rate, which is therefore not resampled.
        const bytes working = make_voc(bytes(3000, 0x80), 131);
        write_bytes(dir / "A.VOC", working);
        write_bytes(dir / "IN.VOC", typed);
        const run_result run = run_keldar(dir.path(), {.args = {"A"}, .keys = "P IN{ENTER}"});
        const bytes result = read_bytes(dir / "KDSUB.VOC");
        // Three 16-bit samples take six bytes in the source but add only three here, so the paste
        // took the converted sound.
        EXPECT_EQ(result.size(), working.size() + 3);
        // Strips the 32 bytes before the samples and the terminator after them, leaving what a
        // paste inserts.
        const bytes samples(converted.begin() + 32, converted.end() - 1);
        // Only the presence of the samples in one unbroken run is checked, not where they went;
        // the silence around them is all 0x80, so it cannot match them.
        EXPECT_NE(std::search(result.begin(), result.end(), samples.begin(), samples.end()), result.end());
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), typed);
        EXPECT_EQ(run.trace_with("text 10 340 7 IN.VOC: ").size(), 1u);
        EXPECT_FALSE(fs::exists(dir / "TMP1.$$$"));
    }
}

}  // namespace
