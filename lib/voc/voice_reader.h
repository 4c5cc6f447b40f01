// Reading a whole Creative Voice file into 16-bit PCM: what the player
// plays, and what the editor converts a layout other than its own from.
//
// Every block type that carries sound is read: 1 (sound), 2 (sound
// continuation), 3 (silence), 8 (extended: stereo and the 16-bit time
// constant for the following type 1), 9 (any sample coding, mono or
// stereo); packed and companded samples are decoded (voice_codecs.h).
// Markers, text, repeat blocks and unknown types add no sound: the blocks
// between a repeat start and its end are read once, so a repeat count
// (endless included) cannot stretch the sound. The markers, text, loop and
// silences come back beside it as the sound's structure (voice_structure.h).
// Reading stops at a terminator block or at the end of the file, and a block
// that runs past the end contributes what is there.
//
// One sound plays at one rate, so when blocks differ, everything is brought
// to the highest rate and the largest channel count among the sound blocks:
// slower blocks are resampled by linear interpolation, mono ones are doubled
// into both channels, and silences keep their duration. Nothing is ever
// lowered, so a file with a uniform format is passed through untouched.
//
// The file is read in three walks along its chain of blocks (block_lengths.h
// says how long each block is): the first finds the formats, and the sound's
// length; a second counts it again at the one rate when the blocks' rates
// differ; only then, when it is within the limits, is it decoded. The memory
// this takes is the sound's and a few windows onto the file, whatever the
// file's count of blocks.
//
// The reader never exits or throws on bad input; a file that cannot be
// played comes back as an error text, which also makes it a fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "voc/byte_source.h"
#include "voc/voc_format.h"
#include "voc/voice_structure.h"

namespace voc {

// Rates outside this range are damage, not recordings. The top is what the
// fastest type 1 time constant (255) gives.
inline constexpr uint32_t lowest_rate_hz = 1'000;
inline constexpr uint32_t highest_rate_hz = 1'000'000;

// The most samples (frames times channels) one file may decode to: 256 MiB
// of 16-bit PCM, 25 minutes of 44.1 kHz stereo or 4.6 hours of 8 kHz mono.
// Eight bytes of silence block describe 65,536 frames, so without a limit a
// small hostile file could ask for any amount of memory.
inline constexpr std::size_t default_sample_limit = std::size_t{1} << 27;

// Samples per second for the one-byte time constant of types 1 and 3,
// 1,000,000 / (256 - byte), to the nearest one.
uint32_t byte_time_constant_rate(uint8_t time_constant);

struct voice_sound {
    uint32_t rate_hz = 0;
    int channels = 0;              // 1 or 2
    std::vector<int16_t> samples;  // interleaved frames, left first

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return rate_hz > 0 ? static_cast<double>(frames()) / rate_hz : 0.0; }
};

// What the file held, to tell a listener or an editor what became of it.
struct voice_file_summary {
    int blocks = 0;                    // up to the terminator, of any type
    std::vector<std::string> formats;  // of the sound blocks, each once, in order: "16-bit stereo"
    uint32_t lowest_rate_hz = 0;       // of the sound blocks
    uint32_t highest_rate_hz = 0;
};

struct voice_read_result {
    std::optional<voice_sound> sound;  // absent when the file cannot be played
    std::string error;                 // why, when it cannot; one line, no file name
    bool too_long = false;             // refused for its length alone
    bool unreadable = false;           // the source could not give the file's bytes
    uint64_t frames = 0;               // the whole sound's at its one rate, a refused one's too
    voice_file_summary summary;        // when it could be read
    voice_structure structure;         // of a sound decoded, at its frames
};

// Decodes the voice file `file`. A file that would decode to more than
// `sample_limit` samples, or more than `frame_limit` frames, is refused
// before anything of it is decoded.
voice_read_result read_voice(byte_source& file, std::size_t sample_limit = default_sample_limit,
                             std::size_t frame_limit = SIZE_MAX);
voice_read_result read_voice(std::span<const uint8_t> file, std::size_t sample_limit = default_sample_limit,
                             std::size_t frame_limit = SIZE_MAX);

// Where a decoded sound goes, a stretch at a time.
class sound_sink {
public:
    virtual ~sound_sink() = default;
    // The sound's format and its length, before any of its samples.
    // `sample_bits`: 16 when a sound block's samples decode to 16 bits, else
    // 8, though the samples come in 16 bits either way.
    virtual void start(uint32_t rate_hz, int channels, uint64_t frames, int sample_bits) = 0;
    // The next whole frames, interleaved, left first.
    virtual void take(std::span<const int16_t> samples) = 0;
};

// As read_voice, but the samples go to `sink` and the result holds no sound:
// a reader that keeps less than the whole sound keeps less memory.
voice_read_result decode_voice(byte_source& file, sound_sink& sink, std::size_t sample_limit = default_sample_limit,
                               std::size_t frame_limit = SIZE_MAX);

}  // namespace voc
