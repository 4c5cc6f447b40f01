// F, run as the built program. A run whose key script ends after the command
// stops at the next key with its files left as they are, so KDSUB.VOC shows
// the working copy the command left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run.h"

namespace {

// Traced once for each accepted threshold and not at all for a rejected entry, so its count tells
// whether a pass ran.
const char* const processing = "text 10 340 14 Now processing...please wait (could take time).";

// Cuts off the 32 bytes before the samples and the one terminator byte after them. The file must
// hold at least 33 bytes, or the two iterators cross.
bytes samples_of(const bytes& voc) { return bytes(voc.begin() + 32, voc.end() - 1); }


// The caller owns the directory, so the files the run leaves can still be read afterwards. The
// tests expect status 3 because their scripts run out of keys instead of quitting.
run_result filter_run(const fs::path& dir, const bytes& input, const std::string& keys) {
    write_bytes(dir / "IN.VOC", input);
    return run_keldar(dir, {.args = {"IN"}, .keys = keys});
}

// The threshold is inclusive and measured from 128: at 5, the samples 123 and 133 are 5 away and
// become 128, while 134 is 6 away and stays. A 0 becomes 128 even at threshold 0.
TEST(Filter, SamplesNearSilenceBecomeSilence) {
    const bytes input = make_voc({0, 1, 123, 128, 133, 134, 255});
    struct threshold_case {
        std::string threshold;
        bytes filtered;  // the old terminator comes out as a last 128
    };
    const threshold_case cases[] = {
        {"0", {128, 1, 123, 128, 133, 134, 255, 128}},
        {"5", {128, 1, 128, 128, 128, 134, 255, 128}},
        {"127", {128, 128, 128, 128, 128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        run_result run = filter_run(dir.path(), input, "F" + c.threshold + "{ENTER}");
        ASSERT_EQ(run.status, 3) << c.threshold;

        const bytes result = read_bytes(dir / "KDSUB.VOC");
        // The input's header, with the block length of the longer file.
        EXPECT_EQ(result, make_voc(c.filtered)) << c.threshold;
        // A finished pass leaves no clip file behind, unlike one stopped with Esc.
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC")) << c.threshold;
        EXPECT_EQ(run.trace_with(processing).size(), 1u) << c.threshold;
        EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u) << c.threshold;
        EXPECT_EQ(run.trace_with("sleep 2").size(), 1u) << c.threshold;
    }
}

TEST(Filter, EverySampleValueAtEveryKindOfThreshold) {
    // All 256 values, against the rule worked out byte by byte.
    bytes every_value(256);
    for (int v = 0; v < 256; ++v) every_value[v] = static_cast<uint8_t>(v);
    const bytes input = make_voc(every_value);
    // The steps around 127 matter: at 126 only 1 and 255 keep their values, both being 127 away
    // from 128, and from 127 upwards every sample comes out silent.
    for (int threshold : {0, 1, 2, 64, 126, 127, 128, 200, 254, 255}) {
        temp_dir dir;
        run_result run = filter_run(dir.path(), input, "F" + std::to_string(threshold) + "{ENTER}");
        ASSERT_EQ(run.status, 3) << threshold;
        bytes expected;
        for (int v = 0; v < 256; ++v) {
            // A 0 is replaced before the distance is taken. Measured as it stands, it would be 128
            // away and survive threshold 127.
            const int s = v == 0 ? 128 : v;
            expected.push_back(static_cast<uint8_t>(std::abs(s - 128) <= threshold ? 128 : s));
        }
        expected.push_back(128);  // the old terminator
        EXPECT_EQ(samples_of(read_bytes(dir / "KDSUB.VOC")), expected) << threshold;
    }
}

TEST(Filter, TheEntryIsADecimalThresholdFrom0To255) {
    const bytes input = make_voc({0, 1, 127, 200});
    const bytes at_0 = {128, 1, 127, 200, 128};
    const bytes at_255 = {128, 128, 128, 128, 128};
    struct entry_case {
        std::string typed;
        bool accepted;
        bytes filtered;
    };
    // Leading digits count, so "9x" filters at 9: 127 becomes 128, while 1 and 200 are too far
    // away. An empty, negative or above 255 entry starts no pass.
    const entry_case cases[] = {
        {"0", true, at_0},       {"255", true, at_255}, {"abc", true, at_0},  // not a number: 0
        {"9x", true, {128, 1, 128, 200, 128}},
        {"256", false, {}},      {"999", false, {}},    {"-1", false, {}},    {"", false, {}},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        run_result run = filter_run(dir.path(), input, "F" + c.typed + "{ENTER}");
        ASSERT_EQ(run.status, 3) << c.typed;
        // One prompt even for a rejected entry: the window does not ask again.
        EXPECT_EQ(run.trace_with("text 61 172 14 Enter filter value or ENTER to abort : ").size(), 1u) << c.typed;

        const bytes result = read_bytes(dir / "KDSUB.VOC");
        if (!c.accepted) {
            EXPECT_EQ(result, input) << c.typed;
            EXPECT_TRUE(run.trace_with(processing).empty()) << c.typed;
            continue;
        }
        EXPECT_EQ(result.size(), input.size() + 1) << c.typed;
        EXPECT_EQ(samples_of(result), c.filtered) << c.typed;
    }
}

// Each pass turns the terminator it reads into a 128 and writes a new one after it. The 37 bytes
// of input thus grow to 39, with a block length of 39 - 31 = 8.
TEST(Filter, EachPassAddsOneSilentSample) {
    temp_dir dir;
    const bytes input = make_voc({0, 1, 123, 200});
    run_result run = filter_run(dir.path(), input, "F5{ENTER}F5{ENTER}");
    ASSERT_EQ(run.status, 3);
    const bytes result = read_bytes(dir / "KDSUB.VOC");
    EXPECT_EQ(result.size(), input.size() + 2);
    EXPECT_EQ(block_length(result), result.size() - 31);
    EXPECT_EQ(samples_of(result), (bytes{128, 1, 128, 200, 128, 128}));
}

TEST(Filter, EscBetweenChunksKeepsThePartialClipFileAndTheWorkingCopy) {
    bytes samples(2500);
    // The samples at even indexes, 90, are 38 away from silence and must pass through unchanged.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? 130 : 90;  // 130 is gated at 5
    const bytes input = make_voc(samples);
    struct esc_case {
        std::string keys;
        // A partial file is the 32 header bytes, the chunk of 1000 and a terminator, 1033 bytes.
        // The complete one is 32 + 2501 + 1 = 2534, the old terminator counting as a sample.
        size_t clip_size;
    };
    const esc_case cases[] = {
        // Waiting when the first chunk is done.
        {"F5{ENTER}{~}{ESC}", 32 + 1000 + 1},
        // Three other keys spent on the chunks of 1000, 1000 and 501 bytes,
        // Esc on the empty read: the clip file is complete.
        {"F5{ENTER}{~}a{~}b{~}c{~}{ESC}", input.size() + 1},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        run_result run = filter_run(dir.path(), input, c.keys);
        ASSERT_EQ(run.status, 3) << c.keys;

        // Esc leaves the working copy alone even when the clip file is already complete.
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << c.keys;
        const bytes clip = read_bytes(dir / "CLPKEL.VOC");
        ASSERT_EQ(clip.size(), c.clip_size) << c.keys;
        // The block length fits what was written, so the partial file is consistent too.
        EXPECT_EQ(block_length(clip), clip.size() - 31) << c.keys;
        // Only the first chunk is compared because the shorter clip ends there. The header's 32
        // bytes are an even number, so odd file offsets hold the samples that were 130.
        for (size_t i = 32; i < 1032; ++i) ASSERT_EQ(clip[i], i % 2 ? 128 : 90) << c.keys << " byte " << i;
        EXPECT_EQ(clip.back(), 0) << c.keys;

        EXPECT_EQ(run.trace_with("text 10 340 14 Aborted.").size(), 1u) << c.keys;
        EXPECT_EQ(run.trace_with("sleep 3").size(), 1u) << c.keys;
    }
}

TEST(Filter, AKeyOtherThanEscIsSpentByThePass) {
    // Left over, the F would open the window again and wait for an entry.
    temp_dir dir;
    // With the terminator this makes 1501 bytes to read, more than one chunk, so the pass has a
    // gap between chunks in which to take the F.
    const bytes input = make_voc(bytes(1500, 129));
    run_result run = filter_run(dir.path(), input, "F5{ENTER}{~}F");
    ASSERT_EQ(run.status, 3);
    EXPECT_EQ(samples_of(read_bytes(dir / "KDSUB.VOC")), bytes(1501, 128));
    EXPECT_EQ(run.trace_with("text 61 172 14 Enter filter value or ENTER to abort : ").size(), 1u);
}

TEST(Filter, AWindowThatCannotBeOpenedIsReportedAndNothingChanges) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    temp_dir dir;
    // Must come before the run, which is started in this directory.
    install_descriptor_limit(dir.path());
    const bytes input = make_voc({0, 1, 123, 200});
    // The space answers the error message's request for a key.
    run_result run = filter_run(dir.path(), input, "HF ");
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Error opening window.    Hit any key to continue.").size(), 1u);
    EXPECT_EQ(run.bells(), 3);
    // The failure comes before the prompt, so no threshold is ever asked for.
    EXPECT_TRUE(run.trace_with("text 61 172 14 Enter filter value").empty());
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
}

}  // namespace
