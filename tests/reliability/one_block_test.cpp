// Nothing larger than one block: its length is 24 bits, so it holds at most
// 16,777,213 samples. A larger file is refused at start-up and at Load, and
// a paste or a filter pass that would make the recording larger is refused
// before anything is written; up to the limit everything works. The larger
// files are sparse, so that sizes of 2 GiB and more (which a 32-bit size
// would wrap round to small ones) cost nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "player/voc_fixture.h"
#include "support/child_process.h"
#include "support/run.h"

namespace {

constexpr int64_t MOST_SAMPLES = 16'777'213;
constexpr int64_t LARGEST_FILE = 32 + MOST_SAMPLES + 1;

const bytes small = make_voc(bytes(1000, 0x90));

// A voice file header followed by zeros up to `size` bytes, nearly all a hole.
void write_sparse(const fs::path& file, int64_t size) {
    write_bytes(file, bytes(small.begin(), small.begin() + 32));
    fs::resize_file(file, static_cast<uintmax_t>(size));
}

bytes with_block_length_of_its_size(bytes voc) {
    const uint32_t length = static_cast<uint32_t>(voc.size() - 31);
    voc[27] = length & 0xff;
    voc[28] = (length >> 8) & 0xff;
    voc[29] = (length >> 16) & 0xff;
    return voc;
}

// Sizes, and the samples such a file holds: all but its header and terminator.
const std::pair<int64_t, const char*> too_large[] = {
    {LARGEST_FILE + 1, "16,777,214"}, {int64_t{1} << 31, "2,147,483,615"}, {(int64_t{1} << 32) + 1000, "4,294,968,263"}};

TEST(OneBlock, AFileUpToTheLimitIsOpenedAtStartUpAndLoaded) {
    temp_dir dir;
    write_sparse(dir / "BIG.VOC", LARGEST_FILE);
    const bytes big = read_bytes(dir / "BIG.VOC");
    write_bytes(dir / "FROGS.VOC", small);
    for (const bool at_load : {false, true}) {
        SCOPED_TRACE(at_load ? "load" : "start-up");
        run_result run = at_load ? run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "LBIG{ENTER}"})
                                 : run_keldar(dir.path(), {.args = {"BIG"}, .keys = ""});
        ASSERT_EQ(run.status, 3) << run.out << run.err;
        EXPECT_EQ(run.bells(), 0);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), big);
        fs::remove(dir / "KDSUB.VOC");
    }
    EXPECT_EQ(read_bytes(dir / "BIG.VOC"), big);
}

TEST(OneBlock, ALargerFileIsRefusedAtStartUp) {
    for (const auto& [size, samples] : too_large) {
        SCOPED_TRACE(size);
        temp_dir dir;
        write_sparse(dir / "BIG.VOC", size);
        const run_result run = run_keldar(dir.path(), {.args = {"big"}, .keys = "Q"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  std::string("keldar: BIG.VOC holds ") + samples + " samples, more than the 16,777,213 of one block\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"BIG.VOC"});
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(dir / "BIG.VOC")), size);
    }
}

// Appends a block whose body after `head` is `count` zeros, nearly all a
// hole; its length is set in `head` unless it is the terminator alone.
void append_zero_block(const fs::path& file, bytes head, size_t count) {
    if (head.size() > 1) {
        const size_t length = head.size() - 4 + count;
        head[1] = length & 0xff;
        head[2] = (length >> 8) & 0xff;
        head[3] = (length >> 16) & 0xff;
    }
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    fs::resize_file(file, fs::file_size(file) + count);
}

// Packed sound holds up to four samples a byte, so a file of a few megabytes
// may stand for far more than one block. It is refused for its length, which
// it names, before it is decoded: in little memory, the file never held whole.
TEST(OneBlock, APackedFileLongerThanOneBlockIsRefusedBeforeItIsDecoded) {
    constexpr size_t CODED_BYTES = 15'000'000;  // in each of two blocks
    constexpr long MEMORY_BOUND_KB = 80 * 1024;
    struct packed_case {
        const char* coding;
        uint8_t packing;
        const char* samples;  // a reference byte, then two, three or four samples a byte
    };
    const packed_case cases[] = {
        {"4-bit ADPCM", 1, "59,999,999"}, {"2.6-bit ADPCM", 2, "89,999,998"}, {"2-bit ADPCM", 3, "119,999,997"}};
    for (const packed_case& c : cases) {
        SCOPED_TRACE(c.coding);
        temp_dir dir, elsewhere;
        // The test holds none of it.
        const fs::path big = dir / "BIG.VOC";
        write_bytes(big, vplay_test::voc_file());
        append_zero_block(big, {1, 0, 0, 0, 166, c.packing}, CODED_BYTES);
        append_zero_block(big, {2, 0, 0, 0}, CODED_BYTES);
        append_zero_block(big, {0}, 0);
        const fs::path peak = elsewhere / "PEAK";
        const child_result run = run_child({.argv = {KELDAR_PEAK_MEMORY, peak.string(), KELDAR_EXE, "BIG"},
                                            .dir = dir.path(),
                                            .env = {{"KELDAR_VIDEO", "headless"}, {"KELDAR_KEYS", "Q"}}},
                                           60);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  std::string("keldar: BIG.VOC holds ") + c.samples + " samples, more than the 16,777,213 of one block\n");
        EXPECT_LT(std::stol(read_text(peak)), MEMORY_BOUND_KB);
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"BIG.VOC"});
    }
}

