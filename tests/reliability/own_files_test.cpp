// The editor's own files (the working copy, the clip file and the scratch
// file) are always made anew. A link found under one of their names, to
// anything or to nothing, is replaced and never written through; a leftover
// working copy or scratch file is replaced whatever its mode; a read-only
// clip file is a clip the user keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step)); }

const bytes input = recording(3000, 7);
const bytes paste_file = recording(500, 11);
const bytes kept = recording(1000, 3);  // what a hard link shares
const std::string notes = "notes, not sound\n";

struct command_case {
    std::string label;
    std::string keys;  // the script runs out after the command
};

const command_case commands[] = {
    {"reverse", "R"},
    {"filter", "F5{ENTER}"},
    {"clip saved", "C  SSAVED{ENTER}"},
    {"clip removed", "C  R"},
    {"paste", "P PASTE{ENTER}"},
};

enum class link_kind { symbolic, hard, dangling };

// The user's files of a folder, before any link is made.
void fill(const fs::path& dir) {
    write_bytes(dir / "IN.VOC", input);
    write_bytes(dir / "PASTE.VOC", paste_file);
    write_bytes(dir / "NOTES.TXT", bytes(notes.begin(), notes.end()));
    write_bytes(dir / "KEEP.VOC", kept);
}

// Runs a command in a folder without links, for what it must leave.
std::map<std::string, bytes> result_of(const command_case& command) {
    temp_dir dir;
    fill(dir.path());
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = command.keys});
    EXPECT_EQ(run.status, 3) << command.label << run.out << run.err;
    std::map<std::string, bytes> files;
    for (const std::string& name : list_dir(dir.path()))
        if (fs::is_regular_file(dir / name)) files[name] = read_bytes(dir / name);
    return files;
}

TEST(OwnFiles, ALinkNamedLikeAnEditorsFileIsReplacedNeverWrittenThrough) {
    for (const command_case& command : commands) {
        const std::map<std::string, bytes> expected = result_of(command);
        for (const char* own : {"KDSUB.VOC", "CLPKEL.VOC", "KELDAR.$$$"}) {
            for (const link_kind kind : {link_kind::symbolic, link_kind::hard, link_kind::dangling}) {
                const char* kinds[] = {"a symbolic link", "a hard link", "a dangling link"};
                SCOPED_TRACE(command.label + " with " + kinds[static_cast<int>(kind)] + " named " + own);
                temp_dir dir;
                fill(dir.path());
                if (kind == link_kind::symbolic) fs::create_symlink("NOTES.TXT", dir / own);
                if (kind == link_kind::hard) fs::create_hard_link(dir / "KEEP.VOC", dir / own);
                if (kind == link_kind::dangling) fs::create_symlink("GONE.TXT", dir / own);

                const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = command.keys});
                EXPECT_EQ(run.status, 3) << run.out << run.err;
                EXPECT_EQ(read_text(dir / "NOTES.TXT"), notes);
                EXPECT_EQ(read_bytes(dir / "KEEP.VOC"), kept);
                EXPECT_FALSE(fs::exists(dir / "GONE.TXT"));
                // The command did its work as if no link had been there.
                for (const auto& [name, content] : expected) {
                    ASSERT_TRUE(fs::exists(dir / name)) << name;
                    EXPECT_EQ(read_bytes(dir / name), content) << name;
                }
            }
        }
    }
}

TEST(OwnFiles, ALeftoverWorkingCopyOrScratchFileIsReplacedWhateverItsMode) {
    for (const char* leftover : {"KDSUB.VOC", "KELDAR.$$$"}) {
        for (const char* keys : {"RQ", "P PASTE{ENTER}Q", "C  RQ"}) {
            SCOPED_TRACE(std::string(leftover) + " left read-only, then " + keys);
            temp_dir dir;
            fill(dir.path());
            write_bytes(dir / leftover, kept);
            fs::permissions(dir / leftover, fs::perms::owner_read);
            const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_EQ(run.out.find("Rename failed"), std::string::npos) << run.out;
            EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
            EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
        }
    }
}

TEST(OwnFiles, TheWorkingCopyHasTheModeOfANewFile) {
    temp_dir dir;
    fill(dir.path());
    fs::permissions(dir / "IN.VOC", fs::perms::owner_all | fs::perms::group_all);
    write_bytes(dir / "KDSUB.VOC", kept);
    fs::permissions(dir / "KDSUB.VOC", fs::perms::owner_read | fs::perms::others_all);
    // Saved, the working copy carries its mode to the user's file; the
    // child runs under umask 022.
    run_options options{.args = {"IN"}, .keys = "SNEW{ENTER}Q"};
    options.program = "/bin/sh";
    options.args = {"-c", "umask 022 && exec \"$0\" IN", KELDAR_EXE};
    const run_result run = run_keldar(dir.path(), options);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_bytes(dir / "NEW.VOC"), input);
    EXPECT_EQ(fs::status(dir / "NEW.VOC").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
