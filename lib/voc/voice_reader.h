// Reading a whole Creative Voice file into 16-bit PCM: what the player
// plays, and what the editor converts a layout other than its own from.
//
// Every block type that carries sound is read: 1 (sound), 2 (sound
// continuation), 3 (silence), 8 (extended: stereo and the 16-bit time
// constant for the following type 1), 9 (any sample coding, mono or
// stereo); packed and companded samples are decoded (voice_codecs.h).
// Markers, text, repeat blocks and unknown types are skipped by their
// length; the blocks between a repeat start and its end play once, so a
// repeat count (endless included) cannot stretch the sound. Reading stops at
// a terminator block or at the end of the file, and a block that runs past
// the end contributes what is there.
//
// One sound plays at one rate, so when blocks differ, everything is brought
// to the highest rate and the largest channel count among the sound blocks:
// slower blocks are resampled by linear interpolation, mono ones are doubled
// into both channels, and silences keep their duration. Nothing is ever
// lowered, so a file with a uniform format is passed through untouched.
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

namespace voc {

// The file header: the identification text, then the offset of the first
// block and the version with its check word.
inline constexpr std::string_view identification{"Creative Voice File\x1a", 20};
inline constexpr std::size_t file_header_size = 26;
inline constexpr std::size_t block_header_size = 4;  // type byte and 24-bit length

enum block_type : uint8_t {
    terminator = 0,
    sound_data = 1,
    sound_continuation = 2,
    silence = 3,
    extended = 8,
    typed_sound_data = 9,
};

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

// The length of a type 9 block whose stated length is `stated` and sample
// size `bits`. sox states (samples + 2) x bytes a sample, as if the block
// had the two-byte head of type 1, which leaves out 12 - 2 x bytes a sample
// of what it wrote; a block whose stated length falls short of the file's
// final terminator, or of its end, by exactly that much is taken to run
// there, so that its last frames are not lost, unless those bytes are a
// block of their own. `at_stated_end`: the four bytes there, as far as the
// file has them.
uint64_t typed_block_length(uint64_t stated, uint8_t bits, uint64_t body_start, uint64_t file_size,
                            bool ends_in_terminator, std::span<const uint8_t> at_stated_end);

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
    voice_file_summary summary;        // when it could be read
};

// Decodes `file`, the complete contents of a voice file. A file that would
// decode to more than `sample_limit` samples, or more than `frame_limit`
// frames, is refused before the block that passes a limit is decoded, and
// before anything is brought to one rate.
voice_read_result read_voice(std::span<const uint8_t> file, std::size_t sample_limit = default_sample_limit,
                             std::size_t frame_limit = SIZE_MAX);

}  // namespace voc
