// WAV files as Save and the clip's Save write them for a name ending in
// ".WAV": RIFF WAVE, 8-bit unsigned mono PCM, the recording's samples as
// they are, and a pad byte after an odd number of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voc/voice_structure.h"

// Whether `name` is saved as a WAV: it ends in ".WAV", in any case.
bool is_wav_name(const std::string& name);

// The 44 bytes before the samples of such a file.
std::vector<uint8_t> wav_header(uint32_t rate_hz, uint32_t samples);

// Writes the samples of the one-block voice file `voice_path` (from byte 32
// up to its terminator) as the WAV file `wav_path`, a new file of the
// editor's own. False, with nothing left under `wav_path`, when a read or a
// write fell short. A loop or markers in `structure` go in as its smpl
// loop and cue points (sound/sound_file.h); without them it is these 44
// bytes, the samples and the pad byte.
bool write_wav(const char* voice_path, const char* wav_path, uint32_t rate_hz,
               const voc::voice_structure& structure = {});
