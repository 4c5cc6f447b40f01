/*
 * Checks the DOS wildcard match by itself, then the directory search that findfirst begins and
 * findnext continues. The fixture fills a temporary directory with names in mixed case, a hidden
 * file, a read-only file and two folders, and tables of filespecs compare the names, attributes
 * and sizes found. The block filled by findfirst is all that findnext is given, so the same one
 * must be passed on until a result other than 0 ends the search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/run.h"

namespace {

TEST(DosWildcard, MatchesNameAndExtensionSeparately) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.VOC", "FROGS.VOC", true},
        {"*.VOC", "frogs.voc", true},
        {"*.VOC", "FROGS.VOX", false},
        {"*.VOC", "FROGS.VOCX", false},
        {"*.VOC", "FROGS", false},
        {"*.VOC", "archive.tar.voc", true},
        {"*.VOC", ".hidden.voc", true},
        {"*.*", "FROGS.VOC", true},
        {"*.*", "README", true},
        {"*.*", ".", true},
        {"*", "README", true},
        {"*", "FROGS.VOC", false},
        {"*.", "README", true},
        {"F*.VOC", "FROGS.VOC", true},
        {"F*S.VOC", "FAT.VOC", true},  // "*" takes the rest of its part
        {"G*.VOC", "FROGS.VOC", false},
        {"*.V*", "A.VOC", true},
        {"*.V*", "A.WAV", false},
        {"?", "A", true},
        {"?", "", true},
        {"?", "AB", false},
        {"A?C.VOC", "ABC.VOC", true},
        {"A?C.VOC", "AC.VOC", false},  // "?" matches none only at the end
        {"AB?.VOC", "AB.VOC", true},
        {"A??.VOC", "A.VOC", true},
        {"A??.VOC", "ABCD.VOC", false},
        {"FROGS.V??", "frogs.voc", true},
        {"FROGS.V??", "FROGS.V", true},
        {"FROGS.VOC", "frogs.voc", true},
        {"FROGS.VOC", "frogs.voc.bak", false},
        {"verylongname.voc", "VERYLONGNAME.VOC", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

class DosFind : public ::testing::Test {
protected:
    void SetUp() override {
        // b.voc and B.VOC are two files, so the directory must be on a file system that tells case
        // apart. The search has to deliver both.
        for (const char* name : {"b.voc", "A.VOC", "B.VOC", "c.VOC", "averylongname.voc", "readme", "notes.txt",
                                 ".hidden.voc"})
            write_bytes(dir / name, bytes(3, 0));
        // Its size of 5 differs from the 3 of the files above, so a size taken from the wrong
        // entry shows.
        write_bytes(dir / "locked.voc", bytes(5, 0));
        fs::permissions(dir / "locked.voc", fs::perms::owner_read);
        fs::create_directory(dir / "Sub");
        fs::create_directory(dir / "dir.voc");
        write_bytes(dir / "Sub" / "inner.voc", bytes(11, 0));
    }

    // Every name the search delivers, in order.
    static std::vector<std::string> search(const std::string& filespec, int mask) {
        std::vector<std::string> names;
        ffblk block;
        // Any result other than 0 ends the loop, so an empty list stands both for no match and for
        // a folder that cannot be read.
        for (int result = findfirst(filespec.c_str(), &block, mask); result == 0; result = findnext(&block))
            names.push_back(block.ff_name);
        return names;
    }

    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

TEST_F(DosFind, ListsSortedMatchesThatTheMaskAdmits) {
    using names = std::vector<std::string>;
    struct Case {
        const char* filespec;
        int mask;
        names expected;
    };
    // Mask bits add to the ordinary files instead of selecting: FA_HIDDEN brings in .hidden.voc
    // and FA_DIREC the folders, while the read-only locked.voc is listed even with 0. FA_LABEL by
    // itself lists nothing. The order ignores case, and names that differ only in case put the
    // upper-case one first, B.VOC before b.voc.
    const Case cases[] = {
        {"*.VOC", 0, {"A.VOC", "averylongname.voc", "B.VOC", "b.voc", "c.VOC", "locked.voc"}},
        {"*.VOC", FA_RDONLY | FA_ARCH, {"A.VOC", "averylongname.voc", "B.VOC", "b.voc", "c.VOC", "locked.voc"}},
        {"*.VOC", FA_HIDDEN, {".hidden.voc", "A.VOC", "averylongname.voc", "B.VOC", "b.voc", "c.VOC", "locked.voc"}},
        {"*.VOC", FA_DIREC, {"A.VOC", "averylongname.voc", "B.VOC", "b.voc", "c.VOC", "dir.voc", "locked.voc"}},
        {"*", 0, {"readme"}},
        {"*", FA_DIREC, {".", "..", "readme", "Sub"}},
        {"*.*", 0, {"A.VOC", "averylongname.voc", "B.VOC", "b.voc", "c.VOC", "locked.voc", "notes.txt", "readme"}},
        {"*.*",
         0x3F,
         {".", "..", ".hidden.voc", "A.VOC", "averylongname.voc", "B.VOC", "b.voc", "c.VOC", "dir.voc", "locked.voc",
          "notes.txt", "readme", "Sub"}},
        {"?.VOC", 0, {"A.VOC", "B.VOC", "b.voc", "c.VOC"}},
        {"SUB\\*.VOC", 0x3F, {"inner.voc"}},
        {"sub/*.*", 0x3F, {".", "..", "inner.voc"}},
        {"*.WAV", 0x3F, {}},
        {"NOWHERE\\*.*", 0x3F, {}},
        {"*.*", FA_LABEL, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(search(c.filespec, c.mask), c.expected) << c.filespec << " mask " << c.mask;
}

TEST_F(DosFind, ReportsAttributesAndSizes) {
    struct Case {
        const char* filespec;
        int attrib;
        int32_t size;
    };
    // The folder reports size 0 although it holds an 11-byte file.
    const Case cases[] = {
        {"A.VOC", FA_ARCH, 3},
        {"LOCKED.VOC", FA_ARCH | FA_RDONLY, 5},
        {".HIDDEN.VOC", FA_ARCH | FA_HIDDEN, 3},
        {"SUB", FA_DIREC, 0},
    };
    for (const Case& c : cases) {
        ffblk block;
        ASSERT_EQ(findfirst(c.filespec, &block, 0x3F), 0) << c.filespec;
        EXPECT_EQ(block.ff_attrib, c.attrib) << c.filespec;
        EXPECT_EQ(block.ff_fsize, c.size) << c.filespec;
        // None of these names has a twin in another case, as B.VOC does, so a second match would
        // be wrong.
        EXPECT_EQ(findnext(&block), -1) << c.filespec;
    }
}

TEST_F(DosFind, FailsWhenNothingMatchesOrTheFolderCannotBeRead) {
    ffblk block;
    EXPECT_EQ(findfirst("*.WAV", &block, 0x3F), -1);
    EXPECT_EQ(findfirst("NOWHERE\\*.VOC", &block, 0x3F), -1);
    // README exists but is a file, so it cannot be searched as a folder. The result is the same -1
    // as for a missing folder or no match.
    EXPECT_EQ(findfirst("README\\*.*", &block, 0x3F), -1);
}

}  // namespace
