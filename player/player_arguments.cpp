#include "player_arguments.h"

namespace vplay {

player_arguments parse_player_arguments(std::span<const std::string_view> args) {
    player_arguments parsed;
    for (std::string_view arg : args) {
        if (!arg.starts_with('/')) {
            parsed.file = std::string(arg);
            continue;
        }
        const std::string_view name = arg.substr(1, arg.find_first_of(" \t") - 1);
        if (name == "Q" || name == "q") parsed.quiet = true;
    }
    return parsed;
}

}  // namespace vplay
