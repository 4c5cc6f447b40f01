// dos::save_file, the save of S and of the clip: the file under the name
// replaced in one step, in the same folder, in another one and on another
// file system, keeping what the replaced file was, through links, or not at
// all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/run.h"

namespace {

const bytes recording = make_voc(numbered_samples(3000));
const bytes old_recording = make_voc(numbered_samples(1000, 5));

// Where the saved name lies: beside the file saved, in a folder below it
// (named by a relative path, as typed), or on another file system, where
// no rename reaches.
enum class place { here, other_folder, other_file_system };

class DosSave : public ::testing::TestWithParam<place> {
protected:
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
    std::unique_ptr<other_file_system_dir> other;
    fs::path target_folder;

    void SetUp() override {
        if (GetParam() == place::here) {
            target_folder = dir.path();
        } else if (GetParam() == place::other_folder) {
            target_folder = dir / "ANOTHER";
            fs::create_directory(target_folder);
        } else {
            other = std::make_unique<other_file_system_dir>();
            target_folder = other->path();
        }
        write_bytes(dir / "KDSUB.VOC", recording);
    }
    // The name as the save is given it.
    std::string name(const std::string& file) const {
        return GetParam() == place::other_folder ? "ANOTHER/" + file : (target_folder / file).string();
    }
    // Nothing but `files` where the name lies, and the working copy kept
    // or gone: no private name is left behind in either folder.
    void expect_only(std::vector<std::string> files, bool working_copy_kept) const {
        std::vector<std::string> here;
        if (working_copy_kept) here.push_back("KDSUB.VOC");
        if (GetParam() == place::here) {
            files.insert(files.end(), here.begin(), here.end());
            std::sort(files.begin(), files.end());
        } else {
            if (GetParam() == place::other_folder) here.insert(here.begin(), "ANOTHER");
            EXPECT_EQ(list_dir(dir.path()), here);
        }
        EXPECT_EQ(list_dir(target_folder), files);
    }
};

struct file_facts {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string attributes;  // every extended attribute, ACLs among them, as getfattr dumps them
};

std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "(popen failed)";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
    return output;
}

file_facts facts_of(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    // Only the values: the file's name is the same before and after.
    return {info.st_uid, info.st_gid, info.st_mode & 07777,
            command_output("getfattr --absolute-names -d -m - '" + file.string() + "' | sed 1d")};
}

void expect_same(const file_facts& a, const file_facts& b) {
    EXPECT_EQ(a.owner, b.owner);
    EXPECT_EQ(a.group, b.group);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.attributes, b.attributes);
}

void run_or_fail(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST_P(DosSave, ANewNameGetsTheRecordingAndTheModeOfANewFile) {
    const mode_t mask = ::umask(027);
    ::chmod("KDSUB.VOC", 0600);
    EXPECT_EQ(dos::save_file("KDSUB.VOC", name("NEW.VOC").c_str(), dos::existing_file::refused),
              dos::save_result::saved);
    ::umask(mask);
    EXPECT_EQ(read_bytes(target_folder / "NEW.VOC"), recording);
    EXPECT_EQ(facts_of(target_folder / "NEW.VOC").mode, 0640u);
    expect_only({"NEW.VOC"}, false);
}

// As root, the owner of another user's file stays too.
TEST_P(DosSave, AReplacedFileKeepsItsModeOwnerGroupAttributesAndACL) {
    const fs::path old = target_folder / "old.voc";
    write_bytes(old, old_recording);
    ASSERT_EQ(::chown(old.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(old.c_str(), 0600), 0);
    run_or_fail("setfattr -n user.origin -v field '" + old.string() + "'");
    run_or_fail("setfacl -m u:1234:rw,g:5678:r '" + old.string() + "'");
    // An attribute the working copy has and the old file had not does not come along.
    run_or_fail("setfattr -n user.stray -v x KDSUB.VOC");
    const file_facts before = facts_of(old);
    ASSERT_NE(before.attributes.find("system.posix_acl_access"), std::string::npos);

    // Under the spelling the old file has.
    EXPECT_EQ(dos::save_file("KDSUB.VOC", name("OLD.VOC").c_str(), dos::existing_file::replaced),
              dos::save_result::saved);
    EXPECT_EQ(read_bytes(old), recording);
    expect_same(facts_of(old), before);
    expect_only({"old.voc"}, false);
}

TEST_P(DosSave, AReplacedFileKeepsItsModeForAnOrdinaryUserToo) {
    // The unprivileged user saves a working copy of its own over a file of
    // its own; what it may not set (another owner) is covered above.
    const fs::path old = target_folder / "OLD.VOC";
    write_bytes(old, old_recording);
    ASSERT_EQ(::chmod(old.c_str(), 0604), 0);
    run_or_fail("setfattr -n user.origin -v field '" + old.string() + "'");
    give_to_nobody(dir.path());
    give_to_nobody(target_folder);
    const file_facts before = facts_of(old);
    // In a child, which may give up root for good.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
        ::_exit(dos::save_file("KDSUB.VOC", name("OLD.VOC").c_str(), dos::existing_file::replaced) ==
                        dos::save_result::saved
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(old), recording);
    expect_same(facts_of(old), before);
    expect_only({"OLD.VOC"}, false);
}

TEST_P(DosSave, ALinkIsSavedThroughAndStays) {
    fs::create_directory(target_folder / "lib");
    write_bytes(target_folder / "lib" / "REAL.VOC", old_recording);
    ASSERT_EQ(::chmod((target_folder / "lib" / "REAL.VOC").c_str(), 0640), 0);
    struct link_case {
        const char* what;
        fs::path link;  // in this folder
        std::string leads_to;
        fs::path receiver;
        mode_t mode;
    };
    const link_case cases[] = {
        {"to a file", dir / "REC.VOC", (target_folder / "lib" / "REAL.VOC").string(), target_folder / "lib" / "REAL.VOC",
         0640},
        // Relative to the link's folder, through a second link.
        {"to a link", dir / "TWICE.VOC", "REC.VOC", target_folder / "lib" / "REAL.VOC", 0640},
        {"to nothing yet", dir / "LATER.VOC", (target_folder / "lib" / "LATER.VOC").string(),
         target_folder / "lib" / "LATER.VOC", 0644},
    };
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(dir / "KDSUB.VOC", recording);
        fs::create_symlink(c.leads_to, c.link);
        const dos::existing_file existing = fs::exists(c.receiver) ? dos::existing_file::replaced : dos::existing_file::refused;
        EXPECT_EQ(dos::save_file("KDSUB.VOC", c.link.c_str(), existing), dos::save_result::saved);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.leads_to);
        EXPECT_EQ(read_bytes(c.receiver), recording);
        EXPECT_EQ(facts_of(c.receiver).mode, c.mode);
        write_bytes(c.receiver, old_recording);
    }
    ::umask(mask);
    EXPECT_EQ(list_dir(target_folder / "lib"), (std::vector<std::string>{"LATER.VOC", "REAL.VOC"}));
}

