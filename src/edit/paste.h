// P: another voice file's samples put into the recording at a marked point.
#pragma once

#include <cstdint>
#include <string>

// Marks the point, asks for the name and pastes when one is given.
void paste();

// Writes the working copy with the samples of the file `name` (".VOC" is
// added to it when it has no dot) in front of sample `position` into the
// scratch file, and makes that the working copy.
void pastefile(std::string& name, int64_t position);
