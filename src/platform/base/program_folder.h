// Where this program's executable lies.
#pragma once

#include <string>

// The folder of this program's executable, where the installed layout keeps
// the player and the window module; empty when it cannot be told.
std::string program_folder();
