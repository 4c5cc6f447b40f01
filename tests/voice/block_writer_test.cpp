// A recording written back with its structure: the blocks it came in, made
// again from the one-block samples; without structure, the one-block file.
#include "voice/block_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/files.h"
#include "voice/conversion.h"

namespace {

using vplay_test::voc_file;

// The blocks of a voice file, one a line, so that a difference reads.
std::vector<std::string> blocks_of(const bytes& file) {
    std::vector<std::string> blocks;
    // Blocks begin after the 26 bytes of the file header. Each has a type byte and a length in
    // three bytes, lowest first, so a step is 4 plus the length: length bytes 5, 1, 0 mean 261,
    // and the next block is 265 further on. Type 0 ends the walk.
    std::size_t at = 26;
    for (; at + 4 <= file.size() && file[at] != 0; at += 4 + (file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16)) {
        const std::size_t length = file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16;
        std::string block = "type " + std::to_string(file[at]) + ", " + std::to_string(length) + " bytes:";
        // Eight bytes are enough to recognise a block, and the second bound stops at the end of
        // the file when a length claims more than is there.
        for (std::size_t k = 0; k < std::min<std::size_t>(length, 8) && at + 4 + k < file.size(); ++k)
            block += " " + std::to_string(file[at + 4 + k]);
        blocks.push_back(block);
    }
    // A block whose length runs to the end of the file or past it leaves nothing here, so a
    // lacking terminator shows as a lacking line.
    if (at < file.size()) blocks.push_back(at + 1 == file.size() ? "terminator" : "terminator, then more");
    return blocks;
}

// A view into `one_block`, not a copy: the bytes must outlive it and be at least HEADER_SIZE long.
std::span<const uint8_t, HEADER_SIZE> header_of(const bytes& one_block) {
    return std::span<const uint8_t, HEADER_SIZE>(one_block.data(), HEADER_SIZE);
}

std::span<const uint8_t> samples_of(const bytes& one_block) {
    // What lies between the header and the one terminator byte: a file of 38 bytes with a header
    // of 32 gives 5 samples. A file without room for both would make the unsigned length wrap
    // round.
    return std::span(one_block).subspan(HEADER_SIZE, one_block.size() - HEADER_SIZE - 1);
}

void expect_blocks(const bytes& written, const bytes& expected) {
    // The list of blocks comes first to make a failure readable. The bytes are compared as well,
    // since the list leaves out the file header and all but the first eight bytes of a block.
    EXPECT_EQ(blocks_of(written), blocks_of(expected));
    EXPECT_EQ(written, expected);
}

TEST(BlockWriter, WritesBackTheBlocksAFileWasReadFrom) {
    const bytes a{0x90, 0x91, 0x92}, b{0x70, 0x71}, c{0xa0};
    // Most cases must come back byte for byte. Those with an expected file hold something the
    // one-block form cannot give back, such as a continuation, which is joined to the sound before
    // it. In the last case the silence of 65536 samples at 8,000 Hz lasts as long as 131072 at
    // 16,000 Hz, so it needs two blocks of the longest kind.
    const struct {
        const char* name;
        bytes file;
        bytes expected;  // empty: the file itself
    } cases[] = {
        {"a count of 1", voc_file().sound(166, a).repeat(1).sound(166, b).repeat_end().sound(166, c).end(), {}},
        {"a count of 3", voc_file().sound(166, a).repeat(3).sound(166, b).repeat_end().sound(166, c).end(), {}},
        {"a count of 0xFFFE", voc_file().sound(166, a).repeat(0xfffe).sound(166, b).repeat_end().end(), {}},
        {"endless", voc_file().repeat(0xffff).sound(166, b).repeat_end().sound(166, c).end(), {}},
        {"a loop from the first sample to the last", voc_file().repeat(3).sound(166, a).repeat_end().end(), {}},
        {"an endless loop with a marker at its start",
         voc_file().sound(166, a).repeat(0xffff).marker(1).sound(166, b).repeat_end().end(), {}},
        {"markers from the first sample to past the last",
         voc_file().marker(0).sound(166, a).marker(0xffff).marker(7).sound(166, b).marker(2).end(), {}},
        {"text", voc_file().text("(c) 1995").sound(166, a).text("").text("end").end(), {}},
        {"silences, one of them the longest a block holds",
         voc_file().silence(5, 166).sound(166, a).silence(65536, 166).silence(2, 166).sound(166, b).end(), {}},
        {"a silence opening the loop, a marker after it",
         voc_file().repeat(2).silence(4, 166).sound(166, a).repeat_end().marker(3).silence(1, 166).end(), {}},
        // Only the outermost loop is kept, the sound between made one block.
        {"a loop in a loop",
         voc_file().repeat(1).sound(166, a).repeat(2).sound(166, b).repeat_end().sound(166, c).repeat_end().end(),
         voc_file().repeat(1).sound(166, {0x90, 0x91, 0x92, 0x70, 0x71, 0xa0}).repeat_end().end()},
        {"a Repeat never ended around a loop",
         voc_file().repeat(5).sound(166, a).repeat(2).sound(166, b).repeat_end().sound(166, c).end(),
         voc_file().sound(166, a).repeat(2).sound(166, b).repeat_end().sound(166, c).end()},
        {"an End-repeat with no Repeat, a Repeat with no end",
         voc_file().repeat_end().sound(166, a).repeat(0xffff).sound(166, b).end(),
         make_voc({0x90, 0x91, 0x92, 0x70, 0x71})},
        {"a continuation", voc_file().sound(166, a).continuation(b).marker(1).end(),
         voc_file().sound(166, {0x90, 0x91, 0x92, 0x70, 0x71}).marker(1).end()},
        {"a silence longer than a block holds, at a slower rate",
         voc_file().typed_sound(16000, 8, 1, 0, a).silence(65536, 131).end(),
         voc_file().sound(193, a).silence(65536, 193).silence(65536, 193).end()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const converted_file conversion = convert_voice_file(c.file, "IN.VOC");
        // A refused file has no samples to write back, and samples_of needs a whole one-block
        // file, so the test stops here.
        ASSERT_EQ(conversion.refusal, "");
        // Header, samples and structure all come from the one conversion, so the positions in the
        // structure count the very samples handed over.
        expect_blocks(voice_file_with_structure(header_of(conversion.file), samples_of(conversion.file),
                                                conversion.structure),
                      c.expected.empty() ? c.file : c.expected);
    }
}

// Here the structures are made by hand, without convert_voice_file, so they can disagree with the
// samples, as reading a file would not easily bring about.
TEST(BlockWriter, WritesWhatTheStructureSaysOfTheSamplesItIsGiven) {
    using voc::voice_structure;
    const bytes one_block = make_voc({0x90, 0x80, 0x80, 0x80, 0x70});
    // Whatever its header says, a file with nothing to add stays as it is.
    bytes odd_header = one_block;
    // Byte 27 is the lowest of the block's length, which is really 7: two bytes ahead of the
    // samples and the 5 samples. A file built anew would not keep the wrong value, so the first
    // two cases show that the given header is used untouched.
    odd_header[22] = 0x14;
    odd_header[27] = 0x7f;
    const bytes silent(10, 0x80);
    const bytes made_silent = make_voc(silent);
    // The first member is a reference to one of the files above, which must outlive the table.
    // Positions count samples from 0, and a loop's end is the sample after its last: 1 to 4 covers
    // the three 0x80. A marker on the start goes inside the loop and one on the end behind it. A
    // silence is a start and a length; the one at 0 for 3 takes in 0x90, so it is written as
    // sound. In the last case the loop's end at 9 is held to 5, and the text at 7 still comes
    // before the marker at 20.
    const struct {
        const char* name;
        const bytes& one_block;
        voice_structure structure;
        bytes expected;
    } cases[] = {
        {"nothing", odd_header, {}, odd_header},
        {"a silence no longer all 128", odd_header, {.silences = {{0, 3}}}, odd_header},
        {"a silence no longer all 128, and a marker", one_block,
         {.markers = {{3, 9}}, .silences = {{0, 3}}},
         voc_file().sound(166, {0x90, 0x80, 0x80}).marker(9).sound(166, {0x80, 0x70}).end()},
        {"markers on the loop's ends", one_block,
         {.loop = voc::voice_loop{1, 4, 2}, .markers = {{1, 5}, {4, 6}}},
         voc_file().sound(166, {0x90}).repeat(2).marker(5).sound(166, {0x80, 0x80, 0x80}).repeat_end().marker(6)
             .sound(166, {0x70}).end()},
        {"a marker inside a silence", made_silent, {.markers = {{4, 1}}, .silences = {{0, 10}}},
         voc_file().silence(4, 166).marker(1).silence(6, 166).end()},
        {"a silence overlapping the one before", made_silent, {.silences = {{0, 6}, {4, 6}}},
         voc_file().silence(6, 166).sound(166, bytes(4, 0x80)).end()},
        {"points and a loop past the end", one_block,
         {.loop = voc::voice_loop{3, 9, 0}, .markers = {{20, 1}}, .texts = {{7, "x"}}},
         voc_file().sound(166, {0x90, 0x80, 0x80}).repeat(0).sound(166, {0x80, 0x70}).repeat_end().text("x")
             .marker(1).end()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Header and samples are cut from the same file, and only the structure is foreign to
        // them, so a difference comes from how the structure was applied.
        expect_blocks(voice_file_with_structure(header_of(c.one_block), samples_of(c.one_block), c.structure),
                      c.expected);
    }
}

}  // namespace
