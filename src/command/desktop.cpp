#include "command/desktop.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace {

fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

// An absolute XDG_STATE_HOME, or its default.
fs::path state_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return state;
    return home_folder() / ".local" / "state";
}

// A folder as the user knows it: the home folder as "~".
std::string shown(const fs::path& folder) {
    const std::string home = home_folder().lexically_normal().string();
    std::string text = folder.lexically_normal().string();
    if (home != "/" && text.starts_with(home) && (text.size() == home.size() || text[home.size()] == '/'))
        text = "~" + text.substr(home.size());
    return text;
}

}  // namespace

void change_to_home_folder() {
    std::error_code error;
    fs::current_path(home_folder(), error);
}

std::string unwritable_folder_reason() {
    if (::access(".", W_OK | X_OK) == 0) return "";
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
    const fs::path own = state_folder() / "keldar" / folder.relative_path();
    fs::create_directories(own, error);
    if (error || ::access(own.c_str(), W_OK | X_OK) != 0) return "";
    fs::current_path(own, error);
    if (error) return "";
    if (!file->empty() && !file->starts_with('/')) *file = (folder / *file).string();
    return dos::shown_name("Working in " + shown(own) + ": " + shown(folder) + " cannot be written.");
}
