// DOS file services: streams, status, delete, rename and copy, each through
// name resolution.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/graphics/graphics.h"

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

// File sizes are 32-bit in this program; anything larger reads as the
// largest size it can hold rather than wrapping to a negative one.
int32_t saturated_size(off_t size) {
    return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(size);
}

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
        if (!write_all(to, block, static_cast<std::size_t>(got))) return false;
        size -= got;
    }
    return true;
}

// Beyond RLIMIT_FSIZE the kernel would otherwise kill the program with
// SIGXFSZ; ignored, the write fails with EFBIG and the copy is undone.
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

// The permissions of a new file of ours: what open gives mode 0666.
mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary names of copy_file ("COPY" and six letters or digits) and
// of tmpfile ("TMP" and a number up to 65535), all ending ".$$$".
constexpr const char* COPY_TEMPORARY = "COPYXXXXXX.$$$";
constexpr unsigned LAST_TMPFILE_NUMBER = 65535;
constexpr std::string_view TEMPORARY_EXTENSION = ".$$$";

std::string tmpfile_name(unsigned number) { return "TMP" + std::to_string(number) + std::string(TEMPORARY_EXTENSION); }

// One of tmpfile's names: "TMP", a number tmpfile hands out, ".$$$".
bool is_tmpfile_name(std::string_view name) {
    if (!name.ends_with(TEMPORARY_EXTENSION)) return false;
    name.remove_suffix(TEMPORARY_EXTENSION.size());
    if (!name.starts_with("TMP") || name.size() < 4 || name.size() > 8 || name[3] == '0') return false;
    const std::string_view number = name.substr(3);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoul(std::string(number)) <= LAST_TMPFILE_NUMBER;
}

// A name "COPYxxxxxx.$$$" created exclusively in `directory`; -1 on failure.
int create_copy_temporary(const std::string& directory, std::string* name) {
    std::string pattern = (directory.empty() ? std::string(".") : directory) + "/" + COPY_TEMPORARY;
    int fd = ::mkostemps(pattern.data(), static_cast<int>(TEMPORARY_EXTENSION.size()), O_CLOEXEC);
    if (fd >= 0) *name = pattern;
    return fd;
}

std::string lexical_absolute(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    return absolute.lexically_normal().string();
}

// As on DOS, a read-only file is neither written, deleted nor replaced:
// true, with errno EACCES, for one.
bool refused_as_read_only(const struct ::stat& info) {
    if (!mode_is_read_only(info)) return false;
    errno = EACCES;
    return true;
}

bool refused_as_read_only(const std::string& path) {
    struct ::stat info;
    return ::stat(path.c_str(), &info) == 0 && refused_as_read_only(info);
}

// rename on names already resolved.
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

// The file a name leads to through symbolic links: the name itself when it
// is no link, and the name a link holds when that leads nowhere. Empty, with
// errno ELOOP, for a chain of links that does not end.
std::string through_links(std::string path) {
    constexpr int MOST_LINKS = 40;  // as the kernel follows
    for (int followed = 0; followed <= MOST_LINKS; ++followed) {
        struct ::stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = (std::filesystem::path(path).parent_path() / target).string();
    }
    errno = ELOOP;
    return {};
}

// The folder that holds `path`: "." for a bare name.
std::string folder_of(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Whether a rename can take the file open as `file` into `folder`: both on
// one mount (the same file system mounted twice still refuses, EXDEV).
bool on_one_mount(int file, const std::string& folder) {
    struct ::statx file_info, folder_info;
    if (::statx(file, "", AT_EMPTY_PATH, STATX_MNT_ID, &file_info) != 0 ||
        ::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &folder_info) != 0)
        return false;
    if ((file_info.stx_mask & folder_info.stx_mask & STATX_MNT_ID) != 0)
        return file_info.stx_mnt_id == folder_info.stx_mnt_id;
    return file_info.stx_dev_major == folder_info.stx_dev_major && file_info.stx_dev_minor == folder_info.stx_dev_minor;
}

// A file's extended attributes, each name with its value: the ACLs
// (system.posix_acl_access), the user's own, and whatever else we may read.
using extended_attributes = std::vector<std::pair<std::string, std::string>>;

