// The bell: a short tone queued on SDL's audio device, which is opened at
// the first ring. Without a device the bell is silent.
#pragma once

#include <cstdint>
#include <vector>

// One ring as 16-bit mono samples at sample_rate: an 880 Hz square wave for
// 150 ms, then 50 ms of silence so that bells in a row stay apart.
std::vector<int16_t> bell_samples(int sample_rate);

// Queues one ring and returns at once.
void bell_ring();
// Closes the audio device, if it was opened.
void bell_close();
