// A drive prefix such as "C:" is not treated specially: Linux has no drives,
// so it stays an ordinary (and normally absent) path component and the name
// simply matches nothing, as a missing drive would on DOS.
#include "names/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace names {
namespace {

// The on-disk spelling of `component` inside `directory`: the exact name if
// it exists, otherwise the first case-insensitive match in byte order.
std::optional<std::string> find_component(const std::string& directory, const std::string& component) {
    const std::string dir = directory.empty() ? "." : directory;
    struct stat info;
    // Checked before listing, so a directory that may be searched but not
    // read still finds exact names.
    if (::lstat((dir + "/" + component).c_str(), &info) == 0) return component;

    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (::strcasecmp(name.c_str(), component.c_str()) == 0 && (!best || name < *best)) best = std::move(name);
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

}  // namespace names
