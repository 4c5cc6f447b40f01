/*
 * Chooses between two rates: the one remembered at opening, and the one worked out from the
 * time-constant byte in sound_header. Both recording rate functions ask opened_rate_counts, so
 * they switch from one to the other together.
 */
#include "voice/recording_rate.h"

#include <string>

#include "state/globals.h"
#include "voc/voice_reader.h"
#include "voice/voice_file.h"

namespace {

uint32_t opened_rate_hz = 0;
uint8_t opened_time_constant = 0;
std::string opened_name;

bool opened_rate_counts() {
    return opened_rate_hz != 0 && sound_header[TIME_CONSTANT_AT] == opened_time_constant && filename == opened_name;
}

}  // namespace

void remember_opened_rate(uint32_t rate_hz) {
    opened_rate_hz = rate_hz;
    opened_time_constant = sound_header[TIME_CONSTANT_AT];
    opened_name = filename;
}

// The divisor runs from 256 down to 1 and so is never zero: byte 0 gives 3906.25 Hz, byte 255
// gives 1,000,000.
double byte_rate_hz(uint8_t time_constant) { return 1e6 / (256 - time_constant); }

double recording_rate_hz() {
    return opened_rate_counts() ? opened_rate_hz : byte_rate_hz(sound_header[TIME_CONSTANT_AT]);
}

uint32_t recording_rate_rounded_hz() {
    return opened_rate_counts() ? opened_rate_hz : voc::byte_time_constant_rate(sound_header[TIME_CONSTANT_AT]);
}
