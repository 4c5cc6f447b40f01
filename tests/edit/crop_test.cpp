// K in C's end phase, run as the built program: the box, both edges
// included, becomes the whole recording in one change, and the clip menu
// keeps its own keys.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

bytes samples_of(const bytes& voc) { return bytes(voc.begin() + 32, voc.end() - 1); }

TEST(Crop, KeepsExactlyTheBoxsSamples) {
    const bytes samples = numbered_samples(2000);
    struct crop_case {
        int first, last;
    };
    // At the recording's start and its end, in the middle, one sample.
    const crop_case cases[] = {{0, 99}, {1900, 1999}, {700, 1234}, {0, 0}, {1999, 1999}, {555, 555}};
    for (const crop_case& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(samples, 131));
        const std::string keys = "CG" + std::to_string(c.first) + "{ENTER} G" + std::to_string(c.last) + "{ENTER}K";
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << keys << " " << run.err;
        const bytes kept(samples.begin() + c.first, samples.begin() + c.last + 1);
        // The header as it was, its block length for the shorter recording.
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), make_voc(kept, 131)) << keys;
        EXPECT_EQ(run.trace_with("text 10 340 14 Now processing...please wait (could take time).").size(), 1u);
        EXPECT_EQ(run.trace_with("text 10 340 7 Done.").size(), 1u) << keys;
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC")) << keys;
    }
}

TEST(Crop, OnTheSampleRecordingItKeepsWhatTheBoxsClipHolds) {
    temp_dir dir;
    fs::copy_file(sample_voc(), dir / "HELLO.VOC");
    const bytes input = read_bytes(dir / "HELLO.VOC");
    const run_result run =
        run_keldar(dir.path(), {.args = {"HELLO"}, .keys = "C{RIGHT}{RIGHT} {RIGHT}{RIGHT}KSOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), clip_of(input, 44, 58));
}

TEST(Crop, RedoCropsAgain) {
    temp_dir dir;
    const bytes samples = numbered_samples(2000);
    write_bytes(dir / "IN.VOC", make_voc(samples));
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "CG10{ENTER} G19{ENTER}K{#26}{#25}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(samples_of(read_bytes(dir / "OUT.VOC")), bytes(samples.begin() + 10, samples.begin() + 20));
    EXPECT_EQ(run.trace_with("text 10 340 7 Redone: crop").size(), 1u);
}

TEST(Crop, TheClipMenuAndTheStartPhaseKeepTheirKeys) {
    // At the clip menu E and K are any other key; in the start phase they
    // do nothing, nor does Left, whose second code is K's.
    const bytes input = make_voc(numbered_samples(2000));
    for (const std::string keys : {"C  K", "C  E", "CKE{LEFT}  x", "C {LEFT}{LEFT}{LEFT} x"}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << keys << " " << run.err;
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), input) << keys;
        EXPECT_TRUE(fs::exists(dir / "CLPKEL.VOC")) << keys;
        EXPECT_TRUE(run.trace_with("text 10 340 14 Now processing...please wait (could take time).").empty()) << keys;
    }
}

}  // namespace
