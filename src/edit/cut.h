// C: a region of the waveform marked with a line and a box, then the clip
// actions on it.
#pragma once

void cut();
