// DOS file services: streams opened and closed, new files of the
// program's own and temporary ones, each through name resolution.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_file_common.h"

namespace {

// Streams made by dos::tmpfile, with the absolute name to delete on close
// (absolute, so a change of directory in between does not matter).
std::map<FILE*, std::string>& temporary_files() {
    static std::map<FILE*, std::string> files;
    return files;
}

// The process that made temporary files; a child forked from it (a test's
// death test) that ends must not take them away from it.
pid_t temporary_files_owner = 0;

// Temporary files still open when the program ends go with it, as the C
// library's do: a key script that runs out, a fatal error or a signal may
// end the program while a window is open.
void remove_open_temporaries() {
    if (::getpid() != temporary_files_owner) return;
    for (const auto& [stream, name] : temporary_files()) ::unlink(name.c_str());
}

// The passes read whole recordings of up to 16 MB in pieces of 1000 bytes
// or one byte; with stdio's default 4 KiB buffer every fourth piece would be
// a system call. Streams opened for writing keep the default: a write fails
// only when its buffer goes to the disk, so a byte-by-byte copy that checks
// each byte notices a full disk where it always did.
constexpr std::size_t READ_BUFFER_SIZE = 64 * 1024;

// The buffers given to streams that dos::fopen opened, freed on close.
std::map<FILE*, std::unique_ptr<char[]>>& stream_buffers() {
    static std::map<FILE*, std::unique_ptr<char[]>> buffers;
    return buffers;
}

// tmpfile's names: "TMP" and a number up to this one.
constexpr unsigned LAST_TMPFILE_NUMBER = 65535;

std::string tmpfile_name(unsigned number) {
    return "TMP" + std::to_string(number) + std::string(dos::TEMPORARY_EXTENSION);
}

}  // namespace

namespace dos {

bool is_tmpfile_name(std::string_view name) {
    if (!name.ends_with(TEMPORARY_EXTENSION)) return false;
    name.remove_suffix(TEMPORARY_EXTENSION.size());
    if (!name.starts_with("TMP") || name.size() < 4 || name.size() > 8 || name[3] == '0') return false;
    const std::string_view number = name.substr(3);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoul(std::string(number)) <= LAST_TMPFILE_NUMBER;
}

FILE* fopen(const char* name, const char* mode) {
    const std::string path = resolve_path(name);
    const bool writing = std::strpbrk(mode, "wa+") != nullptr;
    if (writing && refused_as_read_only(path)) return nullptr;
    // Close-on-exec, so the player never inherits the program's files.
    std::string mode_text = mode;
    if (mode_text.find('e') == std::string::npos) mode_text += 'e';
    if (mode[0] != 'r') return std::fopen(path.c_str(), mode_text.c_str());

    // An existing file, as DOS opened one: a directory is not (reading it
    // would fail at the first read), and a FIFO is not waited for.
    const int fd = ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct ::stat info;
    const bool opened = ::fstat(fd, &info) == 0;
    if (!opened || S_ISDIR(info.st_mode)) {
        const int error = opened ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<char[]> buffer(new char[READ_BUFFER_SIZE]);
    if (std::setvbuf(stream, buffer.get(), _IOFBF, READ_BUFFER_SIZE) == 0) stream_buffers()[stream] = std::move(buffer);
    return stream;
}

int fclose(FILE* stream) {
    if (!stream) {
        errno = EBADF;
        return EOF;
    }
    auto& files = temporary_files();
    auto temporary = files.find(stream);
    auto& buffers = stream_buffers();
    auto buffer = buffers.find(stream);
    int result = std::fclose(stream);
    if (buffer != buffers.end()) buffers.erase(buffer);
    if (temporary != files.end()) {
        ::unlink(temporary->second.c_str());
        files.erase(temporary);
    }
    return result;
}

bool is_read_only(const char* name) {
    struct ::stat info;
    return ::lstat(resolve_path(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) && mode_is_read_only(info);
}

bool is_folder(const char* name) {
    struct ::stat info;
    return ::stat(resolve_path(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FILE* create_own_file(const char* name, read_only_file read_only) {
    const std::string path = resolve_path(name);
    if (read_only == read_only_file::kept && is_read_only(name)) {
        errno = EACCES;
        return nullptr;
    }
    // Only the name goes: a hard link's other names keep their file, a
    // symbolic link's target is not touched. Created exclusively, so that
    // whatever appears in between is never opened either.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    mark_as_own(fd, path);
    FILE* stream = ::fdopen(fd, "wb+");
    if (!stream) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    return stream;
}

FILE* tmpfile() {
    // Registered once the list exists, so that it runs before the list goes.
    static const bool removed_at_exit = (temporary_files(), std::atexit(remove_open_temporaries) == 0);
    (void)removed_at_exit;
    temporary_files_owner = ::getpid();
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    if (error) return nullptr;
    // Numbers are tried from 1 each time, so names are reused once closed;
    // O_EXCL makes sure an existing file is never taken over.
    for (unsigned number = 1; number <= LAST_TMPFILE_NUMBER; ++number) {
        std::string name = tmpfile_name(number);
        // A file of this name in another case counts as taken, as on DOS.
        if (resolve_path(name.c_str()) != name) continue;
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        mark_as_own(fd, name);
        FILE* stream = ::fdopen(fd, "wb+");
        if (!stream) {
            ::close(fd);
            ::unlink(name.c_str());
            return nullptr;
        }
        temporary_files()[stream] = (directory / name).string();
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace dos
