// What the file services share, for them alone.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

bool write_all(int fd, const char* data, std::size_t count);
// Copies `size` bytes, no more. Beyond RLIMIT_FSIZE the kernel would
// otherwise kill the program with SIGXFSZ; ignored, the write fails with
// EFBIG and the copy is undone.
bool copy_within_file_size_limit(int from, int to, off_t size);

// The permissions of a new file of ours: what open gives mode 0666.
mode_t new_file_mode();

// How every temporary name ends, copy_file's and tmpfile's.
inline constexpr std::string_view TEMPORARY_EXTENSION = ".$$$";
// A name "COPYxxxxxx.$$$" created exclusively in `directory`; -1 on failure.
int create_copy_temporary(const std::string& directory, std::string* name);

// As on DOS, a read-only file is neither written, deleted nor replaced:
// true, with errno EACCES, for one.
bool refused_as_read_only(const struct ::stat& info);
bool refused_as_read_only(const std::string& path);

// rename on names already resolved: fails (EEXIST) when the target exists.
int rename_resolved(const std::string& source, const std::string& target);

// The folder that holds `path`: "." for a bare name.
std::string folder_of(const std::string& path);

}  // namespace dos