std::string list_of_names(ssize_t (*list)(int, const char*, char*, std::size_t), int fd, const char* path) {
    for (;;) {
        const ssize_t wanted = list(fd, path, nullptr, 0);
        if (wanted <= 0) return {};
        std::string names(static_cast<std::size_t>(wanted), '\0');
        const ssize_t got = list(fd, path, names.data(), names.size());
        if (got >= 0) return names.substr(0, static_cast<std::size_t>(got));
        if (errno != ERANGE) return {};
    }
}

extended_attributes attributes_of(int fd, const char* path) {
    // One file, reached by its descriptor or (fd < 0) by its path.
    auto list = [](int file, const char* name, char* buffer, std::size_t size) {
        return file >= 0 ? ::flistxattr(file, buffer, size) : ::listxattr(name, buffer, size);
    };
    auto get = [fd, path](const char* name, char* buffer, std::size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, name, buffer, size) : ::getxattr(path, name, buffer, size);
    };
    extended_attributes attributes;
    const std::string names = list_of_names(list, fd, path);
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        for (;;) {
            const ssize_t wanted = get(name, nullptr, 0);
            if (wanted < 0) break;
            std::string value(static_cast<std::size_t>(wanted), '\0');
            const ssize_t got = get(name, value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                attributes.emplace_back(name, std::move(value));
                break;
            }
            if (errno != ERANGE) break;
        }
    }
    return attributes;
}

// Gives the file exactly these extended attributes, as far as we may set
// them: the others it has go, these are set.
void set_attributes(int fd, const extended_attributes& wanted) {
    for (const auto& attribute : attributes_of(fd, nullptr)) {
        const std::string& name = attribute.first;
        if (std::none_of(wanted.begin(), wanted.end(), [&](const auto& kept) { return kept.first == name; }))
            ::fremovexattr(fd, name.c_str());
    }
    for (const auto& [name, value] : wanted) ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
}

// What a file is besides its bytes, as a save keeps it.
struct file_identity {
    uid_t owner;
    gid_t group;
    mode_t mode;
    extended_attributes attributes;
};

// In this order: a change of owner clears the set-id bits that the mode
// then sets again, and an ACL set last agrees with the mode's group bits.
// The owner is kept only where we may set it (root, or our own file), and
// at least the group where we belong to it.
void take_identity(int fd, const file_identity& identity) {
    if (::fchown(fd, identity.owner, identity.group) != 0) ::fchown(fd, static_cast<uid_t>(-1), identity.group);
    ::fchmod(fd, identity.mode);
    set_attributes(fd, identity.attributes);
}

file_identity identity_of(const struct ::stat& info, extended_attributes attributes) {
    return {info.st_uid, info.st_gid, info.st_mode & 07777, std::move(attributes)};
}

// Set by dos::defer_flushes: the files saved since, which nothing has
// flushed.
bool flushes_deferred = false;
std::vector<std::string> unflushed_files;

