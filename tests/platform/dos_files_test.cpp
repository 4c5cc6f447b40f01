/*
 * Checks the file calls that take DOS-style names against real files in a temporary directory,
 * which the fixture makes the working one. Many tests create a file under a lower-case name and
 * call it by an upper-case one, since names are matched without regard to case. Results are judged
 * by the return value, by errno where the cause matters, and by the listing and contents left on
 * disk, so that a lost, changed or stray file shows up.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "support/run.h"

namespace {

class DosFiles : public ::testing::Test {
protected:
    temp_dir dir;
    // It must be declared after dir, whose path it needs when it is built. Members are destroyed
    // in reverse, so it also goes before the directory does.
    scoped_cwd cwd{dir.path()};
};

// FROGS.VOC copied to KDSUB.VOC while files may grow to `limit` bytes; the
// result, and in `error` the errno after it.
int copy_under_file_size_limit(rlim_t limit, int* error) {
    rlimit saved;
    // The value -2 means that the limit could not be read or set, as distinct from the -1 of a
    // copy that failed.
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return -2;
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without privileges.
    limited.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return -2;
    // A write past the limit also raises SIGXFSZ, so a result comes back only if that signal does
    // not end the process.
    const int result = dos::copy_file("FROGS.VOC", "KDSUB.VOC");
    *error = errno;
    // This call may change errno, so the copy's value is stored before it. The limit holds for the
    // whole process and would otherwise hit later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    return result;
}

TEST_F(DosFiles, RenameRefusesAnExistingTargetAndLeavesBoth) {
    write_bytes(dir / "from.voc", {1});
    write_bytes(dir / "target.voc", {2});

    // Both spellings mean the existing target.voc. The system's own rename would silently replace
    // a target, so the refusal has to come from dos::rename.
    EXPECT_EQ(dos::rename("FROM.VOC", "TARGET.VOC"), -1);
    EXPECT_EQ(dos::rename("FROM.VOC", "target.voc"), -1);
    EXPECT_EQ(read_bytes(dir / "from.voc"), bytes{1});
    EXPECT_EQ(read_bytes(dir / "target.voc"), bytes{2});

    EXPECT_EQ(dos::rename("MISSING.VOC", "OTHER.VOC"), -1);
    EXPECT_FALSE(fs::exists(dir / "OTHER.VOC"));

    // No file has this name in any case, so the new one gets the spelling of the call.
    EXPECT_EQ(dos::rename("FROM.VOC", "SAVED.VOC"), 0);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"SAVED.VOC", "target.voc"}));
    EXPECT_EQ(read_bytes(dir / "SAVED.VOC"), bytes{1});
}

TEST_F(DosFiles, ReplaceFileRenamesOverTheTarget) {
    write_bytes(dir / "new.voc", {1, 2});
    write_bytes(dir / "kdsub.voc", {3});
    // The existing spelling kdsub.voc survives although the call names KDSUB.VOC, so no second
    // file appears beside it.
    EXPECT_EQ(dos::replace_file("NEW.VOC", "KDSUB.VOC"), 0);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"kdsub.voc"});
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), (bytes{1, 2}));
    // The first call moved the source away, so a repeat has nothing to rename.
    EXPECT_EQ(dos::replace_file("NEW.VOC", "KDSUB.VOC"), -1);
}

TEST_F(DosFiles, AReadOnlyFileIsNeitherDeletedNorReplacedButItsCopyIsWritable) {
    write_bytes(dir / "locked.voc", {7});
    write_bytes(dir / "new.voc", {1, 2});
    fs::permissions(dir / "locked.voc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // POSIX decides on deleting and renaming by the directory's permissions, not the file's. The
    // directory is writable here, so these refusals must be made by the dos functions themselves.
    EXPECT_EQ(dos::unlink("LOCKED.VOC"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos::replace_file("NEW.VOC", "LOCKED.VOC"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_bytes(dir / "locked.voc"), bytes{7});
    EXPECT_EQ(read_bytes(dir / "new.voc"), (bytes{1, 2}));

    // The working copy made from a read-only recording can be edited.
    ASSERT_EQ(dos::copy_file("LOCKED.VOC", "COPY.VOC"), 0);
    // The source's read-only mode is not carried over to the copy.
    EXPECT_NE(fs::status(dir / "COPY.VOC").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(dos::unlink("COPY.VOC"), 0);
}

TEST_F(DosFiles, CopyFileWritesTheWholeFileOrNothing) {
    bytes content(200000);
    // Since 7 is odd, the bytes run through all 256 values before they repeat, so data shifted by
    // anything but a multiple of 256 would differ.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
    write_bytes(dir / "frogs.voc", content);
    write_bytes(dir / "kdsub.voc", {9});

    EXPECT_EQ(dos::copy_file("FROGS.VOC", "KDSUB.VOC"), 0);
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), content);
    EXPECT_EQ(dos::copy_file("frogs.voc", "COPY.VOC"), 0);
    EXPECT_EQ(read_bytes(dir / "COPY.VOC"), content);

    // The four failures that follow are a missing source, a missing folder, a directory as target
    // and a directory as source. None may touch this byte or leave another file in the listing.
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

    int error = 0;
    // The source has 100000 bytes, so a copy cannot be completed within 4096. The old target must
    // survive and no partial file may remain.
    const int result = copy_under_file_size_limit(4096, &error);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(read_bytes(dir / "kdsub.voc"), bytes{9});
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"frogs.voc", "kdsub.voc"}));
}

TEST_F(DosFiles, CopyFileStopsAtTheSourcesSizeSoALimitOfExactlyThatIsEnough) {
    write_bytes(dir / "frogs.voc", bytes(100000, 1));

    int error = 0;
    // The last byte, at offset 99999, still fits within the limit. Writing a single byte more
    // would fail with EFBIG.
    const int result = copy_under_file_size_limit(100000, &error);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), bytes(100000, 1));
}

TEST_F(DosFiles, CopyFileReplacesALinkAndGivesTheModeOfANewFile) {
    write_bytes(dir / "frogs.voc", {1, 2, 3});
    write_bytes(dir / "notes.txt", {9});
    fs::create_symlink("notes.txt", dir / "KDSUB.VOC");
    // A hard link is a second name for the same file, so writing into CLPKEL.VOC in place would
    // change notes.txt too.
    fs::create_hard_link(dir / "notes.txt", dir / "CLPKEL.VOC");
    // The mode belongs to the file and not to a name, so CLPKEL.VOC becomes read-only as well.
    // Both copies must still succeed, by replacing the name instead of writing through it.
    fs::permissions(dir / "notes.txt", fs::perms::owner_read);
    // The expected mode depends on the umask: 0666 without the bits of 022 is 0644. The old mask
    // is put back before the checks, since it holds for the whole process.
    const mode_t mask = umask(022);

    EXPECT_EQ(dos::copy_file("FROGS.VOC", "KDSUB.VOC"), 0);
    EXPECT_EQ(dos::copy_file("FROGS.VOC", "CLPKEL.VOC"), 0);
    umask(mask);
    for (const char* name : {"KDSUB.VOC", "CLPKEL.VOC"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::is_symlink(dir / name));
        EXPECT_EQ(read_bytes(dir / name), (bytes{1, 2, 3}));
        EXPECT_EQ(fs::status(dir / name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    EXPECT_EQ(read_bytes(dir / "notes.txt"), bytes{9});
}

TEST_F(DosFiles, AReadOnlyFileIsNotOpenedForWritingOrUpdate) {
    write_bytes(dir / "locked.voc", {7});
    fs::permissions(dir / "locked.voc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Each of these modes can write. The "w" ones would also empty the file on opening, which is
    // why its byte is read again at the end.
    for (const char* mode : {"rb+", "r+", "wb", "wb+", "w", "ab", "a+"}) {
        SCOPED_TRACE(mode);
        // Clearing errno keeps the EACCES of the previous mode from passing for this one's.
        errno = 0;
        EXPECT_EQ(dos::fopen("LOCKED.VOC", mode), nullptr);
        EXPECT_EQ(errno, EACCES);
    }
    FILE* read = dos::fopen("LOCKED.VOC", "rb");
    ASSERT_NE(read, nullptr);
    dos::fclose(read);
    EXPECT_EQ(read_bytes(dir / "locked.voc"), bytes{7});
}

// Opened for reading as DOS opened files: a directory is no file, and a FIFO
// with nobody writing to it is opened at once, never waited for.
TEST_F(DosFiles, OpeningToReadTakesNoDirectoryAndWaitsForNoFifo) {
    fs::create_directory(dir / "sub.voc");
    ASSERT_EQ(::mkfifo((dir / "pipe.voc").c_str(), 0644), 0);
    for (const char* mode : {"rb", "rb+"}) {
        SCOPED_TRACE(mode);
        errno = 0;
        // The system lets a directory be opened for reading and refuses only writing, so for "rb"
        // the refusal must come from dos::fopen.
        EXPECT_EQ(dos::fopen("SUB.VOC", mode), nullptr);
        EXPECT_EQ(errno, EISDIR);
        // An ordinary read-only open of a FIFO blocks until a writer appears, and none ever does
        // here, so such an open would hang the test.
        FILE* fifo = dos::fopen("PIPE.VOC", mode);
        ASSERT_NE(fifo, nullptr);
        dos::fclose(fifo);
    }
}

TEST_F(DosFiles, AnOwnFileIsMadeAnewWhateverHasItsName) {
    enum class before { nothing, file, read_only_file, symbolic_link, dangling_link, hard_link, directory };
    struct own_case {
        std::string label;
        before there;
        // This decides only the row with a plain read-only file: kept refuses it, replaced makes a
        // new one. The symbolic links give way even with kept, and the directory stays even with
        // replaced.
        dos::read_only_file read_only;
        bool made;
    };
    const own_case cases[] = {
        {"nothing", before::nothing, dos::read_only_file::kept, true},
        {"a file", before::file, dos::read_only_file::kept, true},
        {"a read-only file, kept", before::read_only_file, dos::read_only_file::kept, false},
        {"a read-only file, replaced", before::read_only_file, dos::read_only_file::replaced, true},
        // A link is never the clip the user keeps, whatever it points at.
        {"a link to a read-only file", before::symbolic_link, dos::read_only_file::kept, true},
        {"a dangling link", before::dangling_link, dos::read_only_file::kept, true},
        {"a hard link to a read-only file", before::hard_link, dos::read_only_file::replaced, true},
        {"a directory", before::directory, dos::read_only_file::replaced, false},
    };
    for (const own_case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets its own folder, so what one row leaves cannot change the next.
        temp_dir folder;
        scoped_cwd inside(folder.path());
        write_bytes(folder / "keep.txt", {5, 6});
        // The hard link made to this file shares its mode, so in that row the name itself is
        // read-only too.
        fs::permissions(folder / "keep.txt", fs::perms::owner_read);
        const fs::path own = folder / "CLPKEL.VOC";
        switch (c.there) {
            case before::nothing: break;
            case before::file: write_bytes(own, {1}); break;
            case before::read_only_file:
                write_bytes(own, {1});
                fs::permissions(own, fs::perms::owner_read);
                break;
            case before::symbolic_link: fs::create_symlink("keep.txt", own); break;
            case before::dangling_link: fs::create_symlink("gone.txt", own); break;
            case before::hard_link: fs::create_hard_link(folder / "keep.txt", own); break;
            case before::directory: fs::create_directory(own); break;
        }
        // A new file's 0666 without the bits of 027 is 0640, the mode checked below.
        const mode_t mask = umask(027);
        FILE* made = dos::create_own_file("CLPKEL.VOC", c.read_only);
        umask(mask);
        EXPECT_EQ(made != nullptr, c.made);
        if (made) {
            EXPECT_EQ(std::fputc(3, made), 3);
            dos::fclose(made);
            // symlink_status does not follow links, so a link left in place would fail here even
            // if it led to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(own)));
            EXPECT_EQ(read_bytes(own), bytes{3});
            EXPECT_EQ(fs::status(own).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        } else if (c.there == before::read_only_file) {
            EXPECT_EQ(errno, EACCES);
            EXPECT_EQ(read_bytes(own), bytes{1});
        }
        // This holds for every row: the old name must be removed, not written through, or a link
        // would pass the new byte on to keep.txt.
        EXPECT_EQ(read_bytes(folder / "keep.txt"), (bytes{5, 6}));
        // Creating a file through the dangling link would have made gone.txt.
        EXPECT_FALSE(fs::exists(folder / "gone.txt"));
    }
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
    // An existing file is compared by identity, not content: linked.voc is frogs.voc, while
    // other.voc with the same byte is not. Names that do not exist yet, such as NEW.VOC, are the
    // same when folder and name agree, whatever the case, slashes or leading dot.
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
    // This takes number 2 although it is in lower case, so the second temporary file becomes
    // TMP3.$$$.
    write_bytes(dir / "tmp2.$$$", {7});

    FILE* first = dos::tmpfile();
    FILE* second = dos::tmpfile();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"TMP1.$$$", "TMP3.$$$", "tmp2.$$$"}));

    ASSERT_GE(std::fputs("saved", first), 0);
    // A stream open for update needs a reposition between writing and reading.
    std::rewind(first);
    char back[8] = {};
    ASSERT_NE(std::fgets(back, sizeof back, first), nullptr);
    EXPECT_STREQ(back, "saved");

    EXPECT_EQ(dos::fclose(first), 0);
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"TMP3.$$$", "tmp2.$$$"}));
    // Closing the first file freed number 1, and the lowest free number is used again.
    FILE* reused = dos::tmpfile();
    ASSERT_NE(reused, nullptr);
    EXPECT_TRUE(fs::exists(dir / "TMP1.$$$"));
    dos::fclose(reused);
    dos::fclose(second);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"tmp2.$$$"});
}

TEST_F(DosFiles, FcloseLeavesOrdinaryFilesInPlace) {
    // dos::fclose closes both kinds of stream, so it must tell a temporary file, which it deletes,
    // from one opened by name.
    FILE* file = dos::fopen("KEEP.VOC", "wb+");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos::fclose(file), 0);
    EXPECT_TRUE(fs::exists(dir / "KEEP.VOC"));
}

}  // namespace
