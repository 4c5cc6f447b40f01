// Loaded through LD_PRELOAD, it stands in for a disk that fails as a
// folder's entries are flushed: fsync of a folder and syncfs fail with EIO,
// while files are flushed as ever.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern "C" int fsync(int fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int syncfs(int) {
    errno = EIO;
    return -1;
}