// fsync, which succeeds at once while flushes are deferred.
int flush_descriptor(int fd) {
    if (flushes_deferred) return 0;
    int flushed;
    while ((flushed = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return flushed;
}

// The new file has been renamed to `target` in `folder`: its entry reaches
// the disk too. A folder that may not be read cannot be opened to be
// flushed, and some file systems cannot flush one; then the whole file
// system is.
bool flush_folder(const std::string& target, const std::string& folder, int new_file) {
    if (flushes_deferred) {
        const std::string absolute = lexical_absolute(target);
        if (std::find(unflushed_files.begin(), unflushed_files.end(), absolute) == unflushed_files.end())
            unflushed_files.push_back(absolute);
        return true;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        const int flushed = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (flushed == 0) return true;
        if (error != EINVAL) return false;
    }
    return ::syncfs(new_file) == 0;
}

// --- The folder's lock ---

// flock, exclusive and without waiting: 0, or -1 with errno (EWOULDBLOCK
// when another process holds it).
int try_flock(int fd) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return locked;
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

// Who a lock file says holds the folder: "process-id host", as its editor
// wrote it.
struct lock_holder {
    long pid;
    std::string host;
};

std::optional<lock_holder> holder_named_in(int lock_file) {
    char text[512] = {};
    if (::pread(lock_file, text, sizeof text - 1, 0) <= 0) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0 || *end != ' ') return std::nullopt;
    std::string host = end + 1;
    host.resize(std::min(host.find('\n'), host.size()));
    if (host.empty()) return std::nullopt;
    return lock_holder{pid, host};
}

// Gone only when it names a process of this host that no longer runs.
bool holder_is_gone(const std::optional<lock_holder>& holder) {
    if (!holder || holder->host != host_name()) return false;
    return ::kill(static_cast<pid_t>(holder->pid), 0) != 0 && errno == ESRCH;
}

std::string described(const std::optional<lock_holder>& holder) {
    const std::string lock_file = std::string("its lock file ") + dos::FOLDER_LOCK_FILE;
    if (!holder) return lock_file + ", which names no process of ours: delete it if no editor works here";
    return "process " + std::to_string(holder->pid) + " on " + holder->host + ", by " + lock_file;
}

// Whether the lock file that `lock_file` is open on belongs to an editor
// that may still be at work: unless the process it names is gone from this
// host, or while another process holds its flock (an editor in another
// process namespace too). True leaves *holder saying whose it is. False
// leaves its flock held by us until `lock_file` is closed, so that no
// other start takes it for its own in the meantime.
bool lock_file_is_live(int lock_file, std::string* holder) {
    const std::optional<lock_holder> named = holder_named_in(lock_file);
    const bool flocked_elsewhere = try_flock(lock_file) != 0 && errno == EWOULDBLOCK;
    const bool live = flocked_elsewhere || !holder_is_gone(named);
    if (live) *holder = described(named);
    return live;
}

// The folder holder's side: an editor that could not lock the folder may
// be working in it by its lock file.
bool lock_file_in_use(std::string* holder) {
    const int lock_file = ::open(dos::FOLDER_LOCK_FILE, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_file < 0) return false;
    const bool live = lock_file_is_live(lock_file, holder);
    ::close(lock_file);
    return live;
}

// The lock file's holder's side: whether a process holds the folder's own
// lock (which /proc/locks shows by the folder's device and inode to anyone,
// also to one who may not open the folder). False when that cannot be told.
bool folder_lock_listed(const struct ::stat& folder) {
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return false;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, locks)) {
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:247066 0 EOF"; waiters ("1: -> FLOCK ...") do not hold it.
        if (std::sscanf(line, "%*d: FLOCK %*s %*s %*d %x:%x:%lu", &major, &minor, &inode) == 3)
            found = major == ::major(folder.st_dev) && minor == ::minor(folder.st_dev) && inode == folder.st_ino;
    }
    std::fclose(locks);
    return found;
}

bool folder_locked_elsewhere() {
    struct ::stat folder;
    if (::stat(".", &folder) != 0) return false;
    // The list is read a page at a time, and a lock let go meanwhile before
    // the place reached shifts the rest, so one pass over a busy system's
    // locks can miss an entry that stays: a few passes do not.
    for (int pass = 0; pass < 3; ++pass)
        if (folder_lock_listed(folder)) return true;
    return false;
}

// This process's lock file while it holds the folder by one: removed when
// the process ends (and never by a child forked from it), when the name
// still leads to it.
int own_lock_file = -1;
pid_t own_lock_file_owner = 0;
std::string own_lock_file_path;

