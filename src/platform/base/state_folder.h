// Where the editor keeps what is its own rather than a folder's: under
// $XDG_STATE_HOME/keldar, ~/.local/state/keldar by default.
#pragma once

#include <filesystem>
#include <string>

// The user's home folder: $HOME, or the password database's.
std::filesystem::path home_folder();
// $XDG_STATE_HOME/keldar for an absolute XDG_STATE_HOME, or its default.
std::filesystem::path keldar_state_folder();
// A folder as the user knows it: the home folder as "~".
std::string folder_as_shown(const std::filesystem::path& folder);
