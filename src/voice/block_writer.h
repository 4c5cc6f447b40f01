// A recording written back with its structure (voc/voice_structure.h): the
// blocks a looped, marked file came in, made again from the one-block
// working copy's samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "voc/voice_structure.h"
#include "voice/voice_file.h"

// The voice file of `samples` with `structure`, at the rate of `header`'s
// time-constant byte; `header` is the one-block file's, as the working copy
// holds it.
//
// With nothing of the structure to write, it is the one-block file: `header`
// as it is, the samples and the terminator. Otherwise `header`'s first 26
// bytes, then the samples as type 1 blocks split wherever the structure
// stands: the loop as a Repeat block (its count) before its first sample and
// an End-repeat block (length 0) after its last, each marker and text block
// where it stands, a silence block (as many as its length needs) for each
// silence still all 128 in the samples, and the terminator. Where several
// stand at one position, the End-repeat comes first, then the Repeat, the
// text blocks and the markers in their order: a point at the loop's start
// lies inside it, one at its end after it. A structure reaching past the
// samples is taken as clamped to them.
std::vector<uint8_t> voice_file_with_structure(std::span<const uint8_t, HEADER_SIZE> header,
                                               std::span<const uint8_t> samples, const voc::voice_structure& structure);
