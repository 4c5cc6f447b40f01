// Sound files that are not voice files (WAV, AIFF, FLAC, Ogg Vorbis, Opus,
// MP3, ...), converted into the one-block layout when the editor takes them
// in, as voice files in other layouts are.
//
// The rule: the samples as the shared sound reader gives them in 16 bits
// (voice files' conversion reads the same way), a file of more than one
// channel made mono as the average of its channels rounded down, each 16-bit
// sample s stored as 128 + round(s / 256), so that an 8-bit unsigned mono
// file keeps its bytes; the time-constant byte whose rate lies nearest the
// file's. A paste is resampled, and a file of more than 8 bits dithered under
// /D, as voice/conversion.h says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "voice/conversion.h"

// The sound files' decoder (voice/decoders.h): whether `file` is one, and
// its conversion, read from its start.
file_layout sound_file_layout(FILE* file, uint64_t size);
converted_file convert_sound_stream(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz);

// The conversion of the sound file `file` of `frames` frames, resampled to
// `rate_hz`, a rate the time-constant byte gives exactly, which its header
// then carries: a file too long for one block, opened at a lower rate.
converted_file convert_sound_stream_at(FILE* file, uint64_t frames, const std::string& shown_name, double rate_hz);

// The conversion of the complete contents of a file, shown as `shown_name`;
// nullopt when it is no sound file. `paste_rate_hz` as for the decoder.
std::optional<converted_file> convert_sound_file(std::span<const uint8_t> file, const std::string& shown_name,
                                                 double paste_rate_hz = 0);

// "+0.8 %", "-1.4 %", "0.0 %": how far `rate_hz` lies from `wanted_hz`.
std::string rate_deviation(double rate_hz, double wanted_hz);

// What the existing file `name` holds beyond one 8-bit mono block, as
// "16-bit stereo", when it is a sound file of more channels or bits; empty
// otherwise. Saving over it loses the rest.
std::string richer_than_eight_bit_mono(const char* name);
