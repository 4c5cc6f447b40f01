// The player's command tail.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vplay {

struct player_arguments {
    bool help = false;                // --help or -h
    bool version = false;             // --version
    bool quiet = false;               // /Q: no banner
    std::optional<std::string> file;  // the last argument that is not a switch
};

// --help, -h and --version are taken only as the first argument, and then
// nothing else is read. Arguments beginning with "/" are switches; only the
// part before the first blank counts, which is how "/Q > NUL" arrives as one
// argument from a caller that runs no command interpreter. Switches other
// than /Q are ignored, as is case. An argument that begins with "/" but
// names an existing file (a Linux path) is that file. The file gets ".VOC"
// when it holds no '.', as the editor's do.
player_arguments parse_player_arguments(std::span<const std::string_view> args);

}  // namespace vplay
