// What makes a change survive a power cut: a file and a folder flushed,
// and a file written whole or not at all.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_common.h"

namespace {

// Opens a path, syncs it and closes it, or returns 0 without opening it once flushes are deferred,
// so that even a missing file succeeds then; the whole-file write syncs its scratch copy, renames
// it over the target, then syncs the folder.
int flush_path(const std::string& path, int flags) {
    if (dos::flushes_deferred) return 0;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flushed = dos::flush_descriptor(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed == 0 ? 0 : -1;
}

}  // namespace

namespace dos {

void defer_flushes() { flushes_deferred = true; }

const std::vector<std::string>& deferred_flushes() { return unflushed_files; }

int flush_file(const char* name) { return flush_path(resolve_path(name), O_RDONLY); }

int flush_folder_of(const char* name) { return flush_path(folder_of(resolve_path(name)), O_RDONLY | O_DIRECTORY); }

int write_whole_file(const char* name, const std::string& contents) {
    const std::string target = resolve_path(name);
    const std::string folder = folder_of(target);
    std::string temporary;
    // Made in the target's own folder, since rename cannot cross file systems.
    const int out = create_copy_temporary(folder, &temporary);
    if (out < 0) return -1;
    bool written = write_all(out, contents.data(), contents.size()) && ::fchmod(out, new_file_mode()) == 0 &&
                   flush_descriptor(out) == 0;
    // close stands first in the test so that the descriptor is released even after a failed write.
    written = ::close(out) == 0 && written;
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) {
        renamed_to(target);
        // A -1 from here comes after the rename: the new contents already stand under the name.
        return flush_path(folder, O_RDONLY | O_DIRECTORY);
    }
    // Saved because unlink may set errno itself.
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return -1;
}

}  // namespace dos
