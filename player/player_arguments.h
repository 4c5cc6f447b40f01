// The player's command tail.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vplay {

struct player_arguments {
    bool quiet = false;               // /Q: no banner
    std::optional<std::string> file;  // the last argument that is not a switch
};

// Arguments beginning with "/" are switches; only the part before the first
// blank counts, which is how "/Q > NUL" arrives as one argument from a
// caller that runs no command interpreter. Switches other than /Q are
// ignored, as is case. An argument that begins with "/" but names an
// existing file (a Linux path) is that file.
player_arguments parse_player_arguments(std::span<const std::string_view> args);

}  // namespace vplay
