// The copy from another file system, which the kernel will not copy within
// itself, goes through a buffer and is just as complete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos.h"
#include "support/run.h"

namespace {

TEST(DosCopy, AFileFromAnotherFileSystemIsCopiedWhole) {
    temp_dir dir;
    struct stat here, shared_memory;
    if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &shared_memory) != 0 ||
        here.st_dev == shared_memory.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const fs::path source = fs::path("/dev/shm") / ("keldar-copy-" + std::to_string(getpid()) + ".voc");
    bytes content(300000);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + i / 256);
    write_bytes(source, content);

    const int result = dos::copy_file(source.c_str(), (dir / "KDSUB.VOC").c_str());
    fs::remove(source);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), content);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"KDSUB.VOC"});
}

}  // namespace
