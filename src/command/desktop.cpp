/*
 * Picks the folder the editor works in by changing the process's current folder, from which later
 * relative names are taken. A folder that cannot be written is swapped for one under the state
 * folder, while unwritable_folder_reason only tests and explains.
 */
#include "command/desktop.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/base/state_folder.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

void change_to_home_folder() {
    std::error_code error;
    fs::current_path(home_folder(), error);
}

std::string unwritable_folder_reason() {
    if (::access(".", W_OK | X_OK) == 0) return "";
    // Saved at once, because current_path may overwrite errno.
    const int reason = errno;
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    return (error ? std::string(".") : folder.string()) + ": " + std::strerror(reason);
}

std::string leave_unwritable_folder(std::string* file) {
    if (::access(".", W_OK | X_OK) == 0) return "";
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    if (error) return "";
    // One for each folder, so that two folders' recordings do not share a
    // working copy, and the lock still holds one editor to each.
    const fs::path own = keldar_state_folder() / folder.relative_path();
    fs::create_directories(own, error);
    if (error || ::access(own.c_str(), W_OK | X_OK) != 0) return "";
    fs::current_path(own, error);
    if (error) return "";
    // Done only after the change has succeeded, so an early return leaves the name as given:
    // `a.voc` in /mnt/cd becomes /mnt/cd/a.voc, and an empty name stays empty.
    if (!file->empty() && !file->starts_with('/')) *file = (folder / *file).string();
    return dos::shown_name("Working in " + folder_as_shown(own) + ": " + folder_as_shown(folder) +
                           " cannot be written.");
}
