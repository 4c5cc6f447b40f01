// A read-only file (its write bit off) is never opened for writing, as on
// DOS, whoever runs the editor: root, whom the kernel would let write it,
// and an ordinary user, whom it would not. A read-only recording opens at
// start-up and Load, since they only read it, and is edited in a working
// copy of its own; each command that would write it says so and changes
// nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step)); }

const bytes input = recording(3000, 7);
const bytes locked = recording(2000, 5);
const bytes locked_reversed = reversed(locked);

// 0666 less the umask.
fs::perms new_file_permissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

struct read_only_case {
    std::string label;
    std::vector<std::string> args;
    std::string keys;
    std::string read_only;  // the file made read-only
    int status;
    std::string shown;  // a trace line
    const bytes* working_copy = &input;  // KDSUB.VOC at the end; nullptr: none
};

TEST(ReadOnly, AReadOnlyFileIsNeverOpenedForWritingByRootOrAnyoneElse) {
    const std::string clip_not_opened = "text 10 340 14 Error opening clip file.    Hit any key to continue.";
    const read_only_case cases[] = {
        // Opened to be read, edited in a working copy that may be written.
        {"start-up, then reverse", {"locked"}, "R", "LOCKED.VOC", 3, "text 10 340 7 Done.", &locked_reversed},
        {"load, then reverse", {"IN"}, "LLOCKED{ENTER}R", "LOCKED.VOC", 3, "text 10 340 7 Done.", &locked_reversed},
        // Not opened, so not asked about: the name is taken and the save fails.
        {"start-up, then save over it", {"locked"}, "SLOCKED{ENTER}", "LOCKED.VOC", 3,
         "text 10 340 14 Error saving file.", &locked},
        {"start-up, then save under another name", {"locked"}, "SKEPT{ENTER}", "LOCKED.VOC", 3,
         "text 10 340 14 Done saving file.", nullptr},
        {"paste", {"IN"}, "P LOCKED{ENTER}", "LOCKED.VOC", 3,
         "text 10 340 14 Error opening paste file. Hit any key to continue."},
        {"save", {"IN"}, "SLOCKED{ENTER}", "LOCKED.VOC", 3, "text 10 340 14 Error saving file."},
        {"clip saved", {"IN"}, "C  SLOCKED{ENTER}", "LOCKED.VOC", 3,
         "text 10 340 14 Error renaming tmp file. Duplicate file? Hit any key to continue."},
        // A read-only clip file is one the user keeps.
        {"reverse", {"IN"}, "R", "CLPKEL.VOC", 3, clip_not_opened},
        {"filter", {"IN"}, "F5{ENTER}", "CLPKEL.VOC", 3, clip_not_opened},
        {"clip", {"IN"}, "C  ", "CLPKEL.VOC", 3, clip_not_opened},
    };
    for (const bool as_root : {true, false}) {
        for (const read_only_case& c : cases) {
            SCOPED_TRACE(c.label + (as_root ? " as root" : " as an ordinary user"));
            temp_dir dir;
            write_bytes(dir / "IN.VOC", input);
            write_bytes(dir / c.read_only, locked);
            fs::permissions(dir / c.read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            const run_result run = run_as(as_root, dir.path(), {.args = c.args, .keys = c.keys});
            EXPECT_EQ(run.status, c.status) << run.out << run.err;
            EXPECT_EQ(run.trace_with(c.shown).size(), 1u);
            EXPECT_EQ(read_bytes(dir / c.read_only), locked);
            EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
            if (c.working_copy == nullptr) {
                EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
                EXPECT_EQ(read_bytes(dir / "KEPT.VOC"), locked);
                continue;
            }
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), *c.working_copy);
            // A new file's permissions, not the recording's.
            EXPECT_EQ(fs::status(dir / "KDSUB.VOC").permissions(), new_file_permissions());
        }
    }
}

// Root may write any file, so for root the owner's write bit says whether a
// file is read-only: another user's writable recording is saved over after
// the question, a read-only one is not.
TEST(ReadOnly, ForRootTheOwnersWriteBitDecides) {
    ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable by its owner" : "read-only");
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        ASSERT_EQ(::chown((dir / "IN.VOC").c_str(), NOBODY, NOBODY), 0);
        fs::permissions(dir / "IN.VOC", (writable ? fs::perms::owner_write : fs::perms::none) |
                                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "RSIN{ENTER}YQ"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 14 That file already exists.").size(), writable ? 1u : 0u);
        EXPECT_EQ(run.trace_with(writable ? "text 10 340 14 Done saving file." : "text 10 340 14 Error saving file.")
                      .size(),
                  1u);
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), writable ? reversed(input) : input);
    }
}

// What cannot be read is not found, at start-up and at Load: for an ordinary
// user a file without its read bit (root reads every file).
TEST(ReadOnly, AFileThatCannotBeReadIsNotFound) {
    const read_only_case cases[] = {
        {"start-up", {"locked"}, "Q", "LOCKED.VOC", 1, ""},
        {"load", {"IN"}, "LLOCKED{ENTER}", "LOCKED.VOC", 3,
         "text 36 182 14 Error opening LOCKED.VOC.  Hit any key to continue."},
    };
    for (const read_only_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        write_bytes(dir / "LOCKED.VOC", locked);
        fs::permissions(dir / "LOCKED.VOC", fs::perms::owner_write);
        const run_result run = run_as(false, dir.path(), {.args = c.args, .keys = c.keys});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.status == 1) {
            EXPECT_EQ(run.out, "\n\rCould not find LOCKED\n\rEnter the correct full name again.\n\r");
            EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
        } else {
            EXPECT_EQ(run.trace_with(c.shown).size(), 1u);
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
        }
    }
}

}  // namespace
