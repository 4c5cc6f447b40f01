// What a voice file holds besides its sound, read at the positions of the
// converted sound, and moved by the edits as the samples move.
#include "voc/voice_structure.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "voc/voice_reader.h"
#include "voc_fixture.h"

namespace voc {

// Readable when a case fails.
void PrintTo(const voice_structure& s, std::ostream* out) {
    // Only the loop is left out when there is none; the other headings are printed even with
    // nothing after them. A loop shows as start-end, a silence as position+length, so 21+4 is the
    // silence from 21 to 25.
    if (s.loop) *out << "loop " << s.loop->start << "-" << s.loop->end << " x" << s.loop->count << "; ";
    *out << "markers";
    for (const voice_marker& m : s.markers) *out << " " << m.position << ":" << m.value;
    *out << "; texts";
    for (const voice_text& t : s.texts) *out << " " << t.position << ":\"" << t.text << "\"";
    *out << "; silences";
    for (const voice_silence& l : s.silences) *out << " " << l.position << "+" << l.length;
    *out << "; dropped " << s.dropped.inner_loops << " inner, " << s.dropped.loops << " loops, "
         << s.dropped.unended_repeats << " unended, " << s.dropped.unopened_ends << " lone ends";
}

}  // namespace voc

namespace {

using vplay_test::bytes;
using vplay_test::voc_file;
using voc::voice_structure;

// Lets a table row give the structure and its dropped counts as two short initializers. Counts a
// row does not name keep their defaults.
voice_structure with_drops(voice_structure structure, voc::dropped_repeats dropped) {
    structure.dropped = dropped;
    return structure;
}

// A hundred Repeats around a single frame. Each has its own count, 0 for the outermost up to 99
// for the innermost, so the loop that is kept can be told by its count. The final end() is left to
// the caller.
voc_file deeply_nested() {
    voc_file file;
    for (int i = 0; i < 100; ++i) file.repeat(static_cast<uint16_t>(i));
    file.sound(131, {0x90});
    for (int i = 0; i < 100; ++i) file.repeat_end();
    return file;
}

// Positions are frames at the highest rate in the file. Time constant 131 means 1000000 / (256 -
// 131) = 8000 Hz, so beside a 16000 Hz block its two frames become four: the marker after them
// stands at 4, and the one after three more frames at 7. In the same way a silence of 3 frames at
// 8000 Hz lasts 6.
TEST(VoiceStructure, IsReadAtTheFramesOfTheConvertedSound) {
    // In 8-bit mono a byte is a frame, so the names give the lengths: a loop opened after `three`
    // and closed after `four` runs from 3 to 7. The stereo row has two bytes to a frame, so there
    // `four` is only 2 frames.
    const bytes two(2, 0x90), three(3, 0x90), four(4, 0x70);
    const struct {
        const char* name;
        // A copy of the bytes: the chained calls return a reference into a temporary voc_file,
        // which is gone once the table is built.
        bytes file;
        // One loop at most is expected. A loop within it counts as inner, a later or empty one as
        // a dropped loop. A Repeat without its End-repeat counts as unended and does not make the
        // loop after it an inner one: Repeat 5 stays open, and the loop from 2 to 5 is kept.
        voice_structure expected;
    } cases[] = {
        {"an endless loop and a marker at its start",
         voc_file().sound(131, three).repeat(0xffff).marker(1).sound(131, four).repeat_end().end(),
         {.loop = voc::voice_loop{3, 7, 0xffff}, .markers = {{3, 1}}}},
        {"a slower block's frames brought to the highest rate",
         voc_file().sound(131, two).marker(5).typed_sound(16000, 8, 1, 0, three).marker(6).end(),
         {.markers = {{4, 5}, {7, 6}}}},
        {"a slower silence as long as it lasts",
         voc_file().typed_sound(16000, 8, 1, 0, {0x90}).silence(3, 131).marker(2).end(),
         {.markers = {{7, 2}}, .silences = {{1, 6}}}},
        {"a silence too short to last a frame at the highest rate",
         voc_file().sound(131, two).silence(1, 221).end(), {}},
        {"stereo counted in frames", voc_file().extended(53926, 0, 1).sound(0, four).marker(9).end(),
         {.markers = {{2, 9}}}},
        {"inside a sound continued, a slower one too",
         voc_file().typed_sound(16000, 8, 1, 0, {0x90}).sound(131, two).marker(1).continuation(two).end(),
         {.markers = {{5, 1}}}},
        {"text up to its 0, or all of the block without one",
         voc_file().block(5, {'a', 'b', 0, 'c'}).block(5, {'x', 'y'}).sound(131, two).text("end").end(),
         {.texts = {{0, "ab"}, {0, "xy"}, {2, "end"}}}},
        {"an End-repeat with a length of its own", voc_file().repeat(2).sound(131, two).block(7, {9, 9}).end(),
         {.loop = voc::voice_loop{0, 2, 2}}},
        {"blocks too short for their field left out", voc_file().block(4, {1}).block(6, {1}).sound(131, two).end(),
         {}},
        {"a loop inside the loop",
         voc_file().repeat(1).sound(131, two).repeat(2).sound(131, two).repeat_end().sound(131, two).repeat_end().end(),
         with_drops({.loop = voc::voice_loop{0, 6, 1}}, {.inner_loops = 1})},
        {"a Repeat never ended stands outside the loop it holds",
         voc_file().repeat(5).sound(131, two).repeat(2).sound(131, three).repeat_end().sound(131, two).end(),
         with_drops({.loop = voc::voice_loop{2, 5, 2}}, {.unended_repeats = 1})},
        {"a second loop and an empty one",
         voc_file().repeat(1).sound(131, two).repeat_end().repeat(3).sound(131, two).repeat_end().repeat(0)
             .repeat_end().end(),
         with_drops({.loop = voc::voice_loop{0, 2, 1}}, {.loops = 2})},
        {"an End-repeat before any Repeat, and a Repeat never ended",
         voc_file().repeat_end().sound(131, two).repeat(0xffff).sound(131, two).end(),
         with_drops({}, {.unended_repeats = 1, .unopened_ends = 1})},
        {"nested deeper than any file nests", deeply_nested().end(),
         with_drops({.loop = voc::voice_loop{0, 1, 0}}, {.inner_loops = 99})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const voc::voice_read_result read = voc::read_voice(c.file);
        // Stops the whole test, not just this row, when a file gives no sound; the reader's own
        // message is printed with it.
        ASSERT_TRUE(read.sound) << read.error;
        EXPECT_EQ(read.structure, c.expected);
    }
}

// A loop from 10 to 20, markers on both its ends, inside and around it,
// text at the start and after it, a silence from 21 to 25, in 40 frames.
const voice_structure example{.loop = voc::voice_loop{10, 20, 3},
                              .markers = {{5, 1}, {10, 2}, {15, 3}, {20, 4}, {30, 5}},
                              .texts = {{0, "a"}, {25, "b"}},
                              .silences = {{21, 4}}};

// A removal pulls later positions back by its length and drops the markers strictly inside it,
// while those on its two ends stay. Taking out 10 to 20 loses the marker at 15 and leaves those
// from 10 and 20 both at 10. The loop survives a cut within it, even one up to its end, but not
// one across its start. A silence that is cut into is dropped whole.
TEST(VoiceStructure, MovesWithTheSamplesAsTheyAreEdited) {
    using voc::voice_loop;
    const struct {
        const char* name;
        std::function<bool(voice_structure&)> edit;  // whether it took the loop away
        // Given in the order loop, markers, texts, silences. Rescaling rounds to the nearest
        // frame, halves upward: from 40 frames to 20, the marker at 5 goes to 2.5 and so to 3. The
        // rescaled rows expect no silences, even at twice the frames.
        voice_structure expected;
        // True also when rounding empties the loop: from 40 frames to 2, its start 10 becomes 0.5
        // and rounds to 1, and its end 20 becomes 1 as well.
        bool loop_taken;
    } cases[] = {
        {"a removal inside the loop", [](voice_structure& s) { return voc::remove_stretch(s, 12, 14); },
         {voice_loop{10, 18, 3}, {{5, 1}, {10, 2}, {13, 3}, {18, 4}, {28, 5}}, {{0, "a"}, {23, "b"}}, {{19, 4}}},
         false},
        {"a removal across the loop's start",
         [](voice_structure& s) { return voc::remove_stretch(s, 8, 12); },
         {{}, {{5, 1}, {11, 3}, {16, 4}, {26, 5}}, {{0, "a"}, {21, "b"}}, {{17, 4}}}, true},
        {"a removal ending at the loop's end",
         [](voice_structure& s) { return voc::remove_stretch(s, 15, 20); },
         {voice_loop{10, 15, 3}, {{5, 1}, {10, 2}, {15, 3}, {15, 4}, {25, 5}}, {{0, "a"}, {20, "b"}}, {{16, 4}}},
         false},
        {"a removal of the whole loop", [](voice_structure& s) { return voc::remove_stretch(s, 10, 20); },
         {{}, {{5, 1}, {10, 2}, {10, 4}, {20, 5}}, {{0, "a"}, {15, "b"}}, {{11, 4}}}, true},
        {"a removal reaching into the silence",
         [](voice_structure& s) { return voc::remove_stretch(s, 22, 24); },
         {voice_loop{10, 20, 3}, {{5, 1}, {10, 2}, {15, 3}, {20, 4}, {28, 5}}, {{0, "a"}, {23, "b"}}, {}}, false},
        {"nothing removed", [](voice_structure& s) { return voc::remove_stretch(s, 12, 12); }, example, false},
        {"a paste at the loop's start goes before it",
         [](voice_structure& s) {
             // What stands exactly at the insertion point moves with the samples after it, so the
             // marker at 10 and the loop's start both go to 15. The lambda returns false itself;
             // that the loop survived is shown by the expected structure.
             voc::insert_stretch(s, 10, 5);
             return false;
         },
         {voice_loop{15, 25, 3}, {{5, 1}, {15, 2}, {20, 3}, {25, 4}, {35, 5}}, {{0, "a"}, {30, "b"}}, {{26, 4}}},
         false},
        {"a paste at the loop's end goes after it",
         [](voice_structure& s) {
             // Here the loop's end and the marker at the same frame part: the end stays at 20, so
             // the pasted frames are not repeated, while the marker moves to 25.
             voc::insert_stretch(s, 20, 5);
             return false;
         },
         {voice_loop{10, 20, 3}, {{5, 1}, {10, 2}, {15, 3}, {25, 4}, {35, 5}}, {{0, "a"}, {30, "b"}}, {{26, 4}}},
         false},
        {"a paste inside the loop",
         [](voice_structure& s) {
             // Only the end moves, from 20 to 25, so the loop grows by the five pasted frames.
             voc::insert_stretch(s, 15, 5);
             return false;
         },
         {voice_loop{10, 25, 3}, {{5, 1}, {10, 2}, {20, 3}, {25, 4}, {35, 5}}, {{0, "a"}, {30, "b"}}, {{26, 4}}},
         false},
        {"a paste inside the silence",
         [](voice_structure& s) {
             // Frame 23 lies within the silence from 21 to 25, which is dropped rather than split
             // or lengthened. Later positions still move by 5.
             voc::insert_stretch(s, 23, 5);
             return false;
         },
         {voice_loop{10, 20, 3}, {{5, 1}, {10, 2}, {15, 3}, {20, 4}, {35, 5}}, {{0, "a"}, {30, "b"}}, {}}, false},
        {"reversed",
         [](voice_structure& s) {
             // A position p becomes 40 - p, and the lists turn round to stay in rising order.
             // Stretches swap their ends: the loop 10 to 20 becomes 20 to 30, and the silence
             // ending at 25 now starts at 15.
             voc::reverse_structure(s, 40);
             return false;
         },
         {voice_loop{20, 30, 3}, {{10, 5}, {20, 4}, {25, 3}, {30, 2}, {35, 1}}, {{15, "b"}, {40, "a"}}, {{15, 4}}},
         false},
        {"resampled to twice the frames", [](voice_structure& s) { return voc::rescale_structure(s, 40, 80); },
         {voice_loop{20, 40, 3}, {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {60, 5}}, {{0, "a"}, {50, "b"}}, {}}, false},
        {"resampled to half, rounded", [](voice_structure& s) { return voc::rescale_structure(s, 40, 20); },
         {voice_loop{5, 10, 3}, {{3, 1}, {5, 2}, {8, 3}, {10, 4}, {15, 5}}, {{0, "a"}, {13, "b"}}, {}}, false},
        {"resampled until the loop is nothing", [](voice_structure& s) { return voc::rescale_structure(s, 40, 2); },
         {{}, {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}, {{0, "a"}, {1, "b"}}, {}}, true},
        {"cropped around the loop", [](voice_structure& s) { return voc::crop_structure(s, 5, 25); },
         {voice_loop{5, 15, 3}, {{0, 1}, {5, 2}, {10, 3}, {15, 4}}, {{20, "b"}}, {{16, 4}}}, false},
        {"cropped through the loop", [](voice_structure& s) { return voc::crop_structure(s, 12, 40); },
         {{}, {{3, 3}, {8, 4}, {18, 5}}, {{13, "b"}}, {{9, 4}}}, true},
        {"clamped inside the loop", [](voice_structure& s) { return voc::clamp_structure(s, 18); },
         {voice_loop{10, 18, 3}, {{5, 1}, {10, 2}, {15, 3}, {18, 4}, {18, 5}}, {{0, "a"}, {18, "b"}}, {}}, false},
        {"clamped before the loop", [](voice_structure& s) { return voc::clamp_structure(s, 8); },
         {{}, {{5, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}}, {{0, "a"}, {8, "b"}}, {}}, true},
    };
    // The last rows crop and clamp. Cropping to 5 to 25 drops what lies outside and counts from 5,
    // keeping the text that stands right at 25 as 20. Clamping to 18 drops no marker or text but
    // moves those beyond to 18; the loop is cut to end there, and goes altogether when it would
    // start past the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, as the edits work in place and would otherwise add up.
        voice_structure structure = example;
        // Has to run before the comparison below, since this call is what makes the edit.
        EXPECT_EQ(c.edit(structure), c.loop_taken);
        EXPECT_EQ(structure, c.expected);
    }
}

}  // namespace
