/*
 * Checks how file names pass between code page 437 and UTF-8, and how a name typed in one letter
 * case finds a file spelled in another. The fixture fills a temporary folder and makes it the
 * current one, so the relative names given to the dos calls and to findfirst are looked up there.
 * The two conversion tests do without the fixture, and the second sets up a folder of its own.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/dos/dos.h"
#include "support/run.h"

namespace {

class DosNames : public ::testing::Test {
protected:
    void SetUp() override {
        // Three of the names differ only in case, so they need a file system that keeps abc.voc,
        // ABC.VOC and Abc.voc apart.
        for (const char* name : {"frogs.voc", "Mixed.Voc", "abc.voc", "ABC.VOC", "Abc.voc"})
            write_bytes(dir / name, {1});
        fs::create_directories(dir / "Sounds" / "Deep");
        write_bytes(dir / "Sounds" / "Deep" / "bell.voc", {2});
    }

    temp_dir dir;
    // Has to stay below dir, whose path it is built from; members are destroyed in reverse order,
    // so it also goes first.
    scoped_cwd cwd{dir.path()};
};

// The program's names are code page 437; Linux names are UTF-8.
TEST(DosNameConversion, CodePage437AndUtf8BothWays) {
    struct Case {
        std::string dos;
        std::string linux_spelling;
    };
    // The ß literal is split after \xe1 because a hex escape takes in every hex digit that
    // follows, and the e would become part of it.
    const Case both_ways[] = {
        {"FROGS.VOC", "FROGS.VOC"},
        {"k\x84se.voc", "käse.voc"},
        {"\x90T\x90.VOC", "ÉTÉ.VOC"},
        {"stra\xe1" "e.voc", "straße.voc"},
        {"\x9c\xe4\xb0\xfe", "£Σ░■"},
    };
    for (const Case& c : both_ways) {
        EXPECT_EQ(dos::linux_name(c.dos), c.linux_spelling);
        EXPECT_EQ(dos::shown_name(c.linux_spelling), c.dos);
    }
    // What code page 437 lacks is one "?", never one code a byte.
    const Case shown_only[] = {
        {"?uro.voc", "€uro.voc"},
        {"???.voc", "дом.voc"},
        {"k?se.voc", "k\xe4se.voc"},
    };
    // The three bytes of € give one "?". A lone \xe4 is not valid UTF-8, so it gives one too, and
    // the s behind it is kept.
    for (const Case& c : shown_only) EXPECT_EQ(dos::shown_name(c.linux_spelling), c.dos) << c.linux_spelling;
}

TEST(DosNameConversion, ANameFromLinuxThatTheCodePageLacksFindsItsFileAgain) {
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
    write_bytes(dir / "€uro.voc", {5});
    // Both files are shown as "?uro.voc", so the pattern alone cannot choose; the name that came
    // from name_from_linux has to lead back to the € file.
    write_bytes(dir / "¤uro.voc", {6});
    const std::string name = dos::name_from_linux("€uro.voc");
    EXPECT_EQ(name, "?uro.voc");
    EXPECT_EQ(dos::resolve_path(name.c_str()), "€uro.voc");
    dos::file_status status{};
    EXPECT_EQ(dos::stat(name.c_str(), &status), 0);
    EXPECT_EQ(dos::name_from_linux("käse.voc"), "k\x84se.voc");
    EXPECT_EQ(dos::resolve_path("K\x8eSE.VOC"), "K\xc3\x84SE.VOC");
}

TEST_F(DosNames, FopenUsesTheExistingSpellingAndCreatesNewNamesAsGiven) {
    FILE* read = dos::fopen("FROGS.VOC", "rb");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::fgetc(read), 1);
    dos::fclose(read);

    FILE* rewrite = dos::fopen("MIXED.VOC", "wb");
    ASSERT_NE(rewrite, nullptr);
    std::fputc(9, rewrite);
    dos::fclose(rewrite);
    EXPECT_EQ(read_bytes(dir / "Mixed.Voc"), bytes{9});

    FILE* created = dos::fopen("NEW.VOC", "wb+");
    ASSERT_NE(created, nullptr);
    dos::fclose(created);
    EXPECT_TRUE(fs::exists(dir / "NEW.VOC"));
    // Byte order puts capitals before small letters. No MIXED.VOC is listed, so the rewrite reused
    // Mixed.Voc.
    EXPECT_EQ(list_dir(dir.path()),
              (std::vector<std::string>{"ABC.VOC", "Abc.voc", "Mixed.Voc", "NEW.VOC", "Sounds", "abc.voc", "frogs.voc"}));

    EXPECT_EQ(dos::fopen("MISSING.VOC", "rb"), nullptr);
    EXPECT_EQ(dos::fopen("", "rb"), nullptr);
}

TEST_F(DosNames, StatAndUnlinkGoThroughResolution) {
    write_bytes(dir / "size.voc", bytes(1234, 0));
    dos::file_status status{};
    ASSERT_EQ(dos::stat("SIZE.VOC", &status), 0);
    EXPECT_EQ(status.st_size, 1234);
    ASSERT_EQ(dos::stat("SOUNDS", &status), 0);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(dos::stat("MISSING.VOC", &status), -1);

    EXPECT_EQ(dos::unlink("SIZE.VOC"), 0);
    EXPECT_FALSE(fs::exists(dir / "size.voc"));
    EXPECT_EQ(dos::unlink("SIZE.VOC"), -1);
    EXPECT_EQ(dos::unlink("SOUNDS\\DEEP"), -1);
    EXPECT_TRUE(fs::is_directory(dir / "Sounds" / "Deep"));
}

TEST_F(DosNames, SizesBeyond32BitsSaturate) {
    // Sparse, so it costs no disk space.
    FILE* big = std::fopen("big.voc", "wb");
    ASSERT_NE(big, nullptr);
    // 3 << 30 is 3221225472, above INT32_MAX (2147483647). Seeking alone does not lengthen a file;
    // the byte written next does.
    ASSERT_EQ(std::fseek(big, 3L << 30, SEEK_SET), 0);
    std::fputc(0, big);
    std::fclose(big);

    dos::file_status status{};
    ASSERT_EQ(dos::stat("BIG.VOC", &status), 0);
    EXPECT_EQ(status.st_size, INT32_MAX);
    ffblk block;
    ASSERT_EQ(findfirst("BIG.VOC", &block, 0), 0);
    EXPECT_EQ(block.ff_fsize, INT32_MAX);
}

}  // namespace
