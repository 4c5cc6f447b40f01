// Files converted into the editor's layout, one block of 8-bit mono
// samples, when the editor takes them in (voice/admission.h): the recording
// at start-up and Load, the pasted file at Paste. A decoder for each kind of
// file: voice files in other layouts, and every other sound file
// (voice/sound_file.h). The user's file is only read.
//
// A pasted file whose rate lies more than 0.5 % from the recording's is
// resampled to the recording's rate (voice/resampler.h), so that it keeps
// its pitch; a one-block voice file, taken as it is, is pasted as it is.
//
// The voice files' conversion: the shared reader's decoding (every block type and coding,
// a repeated stretch once, everything at the highest rate by linear
// interpolation), stereo made mono as the average of the two 16-bit
// channels rounded down, each 16-bit sample s stored as 128 + round(s / 256)
// (eight_bit/eight_bit.h; an 8-bit sample comes through unchanged), the
// time-constant byte whose rate lies nearest the sound's, and the header sox
// writes for this layout. With /D (dither_conversions) a file whose samples
// have more than 8 bits is dithered on its way to 8; an 8-bit one never is.
// Beside it the file's loop, markers, text and silences, at the converted
// samples (voc/voice_structure.h); a pasted file's are not taken in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "voc/voice_reader.h"

// Whether a file is converted, rather than taken byte for byte as the DOS
// editor took every file. It is taken as it is when it is not a voice file,
// when its chain of blocks from offset 26 cannot be followed (a type above 9,
// a block past the end, a first block elsewhere), or when its first block is
// sound of type 1 with pack byte 0 and nothing but a terminator or the end of
// the file follows that block. Any other voice file is converted.
bool is_converted_layout(std::span<const uint8_t> file);

// What a voice file of blocks holds that the recording's structure cannot
// write back, named as a question before a save over it says it: its
// formats when any is other than 8-bit mono, its rates when they differ,
// the loops and repeat blocks left out, and its blocks ("16-bit stereo in 3
// blocks"), in fewer words until it leaves the question room for a name
// such as WATER.VOC; empty for a file that loses nothing, or is no such file.
std::string lost_from_blocks(voc::byte_source& content);
std::string lost_from_blocks(const char* name);

// The time-constant byte whose rate, 1,000,000 / (256 - byte), lies nearest
// `rate_hz`; the lower byte when two are as near.
uint8_t nearest_time_constant(uint32_t rate_hz);

// The whole one-block file for `samples`.
std::vector<uint8_t> one_block_file(uint8_t time_constant, std::span<const uint8_t> samples);

struct converted_file {
    std::vector<uint8_t> file;       // the one-block file; empty when refused
    std::string refusal;             // why it cannot be converted, naming the file
    std::string note;                // what was converted, for the status line
    uint32_t rate_hz = 0;            // the rate the file was made at, which the byte only comes near
    bool unreadable = false;         // the file could not be read through
    voc::voice_structure structure;  // what the file held besides its sound; a one-block file none
    std::string format;              // what it held, without its name: "5 blocks, 8-bit mono, 11,111 Hz"
    // Refused as too long for one block alone: the frames it holds, where
    // they were counted, at rate_hz; 0 otherwise.
    uint64_t frames_beyond_block = 0;
};

// How far, as a fraction of the recording's rate, a pasted file's rate may
// lie from it and still be pasted as it is.
constexpr double PASTE_RATE_TOLERANCE = 0.005;
// Whether a sound at `rate_hz` pasted into a recording at `recording_hz` is
// resampled first.
bool paste_is_resampled(double rate_hz, double recording_hz);

// The refusal of a file that would not fit one block: of one whose samples
// were not counted, and of one of `samples` samples.
std::string too_many_samples(const std::string& shown_name);
std::string too_many_samples(const std::string& shown_name, uint64_t samples);
// The refusal of a file whose reading was `too_long` (of `frames` once
// converted, when they were counted), or gave no sound (for `error`: no
// `frames`) or none of its frames; empty when it can be converted.
std::string refusal_of_read(const std::string& shown_name, bool too_long, std::optional<uint64_t> frames,
                            const std::string& error);

// The conversion of `content`, the voice file shown as `shown_name`, read as
// it is wanted: it takes the memory of the converted file and little more.
// `paste_rate_hz` above 0: the rate of the recording a paste goes into.
// The note names what of the structure was kept and what dropped, as much as
// the status line holds: "WATER.VOC: 5 blocks, 8-bit mono, 11,111 Hz -> one
// block; kept: loop, 1 marker"; without any, it is "... -> one 8-bit mono
// block".
converted_file convert_voice_file(voc::byte_source& content, const std::string& shown_name, double paste_rate_hz = 0);
converted_file convert_voice_file(std::span<const uint8_t> content, const std::string& shown_name,
                                  double paste_rate_hz = 0);

// The one-block file of a whole decoded `sound`, made as the voice files'
// conversion makes it; `paste_rate_hz` as there. `sample_bits`: how many
// the samples had before they came in 16, which decides the dither.
struct one_block_conversion {
    std::vector<uint8_t> file;  // empty when refused
    bool resampled = false;     // brought to paste_rate_hz
    std::string refusal;        // too long for one block, or the resampler failed
};
one_block_conversion one_block_of(const voc::voice_sound& sound, int sample_bits, double paste_rate_hz,
                                  const std::string& shown_name);

// The note of a sound file with what of its loop and cue points
// (`structure`) was kept, as much as the status line holds: "...; kept:
// loop, 2 markers" after the first of `notes` (each shorter than the one
// before) that leaves room, then without the counts; the first alone where
// none does. For a paste what was dropped.
std::string with_structure_note(const std::vector<std::string>& notes, const voc::voice_structure& structure,
                                bool pasted);

// The note's end for a resampled paste: "resampled to 11,025 Hz".
std::string resampled_to(double rate_hz);

// The decoder seam (voice/decoders.h): what a file holds picks the reader
// that converts it.

// What a file is to one decoder.
enum class file_layout {
    other_kind,  // not a kind it reads: the next decoder is asked
    as_it_is,    // taken byte for byte, as the editor takes its own layout
    converted,   // converted by this decoder
};

// A reader of one kind of file, into the one-block layout. Both functions
// read `file`, of `size` bytes, from wherever it stands.
struct sound_decoder {
    file_layout (*layout_of)(FILE* file, uint64_t size);
    // A refusal when the file cannot be converted, naming it as `shown_name`.
    // `paste_rate_hz`: the recording's rate for a paste, else 0.
    converted_file (*convert)(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz);
};

// The voice files' decoder, first among the decoders (voice/decoders.h).
file_layout voice_layout_of(FILE* file, uint64_t size);
converted_file convert_voice_stream(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz);
