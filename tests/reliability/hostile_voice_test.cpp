// The built VPLAY.EXE given damaged and hostile voice files, as H would
// give it a recording: each run ends, in bounded time and memory, either
// having played what the file holds or with one line saying why not and
// status 1. SDL's disk driver stands in for the sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "player/voc_fixture.h"
#include "support/child_process.h"
#include "support/run.h"

namespace {

using vplay_test::le16_bytes;
using vplay_test::voc_file;

const std::string player = std::string(KELDAR_BUILD_DIR) + "/VPLAY.EXE";

// Memory far beyond what any of these files needs, yet well short of what
// a reader that believed their lengths would take.
constexpr long MEMORY_BOUND_KB = 400 * 1024;
constexpr double TIME_BOUND_SECONDS = 60;

enum class outcome { plays, refused };

struct hostile_case {
    const char* name;
    bytes file;
    outcome expected;
    size_t frames = 0;  // at least this many reach the device when it plays
};

// Ten thousand empty text blocks before the sound.
bytes many_empty_blocks() {
    voc_file file;
    for (int i = 0; i < 10000; ++i) file.block(5, {});
    return file.sound(131, {0x90, 0x70}).end();
}

TEST(HostileVoiceFiles, ThePlayerPlaysWhatIsThereOrSaysWhyNot) {
    const bytes header = voc_file();
    const hostile_case cases[] = {
        {"the identification cut short", bytes(header.begin(), header.begin() + 12), outcome::refused},
        {"the header cut short", bytes(header.begin(), header.begin() + 24), outcome::refused},
        {"a block length past the end", voc_file().block_declaring(1, {131, 0, 0x90, 0x70, 0xa0}, 0xffffff),
         outcome::plays, 3},
        {"a block header cut short", voc_file().sound(131, {0x90, 0x70}).raw({9, 0xff}), outcome::plays, 2},
        {"a zero time constant", voc_file().sound(0, bytes(500, 0x90)).end(), outcome::plays, 500},
        {"an extended block with time constant zero", voc_file().extended(0, 0, 0).sound(0, bytes(300, 0x70)).end(),
         outcome::plays, 300},
        {"65,536 samples of silence at the lowest rate", voc_file().silence(65536, 0).end(), outcome::plays, 65536},
        {"type 9 at 4 GHz", voc_file().typed_sound(0xffffffff, 8, 1, 0, {0x90}).end(), outcome::refused},
        {"type 9 with 255 channels", voc_file().typed_sound(8000, 8, 255, 0, bytes(255, 0x90)).end(),
         outcome::refused},
        {"type 9 16-bit with an odd byte", voc_file().typed_sound(8000, 16, 1, 4, {0x10, 0x00, 0x20}).end(),
         outcome::plays, 1},
        {"a repeat without its end", voc_file().block(6, {0xff, 0xff}).sound(131, {0x90, 0x70}), outcome::plays, 2},
        {"a repeat end without its start", voc_file().block(7, {}).sound(131, {0x90, 0x70}).end(), outcome::plays, 2},
        {"the first block far past the end", voc_file(0xffff).sound(131, {0x90}).end(), outcome::refused},
        {"ten thousand empty blocks", many_empty_blocks(), outcome::plays, 2},
        {"a continuation with nothing before it", voc_file().continuation({0x90}).end(), outcome::refused},
        {"nothing but the header", voc_file(), outcome::refused},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "KDSUB.VOC", c.file);
        const child_result run = run_child({.argv = {player, "/Q > NUL", "KDSUB.VOC"},
                                            .dir = dir.path(),
                                            .env = {{"SDL_AUDIODRIVER", "disk"},
                                                    {"SDL_DISKAUDIOFILE", (dir / "device.raw").string()},
                                                    {"SDL_DISKAUDIODELAY", "0"}}},
                                           TIME_BOUND_SECONDS);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0);
        EXPECT_FALSE(has_sanitizer_report(run.err)) << run.err;
        EXPECT_LT(run.max_rss_kb, MEMORY_BOUND_KB);
        const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
        const bool told = run.err.starts_with("VPLAY.EXE: KDSUB.VOC: ");
        if (c.expected == outcome::refused) {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(told && lines == 1) << run.err;
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_FALSE(told) << run.err;
            EXPECT_GE(fs::file_size(dir / "device.raw"), c.frames * sizeof(int16_t));
        }
    }
}

}  // namespace
