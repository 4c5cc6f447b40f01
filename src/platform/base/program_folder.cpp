/*
 * Resolves the /proc/self/exe link, so it relies on Linux; the error code avoids an exception.
 */
#include "platform/base/program_folder.h"

#include <filesystem>
#include <system_error>

std::string program_folder() {
    std::error_code error;
    const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : own.parent_path().string();
}
