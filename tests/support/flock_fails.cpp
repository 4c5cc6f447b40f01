// Loaded through LD_PRELOAD, it stands in for a file system without flock:
// every flock fails as it does there, with ENOLCK.
#include <sys/file.h>

#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
