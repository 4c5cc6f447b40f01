#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "support/run.h"

namespace {

// Sets PATH while alive.
class scoped_path {
public:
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
    write_program(dir / "VPLAY.EXE", recorder());
    int result = spawnlp(P_WAIT, "VPLAY.EXE", "VPLAY.EXE", "/Q > NUL", "KDSUB.VOC", "$(touch pwned); *", nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_text(dir / "args.txt"), "/Q > NUL\nKDSUB.VOC\n$(touch pwned); *\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "NUL"));
}

TEST_F(DosSpawn, ReturnsTheExitStatus) {
    struct Case {
        std::string script;
        int result;
    };
    const Case cases[] = {
        {"#!/bin/sh\nexit 0\n", 0},
        {"#!/bin/sh\nexit 7\n", 7},
        {"#!/bin/sh\nexit 255\n", 255},
        {"#!/bin/sh\nkill -9 $$\n", 128 + 9},
    };
    for (const Case& c : cases) {
        write_program(dir / "VPLAY.EXE", c.script);
        EXPECT_EQ(spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE"}), c.result) << c.script;
    }
}

TEST_F(DosSpawn, LooksInTheCurrentDirectoryBeforePath) {
    write_program(path_dir / "VPLAY.EXE", recorder("path"));
    EXPECT_EQ(spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE"}), 0);
    EXPECT_EQ(read_text(path_dir / "args.txt"), "path\n");

    write_program(dir / "vplay.exe", recorder("current"));
    EXPECT_EQ(spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE"}), 0);
    EXPECT_EQ(read_text(dir / "args.txt"), "current\n");

    fs::create_directory(dir / "bin");
    write_program(dir / "bin" / "player", recorder("given"));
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
    const Case cases[] = {
        {"missing", "", true, ENOENT},
        {"not executable", recorder(), false, EACCES},
        {"not a program", "neither a binary nor a script\n", true, ENOEXEC},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "VPLAY.EXE");
        if (!c.content.empty()) write_program(dir / "VPLAY.EXE", c.content, c.executable);
        errno = 0;
        EXPECT_EQ(spawnlp(P_WAIT, "VPLAY.EXE", "VPLAY.EXE", "/Q > NUL", "KDSUB.VOC", nullptr), -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

TEST_F(DosSpawn, EscapeStopsTheChildAndIsTakenFromTheKeyboard) {
    write_program(dir / "VPLAY.EXE", "#!/bin/sh\nwhile :; do :; done\n");
    console_flush_keys();
    console_push_key('x');
    console_push_key(27);
    EXPECT_EQ(spawnvp(P_WAIT, "VPLAY.EXE", {"VPLAY.EXE"}), 128 + SIGTERM);
    EXPECT_FALSE(console_take_escape());
    EXPECT_TRUE(kbhit());
    console_flush_keys();
}

}  // namespace
