#include "player_arguments.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "names/dos_path.h"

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
    if (!args.empty()) {
        parsed.help = args[0] == "--help" || args[0] == "-h";
        parsed.version = args[0] == "--version";
        if (parsed.help || parsed.version) return parsed;
    }
    for (std::string_view arg : args) {
        std::string file = names::with_default_extension(std::string(arg));
        if (!arg.starts_with('/') || names_a_file(names::resolve_dos_path(file))) {
            parsed.file = std::move(file);
            continue;
        }
        const std::string_view name = arg.substr(1, arg.find_first_of(" \t") - 1);
        if (name == "Q" || name == "q") parsed.quiet = true;
    }
    return parsed;
}

}  // namespace vplay
