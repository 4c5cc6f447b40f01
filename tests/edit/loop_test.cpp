// L in C's end phase: the box made the recording's loop, as many times as
// typed, a change of its own.
#include "edit/loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/child_process.h"
#include "support/run.h"
#include "support/screen.h"
#include "voice/view.h"

namespace {

using vplay_test::block_layout;
using vplay_test::voc_file;

TEST(LoopCount, TheTimesTypedLessOneOrEndless) {
    const std::pair<const char*, std::optional<uint16_t>> cases[] = {
        {"1", 0},          {"3", 2},         {"65535", 0xfffe}, {"0", 0xffff}, {"00003", 2},
        {"65536", {}},     {"99999", {}},    {"100000", {}},    {"-1", {}},    {"3x", {}},
        {" 3", {}},        {"", {}},
    };
    for (const auto& [typed, count] : cases) EXPECT_EQ(repeat_count_typed(typed), count) << typed;
}

bytes slice(const bytes& samples, size_t from, size_t to) {
    return bytes(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
}

// 1,000 samples shown whole: C's box from column 40 to 50 with Space, then
// two more steps right, holds the samples of columns 40 to 54.
const bytes samples = numbered_samples(1000);
constexpr size_t SIZE = 1033;
const std::string BOX = "C {RIGHT}{RIGHT}";

TEST(Loop, LMarksTheEndAndMakesTheBoxTheLoop) {
    const size_t start = static_cast<size_t>(position_of(40, SIZE));
    const size_t end = static_cast<size_t>(position_of(54, SIZE)) + 1;
    const auto looped = [&](uint16_t count) {
        return voc_file()
            .sound(166, slice(samples, 0, start))
            .repeat(count)
            .sound(166, slice(samples, start, end))
            .repeat_end()
            .sound(166, slice(samples, end, samples.size()))
            .end();
    };
    const struct {
        const char* name;
        std::string keys;
        bytes expected;
        int bells;
    } cases[] = {
        {"three times", "L3{ENTER}", looped(2), 0},
        {"endless, with a small l", "l0{ENTER}", looped(0xffff), 0},
        {"once", "L1{ENTER}", looped(0), 0},
        {"Enter alone", "L{ENTER}", make_voc(samples), 0},
        {"too many", "L65536{ENTER}", make_voc(samples), 1},
        {"no number", "Lx{ENTER}", make_voc(samples), 1},
        // Undone, the recording has no loop again; redone, it has.
        {"undone", "L3{ENTER}{#26}", make_voc(samples), 0},
        {"undone and redone", "L3{ENTER}{#26}{#25}", looped(2), 0},
        // Taken for L only as a key's first code; in the start phase and
        // P's marking it is nothing.
        {"an extended key's second code", "{#0}{#76}Q", make_voc(samples), 0},
        {"in the start phase", "", make_voc(samples), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(samples));
        const std::string keys = std::string(c.name) == "in the start phase" ? "CL3{ENTER}QPL3{ENTER}Q"
                                                                              : BOX + c.keys;
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        const bytes saved = read_bytes(dir / "OUT.VOC");
        EXPECT_EQ(block_layout(saved), block_layout(c.expected));
        EXPECT_EQ(saved, c.expected);
        EXPECT_EQ(run.bells(), c.bells);
        // The clip menu never came: the clip file is not made.
        EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
    }
}

TEST(Loop, TheChangeIsUndoneByItsName) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", make_voc(samples));
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = BOX + "L3{ENTER}{#26}{#25}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 14 Times to play"),
              std::vector<std::string>{"text 10 340 14 Times to play, 1-65535, 0 endless, ENTER to abort : "});
    EXPECT_EQ(run.trace_with("text 10 340 7 Undone: "), std::vector<std::string>{"text 10 340 7 Undone: loop"});
    EXPECT_EQ(run.trace_with("text 10 340 7 Redone: "), std::vector<std::string>{"text 10 340 7 Redone: loop"});
}

// An intro, an endless Repeat, a marker, a body and its End-repeat: the
// loop drawn and named, saved as it came, and a new loop of three plays
// made of a box and saved around it.
TEST(Loop, AGamesLoopedSoundOpensSavesAndTakesANewLoop) {
    const bytes intro = numbered_samples(3000), body = numbered_samples(8000, 5);
    const bytes water = voc_file().sound(166, intro).repeat(0xffff).marker(1).sound(166, body).repeat_end().end();
    temp_dir dir;
    write_bytes(dir / "WATER.VOC", water);
    run_result run = run_keldar(dir.path(), {.args = {"WATER"}, .keys = "{SHOT WATER.PNG}SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("text 10 340 7 WATER.VOC"),
              std::vector<std::string>{
                  "text 10 340 7 WATER.VOC: 5 blocks, 8-bit mono, 11,111 Hz -> one block; kept: loop, 1 marker"});
    EXPECT_EQ(read_bytes(dir / "OUT.VOC"), water);
    const std::vector<int> shot = read_shot(dir / "WATER.PNG");
    ASSERT_FALSE(shot.empty());
    // The loop's start, at sample 3,000 of 11,000.
    const int start = static_cast<int>(position_column(whole_view(11033, 10.0f), 3000));
    for (int y = 70; y <= 320; ++y) EXPECT_EQ(shot[y * 640 + start], 10) << y;

    run = run_keldar(dir.path(), {.args = {"WATER"}, .keys = "C{RIGHT}{RIGHT} {RIGHT}{RIGHT}L3{ENTER}SOUT{ENTER}YQ"});
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t first = static_cast<size_t>(position_of(44, 11033));
    const size_t last = static_cast<size_t>(position_of(58, 11033));
    EXPECT_EQ(block_layout(read_bytes(dir / "OUT.VOC")),
              (std::vector<std::string>{"sound " + std::to_string(first), "repeat 2",
                                        "sound " + std::to_string(last + 1 - first), "end-repeat",
                                        "sound " + std::to_string(3000 - last - 1), "marker 1", "sound 8000",
                                        "terminator"}));

    // The player plays the box three times, as a game would.
    const child_result played = run_child(
        {.argv = {std::string(KELDAR_BUILD_DIR) + "/VPLAY.EXE", "/Q", "OUT.VOC"},
         .dir = dir.path(),
         .env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "DEVICE.RAW"}, {"SDL_DISKAUDIODELAY", "0"}}},
        60);
    ASSERT_EQ(played.status, 0) << played.err;
    std::vector<int16_t> heard;
    for (const uint8_t s : slice(intro, 0, last + 1)) heard.push_back(static_cast<int16_t>((s - 128) * 256));
    for (int again = 0; again < 2; ++again)
        for (size_t p = first; p <= last; ++p) heard.push_back(static_cast<int16_t>((intro[p] - 128) * 256));
    for (const uint8_t s : slice(intro, last + 1, 3000)) heard.push_back(static_cast<int16_t>((s - 128) * 256));
    for (const uint8_t s : body) heard.push_back(static_cast<int16_t>((s - 128) * 256));
    const std::string device = read_text(dir / "DEVICE.RAW");
    std::vector<int16_t> samples(device.size() / 2);
    std::copy(device.begin(), device.begin() + static_cast<long>(2 * samples.size()),
              reinterpret_cast<char*>(samples.data()));
    EXPECT_NE(std::search(samples.begin(), samples.end(), heard.begin(), heard.end()), samples.end());
}

}  // namespace
