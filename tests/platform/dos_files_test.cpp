#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"
#include "support/run.h"

namespace {

class DosFiles : public ::testing::Test {
protected:
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

TEST_F(DosFiles, RenameRefusesAnExistingTargetAndLeavesBoth) {
    write_bytes(dir / "from.voc", {1});
    write_bytes(dir / "target.voc", {2});

    EXPECT_EQ(dos::rename("FROM.VOC", "TARGET.VOC"), -1);
    EXPECT_EQ(dos::rename("FROM.VOC", "target.voc"), -1);
    EXPECT_EQ(read_bytes(dir / "from.voc"), bytes{1});
    EXPECT_EQ(read_bytes(dir / "target.voc"), bytes{2});

    EXPECT_EQ(dos::rename("MISSING.VOC", "OTHER.VOC"), -1);
    EXPECT_FALSE(fs::exists(dir / "OTHER.VOC"));

    EXPECT_EQ(dos::rename("FROM.VOC", "SAVED.VOC"), 0);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"SAVED.VOC", "target.voc"}));
    EXPECT_EQ(read_bytes(dir / "SAVED.VOC"), bytes{1});
}

TEST_F(DosFiles, ReplaceFileRenamesOverTheTarget) {
    write_bytes(dir / "new.voc", {1, 2});
    write_bytes(dir / "kdsub.voc", {3});
    EXPECT_EQ(dos::replace_file("NEW.VOC", "KDSUB.VOC"), 0);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"kdsub.voc"});
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), (bytes{1, 2}));
    EXPECT_EQ(dos::replace_file("NEW.VOC", "KDSUB.VOC"), -1);
}

TEST_F(DosFiles, AReadOnlyFileIsNeitherDeletedNorReplacedButItsCopyIsWritable) {
    write_bytes(dir / "locked.voc", {7});
    write_bytes(dir / "new.voc", {1, 2});
    fs::permissions(dir / "locked.voc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_EQ(dos::unlink("LOCKED.VOC"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos::replace_file("NEW.VOC", "LOCKED.VOC"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_bytes(dir / "locked.voc"), bytes{7});
    EXPECT_EQ(read_bytes(dir / "new.voc"), (bytes{1, 2}));

    // The working copy made from a read-only recording can be edited.
    ASSERT_EQ(dos::copy_file("LOCKED.VOC", "COPY.VOC"), 0);
    EXPECT_NE(fs::status(dir / "COPY.VOC").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(dos::unlink("COPY.VOC"), 0);
}

TEST_F(DosFiles, CopyFileWritesTheWholeFileOrNothing) {
    bytes content(200000);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
    write_bytes(dir / "frogs.voc", content);
    write_bytes(dir / "kdsub.voc", {9});

    EXPECT_EQ(dos::copy_file("FROGS.VOC", "KDSUB.VOC"), 0);
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), content);
    EXPECT_EQ(dos::copy_file("frogs.voc", "COPY.VOC"), 0);
    EXPECT_EQ(read_bytes(dir / "COPY.VOC"), content);

    write_bytes(dir / "kdsub.voc", {9});
    EXPECT_EQ(dos::copy_file("MISSING.VOC", "KDSUB.VOC"), -1);
    EXPECT_EQ(dos::copy_file("FROGS.VOC", "NOWHERE\\KDSUB.VOC"), -1);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(dos::copy_file("FROGS.VOC", "FOLDER"), -1);
    EXPECT_EQ(dos::copy_file("FOLDER", "KDSUB.VOC"), -1);
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), bytes{9});
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"COPY.VOC", "folder", "frogs.voc", "kdsub.voc"}));
}

TEST_F(DosFiles, CopyFileBeyondTheFileSizeLimitFailsCleanly) {
    write_bytes(dir / "frogs.voc", bytes(100000, 1));
    write_bytes(dir / "kdsub.voc", {9});

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = dos::copy_file("FROGS.VOC", "KDSUB.VOC");
    int error = errno;
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), bytes{9});
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"frogs.voc", "kdsub.voc"}));
}

TEST_F(DosFiles, SameFileComparesFilesOrTheirFutureNames) {
    write_bytes(dir / "frogs.voc", {1});
    write_bytes(dir / "other.voc", {1});
    fs::create_hard_link(dir / "frogs.voc", dir / "linked.voc");
    fs::create_directory(dir / "sub");
    const std::string absolute = (dir / "FROGS.VOC").string();
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"FROGS.VOC", "frogs.voc", true},
        {".\\FROGS.VOC", "frogs.voc", true},
        {"SUB\\..\\FROGS.VOC", "FROGS.VOC", true},
        {absolute.c_str(), "FROGS.VOC", true},
        {"LINKED.VOC", "FROGS.VOC", true},
        {"FROGS.VOC", "OTHER.VOC", false},
        {"FROGS.VOC", "MISSING.VOC", false},
        {"NEW.VOC", "./new.voc", true},
        {"SUB\\NEW.VOC", "sub/NEW.VOC", true},
        {"NEW.VOC", "SUB\\NEW.VOC", false},
        {"NEW.VOC", "OLD.VOC", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::same_file(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(DosFiles, TmpfileNumbersItsFilesAndDeletesThemOnClose) {
    write_bytes(dir / "tmp2.$$$", {7});

    FILE* first = dos::tmpfile();
    FILE* second = dos::tmpfile();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"TMP1.$$$", "TMP3.$$$", "tmp2.$$$"}));

    ASSERT_GE(std::fputs("saved", first), 0);
    std::rewind(first);
    char back[8] = {};
    ASSERT_NE(std::fgets(back, sizeof back, first), nullptr);
    EXPECT_STREQ(back, "saved");

    EXPECT_EQ(dos::fclose(first), 0);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"TMP3.$$$", "tmp2.$$$"}));
    FILE* reused = dos::tmpfile();
    ASSERT_NE(reused, nullptr);
    EXPECT_TRUE(fs::exists(dir / "TMP1.$$$"));
    dos::fclose(reused);
    dos::fclose(second);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"tmp2.$$$"});
}

TEST_F(DosFiles, FcloseLeavesOrdinaryFilesInPlace) {
    FILE* file = dos::fopen("KEEP.VOC", "wb+");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos::fclose(file), 0);
    EXPECT_TRUE(fs::exists(dir / "KEEP.VOC"));
}

}  // namespace
