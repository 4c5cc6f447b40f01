// Voice files in layouts other than the editor's one block of 8-bit mono
// samples, converted into that layout when the editor takes them in: the
// working copy at start-up and Load, the pasted file at Paste. The user's
// file is only read.
//
// The conversion: the shared reader's decoding (every block type and coding,
// a repeated stretch once, everything at the highest rate by linear
// interpolation), stereo made mono as the average of the two 16-bit
// channels rounded down, each 16-bit sample s stored as (s >> 8) + 128 (an
// 8-bit sample comes through unchanged), the time-constant byte whose rate
// lies nearest the sound's, and the header sox writes for this layout.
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

// The time-constant byte whose rate, 1,000,000 / (256 - byte), lies nearest
// `rate_hz`; the lower byte when two are as near.
uint8_t nearest_time_constant(uint32_t rate_hz);

// The whole one-block file for `samples`.
std::vector<uint8_t> one_block_file(uint8_t time_constant, std::span<const uint8_t> samples);

struct converted_file {
    std::vector<uint8_t> file;  // the one-block file; empty when refused
    std::string refusal;        // why it cannot be converted, naming the file
    std::string note;           // what was converted, for the status line
    uint32_t rate_hz = 0;       // the rate the file was made at, which the byte only comes near
};

// A 16-bit sample in 8 bits: (s >> 8) + 128.
constexpr uint8_t eight_bit_sample(int16_t sample) { return static_cast<uint8_t>((sample >> 8) + 128); }

// The refusal of a file that would not fit one block.
std::string too_many_samples(const std::string& shown_name);
// The refusal of a file whose reading was `too_long`, or gave no `sound`
// (for `error`) or one without a frame; empty when it can be converted.
std::string refusal_of_read(const std::string& shown_name, bool too_long, const std::optional<voc::voice_sound>& sound,
                            const std::string& error);

// The conversion of `content`, the whole file shown as `shown_name`.
converted_file convert_voice_file(std::span<const uint8_t> content, const std::string& shown_name);

enum class copy_outcome { made, refused, failed };

struct editable_copy {
    copy_outcome outcome = copy_outcome::failed;
    std::string message;  // the refusal; or, when converted, the note for the status line
};

// Makes `target`, the working copy or the scratch file that becomes it, from
// the user's file `source`: a byte copy as dos::copy_file makes it, or the
// converted file, written as the scratch file and put in place the same way.
// `failed` means the copy or the write did not succeed; nothing was made.
editable_copy make_editable_copy(const char* source, const char* target, const std::string& shown_name);

// The pasted file: when its layout is converted, `pasted` is replaced by a
// temporary file (deleted when closed) holding the conversion, info's size
// becomes that file's, and `note` says what was converted. False, with the
// refusal shown on the status line and `pasted` closed, when it cannot be.
bool take_converted_paste(const std::string& name, FILE*& pasted, std::string& note);

// After the main screen is drawn: the note in light grey for two seconds, then
// the status line cleared. Nothing when the note is empty.
void show_conversion_note(const std::string& note);
