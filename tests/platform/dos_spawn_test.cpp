/*
 * Checks how spawnlp and spawnvp start a child program: the arguments it receives, the places
 * searched for it, the result and errno that come back, how Escape ends it and where its standard
 * error goes. Small shell scripts play the programs, and most tests read what a script left behind
 * or how it ended. The fixture keeps the current folder apart from the single folder on PATH, so
 * the place where a script ran shows which lookup found it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "support/run.h"

namespace {

// Sets PATH while alive.
class scoped_path {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // unset PATH leaves previous_ empty, which is different from a PATH set to nothing, so the
    // destructor knows to unset it.
    explicit scoped_path(const std::string& value) {
        if (const char* old = std::getenv("PATH")) previous_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~scoped_path() {
        if (previous_)
            setenv("PATH", previous_->c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    std::optional<std::string> previous_;
};

// The mode is replaced outright: 0700 for a program that can start, 0600 for one that is found but
// may not be executed.
void write_program(const fs::path& file, const std::string& text, bool executable = true) {
    write_bytes(file, bytes(text.begin(), text.end()));
    fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// A stand-in player that writes its arguments, one a line, into args.txt
// beside itself (or `tag` alone). Shell builtins only: PATH holds nothing
// useful during these tests.
std::string recorder(const std::string& tag = "") {
    std::string record = tag.empty() ? "for a in \"$@\"; do printf '%s\\n' \"$a\"; done" : "echo " + tag;
    return "#!/bin/sh\n" + record + " > \"${0%/*}/args.txt\"\n";
}

class DosSpawn : public ::testing::Test {
protected:
    temp_dir dir;
    temp_dir path_dir;
    scoped_cwd cwd{dir.path()};
    scoped_path path{path_dir.path().string()};
};

TEST_F(DosSpawn, PassesExactlyTheGivenArgumentsWithoutAShell) {
    write_program(path_dir / "VPLAY.EXE", recorder());
    // The first VPLAY.EXE is the program to find, the second its argv[0], which "$@" leaves out of
    // the record. A shell would have redirected to NUL, run touch and expanded the star.
    int result = spawnlp(P_WAIT, "VPLAY.EXE", "VPLAY.EXE", "/Q > NUL", "KDSUB.VOC", "$(touch pwned); *", nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_text(path_dir / "args.txt"), "/Q > NUL\nKDSUB.VOC\n$(touch pwned); *\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "NUL"));
}

TEST_F(DosSpawn, ReturnsTheExitStatus) {
    struct Case {
        std::string script;
        int result;
    };
    // A child ended by a signal reports 128 plus the signal number, as shells do: kill -9 gives
    // 137.
    const Case cases[] = {
        {"#!/bin/sh\nexit 0\n", 0},
        {"#!/bin/sh\nexit 7\n", 7},
        {"#!/bin/sh\nexit 255\n", 255},
        {"#!/bin/sh\nkill -9 $$\n", 128 + 9},
    };
    for (const Case& c : cases) {
        write_program(path_dir / "VPLAY.EXE", c.script);
        EXPECT_EQ(spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE"}), c.result) << c.script;
    }
}

// A program lying in the current folder, among the recordings, is never run,
// whatever PATH says; one beside this executable is, after PATH.
TEST_F(DosSpawn, LooksAlongPathThenBesideItselfButNeverInTheCurrentFolder) {
    const fs::path own_folder = fs::read_symlink("/proc/self/exe").parent_path();
    // The process id keeps the name from clashing with another test process, since the
    // executable's folder is not a temporary one.
    const std::string name = "SPAWN" + std::to_string(getpid()) + ".EXE";
    struct Case {
        const char* what;
        std::string path;
        bool in_path_dir, beside, in_current;
        std::optional<std::string> ran;  // the tag of the one that ran
    };
    // The last PATH starts with an empty entry, then "." and "./", three ways to name the current
    // folder. All must be passed over, which leaves ENOENT.
    const Case cases[] = {
        {"along PATH", path_dir.path().string(), true, true, true, "path"},
        {"beside the executable", path_dir.path().string(), false, true, true, "beside"},
        {"only in the current folder", path_dir.path().string(), false, false, true, std::nullopt},
        {"PATH naming the current folder", ":.:./:" + path_dir.path().string(), false, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        scoped_path path_for_case{c.path};
        for (const fs::path& folder : {path_dir.path(), own_folder, dir.path()}) fs::remove(folder / name);
        if (c.in_path_dir) write_program(path_dir / name, "#!/bin/sh\necho path > \"$0.ran\"\n");
        if (c.beside) write_program(own_folder / name, "#!/bin/sh\necho beside > \"$0.ran\"\n");
        if (c.in_current) write_program(dir / name, "#!/bin/sh\necho current > \"$0.ran\"\n");
        errno = 0;
        const int result = spawnvp(P_WAIT, name.c_str(), {name});
        std::optional<std::string> ran;
        for (const fs::path& folder : {path_dir.path(), own_folder, dir.path()}) {
            const fs::path mark = folder / (name + ".ran");
            // Cuts off the line end that echo wrote, so "path\n" compares equal to "path".
            if (fs::exists(mark)) ran = read_text(mark).substr(0, read_text(mark).size() - 1);
            fs::remove(mark);
            fs::remove(folder / name);
        }
        EXPECT_EQ(ran, c.ran) << c.what;
        EXPECT_EQ(result, c.ran ? 0 : -1) << c.what;
        if (!c.ran) {
            EXPECT_EQ(errno, ENOENT) << c.what;
        }
    }

    fs::create_directory(dir / "bin");
    write_program(dir / "bin" / "player", recorder("given"));
    // A name that includes a folder is taken relative to the current folder, with its case and
    // backslash resolved; only bare names are kept from running there.
    EXPECT_EQ(spawnvp(P_WAIT, "BIN\\PLAYER", {"PLAYER"}), 0);
    EXPECT_EQ(read_text(dir / "bin" / "args.txt"), "given\n");
}

TEST_F(DosSpawn, ReportsWhyAProgramCouldNotStart) {
    struct Case {
        const char* what;
        std::string content;  // empty: no program at all
        bool executable;
        int error;
    };
    // The last file is executable but has no #! line. execvp would hand it to a shell; here the
    // caller has to get ENOEXEC instead.
    const Case cases[] = {
        {"missing", "", true, ENOENT},
        {"not executable", recorder(), false, EACCES},
        {"not a program", "neither a binary nor a script\n", true, ENOEXEC},
    };
    for (const Case& c : cases) {
        fs::remove(path_dir / "VPLAY.EXE");
        if (!c.content.empty()) write_program(path_dir / "VPLAY.EXE", c.content, c.executable);
        errno = 0;
        EXPECT_EQ(spawnlp(P_WAIT, "VPLAY.EXE", "VPLAY.EXE", "/Q > NUL", "KDSUB.VOC", nullptr), -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    EXPECT_FALSE(fs::exists(path_dir / "args.txt"));
}

TEST_F(DosSpawn, EscapeStopsTheChildAndIsTakenFromTheKeyboard) {
    write_program(path_dir / "VPLAY.EXE", "#!/bin/sh\nwhile :; do :; done\n");
    console_flush_keys();
    // The script loops forever, so the call returns only once the Escape (27) queued behind the x
    // is noticed. The Escape is then used up, while the x stays for kbhit to find.
    console_push_key('x');
    console_push_key(27);
    EXPECT_EQ(spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE"}), 128 + SIGTERM);
    EXPECT_FALSE(console_take_escape());
    EXPECT_TRUE(kbhit());
    console_flush_keys();
}

// More than a pipe holds, so the child would block if nobody read it while
// it ran; the caller gets the tail, our standard error all of it.
TEST_F(DosSpawn, TheChildsStandardErrorComesBackAndStillReachesOurs) {
    write_program(path_dir / "VPLAY.EXE",
                  "#!/bin/sh\n"
                  "i=0\n"
                  "while [ $i -lt 3000 ]; do\n"
                  "  echo 'eighty characters and a line end ...............................................' >&2\n"
                  "  i=$((i + 1))\n"
                  "done\n"
                  "echo 'VPLAY.EXE: the reason' >&2\n"
                  "exit 1\n");
    // Keeps the real standard error so it can be put back before the checks; until then, what is
    // passed on collects in stderr.txt.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    std::string said;
    const int result = spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE", "X.VOC"}, &said);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(said.ends_with("....\nVPLAY.EXE: the reason\n"));
    // The tail is cut by bytes, not lines: 4096 holds the 22-byte reason, 50 whole lines of 81 and
    // the last 24 bytes of another.
    EXPECT_EQ(said.size(), 4096u);
    const std::string passed_on = read_text(dir / "stderr.txt");
    // Each repeated line is 80 characters and a line end, the reason 21 and a line end: 243000 +
    // 22 = 243022 bytes.
    EXPECT_EQ(passed_on.size(), 3000u * 81 + 22);
    EXPECT_TRUE(passed_on.ends_with(said));
}

}  // namespace