TEST_P(DosSave, OtherHardLinksOfAReplacedFileKeepTheOldRecording) {
    write_bytes(target_folder / "OLD.VOC", old_recording);
    fs::create_hard_link(target_folder / "OLD.VOC", target_folder / "ALSO.VOC");
    EXPECT_EQ(dos::save_file("KDSUB.VOC", name("OLD.VOC").c_str(), dos::existing_file::replaced),
              dos::save_result::saved);
    EXPECT_EQ(read_bytes(target_folder / "OLD.VOC"), recording);
    EXPECT_EQ(read_bytes(target_folder / "ALSO.VOC"), old_recording);
}

// What else has the working copy's file (the undo history, say) keeps it
// as it was: the saved file is a file of its own.
TEST_P(DosSave, AFileWithASecondNameIsSavedAsACopy) {
    fs::create_hard_link(dir / "KDSUB.VOC", dir / "KEPT.VOC");
    ASSERT_EQ(::chmod("KDSUB.VOC", 0640), 0);
    write_bytes(target_folder / "OLD.VOC", old_recording);
    ASSERT_EQ(::chmod((target_folder / "OLD.VOC").c_str(), 0600), 0);
    EXPECT_EQ(dos::save_file("KDSUB.VOC", name("OLD.VOC").c_str(), dos::existing_file::replaced),
              dos::save_result::saved);
    EXPECT_EQ(read_bytes(target_folder / "OLD.VOC"), recording);
    EXPECT_EQ(read_bytes(dir / "KEPT.VOC"), recording);
    EXPECT_EQ(fs::hard_link_count(dir / "KEPT.VOC"), 1u);
    EXPECT_EQ(facts_of(dir / "KEPT.VOC").mode, 0640u);
    EXPECT_EQ(facts_of(target_folder / "OLD.VOC").mode, 0600u);
    EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
}

TEST_P(DosSave, ATargetThatIsRefusedChangesNothing) {
    struct refused_case {
        const char* what;
        std::string name;
        dos::existing_file existing;
        int error;
    };
    write_bytes(target_folder / "LOCKED.VOC", old_recording);
    ASSERT_EQ(::chmod((target_folder / "LOCKED.VOC").c_str(), 0444), 0);
    write_bytes(target_folder / "THERE.VOC", old_recording);
    fs::create_directory(target_folder / "FOLDER.VOC");
    fs::create_symlink("LOOP.VOC", target_folder / "LOOP.VOC");
    const refused_case cases[] = {
        {"read-only", "LOCKED.VOC", dos::existing_file::replaced, EACCES},
        {"a folder", "FOLDER.VOC", dos::existing_file::replaced, EISDIR},
        {"there, not to be replaced", "THERE.VOC", dos::existing_file::refused, EEXIST},
        {"a link without end", "LOOP.VOC", dos::existing_file::replaced, ELOOP},
        {"in no folder", "NOWHERE\\NEW.VOC", dos::existing_file::refused, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_EQ(dos::save_file("KDSUB.VOC", name(c.name).c_str(), c.existing), dos::save_result::failed);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), recording);
    }
    EXPECT_EQ(read_bytes(target_folder / "LOCKED.VOC"), old_recording);
    EXPECT_EQ(read_bytes(target_folder / "THERE.VOC"), old_recording);
    EXPECT_TRUE(fs::is_empty(target_folder / "FOLDER.VOC"));
    expect_only({"FOLDER.VOC", "LOCKED.VOC", "LOOP.VOC", "THERE.VOC"}, true);
}

INSTANTIATE_TEST_SUITE_P(Places, DosSave, ::testing::Values(place::here, place::other_folder, place::other_file_system),
                         [](const ::testing::TestParamInfo<place>& info) {
                             switch (info.param) {
                                 case place::here: return "InItsFolder";
                                 case place::other_folder: return "InAnotherFolder";
                                 case place::other_file_system: return "OnAnotherFileSystem";
                             }
                             return "";
                         });

}  // namespace
