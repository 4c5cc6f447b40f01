#pragma once

// N: asks for a rate in hertz and resamples the recording to the rate of
// the time-constant byte nearest it, a pass like R's.
void resample_recording();
