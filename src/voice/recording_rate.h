// The rate the recording plays at. The time-constant byte only comes near
// the rate of a file made elsewhere (11,025 Hz gets byte 165, 10,989 Hz), so
// the file's own rate is kept from the moment it was opened and counts for
// as long as the recording keeps that byte and that name; after M, N or an
// undo back past the opening, the byte's rate counts.
#pragma once

#include <cstdint>

// At start-up and Load, once the recording is drawn: the rate of the file
// it was converted from, or 0 when its byte tells its rate.
void remember_opened_rate(uint32_t rate_hz);

// Samples a second, for resampling: the opened rate while it counts, else
// 1,000,000 / (256 - byte).
double recording_rate_hz();

// The same in whole hertz, for a file's header.
uint32_t recording_rate_rounded_hz();

// Samples a second for a time-constant byte, unrounded.
double byte_rate_hz(uint8_t time_constant);
