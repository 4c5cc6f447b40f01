// A drive prefix such as "C:" is not treated specially: Linux has no drives,
// so it stays an ordinary (and normally absent) path component and the name
// simply matches nothing, as a missing drive would on DOS.
#include "names/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "names/letter_case.h"

namespace names {
namespace {

// The name part (before the last ".") and the extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// How well an entry of a directory matches a component: lower is better.
enum match : int { typed_name_any_extension = 1, upper_cased = 2, ignoring_case = 3, none = 4 };

match how_matched(std::string_view entry, std::string_view component, const std::string& upper) {
    if (!same_ignoring_case(entry, component)) return none;
    // The extension may be the ".VOC" the program added to the typed name.
    const auto [entry_name, entry_extension] = split_extension(entry);
    const auto [typed_name, typed_extension] = split_extension(component);
    if (entry_name == typed_name) return typed_name_any_extension;
    if (entry == upper) return upper_cased;
    return ignoring_case;
}

// The on-disk spelling of `component` inside `directory`. The spelling as
// given comes first; then the name part as given with its extension in any
// case; then the spelling upper-cased; then the first case-insensitive
// match in byte order.
std::optional<std::string> find_component(const std::string& directory, const std::string& component) {
    const std::string dir = directory.empty() ? "." : directory;
    struct stat info;
    // Checked before listing, so a directory that may be searched but not
    // read still finds exact names.
    if (::lstat((dir + "/" + component).c_str(), &info) == 0) return component;

    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return std::nullopt;
    const std::string upper = upper_case_utf8(component);
    std::optional<std::string> best;
    match best_match = none;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        const match matched = how_matched(name, component, upper);
        if (matched < best_match || (matched == best_match && matched != none && name < *best)) {
            best = std::move(name);
            best_match = matched;
        }
    }
    ::closedir(listing);
    return best;
}

}  // namespace

std::string resolve_dos_path(std::string_view dos_name) {
    std::string name(dos_name);
    std::replace(name.begin(), name.end(), '\\', '/');

    std::string resolved;
    if (!name.empty() && name.front() == '/') resolved = "/";
    auto append = [&resolved](std::string_view part) {
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        resolved += part;
    };
    // Each component is looked up only while everything before it exists;
    // from the first that matches nothing on, the rest is taken as given.
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string component = name.substr(start, end - start);
        const std::size_t component_start = start;
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            append(component);
            continue;
        }
        std::optional<std::string> found = find_component(resolved, component);
        if (!found) {
            append(std::string_view(name).substr(component_start));
            return resolved;
        }
        append(*found);
    }
    if (resolved.empty() && !name.empty()) resolved = ".";
    // A trailing separator still says "a directory".
    if (!name.empty() && name.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

std::string with_default_extension(std::string name) {
    if (name.find('.') == std::string::npos) name += ".VOC";
    return name;
}

}  // namespace names
