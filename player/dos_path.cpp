/*
 * Turns a DOS-style name into an on-disk path by walking it left to right. The path resolved so
 * far is the directory in which the next component is looked up, so a corrected spelling carries
 * into later lookups.
 */
#include "dos_path.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vplay {
namespace {

namespace fs = std::filesystem;

// Folds ASCII letters only; other bytes must match exactly, whatever the locale.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> find_component(const fs::path& directory, const std::string& component) {
    std::error_code error;
    // Tried before listing, so a directory that may be searched but not read
    // still finds exact names.
    if (fs::exists(fs::symlink_status(directory / component, error))) return component;

    std::optional<std::string> first;
    // Directory order is unspecified, so the smallest name wins: for "song.voc", "SONG.VOC" beats
    // "Song.voc". An error ends the listing and keeps any match already found.
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (same_ignoring_case(name, component) && (!first || name < *first)) first = std::move(name);
    }
    return first;
}

}  // namespace

std::string resolve_dos_path(std::string_view dos_name) {
    std::string name(dos_name);
    std::replace(name.begin(), name.end(), '\\', '/');

    std::string resolved = !name.empty() && name.front() == '/' ? "/" : "";
    auto append = [&resolved](std::string_view part) {
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        resolved += part;
    };
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string component = name.substr(start, end - start);
        if (!component.empty() && component != ".") {
            // Kept without a lookup, since directory listings leave out "..".
            if (component == "..") {
                append(component);
            } else if (auto found = find_component(resolved.empty() ? "." : resolved, component)) {
                append(*found);
            } else {
                // Nothing can be listed below a missing component, so the remainder is appended in
                // one piece.
                append(std::string_view(name).substr(start));
                return resolved;
            }
        }
        start = end + 1;
    }
    // Empty for names such as "" or ".", which come back as given.
    return resolved.empty() ? std::string(dos_name) : resolved;
}

}  // namespace vplay
