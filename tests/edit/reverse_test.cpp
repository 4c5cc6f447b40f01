// R, run as the built program. A run whose key script ends after the command
// stops at the next key with its files left as they are, so KDSUB.VOC shows
// the working copy the command left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/run.h"

namespace {

bytes samples_of(const bytes& voc) { return bytes(voc.begin() + 32, voc.end() - 1); }

bytes backwards(bytes samples) {
    std::reverse(samples.begin(), samples.end());
    return samples;
}

TEST(Reverse, TheNewWorkingCopyHoldsTheSamplesBackwardsWithOneTerminator) {
    // 2500: three full and partial blocks; 1000: one full block from byte 32;
    // 1001: the last 1000, then the first alone; fewer than 1000; none.
    for (size_t count : {2500u, 1000u, 1001u, 999u, 1u, 0u}) {
        temp_dir dir;
        bytes input = make_voc(numbered_samples(count), 131);
        set_block_length(input, 0x123456);  // wrong, and corrected
        write_bytes(dir / "IN.VOC", input);

        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "R"});
        ASSERT_EQ(run.status, 3) << count;

        const bytes result = read_bytes(dir / "KDSUB.VOC");
        ASSERT_EQ(result.size(), input.size()) << count;
        EXPECT_TRUE(std::equal(input.begin(), input.begin() + 27, result.begin())) << count;
        EXPECT_EQ(block_length(result), input.size() - 31) << count;
        EXPECT_EQ(result[30], 131) << count;
        EXPECT_EQ(result[31], 0) << count;
        EXPECT_EQ(samples_of(result), backwards(numbered_samples(count))) << count;
        EXPECT_EQ(result.back(), 0) << count;
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC")) << count;

        EXPECT_EQ(run.trace_with("text 10 340 7 Now processing...please wait (could take time).").size(), 1u);
        EXPECT_EQ(run.trace_with("clear").size(), 1u) << count;
        EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u) << count;
        EXPECT_EQ(run.trace_with("sleep 2").size(), 1u) << count;
    }
}

TEST(Reverse, EveryLengthOfBlockComesOutByteForByteBackwards) {
    // Blocks of every length from 2 to 17 bytes, alone or after a full one,
    // against the reversal byte by byte.
    for (size_t count : {2u, 3u, 5u, 6u, 8u, 9u, 15u, 16u, 17u, 1002u, 1003u, 1005u, 1006u, 1008u, 1009u}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(numbered_samples(count)));
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "R"});
        ASSERT_EQ(run.status, 3) << count;
        const bytes samples = numbered_samples(count);
        bytes expected(count);
        for (size_t k = 0; k < count; ++k) expected[k] = samples[count - 1 - k];
        EXPECT_EQ(samples_of(read_bytes(dir / "KDSUB.VOC")), expected) << count;
    }
}

TEST(Reverse, TwiceGivesBackTheRecording) {
    temp_dir dir;
    const bytes input = make_voc(numbered_samples(2345));
    write_bytes(dir / "IN.VOC", input);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "RR"});
    ASSERT_EQ(run.status, 3);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
}

TEST(Reverse, EscBetweenBlocksKeepsThePartialClipFileAndTheWorkingCopy) {
    const bytes input = make_voc(numbered_samples(2500));
    const bytes last_block = backwards(bytes(input.end() - 1001, input.end() - 1));
    struct esc_case {
        std::string keys;
        bytes clip_samples;
    };
    const esc_case cases[] = {
        // Waiting when the first block is done.
        {"R{~}{ESC}", last_block},
        // Three other keys spent on the three blocks, Esc on the empty read.
        {"R{~}a{~}b{~}c{~}{ESC}", backwards(samples_of(input))},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys});
        ASSERT_EQ(run.status, 3) << c.keys;

        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << c.keys;
        const bytes clip = read_bytes(dir / "CLPKEL.VOC");
        ASSERT_EQ(clip.size(), 33 + c.clip_samples.size()) << c.keys;
        EXPECT_EQ(block_length(clip), clip.size() - 31) << c.keys;
        EXPECT_EQ(samples_of(clip), c.clip_samples) << c.keys;
        EXPECT_EQ(clip.back(), 0) << c.keys;

        EXPECT_EQ(run.trace_with("text 10 340 14 Aborted.").size(), 1u) << c.keys;
        EXPECT_EQ(run.trace_with("sleep 3").size(), 1u) << c.keys;
        EXPECT_TRUE(run.trace_with("clear").empty()) << c.keys;
    }
}

TEST(Reverse, AfterEscTheWorkingCopyIsStillOpen) {
    temp_dir dir;
    const bytes input = make_voc(numbered_samples(2500));
    write_bytes(dir / "IN.VOC", input);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "R{~}{ESC}R"});
    ASSERT_EQ(run.status, 3);
    EXPECT_EQ(samples_of(read_bytes(dir / "KDSUB.VOC")), backwards(samples_of(input)));
}

TEST(Reverse, AKeyOtherThanEscIsSpentByThePass) {
    // Left over, the second R would reverse the recording back.
    temp_dir dir;
    const bytes input = make_voc(numbered_samples(1500));
    write_bytes(dir / "IN.VOC", input);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "R{~}R"});
    ASSERT_EQ(run.status, 3);
    EXPECT_EQ(samples_of(read_bytes(dir / "KDSUB.VOC")), backwards(samples_of(input)));
    EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u);
}

TEST(Reverse, AgreesWithSoxOnTheSampleRecording) {
    if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    temp_dir dir;
    fs::copy_file(sample_voc(), dir / "HELLO.VOC");
    run_result run = run_keldar(dir.path(), {.args = {"HELLO"}, .keys = "R"});
    ASSERT_EQ(run.status, 3);

    const std::string command = "sox '" + (dir / "HELLO.VOC").string() + "' -t raw -e unsigned-integer -b 8 -c 1 '" +
                                (dir / "SOX.RAW").string() + "' reverse 2> /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const bytes by_sox = read_bytes(dir / "SOX.RAW");
    ASSERT_FALSE(by_sox.empty());
    EXPECT_EQ(samples_of(read_bytes(dir / "KDSUB.VOC")), by_sox);
}

TEST(Reverse, AClipFileThatCannotBeCreatedIsReported) {
    // A directory in its place cannot be opened for writing.
    temp_dir dir;
    const bytes input = make_voc(numbered_samples(100));
    write_bytes(dir / "IN.VOC", input);
    fs::create_directory(dir / "CLPKEL.VOC");
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "R "});
    ASSERT_EQ(run.status, 3);
    EXPECT_EQ(run.trace_with("text 10 340 14 Error opening clip file.    Hit any key to continue.").size(), 1u);
    EXPECT_EQ(run.bells(), 3);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
    EXPECT_TRUE(run.trace_with("clear").empty());
}

}  // namespace
