// What a run leaves under the editor's scratch names. A run that ends while
// a pop-up window is open (the key script running out, like a fatal error,
// ends the program there) takes the window's temporary file with it, as the
// C library's temporary files go at exit. A run killed outright leaves its
// scratch files, and the next start removes them, in another folder too,
// once the run that made them is gone; no mark of the editor's stays on a
// file of the user's.
#include <fcntl.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

TEST(Leftovers, NoWindowFileOutlivesTheProgram) {
    for (const std::string keys : {"F", "F12", "L", "LNAME", "D", "D*.*{ENTER}", "{F1}"}) {
        SCOPED_TRACE(keys);
        temp_dir dir;
        const bytes input = make_voc(bytes(2000, 0x90));
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "KDSUB.VOC"}));
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
    }
}

bool has_strace() { return std::system("strace -V > /dev/null 2>&1") == 0; }

const bytes input = make_voc(numbered_samples(3000));
const bytes paste_file = make_voc(numbered_samples(500, 11));

// The folder's files that carry a scratch name.
std::vector<std::string> scratch_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& name : list_dir(dir))
        if (name.ends_with(".$$$") && fs::is_regular_file(dir / name)) names.push_back(name);
    return names;
}

// The strace command line that runs keldar with `args` and sends `signal`
// at the rename of a file whose first name holds `source` and whose second
// holds `target`, or (`at_flush`) at the flush just before it: found by a
// run recorded first, counted among its calls of that name. Empty when the
// run makes no such rename.
std::vector<std::string> stopped_at_rename(const fs::path& dir, const std::vector<std::string>& args,
                                           const std::string& keys, const std::string& source,
                                           const std::string& target, const char* signal, bool at_flush = false) {
    temp_dir logs;
    const fs::path log = logs / "calls";
    std::vector<std::string> traced = {"-f", "-qq", "-o", log.string(), "-e", "trace=fsync,rename,renameat,renameat2",
                                       KELDAR_EXE};
    traced.insert(traced.end(), args.begin(), args.end());
    run_keldar(dir, {.args = traced, .keys = keys, .program = "/usr/bin/strace"});
    std::map<std::string, int> counts;
    int last_flush = 0;
    std::istringstream lines(read_text(log));
    for (std::string line; std::getline(lines, line);) {
        // "PID  name(arguments) = result"
        const std::size_t name_at = line.find_first_not_of("0123456789 ");
        const std::size_t open = line.find('(', name_at);
        if (name_at == std::string::npos || open == std::string::npos) continue;
        const std::string name = line.substr(name_at, open - name_at);
        const int ordinal = ++counts[name];
        if (name == "fsync") last_flush = ordinal;
        const std::size_t first = line.find(source, open), second = line.find(target, first + source.size());
        if (name == "fsync" || first == std::string::npos || second == std::string::npos) continue;
        const std::string hit = at_flush ? "fsync" : name;
        std::vector<std::string> command = {
            "/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + hit, "-e",
            "inject=" + hit + ":signal=" + signal + ":when=" + std::to_string(at_flush ? last_flush : ordinal),
            KELDAR_EXE};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    return {};
}

// Runs `command` (strace and keldar) in `dir` as run_keldar would, to its end.
run_result run_command(const fs::path& dir, const std::vector<std::string>& command, const std::string& keys,
                       std::map<std::string, std::string> env = {}) {
    return run_keldar(dir, {.args = std::vector<std::string>(command.begin() + 1, command.end()),
                            .keys = keys,
                            .env = std::move(env),
                            .program = command.front()});
}

TEST(Leftovers, AStartRemovesWhatAKilledRunLeftUnderScratchNames) {
    if (!has_strace()) GTEST_FAIL() << "strace is not installed (tools/install-packages test)";
    struct killed_case {
        const char* what;
        std::string keys;
        std::string source, target;  // the rename the run is killed at
        std::string left;            // what it leaves: the start of a name
    };
    const killed_case cases[] = {
        {"the start-up's copy", "Q", "COPY", "KDSUB.VOC", "COPY"},
        {"a pass", "RQ", "CLPKEL.$$$", "CLPKEL.VOC", "CLPKEL.$$$"},
        {"a paste's scratch file", "P PASTE{ENTER}Q", "KELDAR.$$$", "KDSUB.VOC", "KELDAR.$$$"},
        {"a copy into the scratch file", "{#18}Q", "COPY", "KELDAR.$$$", "COPY"},
    };
    for (const killed_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fill = [](const fs::path& dir) {
            write_bytes(dir / "IN.VOC", input);
            write_bytes(dir / "PASTE.VOC", paste_file);
            // The user's, of names like the editor's.
            write_bytes(dir / "NOTES.$$$", {'n', 'o', 't', 'e', 's'});
            write_bytes(dir / "COPYa1B2c3.$$$", {9});
            // Kept work for Ctrl+R to bring back.
            run_keldar(dir, {.args = {"IN"}, .keys = "R"});
        };
        temp_dir recorded;
        fill(recorded.path());
        const std::vector<std::string> command =
            stopped_at_rename(recorded.path(), {"IN"}, c.keys, c.source, c.target, "KILL");
        ASSERT_FALSE(command.empty()) << "no such rename";
        temp_dir dir;
        fill(dir.path());
        const run_result killed = run_command(dir.path(), command, c.keys);
        ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
        std::vector<std::string> left = scratch_files(dir.path());
        ASSERT_TRUE(std::any_of(left.begin(), left.end(), [&](const std::string& name) {
            return name.starts_with(c.left) && name != "COPYa1B2c3.$$$";
        })) << testing::PrintToString(left);

        // Not ended with Q, which deletes KELDAR.$$$ whoever made it.
        const run_result next = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{WAIT 1}"});
        EXPECT_EQ(next.status, 3) << next.err;
        EXPECT_EQ(scratch_files(dir.path()), (std::vector<std::string>{"COPYa1B2c3.$$$", "NOTES.$$$"}));
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
    }
}

// A full disk cuts a window's file short, and the run is killed while the
// window is open: no saved screen area tells what the file is, its mark does.
TEST(Leftovers, AStartRemovesAWindowsFileCutShort) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    temp_dir dir;
    write_bytes(dir / "IN.VOC", input);
    install_limit_toggle(dir.path(), 1000);
    child_options options{.argv = {KELDAR_EXE, "IN"}, .dir = dir.path()};
    options.env = {{"KELDAR_KEYS", "H{F1}{WAIT 60000}"},
                   {"KELDAR_VIDEO", "headless"},
                   {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}};
    child_process editor(options);
    ASSERT_TRUE(wait_for_file(dir / "TMP1.$$$", editor));
    // Written as far as the disk took it.
    for (int tries = 0; tries < 6000 && fs::file_size(dir / "TMP1.$$$") < 1000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(editor.pid(), SIGKILL);
    editor.wait(60);
    ASSERT_EQ(fs::file_size(dir / "TMP1.$$$"), 1000u);

    const run_result next = run_keldar(dir.path(), {.args = {"IN"}, .keys = "Q"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "bin"}));
}

