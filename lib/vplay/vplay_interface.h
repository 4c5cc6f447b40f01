// How the editor asks VPLAY.EXE for a stretch of a recording and hears
// where it has got to: the options and the environment variable both sides
// spell.
#pragma once

#include <string_view>

namespace vplay {

// "--from=N": the first sample frame played, counted from 0.
inline constexpr std::string_view from_option = "--from=";
// "--samples=N": how many frames at most.
inline constexpr std::string_view samples_option = "--samples=";
// "--repeat": the stretch played over and over until the player is stopped.
inline constexpr std::string_view repeat_option = "--repeat";

// The environment variable that names the descriptor, inherited from the
// caller, to which the player writes the frame it has handed to the sound
// device: decimal, one a line, growing, the last one the stretch's end.
inline constexpr const char* position_descriptor_variable = "VPLAY_POSITION_FD";

}  // namespace vplay
