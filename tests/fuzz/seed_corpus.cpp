// Writes the fuzzing run's starting points into the folder named: one small
// file for each block layout the reader knows, and the damaged shapes it
// must survive, so that mutation starts from every branch.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../player/voc_fixture.h"

using vplay_test::bytes;
using vplay_test::le16_bytes;
using vplay_test::voc_file;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const bytes header = voc_file();
    const std::vector<std::pair<std::string, bytes>> seeds = {
        {"one-block", voc_file().sound(166, {0x80, 0x90, 0x70, 0x00, 0xff}).end()},
        {"continued", voc_file().sound(131, {0x90}).continuation({0x70, 0xa0}).end()},
        {"silence-between", voc_file().sound(131, {0x90}).silence(3, 131).sound(131, {0x70}).end()},
        {"extended-stereo", voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70, 0xa0, 0x60}).end()},
        {"typed-16-stereo", voc_file().typed_sound(22050, 16, 2, 4, le16_bytes({1000, -1000, 32767, -32768})).end()},
        {"typed-8-mono", voc_file().typed_sound(44100, 8, 1, 0, {0x90, 0x70}).end()},
        {"mixed-rates", voc_file().sound(131, {0x90, 0xb0}).typed_sound(16000, 16, 2, 4, le16_bytes({100, -100})).end()},
        {"markers-text-repeat",
         voc_file().sound(131, {0x90}).block(4, {1, 0}).block(5, {'h', 'i', 0}).block(6, {2, 0}).continuation({0x70})
             .block(7, {}).end()},
        {"header-cut-short", bytes(header.begin(), header.begin() + 22)},
        {"length-past-end", voc_file().block_declaring(1, {131, 0, 0x90, 0x70}, 1000)},
        {"zero-time-constant", voc_file().sound(0, {0x90, 0x70}).end()},
        {"long-silence-slowest", voc_file().silence(65536, 0).end()},
        {"typed-absurd-rate", voc_file().typed_sound(0xffffffff, 8, 1, 0, {0x90}).end()},
        {"typed-absurd-channels", voc_file().typed_sound(8000, 8, 255, 0, {0x90}).end()},
        {"repeat-without-end", voc_file().block(6, {0xff, 0xff}).sound(131, {0x90, 0x70})},
        {"first-block-far-away", voc_file(0xffff).sound(131, {0x90}).end()},
        {"adpcm-4", voc_file().sound(166, {0x80, 0x1f, 0xe3, 0x77}, 1).end()},
        {"adpcm-2-6", voc_file().sound(166, {0x80, 0x1f, 0xe3}, 2).continuation({0x55}).end()},
        {"adpcm-2-stereo", voc_file().extended(53926, 3, 1).sound(0, {0x80, 0x80, 0x1b, 0xe4}, 3).end()},
        {"adpcm-16", voc_file().typed_sound(11025, 4, 2, 0x200, {0x1f, 0xe3, 0x70}).end()},
        {"a-law", voc_file().typed_sound(8000, 8, 1, 6, {0xd5, 0x55, 0x2a}).end()},
        {"mu-law", voc_file().typed_sound(8000, 8, 2, 7, {0xff, 0x7f, 0x00, 0x80}).end()},
        {"sox-short-typed-length", voc_file().block_declaring(9, {0x40, 0x1f, 0, 0, 16, 1, 4, 0, 0, 0, 0, 0,
                                                                  0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0}, 12).end()},
    };
    for (const auto& [name, content] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