// A file of /proc, read in one call: its process may go while it is read.
std::string proc_text(const std::string& path) {
    char text[4096];
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = file < 0 ? -1 : ::read(file, text, sizeof text);
    if (file >= 0) ::close(file);
    return std::string(text, got > 0 ? static_cast<std::size_t>(got) : 0);
}

// The processes a process has started.
std::vector<pid_t> children_of(pid_t parent) {
    std::istringstream list(proc_text("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
    std::vector<pid_t> children;
    for (pid_t child; list >> child;) children.push_back(child);
    return children;
}

// Stopped by a signal, or by its tracer at one.
bool is_stopped(pid_t pid) {
    const std::string text = proc_text("/proc/" + std::to_string(pid) + "/stat");
    return text.find(") t ") != std::string::npos || text.find(") T ") != std::string::npos;
}

// A save across file systems copies the recording beside the name it goes
// to. Cut short there, its copy is removed by the next start in the folder
// it was saved from, or by one in the folder it went to, but never while
// the run that is saving still runs. The name typed, L\SAVED.VOC, reaches
// the other file system through a link.
TEST(Leftovers, ASavesCopyInAnotherFolderGoesOnceItsMakerIsGone) {
    if (!has_strace()) GTEST_FAIL() << "strace is not installed (tools/install-packages test)";
    struct next_start {
        const char* what;
        bool in_the_saving_folder;
    };
    for (const next_start& c : {next_start{"the next start where it saved from", true},
                                next_start{"a start where it saved to", false}}) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        other_file_system_dir other;
        write_bytes(dir / "IN.VOC", input);
        write_bytes(other / "THERE.VOC", paste_file);
        fs::create_directory_symlink(other.path(), dir / "L");
        const std::string keys = "SL\\SAVED.VOC{ENTER}Q";
        const std::vector<std::string> killed_there =
            stopped_at_rename(dir.path(), {"IN"}, keys, "L/COPY", "SAVED.VOC", "KILL");
        ASSERT_FALSE(killed_there.empty()) << "no such rename";
        write_bytes(dir / "IN.VOC", input);
        std::error_code ignored;
        fs::remove(other / "SAVED.VOC", ignored);
        const run_result killed = run_command(dir.path(), killed_there, keys);
        ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
        ASSERT_EQ(scratch_files(other.path()).size(), 1u);

        const fs::path next = c.in_the_saving_folder ? dir.path() : other.path();
        const run_result started = run_keldar(next, {.args = {c.in_the_saving_folder ? "IN" : "THERE"}, .keys = "Q"});
        EXPECT_EQ(started.status, 0) << started.err;
        EXPECT_EQ(list_dir(other.path()), std::vector<std::string>{"THERE.VOC"});
        EXPECT_EQ(read_bytes(other / "THERE.VOC"), paste_file);
    }

    // Stopped just before its copy takes the name, the saving run still runs.
    temp_dir dir;
    other_file_system_dir other;
    write_bytes(dir / "IN.VOC", input);
    write_bytes(other / "THERE.VOC", paste_file);
    fs::create_directory_symlink(other.path(), dir / "L");
    const std::string keys = "SL\\SAVED.VOC{ENTER}Q";
    const std::vector<std::string> stopped_there =
        stopped_at_rename(dir.path(), {"IN"}, keys, "L/COPY", "SAVED.VOC", "STOP", true);
    ASSERT_FALSE(stopped_there.empty());
    std::error_code ignored;
    fs::remove(other / "SAVED.VOC", ignored);
    write_bytes(dir / "IN.VOC", input);
    child_options options{.argv = stopped_there, .dir = dir.path()};
    options.env = {{"KELDAR_KEYS", keys}, {"KELDAR_VIDEO", "headless"}};
    child_process tracer(options);
    pid_t saver = 0;
    for (int tries = 0; tries < 6000 && tracer.running() && !saver; ++tries) {
        for (const pid_t child : children_of(tracer.pid()))
            if (is_stopped(child) && scratch_files(other.path()).size() == 1) saver = child;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(saver, 0) << "the save was never stopped there";
    const std::vector<std::string> copy = scratch_files(other.path());
    EXPECT_EQ(run_keldar(other.path(), {.args = {"THERE"}, .keys = "Q"}).status, 0);
    EXPECT_EQ(scratch_files(other.path()), copy) << "a live run's copy removed";

    ::kill(saver, SIGKILL);
    tracer.wait(60);
    EXPECT_EQ(run_keldar(other.path(), {.args = {"THERE"}, .keys = "Q"}).status, 0);
    EXPECT_TRUE(scratch_files(other.path()).empty());
}

// The names of the extended attributes the file has that are the editor's.
std::vector<std::string> editors_attributes(const fs::path& file) {
    char names[4096];
    const ssize_t size = ::llistxattr(file.c_str(), names, sizeof names);
    std::vector<std::string> found;
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
        if (std::string(names + at).starts_with("user.keldar")) found.push_back(names + at);
    return found;
}

// What the editor marks as its own scratch files never carries the mark
// once it is the user's: a saved recording (each made by R through the pass
// file), on one file system or another, in place of an older file or new,
// a voice file or a WAV, and a saved clip.
TEST(Leftovers, TheUsersFilesCarryNoMarkOfTheEditors) {
    temp_dir dir;
    other_file_system_dir other;
    write_bytes(dir / "IN.VOC", input);
    write_bytes(dir / "OLD.VOC", paste_file);
    fs::create_directory_symlink(other.path(), dir / "L");
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"},
                                .keys = "RSNEW.VOC{ENTER}RSOLD.VOC{ENTER}YRSL\\FAR.VOC{ENTER}RSOUT.WAV{ENTER}"
                                        "C  SPART{ENTER}RSL\\FAR.WAV{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const fs::path& file : {dir / "NEW.VOC", dir / "OLD.VOC", other / "FAR.VOC", dir / "OUT.WAV",
                                 dir / "PART.VOC", other / "FAR.WAV"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_TRUE(editors_attributes(file).empty()) << testing::PrintToString(editors_attributes(file));
    }
    // And the folders carry no note of a save.
    EXPECT_TRUE(editors_attributes(dir.path()).empty());
}

}  // namespace
