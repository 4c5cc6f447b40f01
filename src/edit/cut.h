// C: a region of the waveform marked with a line and a box, then the clip
// actions on it.
#pragma once

void cut();

// A drag across the waveform in the window, from one column to another
// either way: the region between them marked as C would mark it (its start
// becomes C's marker), then the clip actions.
void cut_dragged(int from_column, int to_column);