TEST(OneBlock, ALargerFileIsRefusedAtLoad) {
    for (const auto& [size, samples] : too_large) {
        SCOPED_TRACE(size);
        temp_dir dir;
        write_sparse(dir / "BIG.VOC", size);
        write_bytes(dir / "FROGS.VOC", small);
        const run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "LBIG{ENTER}X"});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.bells(), 3);
        EXPECT_EQ(run.trace_with(std::string("text 36 182 14 BIG.VOC holds ") + samples +
                                 " samples, more than the 16,777,213 of one block.  Hit any key to continue.")
                      .size(),
                  1u);
        EXPECT_TRUE(run.trace_with("clear").empty());
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), small);
        EXPECT_EQ(read_bytes(dir / "FROGS.VOC"), small);
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(dir / "BIG.VOC")), size);
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"BIG.VOC", "FROGS.VOC", "KDSUB.VOC"}));
    }
}

// Each pass adds a sample: the working copy's terminator comes through as one.
TEST(OneBlock, TheFilterTakesARecordingUpToTheLimitAndRefusesOneAtIt) {
    for (const int64_t samples : {MOST_SAMPLES - 1, MOST_SAMPLES}) {
        SCOPED_TRACE(samples);
        temp_dir dir;
        const bytes input = make_voc(bytes(static_cast<size_t>(samples), 0x90));
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "F5{ENTER}"});
        ASSERT_EQ(run.status, 3) << run.err;
        if (samples < MOST_SAMPLES) {
            bytes filtered = input;
            filtered.back() = 128;
            filtered.push_back(0);
            filtered = with_block_length_of_its_size(filtered);
            ASSERT_EQ(filtered.size(), static_cast<size_t>(LARGEST_FILE));
            EXPECT_EQ(run.bells(), 0);
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), filtered);
        } else {
            EXPECT_EQ(run.bells(), 3);
            EXPECT_EQ(run.trace_with("text 10 340 14 The recording fills its block: no room to filter. Hit any key to "
                                     "continue.")
                          .size(),
                      1u);
            EXPECT_TRUE(run.trace_with("text 61 172 14 Enter filter value").empty());
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
            EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
        }
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
    }
}

TEST(OneBlock, APasteUpToTheLimitGoesInAndOnePastItIsRefused) {
    const int32_t position = position_of(40, small.size());
    struct paste_case {
        const char* what;
        int64_t paste_size;  // bytes
        std::string marking;
        bool pasted;
    };
    const std::string to_the_right_edge = [] {
        std::string keys;
        for (int i = 0; i < 300; ++i) keys += "{RIGHT}";
        return keys + " ";
    }();
    const paste_case cases[] = {
        {"to exactly the limit", 33 + MOST_SAMPLES - 1000, " ", true},
        {"one sample past it", 33 + MOST_SAMPLES - 999, " ", false},
        {"4 GiB", (int64_t{1} << 32) + 1000, " ", false},
        // Nothing goes in past the terminator, so nothing is too large.
        {"4 GiB past the terminator", (int64_t{1} << 32) + 1000, to_the_right_edge, true},
    };
    for (const paste_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", small);
        write_sparse(dir / "PASTE.VOC", c.paste_size);
        const bool readable = c.paste_size <= LARGEST_FILE;
        const bytes paste = readable ? read_bytes(dir / "PASTE.VOC") : bytes{};
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "P" + c.marking + "PASTE{ENTER}X"});
        ASSERT_EQ(run.status, 3) << run.err;
        if (c.pasted) {
            bytes expected = small;
            if (readable) {
                expected.assign(small.begin(), small.begin() + 32 + position);
                expected.insert(expected.end(), paste.begin() + 32, paste.end() - 1);
                expected.insert(expected.end(), small.begin() + 32 + position, small.end());
                ASSERT_EQ(expected.size(), static_cast<size_t>(LARGEST_FILE));
            }
            EXPECT_EQ(run.bells(), 0);
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), with_block_length_of_its_size(expected));
        } else {
            EXPECT_EQ(run.bells(), 3);
            EXPECT_EQ(run.trace_with("text 10 340 14 Too large to paste: one block holds 16777213 samples. Hit any key "
                                     "to continue.")
                          .size(),
                      1u);
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), small);
            EXPECT_FALSE(fs::exists(dir / "KELDAR.$$$"));
        }
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), small);
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(dir / "PASTE.VOC")), c.paste_size);
        if (readable) {
            EXPECT_EQ(read_bytes(dir / "PASTE.VOC"), paste);
        }
    }
}

}  // namespace