void remove_own_lock_file() {
    if (own_lock_file < 0 || ::getpid() != own_lock_file_owner) return;
    struct ::stat named, held;
    if (::lstat(own_lock_file_path.c_str(), &named) == 0 && ::fstat(own_lock_file, &held) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(own_lock_file_path.c_str());
}

dos::folder_lock take_lock_file(std::string* holder) {
    // A lock file found stale is replaced by a new one; a start that meets
    // another doing the same at that moment goes round again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = ::open(dos::FOLDER_LOCK_FILE, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made >= 0) {
            // Flocked where the file system can, so that an editor in
            // another process namespace, which cannot tell whether our
            // process runs, sees it held.
            try_flock(made);
            const std::string contents = std::to_string(::getpid()) + " " + host_name() + "\n";
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::current_path(error);
            if (error || !write_all(made, contents.data(), contents.size())) {
                const int failure = error ? error.value() : errno;
                ::unlink(dos::FOLDER_LOCK_FILE);
                ::close(made);
                errno = failure;
                return dos::folder_lock::impossible;
            }
            static const bool removed_at_exit = std::atexit(remove_own_lock_file) == 0;
            (void)removed_at_exit;
            own_lock_file = made;
            own_lock_file_owner = ::getpid();
            own_lock_file_path = (folder / dos::FOLDER_LOCK_FILE).string();
            // An editor that locked the folder itself may have come first.
            if (!folder_locked_elsewhere()) return dos::folder_lock::held;
            remove_own_lock_file();
            ::close(made);
            own_lock_file = -1;
            return dos::folder_lock::held_elsewhere;
        }
        if (errno != EEXIST) return dos::folder_lock::impossible;

        const int found = ::open(dos::FOLDER_LOCK_FILE, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (found < 0) {
            if (errno == ENOENT) continue;
            // Another user's, which we may not read.
            *holder = described(std::nullopt);
            return dos::folder_lock::held_elsewhere;
        }
        if (lock_file_is_live(found, holder)) {
            ::close(found);
            return dos::folder_lock::held_elsewhere;
        }
        // Its editor is gone: the file goes, unless it has been replaced in
        // the meantime, and a new one is made.
        struct ::stat named, opened;
        if (::lstat(dos::FOLDER_LOCK_FILE, &named) == 0 && ::fstat(found, &opened) == 0 &&
            named.st_ino == opened.st_ino && ::unlink(dos::FOLDER_LOCK_FILE) != 0) {
            const int failure = errno;
            ::close(found);
            errno = failure;
            return dos::folder_lock::impossible;
        }
        ::close(found);
    }
    *holder = described(std::nullopt);
    return dos::folder_lock::held_elsewhere;
}

}  // namespace

namespace dos {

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

folder_lock lock_current_folder(std::string* holder) {
    holder->clear();
    // Kept open for the rest of the run: the lock lasts as long as it.
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        if (try_flock(folder) == 0) {
            if (!lock_file_in_use(holder)) return folder_lock::held;
            ::close(folder);
            return folder_lock::held_elsewhere;
        }
        const int error = errno;
        ::close(folder);
        if (error == EWOULDBLOCK) return folder_lock::held_elsewhere;
    }
    return take_lock_file(holder);
}

namespace {

// What dos::tmpfile's user, a window, writes: a screen area of getimage's
// layout, its width and height first, exactly imagesize bytes long.
bool holds_saved_screen_area(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct ::stat info;
    uint8_t header[4];
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, header, sizeof header) == 4;
    ::close(fd);
    if (!read) return false;
    const int width = header[0] | header[1] << 8, height = header[2] | header[3] << 8;
    if (width < 1 || height < 1 || width > getmaxx() + 1 || height > getmaxy() + 1) return false;
    return info.st_size == static_cast<off_t>(imagesize(0, 0, width - 1, height - 1));
}

}  // namespace

void remove_stale_temporaries() {
    DIR* folder = ::opendir(".");
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder))
        if (is_tmpfile_name(entry->d_name) && holds_saved_screen_area(entry->d_name)) ::unlink(entry->d_name);
    ::closedir(folder);
}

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

int rename(const char* from, const char* to) { return rename_resolved(resolve_path(from), resolve_path(to)); }

int replace_file(const char* from, const char* to) {
    const std::string target = resolve_path(to);
    if (refused_as_read_only(target)) return -1;
    return ::rename(resolve_path(from).c_str(), target.c_str()) == 0 ? 0 : -1;
}

