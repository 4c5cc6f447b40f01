// Sound files of other formats made for a test, by sox or by libsndfile
// itself, and the library's own decoding of them to hold results against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

// Runs `sox` with `arguments` (made in `dir`); false when it failed.
bool run_sox(const fs::path& dir, const std::string& arguments);

// A file written by libsndfile: `format` is its SF_FORMAT_* major and sub
// format, the samples interleaved.
void write_with_libsndfile(const fs::path& file, int format, int rate_hz, int channels,
                           const std::vector<int16_t>& samples);

// What the library decodes a file to: its integer codings through its own
// 16-bit reading, floating-point and lossy ones as numbers from -1 to 1
// times 32,768, rounded down and held to 16 bits.
struct library_decoding {
    int rate_hz = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};
library_decoding decode_with_libsndfile(const fs::path& file);

// A 16-bit sample in 8 bits, worked by hand: 128 + round(s / 256), halves
// away from the centre, held within 0 to 255.
uint8_t nearest_eight_bits(int sixteen);

// A test signal: `frames` frames of `channels` channels, each channel a
// different tone near full scale.
std::vector<int16_t> test_tones(int frames, int channels);
