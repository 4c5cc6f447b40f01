// P: another voice file's samples put into the recording at a marked column.
#pragma once

#include <string>

// Marks the column, asks for the name and pastes when one is given.
void paste();

// Writes the working copy with the samples of the file `name` (".VOC" is
// added to it when it has no dot) in front of the position of paste_x into
// the scratch file, and makes that the working copy.
void pastefile(std::string& name);
