// Loaded through LD_PRELOAD, it stands in for a file system without hard
// links (FAT, exFAT, some network shares): link and linkat fail as they do
// there, with EPERM.
#include <unistd.h>

#include <cerrno>

extern "C" int link(const char*, const char*) {
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int) {
    errno = EPERM;
    return -1;
}