save_result save_file(const char* from, const char* to, existing_file existing) {
    const std::string source = resolve_path(from);
    const std::string target = through_links(resolve_path(to));
    if (target.empty()) return save_result::failed;
    const std::string folder = folder_of(target);

    struct ::stat old_info;
    std::optional<file_identity> kept;
    if (::stat(target.c_str(), &old_info) == 0) {
        if (S_ISDIR(old_info.st_mode)) {
            errno = EISDIR;
            return save_result::failed;
        }
        if (existing == existing_file::refused) {
            errno = EEXIST;
            return save_result::failed;
        }
        if (refused_as_read_only(old_info)) return save_result::failed;
        kept = identity_of(old_info, attributes_of(-1, target.c_str()));
    }
    // What the file under the name will be: the old one's, or a new file's.
    auto give_identity = [&kept](int fd) {
        if (kept)
            take_identity(fd, *kept);
        else
            ::fchmod(fd, new_file_mode());
    };
    // In place of the old file, or where no file may appear in between.
    auto move_into_place = [&](const std::string& new_file) {
        return kept ? ::rename(new_file.c_str(), target.c_str()) : rename_resolved(new_file, target);
    };

    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return save_result::failed;
    struct ::stat source_info;
    if (::fstat(in, &source_info) != 0 || !S_ISREG(source_info.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return save_result::failed;
    }

    // Within one file system the file itself is renamed; when that fails it
    // is given back what it was. A file with another name too (in the undo
    // history, say) is copied instead: the saved file must be the user's
    // alone, and what is kept under that other name stays as it was.
    if (source_info.st_nlink == 1 && on_one_mount(in, folder)) {
        const file_identity own = identity_of(source_info, attributes_of(in, nullptr));
        give_identity(in);
        if (flush_descriptor(in) == 0 && move_into_place(source) == 0) {
            const bool flushed = flush_folder(target, folder, in);
            ::close(in);
            return flushed ? save_result::saved : save_result::saved_unflushed;
        }
        const int error = errno;
        take_identity(in, own);
        if (error != EXDEV) {
            ::close(in);
            errno = error;
            return save_result::failed;
        }
    }

    // Across file systems a copy is made beside the name and renamed over it.
    std::string temporary;
    const int out = create_copy_temporary(folder, &temporary);
    if (out < 0) {
        ::close(in);
        return save_result::failed;
    }
    bool copied = copy_within_file_size_limit(in, out, source_info.st_size);
    ::close(in);
    if (copied) {
        give_identity(out);
        copied = flush_descriptor(out) == 0 && move_into_place(temporary) == 0;
    }
    if (!copied) {
        const int error = errno;
        ::close(out);
        ::unlink(temporary.c_str());
        errno = error;
        return save_result::failed;
    }
    const bool flushed = flush_folder(target, folder, out);
    ::close(out);
    ::unlink(source.c_str());
    return flushed ? save_result::saved : save_result::saved_unflushed;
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
    if (copied && ::rename(temporary.c_str(), target.c_str()) == 0) return 0;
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
    return rename_resolved(source, resolve_path(to));
}

namespace {

int flush_path(const std::string& path, int flags) {
    if (flushes_deferred) return 0;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flushed = flush_descriptor(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed == 0 ? 0 : -1;
}

}  // namespace

void defer_flushes() { flushes_deferred = true; }

const std::vector<std::string>& deferred_flushes() { return unflushed_files; }

int flush_file(const char* name) { return flush_path(resolve_path(name), O_RDONLY); }

int flush_folder_of(const char* name) { return flush_path(folder_of(resolve_path(name)), O_RDONLY | O_DIRECTORY); }

int link_file(const char* from, const char* to) {
    const std::string source = resolve_path(from);
    struct ::stat info;
    if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return ::link(source.c_str(), resolve_path(to).c_str()) == 0 ? 0 : -1;
}

int write_whole_file(const char* name, const std::string& contents) {
    const std::string target = resolve_path(name);
    const std::string folder = folder_of(target);
    std::string temporary;
    const int out = create_copy_temporary(folder, &temporary);
    if (out < 0) return -1;
    bool written = write_all(out, contents.data(), contents.size()) && ::fchmod(out, new_file_mode()) == 0 &&
                   flush_descriptor(out) == 0;
    written = ::close(out) == 0 && written;
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return flush_path(folder, O_RDONLY | O_DIRECTORY);
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return -1;
}

int mkdir(const char* name) { return ::mkdir(resolve_path(name).c_str(), 0700) == 0 ? 0 : -1; }

int remove_folder(const char* name) {
    const std::string path = resolve_path(name);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path)) ? 0 : -1;
}

}  // namespace dos
