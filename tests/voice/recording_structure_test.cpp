// The recording's structure as the editor keeps it: cut to the working
// copy, beside it on the disk only while there is any, and kept and brought
// back beside the working copies the undo history keeps.
#include "voice/recording_structure.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

namespace {

using voc::voice_structure;

// The structure under test is held outside the fixture and filed under relative names, so each
// test gets a directory of its own as the current one and clears the structure when it ends.
class RecordingStructure : public ::testing::Test {
protected:
    // These 100 samples set the limit to which positions are cut in the tests below.
    void SetUp() override { write_bytes(dir / "KDSUB.VOC", make_voc(numbered_samples(100))); }
    // The next test starts from a recording without any.
    void TearDown() override { set_recording_structure({}); }

    // Must stay declared before cwd, which is initialised from its path; destruction runs the
    // other way round, so cwd ends before the directory does.
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

// All positions lie within the 100 samples, so nothing is cut and it can be compared whole. The
// second text is given its length, 4, because it holds a 0 byte that would otherwise end it; both
// texts share position 5, so neither may displace the other.
const voice_structure everything{.loop = voc::voice_loop{10, 60, 0xffff},
                                 .markers = {{0, 7}, {60, 0xffff}},
                                 .texts = {{5, "(c) 1995"}, {5, std::string("a\0b\n", 4)}},
                                 .silences = {{70, 20}},
                                 .dropped = {.inner_loops = 2, .unopened_ends = 1}};

TEST_F(RecordingStructure, IsOnTheDiskWhileThereIsAnyAndComesBackWithAKeptCopy) {
    set_recording_structure(everything);
    EXPECT_EQ(recording_structure(), everything);
    EXPECT_TRUE(fs::exists(dir / "KDSUB.STR"));

    fs::create_directory(dir / "KEPT");
    ASSERT_TRUE(keep_structure_file("KDSUB.VOC", "KEPT/3.VOC"));
    EXPECT_TRUE(fs::exists(dir / "KEPT" / "3.STR"));

    // A change that leaves nothing: the file goes with it.
    set_recording_structure({});
    EXPECT_TRUE(recording_structure().empty());
    EXPECT_FALSE(fs::exists(dir / "KDSUB.STR"));
    // Nothing to keep beside the next copy.
    ASSERT_TRUE(keep_structure_file("KDSUB.VOC", "KEPT/4.VOC"));
    // Having nothing to keep counts as success, yet leaves no empty file behind.
    EXPECT_FALSE(fs::exists(dir / "KEPT" / "4.STR"));

    // Bringing back restores both the held structure and KDSUB.STR, and uses up the kept file.
    bring_back_structure_beside("KEPT/3.VOC");
    EXPECT_EQ(recording_structure(), everything);
    EXPECT_TRUE(fs::exists(dir / "KDSUB.STR"));
    EXPECT_FALSE(fs::exists(dir / "KEPT" / "3.STR"));
    // No 4.STR was kept, which means that copy had no structure: the one now held must be cleared,
    // not left standing.
    bring_back_structure_beside("KEPT/4.VOC");
    EXPECT_TRUE(recording_structure().empty());
    EXPECT_FALSE(fs::exists(dir / "KDSUB.STR"));
    EXPECT_EQ(list_dir(dir / "KEPT"), std::vector<std::string>{});
}

TEST_F(RecordingStructure, NothingPointsPastTheWorkingCopy) {
    // The loop's end goes from 150 to 100 and the marker from 500 to 100, so a position just past
    // the last sample is allowed. The silence is dropped whole, not shortened.
    set_recording_structure({.loop = voc::voice_loop{90, 150, 3}, .markers = {{99, 1}, {500, 2}}, .silences = {{95, 10}}});
    EXPECT_EQ(recording_structure(),
              (voice_structure{.loop = voc::voice_loop{90, 100, 3}, .markers = {{99, 1}, {100, 2}}}));
    // Cut to 100, this loop would start and end at the same place, so it is dropped, and with
    // nothing left no file is written.
    set_recording_structure({.loop = voc::voice_loop{100, 150, 3}});
    EXPECT_TRUE(recording_structure().empty());
    EXPECT_FALSE(fs::exists(dir / "KDSUB.STR"));
}

TEST_F(RecordingStructure, AFileOfTheNameThatIsNotTheEditorsStays) {
    write_bytes(dir / "KDSUB.STR", {'m', 'i', 'n', 'e'});
    write_bytes(dir / "9.STR", {'m', 'i', 'n', 'e'});
    set_recording_structure(everything);
    EXPECT_EQ(recording_structure(), everything);  // held all the same
    // Clearing and dropping both delete structure files, so each is tried against a foreign file,
    // which has to keep its bytes.
    set_recording_structure({});
    drop_structure_beside("9.VOC");
    EXPECT_EQ(read_bytes(dir / "KDSUB.STR"), (bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(read_bytes(dir / "9.STR"), (bytes{'m', 'i', 'n', 'e'}));
}

TEST_F(RecordingStructure, AFileCutShortOrGrownBringsBackNothing) {
    set_recording_structure(everything);
    ASSERT_TRUE(keep_structure_file("KDSUB.VOC", "WHOLE.VOC"));
    const bytes whole = read_bytes(dir / "WHOLE.STR");
    // Empty, 10 bytes, half, one byte short and one too many; resize fills the extra byte with 0.
    for (size_t size : {size_t{0}, size_t{10}, whole.size() / 2, whole.size() - 1, whole.size() + 1}) {
        SCOPED_TRACE(size);
        bytes damaged = whole;
        damaged.resize(size, 0);
        write_bytes(dir / "DAMAGED.STR", damaged);
        // Set again each time, so that an empty result comes from the damaged file and not from
        // the round before.
        set_recording_structure(everything);
        bring_back_structure_beside("DAMAGED.VOC");
        EXPECT_TRUE(recording_structure().empty());
    }
}

// Only a dot in the last part of the path starts an extension: "A.B/WORK" gains .STR and its
// directory keeps its name.
TEST(StructureFile, TakesTheNameOfItsVoiceFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"KDSUB.VOC", "KDSUB.STR"},
        {"KDUNDO.$$$/REC1/12.VOC", "KDUNDO.$$$/REC1/12.STR"},
        {"A.B/WORK", "A.B/WORK.STR"},
        {"WORK", "WORK.STR"},
    };
    for (const auto& [voice, structure] : cases) EXPECT_EQ(structure_file_of(voice), structure) << voice;
}

}  // namespace
