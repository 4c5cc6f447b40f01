#include "platform/dos/dos_file_common.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos_attributes.h"

namespace {

// Copies `size` bytes, no more: asking for more at a file-size limit equal
// to the size would fail though everything had been written.
bool copy_contents(int from, int to, off_t size) {
    // In the kernel where it can be: no trip through our memory, and a
    // shared extent on file systems that have them.
    while (size > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(size, off_t{1} << 30));
        ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, wanted, 0);
        if (copied > 0) {
            size -= copied;
            continue;
        }
        // The source grew shorter under us: what it holds has been copied.
        if (copied == 0) return true;
        if (errno == EINTR) continue;
        // Not between these two files (another file system, an old kernel):
        // what is left goes through a buffer.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
        break;
    }
    char block[65536];
    while (size > 0) {
        ssize_t got = ::read(from, block, static_cast<std::size_t>(std::min<off_t>(size, sizeof block)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!dos::write_all(to, block, static_cast<std::size_t>(got))) return false;
        size -= got;
    }
    return true;
}

// copy_file's temporary names: "COPY" and six letters or digits.
constexpr const char* COPY_TEMPORARY = "COPYXXXXXX.$$$";

}  // namespace

namespace dos {

bool write_all(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copy_within_file_size_limit(int from, int to, off_t size) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction previous;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    const bool copied = copy_contents(from, to, size);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    return copied;
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int create_copy_temporary(const std::string& directory, std::string* name) {
    std::string pattern = (directory.empty() ? std::string(".") : directory) + "/" + COPY_TEMPORARY;
    int fd = ::mkostemps(pattern.data(), static_cast<int>(TEMPORARY_EXTENSION.size()), O_CLOEXEC);
    if (fd < 0) return -1;
    mark_as_own(fd, pattern);
    *name = pattern;
    return fd;
}

bool refused_as_read_only(const struct ::stat& info) {
    if (!mode_is_read_only(info)) return false;
    errno = EACCES;
    return true;
}

bool refused_as_read_only(const std::string& path) {
    struct ::stat info;
    return ::stat(path.c_str(), &info) == 0 && refused_as_read_only(info);
}

int rename_resolved(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;

    // File systems without RENAME_NOREPLACE: a hard link fails on an
    // existing target just as well.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    if (errno == EEXIST || errno == ENOENT) return -1;
    // No hard links either (FAT and the like): test, then rename.
    struct ::stat info;
    if (::lstat(target.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : -1;
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

std::string lexical_absolute(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    return absolute.lexically_normal().string();
}

bool flushes_deferred = false;
std::vector<std::string> unflushed_files;

int flush_descriptor(int fd) {
    if (flushes_deferred) return 0;
    int flushed;
    while ((flushed = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return flushed;
}

std::string folder_of(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace dos
