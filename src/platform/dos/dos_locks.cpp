// The folder's lock: its flock, or else the lock file, and each kind of
// holder looking for the other.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_common.h"

namespace {

// flock, exclusive and without waiting: 0, or -1 with errno (EWOULDBLOCK
// when another process holds it).
int try_flock(int fd) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return locked;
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
    if (!holder || holder->host != dos::host_name()) return false;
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
            const std::string contents = std::to_string(::getpid()) + " " + dos::host_name() + "\n";
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::current_path(error);
            if (error || !dos::write_all(made, contents.data(), contents.size())) {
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

}  // namespace dos
