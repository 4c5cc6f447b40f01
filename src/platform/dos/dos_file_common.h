// What the file services share, for them alone.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

bool write_all(int fd, const char* data, std::size_t count);
// Copies `size` bytes, no more. Beyond RLIMIT_FSIZE the kernel would
// otherwise kill the program with SIGXFSZ; ignored, the write fails with
// EFBIG and the copy is undone.
bool copy_within_file_size_limit(int from, int to, off_t size);

// The permissions of a new file of ours: what open gives mode 0666.
mode_t new_file_mode();

// How every scratch name ends: copy_file's, tmpfile's and the editor's own
// (the scratch file, the pass file).
inline constexpr std::string_view TEMPORARY_EXTENSION = ".$$$";
// A name "COPYxxxxxx.$$$" created exclusively in `directory`, marked as
// ours; -1 on failure.
int create_copy_temporary(const std::string& directory, std::string* name);
// One of tmpfile's names: "TMP", a number it hands out, ".$$$".
bool is_tmpfile_name(std::string_view name);

// The mark by which a later start knows a file under a scratch name for one
// this program made, and which process made it: an extended attribute,
// which leaves the file's name and contents as they are, set the moment the
// file is made. It names the file it was made as, so that the file, once
// renamed, is never taken for a leftover under its new name. Where the file
// system keeps no such attributes, nothing is marked.
bool is_scratch_name(std::string_view name);
void mark_as_own(int fd, const std::string& path);
// After a rename to `path`, which is the program's own choice: a scratch
// name marks the file for it, any other name drops the mark.
void renamed_to(const std::string& path);
// Drops the mark of the open file, which is about to be the user's.
void drop_mark(int fd);

// A save into another folder than the current one: the folder noted on the
// current one, so that its next start removes a scratch copy that the save
// left there when it was cut short; forgotten once the save is over.
void note_saving_into(const std::string& folder);
void forget_saving_into();

// As on DOS, a read-only file is neither written, deleted nor replaced:
// true, with errno EACCES, for one.
bool refused_as_read_only(const struct ::stat& info);
bool refused_as_read_only(const std::string& path);

// rename on names already resolved: fails (EEXIST) when the target exists.
int rename_resolved(const std::string& source, const std::string& target);

// The folder that holds `path`: "." for a bare name.
std::string folder_of(const std::string& path);
// `path` made absolute and normal, without following links.
std::string lexical_absolute(const std::string& path);

// Set by dos::defer_flushes: from then on flush_descriptor succeeds at once,
// and the files saved since are noted here, absolute, each once.
extern bool flushes_deferred;
extern std::vector<std::string> unflushed_files;
// fsync, retried when a signal cuts it short; 0 at once while flushes are deferred.
int flush_descriptor(int fd);

// This machine's name, as lock files and marks give it.
std::string host_name();

}  // namespace dos
