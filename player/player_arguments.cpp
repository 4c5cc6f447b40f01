/*
 * Turns the command line into settings, and those, with the sound's length and loop, into the
 * order in which frames are played. Parsing does not stop at a bad number but records the first
 * complaint, so a caller looks at the error before using the rest. The range is cut to the sound
 * before a loop is laid over it.
 */
#include "player_arguments.h"

#include <algorithm>
#include <charconv>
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
    // With an error code given, a failed lookup is reported instead of thrown, and the word then
    // counts as a switch.
    const auto status = std::filesystem::status(std::filesystem::path(arg), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The whole number after `option` in `arg`, digits only.
std::optional<uint64_t> option_number(std::string_view arg, std::string_view option) {
    const std::string_view digits = arg.substr(option.size());
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character that is no digit, so "12x" is caught by the end check;
    // a number too large for 64 bits sets the error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

player_arguments parse_player_arguments(std::span<const std::string_view> args) {
    player_arguments parsed;
    if (!args.empty()) {
        // Looked for in the first word only; the words after it are then left unread.
        parsed.help = args[0] == "--help" || args[0] == "-h";
        parsed.version = args[0] == "--version";
        if (parsed.help || parsed.version) return parsed;
    }
    for (std::string_view arg : args) {
        bool taken = false;
        for (auto [option, value] :
             {std::pair{from_option, &parsed.from_sample}, std::pair{samples_option, &parsed.sample_count}}) {
            if (!arg.starts_with(option)) continue;
            taken = true;
            *value = option_number(arg, option);
            // A later valid number replaces the value but leaves the error standing.
            if (!*value && parsed.error.empty())
                parsed.error = std::string(option.substr(0, option.size() - 1)) +
                               " wants a whole number of samples, not \"" + std::string(arg.substr(option.size())) +
                               "\"";
        }
        if (taken) continue;
        std::string file = names::with_default_extension(std::string(arg));
        if (!arg.starts_with('/') || names_a_file(names::resolve_dos_path(file))) {
            // With several files named, the last one counts.
            parsed.file = std::move(file);
            continue;
        }
        // The name ends at the first blank, so "/Q x" in one word still gives "Q"; unknown
        // switches are ignored.
        const std::string_view name = arg.substr(1, arg.find_first_of(" \t") - 1);
        if (name == "Q" || name == "q") parsed.quiet = true;
    }
    return parsed;
}

frame_range requested_range(const player_arguments& arguments, uint64_t frames) {
    frame_range range;
    range.first = std::min(arguments.from_sample.value_or(0), frames);
    // Of 100 frames, 20 asked for from 90 give 10; a start at 150 becomes 100 with a count of 0.
    range.count = std::min(arguments.sample_count.value_or(frames), frames - range.first);
    return range;
}

std::optional<uint64_t> playing_order::frames_heard() const {
    if (!loops()) return range.count;
    if (endless) return std::nullopt;
    // The range already holds one pass of the loop: 100 frames with 20 to 50 repeated twice make
    // 100 + 2 * 30 = 160.
    return range.count + repeats * (loop_end - loop_start);
}

playing_order order_to_play(const player_arguments& arguments, uint64_t frames,
                            const std::optional<voc::voice_loop>& loop) {
    playing_order order{.range = requested_range(arguments, frames)};
    // Judged by the options being present, so even "--from=0" plays without the loop.
    const bool whole = !arguments.from_sample && !arguments.sample_count;
    // A loop reaching past the sound is left out, because playback copies samples right up to its
    // end.
    if (whole && loop && loop->start < loop->end && loop->end <= frames) {
        order.loop_start = loop->start;
        order.loop_end = loop->end;
        order.endless = loop->count == voc::endless_repeat;
        order.repeats = loop->count;
    }
    return order;
}

}  // namespace vplay
