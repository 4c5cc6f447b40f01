// Sound files that are not voice files (WAV, AIFF, FLAC, Ogg Vorbis, Opus,
// MP3, ...), converted into the one-block layout when the editor takes them
// in, as voice files in other layouts are.
//
// The rule: the samples as the shared sound reader gives them in 16 bits
// (voice files' conversion reads the same way), a file of more than one
// channel made mono as the average of its channels rounded down, each 16-bit
// sample s stored as (s >> 8) + 128, so that an 8-bit unsigned mono file
// keeps its bytes; the time-constant byte whose rate lies nearest the file's.
// A pasted file whose rate differs from the recording's by more than 0.5 %
// is first resampled to the recording's rate (voice/resampler.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "voice/conversion.h"

// How far, as a fraction of the recording's rate, a pasted file's rate may
// lie from it and still be pasted as it is.
constexpr double PASTE_RATE_TOLERANCE = 0.005;

// The conversion of `stream`, read from its start, shown as `shown_name`;
// nullopt when it is no sound file. `resample_to_hz`, when above 0: the rate
// of the recording a paste goes into.
std::optional<converted_file> convert_sound_file(FILE* stream, const std::string& shown_name,
                                                 double resample_to_hz = 0);
// The same over the complete contents of a file.
std::optional<converted_file> convert_sound_file(std::span<const uint8_t> file, const std::string& shown_name,
                                                 double resample_to_hz = 0);

// Whether a sound at `rate_hz` pasted into a recording at `recording_hz` is
// resampled first.
bool paste_is_resampled(double rate_hz, double recording_hz);

// "+0.8 %", "-1.4 %", "0.0 %": how far `rate_hz` lies from `wanted_hz`.
std::string rate_deviation(double rate_hz, double wanted_hz);

// What the existing file `name` holds beyond one 8-bit mono block, as
// "16-bit stereo", when it is a sound file of more channels or bits; empty
// otherwise. Saving over it loses the rest.
std::string richer_than_eight_bit_mono(const char* name);
