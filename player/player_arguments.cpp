#include "player_arguments.h"

#include <filesystem>
#include <system_error>

namespace vplay {
namespace {

// A Linux path also begins with "/"; one that names something other than a
// folder is the file, not a switch.
bool names_a_file(std::string_view arg) {
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(arg), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

player_arguments parse_player_arguments(std::span<const std::string_view> args) {
    player_arguments parsed;
    for (std::string_view arg : args) {
        if (!arg.starts_with('/') || names_a_file(arg)) {
            parsed.file = std::string(arg);
            continue;
        }
        const std::string_view name = arg.substr(1, arg.find_first_of(" \t") - 1);
        if (name == "Q" || name == "q") parsed.quiet = true;
    }
    return parsed;
}

}  // namespace vplay
