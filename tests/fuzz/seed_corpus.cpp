// Writes the fuzzing run's starting points into the folder named: one small
// file for each block layout the reader knows, one for each kind of sound
// file the sound library reads, and the damaged shapes they must survive, so
// that mutation starts from every branch.
#include <sndfile.h>

#include <cmath>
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

namespace {

// A short file of two tones written by libsndfile in `format`.
bool write_sound(const std::filesystem::path& file, int format, int rate_hz, int channels) {
    SF_INFO info{};
    info.samplerate = rate_hz;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    // This is also where a libsndfile built without the wanted encoder shows itself, and main then
    // stops.
    if (!out) return false;
    // Frames are interleaved, left then right, and the second channel's tone has twice the
    // frequency of the first. The peak of 20000 stays inside the 16-bit range, and libsndfile
    // converts the samples to the target coding.
    std::vector<short> samples;
    for (int frame = 0; frame < 200; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(static_cast<short>(20000 * std::sin(frame * 0.1 * (channel + 1))));
    // This call counts frames, not single samples: a stereo file passes 200 here for 400 values.
    sf_writef_short(out, samples.data(), 200);
    // Closing flushes what the encoder still holds, so its result decides whether the file counts
    // as written.
    return sf_close(out) == 0;
}

}  // namespace

// The exit status is 2 for wrong usage, 1 for a seed that could not be written and 0 when the
// whole set is in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The output streams below do not create folders, and a folder that already exists is no error
    // here.
    std::filesystem::create_directories(folder);
    // A voice file with no block added, kept as bytes so that one seed can be cut off inside the
    // header.
    const bytes header = voc_file();
    // Seeds that leave out the final end() have no terminator, so the reader meets the end of the
    // data instead. Time constant 131 means 1,000,000 / 125, or 8,000 Hz. The extended 53926 means
    // 256,000,000 / (65536 - 53926), about 22,050, shared by two channels as 11,025 Hz each. The
    // block_declaring seeds state a length unlike their body: 1000 for 4 bytes, and 12 for 20,
    // which leaves 8 sample bytes after the declared end.
    std::vector<std::pair<std::string, bytes>> seeds = {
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
        {"endless-loop-marker",
         voc_file().sound(166, {0x90}).repeat(0xffff).marker(1).sound(166, {0x70, 0xa0}).repeat_end().end()},
        {"loop-in-loop-mixed-rates",
         voc_file().text("in").repeat(1).sound(131, {0x90}).repeat(2).typed_sound(16000, 8, 1, 0, {0x70}).repeat_end()
             .silence(70000, 131).repeat_end().marker(9).end()},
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
    // These are encoded when the program runs, so the libsndfile in use must be able to write
    // every format listed. They are written before the block seeds, and one failure ends the run
    // with none of those in the folder.
    const std::vector<std::pair<std::string, int>> sound_seeds = {
        {"wav-8-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},      {"wav-16-stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"wav-float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},        {"wav-a-law", SF_FORMAT_WAV | SF_FORMAT_ALAW},
        {"wav-ima-adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM}, {"wav-ms-adpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
        {"aiff-24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},        {"flac-16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"ogg-vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},      {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& [name, format] : sound_seeds) {
        // The mask removes the container bits, leaving the coding to compare. Opus and Vorbis
        // share the Ogg container, yet only the Opus seed gets 48,000 Hz.
        const int rate_hz = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : 8000;
        // The seed's name chooses the channel count: one containing "stereo" gets two channels, so
        // renaming a seed can change its sound.
        if (!write_sound(folder / name, format, rate_hz, name.find("stereo") != std::string::npos ? 2 : 1)) {
            // No open handle is left to ask, and with a null handle libsndfile reports its last
            // error from opening a file.
            std::fprintf(stderr, "cannot write %s: %s\n", (folder / name).c_str(), sf_strerror(nullptr));
            return 1;
        }
    }
    // The head is 36 bytes long and ends with the format fields, so no sample data follows,
    // although the RIFF size claims 200 bytes.
    const bytes wav_head = {'R', 'I', 'F', 'F', 200, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                            0x34, 0x12, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0};
    // Twenty bytes reach just past the format chunk's size field, so the chunk promises 16 bytes
    // and none follow.
    seeds.emplace_back("wav-cut-in-header", bytes(wav_head.begin(), wav_head.begin() + 20));
    seeds.emplace_back("wav-unknown-coding", wav_head);

    // Both sets share one folder and opening a file here empties it, so a name used in both would
    // lose its sound seed.
    for (const auto& [name, content] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        // A failed open also leaves the stream in a failed state, so this one check covers opening
        // as well as writing.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
