// Saving a recording that has a loop, markers, text or silences, and saving
// over a voice file of blocks: what is asked first, and what the clip's
// Save keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/run.h"

namespace {

using vplay_test::block_layout;
using vplay_test::le16_bytes;
using vplay_test::voc_file;

// Saving over a voice file whose blocks hold what the recording cannot
// write back says what before it goes; N keeps it, Y writes over it.
TEST(SaveStructure, SavingOverAVoiceFileOfRicherBlocksSaysWhatIsLost) {
    const bytes a = numbered_samples(100), b = numbered_samples(50, 3);
    const struct {
        const char* name;
        bytes over;
        std::string question;
    } cases[] = {
        {"16-bit stereo",
         voc_file().typed_sound(11025, 16, 2, 4, le16_bytes({1000, -1000, 2000, -2000})).marker(1)
             .typed_sound(11025, 16, 2, 4, le16_bytes({5, 6})).end(),
         "OVER.VOC holds 16-bit stereo in 3 blocks: save it as 8-bit mono (Y/N)"},
        {"two rates", voc_file().sound(166, a).sound(131, b).end(),
         "OVER.VOC holds 8,000 to 11,111 Hz in 2 blocks: save it as 8-bit mono (Y/N)"},
        {"a loop in a loop",
         voc_file().repeat(1).sound(166, a).repeat(2).sound(166, b).repeat_end().repeat_end().end(),
         "OVER.VOC holds 1 inner loop in 6 blocks: save it as 8-bit mono (Y/N)"},
        // Too much for the status line: fewer words.
        {"three formats at two rates",
         voc_file().sound(166, a).typed_sound(22050, 16, 2, 4, le16_bytes({1000, -1000})).sound(131, b).end(),
         "OVER.VOC holds more than 8-bit mono in 3 blocks: save it as 8-bit mono (Y/N)"},
        // What the recording writes back in full, or a file of one block.
        {"a loop of 8-bit mono", voc_file().sound(166, a).repeat(3).sound(166, b).repeat_end().end(),
         "That file already exists. Continue to save (Y/N)"},
        {"one block", make_voc(a), "That file already exists. Continue to save (Y/N)"},
    };
    for (const auto& c : cases) {
        for (const char answer : {'N', 'Y'}) {
            SCOPED_TRACE(std::string(c.name) + " " + answer);
            temp_dir dir;
            write_bytes(dir / "IN.VOC", make_voc(a));
            write_bytes(dir / "OVER.VOC", c.over);
            const run_result run =
                run_keldar(dir.path(), {.args = {"IN"}, .keys = std::string("SOVER{ENTER}") + answer + "Q"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.trace_with("text 10 340 14 " + c.question).size(), 1u);
            EXPECT_EQ(read_bytes(dir / "OVER.VOC"), answer == 'N' ? c.over : make_voc(a));
        }
    }
}

bytes slice(const bytes& samples, size_t from, size_t to) {
    return bytes(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
}

// The clip file stays one block; what its Save writes keeps what of the
// structure lies inside the box, at the clip's samples.
TEST(SaveStructure, TheClipsSaveKeepsWhatLiesInsideTheBox) {
    const bytes samples = numbered_samples(1000);
    const bytes looped = voc_file()
                             .sound(166, slice(samples, 0, 100))
                             .marker(3)
                             .sound(166, slice(samples, 100, 150))
                             .repeat(4)
                             .sound(166, slice(samples, 150, 200))
                             .repeat_end()
                             .sound(166, slice(samples, 200, 1000))
                             .end();
    constexpr size_t SIZE = 1033;
    // The box from column 40 to column 140 holds samples 64 to 226.
    const size_t start = static_cast<size_t>(position_of(40, SIZE)), end = static_cast<size_t>(position_of(140, SIZE));
    ASSERT_LT(start, 100u);
    ASSERT_GT(end, 200u);
    temp_dir dir;
    write_bytes(dir / "IN.VOC", looped);
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "CR " + repeat("{RIGHT}", 9) + " SPART{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_bytes(dir / "PART.VOC"), voc_file()
                                                .sound(166, slice(samples, start, 100))
                                                .marker(3)
                                                .sound(166, slice(samples, 100, 150))
                                                .repeat(4)
                                                .sound(166, slice(samples, 150, 200))
                                                .repeat_end()
                                                .sound(166, slice(samples, 200, end + 1))
                                                .end()
                                                .data());
    // Written from the clip file, which goes with the save as after any.
    EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));

    // The clip file itself is one block, as H in the clip menu plays it.
    const run_result kept = run_keldar(dir.path(), {.args = {"IN"}, .keys = "CR " + repeat("{RIGHT}", 9) + " xQ"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(make_voc(samples), 40, 140));
}

}  // namespace
