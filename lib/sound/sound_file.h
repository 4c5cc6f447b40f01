// Sound files other than voice files (WAV, AIFF, FLAC, Ogg Vorbis, Opus,
// MP3 and whatever else libsndfile reads) read into 16-bit PCM, for the
// player and for the editor's conversion into its one block.
//
// Every sample comes from the library as a number from -1 to 1 and becomes
// floor(x * 32,768), held within -32,768 to 32,767. For integer codings this
// is exactly the library's own 16-bit reading (8-bit u becomes (u - 128) *
// 256; 24 and 32 bits keep their top 16), and floating-point samples are
// scaled and clipped instead of being taken as whole numbers, which the
// library's 16-bit reading of a float file does. Files with more channels
// than the reader is asked for are made mono: each frame the average of its
// channels, rounded down.
//
// The reader never exits or throws on bad input; a file it cannot read comes
// back as an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "voc/voice_reader.h"
#include "voc/voice_structure.h"

namespace sound {

// What a file holds, in the words a listener knows.
struct sound_format {
    std::string container;  // "WAV", "AIFF", "FLAC", "Ogg Vorbis", "Opus", "MP3", ...
    std::string coding;     // "16-bit", "32-bit float", "A-law", ...; empty for lossy codecs
    int channels = 0;
    uint32_t rate_hz = 0;

    // "16-bit stereo", "16-bit 6-channel"; "stereo" where the codec has no sample size.
    std::string layout() const;
    // The same, but "MP3 stereo" where the codec has no sample size.
    std::string contents() const;
    // Whether its samples have 8 bits, no more.
    bool eight_bit() const;
    // Whether it holds nothing more than one 8-bit mono block can.
    bool eight_bit_mono() const;
};

// "mono", "stereo", "6-channel".
std::string channels_text(int channels);

struct sound_read_result {
    // A sound file: the library opened it, or it begins as a format the
    // library reads. A file that is not is none of this reader's business.
    bool recognised = false;
    std::optional<voc::voice_sound> sound;  // absent when it cannot be read
    std::string error;                      // why, when it cannot; one line, no file name
    bool too_long = false;                  // refused for its length alone
    std::size_t frames_counted = 0;         // too_long: the frames it holds, read through
    sound_format format;                    // when the library opened it
    // With the sound: the first loop of the library's instrument data (a
    // WAV's smpl chunk, an AIFF's sustain loop), its play count as a Repeat
    // block's (sampler_repeat_count), and the cue points as markers, each
    // marker's value the cue's number held to 16 bits, in the order of their
    // positions. The library reads no cue chunk of more than 2,500.
    voc::voice_structure structure;
};

// A sampler loop's play count as a Repeat block's count: a loop played n
// times plays count + 1 times, and 0, for ever, is endless_repeat; more
// plays than a count holds are endless too. And back.
uint16_t sampler_repeat_count(uint32_t plays);
uint32_t sampler_play_count(uint16_t repeat_count);

// Whether `head`, the first bytes of a file, begins as a sound file of a
// format the library reads: RIFF or RF64 WAVE, AIFF, FLAC, Ogg, an ID3 tag.
// A voice file never does.
bool has_sound_file_header(std::span<const uint8_t> head);

// Reads `file`, the complete contents, or `stream` from its start. A file of
// more than `frame_limit` frames is refused, and then read through only to
// count its frames; the declared length plays no part. `most_channels` (1 or 2):
// a file with more is made mono.
sound_read_result read_sound_file(std::span<const uint8_t> file, std::size_t frame_limit, int most_channels);
sound_read_result read_sound_file(FILE* stream, std::size_t frame_limit, int most_channels);
// Whether `stream` is a sound file and its format, without its samples.
sound_read_result read_sound_format(FILE* stream);

// A WAV of the 8-bit unsigned mono `samples` at `rate_hz` written to
// `stream` from its start: the structure's loop as its smpl chunk's one
// forward loop, its markers as cue points numbered by their values (text
// and silences have no place in it). False when the library did not take
// it all.
bool write_eight_bit_wav(FILE* stream, std::span<const uint8_t> samples, uint32_t rate_hz,
                         const voc::voice_structure& structure);

// One frame of `channels` samples as one: their average, rounded down.
int16_t mono_sample(const int16_t* frame, int channels);

}  // namespace sound
