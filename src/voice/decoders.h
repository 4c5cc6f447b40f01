// Which reader converts a file: the decoders, each a sound_decoder
// (voice/conversion.h), asked in turn. A new format is one more decoder in
// the table in decoders.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "voice/conversion.h"

struct decoded_file {
    bool converted = false;     // false: taken byte for byte
    converted_file conversion;  // when converted
};

// What becomes of `file`: the decoders are asked in turn and the first that
// knows its kind decides (the voice files' own first); a file none of them
// knows is taken byte for byte, as the DOS editor took every file.
// `paste_rate_hz`: the recording's rate for a paste, else 0.
decoded_file decode_file(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz = 0);

// Whether decode_file would take `file` byte for byte, without converting it.
bool taken_byte_for_byte(FILE* file, uint64_t size);
