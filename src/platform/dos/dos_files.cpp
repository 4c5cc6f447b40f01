// DOS file services by name: status, delete, rename, copy, link and
// folders, each through name resolution.

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_common.h"

namespace {

// File sizes are 32-bit in this program; anything larger reads as the
// largest size it can hold rather than wrapping to a negative one.
int32_t saturated_size(off_t size) {
    return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(size);
}

}  // namespace

namespace dos {

// Directories and other entries succeed too, as DOS stat does for
// directories; only regular files have a size.
int stat(const char* name, file_status* status) {
    struct ::stat info;
    if (::stat(resolve_path(name).c_str(), &info) != 0) return -1;
    status->st_size = S_ISREG(info.st_mode) ? saturated_size(info.st_size) : 0;
    return 0;
}

// unlink(2) already refuses directories.
int unlink(const char* name) {
    const std::string path = resolve_path(name);
    if (refused_as_read_only(path)) return -1;
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int rename(const char* from, const char* to) {
    const std::string target = resolve_path(to);
    if (rename_resolved(resolve_path(from), target) != 0) return -1;
    renamed_to(target);
    return 0;
}

int replace_file(const char* from, const char* to) {
    const std::string target = resolve_path(to);
    if (refused_as_read_only(target) || ::rename(resolve_path(from).c_str(), target.c_str()) != 0) return -1;
    renamed_to(target);
    return 0;
}

int copy_file(const char* from, const char* to) {
    const std::string source = resolve_path(from);
    const std::string target = resolve_path(to);

    // Without blocking, so that a FIFO cannot hold the program up: it has
    // no size, and nothing of it is copied.
    int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return -1;
    struct ::stat source_info;
    if (::fstat(in, &source_info) != 0) {
        ::close(in);
        return -1;
    }
    std::string temporary;
    std::size_t slash = target.rfind('/');
    int out = create_copy_temporary(slash == std::string::npos ? "" : target.substr(0, slash + 1), &temporary);
    if (out < 0) {
        ::close(in);
        return -1;
    }

    bool copied = copy_within_file_size_limit(in, out, source_info.st_size);
    copied = ::fchmod(out, new_file_mode()) == 0 && copied;
    copied = ::close(out) == 0 && copied;
    ::close(in);
    if (copied && ::rename(temporary.c_str(), target.c_str()) == 0) {
        renamed_to(target);
        return 0;
    }
    int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return -1;
}

namespace {

// Where a name leads, and the file there if there is one.
struct reached_file {
    std::string path;
    bool exists;
    struct ::stat info;
};

reached_file reach(const char* name) {
    reached_file reached{resolve_path(name), false, {}};
    reached.exists = ::stat(reached.path.c_str(), &reached.info) == 0;
    return reached;
}

bool same(const reached_file& first, const reached_file& second) {
    if (first.exists && second.exists)
        return first.info.st_dev == second.info.st_dev && first.info.st_ino == second.info.st_ino;
    if (first.exists || second.exists) return false;
    // Neither exists yet: once one is made, the other name resolves to it
    // if the two differ only in case.
    return ::strcasecmp(lexical_absolute(first.path).c_str(), lexical_absolute(second.path).c_str()) == 0;
}

}  // namespace

bool same_file(const char* a, const char* b) { return same(reach(a), reach(b)); }

int same_file_among(const char* name, const std::vector<const char*>& others) {
    const reached_file first = reach(name);
    for (std::size_t i = 0; i < others.size(); ++i)
        if (same(first, reach(others[i]))) return static_cast<int>(i);
    return -1;
}

int move_file(const char* from, const char* to) {
    const std::string source = resolve_path(from);
    struct ::stat info;
    if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || refused_as_read_only(info)) return -1;
    const std::string target = resolve_path(to);
    if (rename_resolved(source, target) != 0) return -1;
    renamed_to(target);
    return 0;
}

int link_file(const char* from, const char* to) {
    const std::string source = resolve_path(from);
    struct ::stat info;
    if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return ::link(source.c_str(), resolve_path(to).c_str()) == 0 ? 0 : -1;
}

int mkdir(const char* name) { return ::mkdir(resolve_path(name).c_str(), 0700) == 0 ? 0 : -1; }

int remove_folder(const char* name) {
    const std::string path = resolve_path(name);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path)) ? 0 : -1;
}

}  // namespace dos
