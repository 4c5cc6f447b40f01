/*
 * Derives folders from the environment anew at each call and creates none of them.
 */
#include "platform/base/state_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

fs::path keldar_state_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // An unset, empty or relative XDG_STATE_HOME falls back to the home folder's default.
    return (state && *state == '/' ? fs::path(state) : home_folder() / ".local" / "state") / "keldar";
}

std::string folder_as_shown(const fs::path& folder) {
    const std::string home = home_folder().lexically_normal().string();
    std::string text = folder.lexically_normal().string();
    // The prefix must end at a path boundary: with home /home/user, /home/user/x becomes ~/x but
    // /home/user2 stays whole.
    if (home != "/" && text.starts_with(home) && (text.size() == home.size() || text[home.size()] == '/'))
        text = "~" + text.substr(home.size());
    return text;
}
