// The scratch files a process makes carry its mark, and a start removes
// them only once that process is gone: here the makers are this test and
// children forked from it, which end without tidying up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/files.h"

namespace {

class DosLeftovers : public ::testing::Test {
protected:
    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

// A child that makes a window's file and the scratch file, writes a few
// bytes to each (no saved screen area), and ends at once; not yet reaped.
pid_t ended_maker(const char* scratch_name) {
    const pid_t child = ::fork();
    if (child == 0) {
        FILE* window = dos::tmpfile();
        FILE* scratch = dos::create_own_file(scratch_name, dos::read_only_file::replaced);
        const bool made = window && scratch && std::fputs("cut", window) >= 0 && std::fputs("cut", scratch) >= 0 &&
                          std::fflush(window) == 0 && std::fflush(scratch) == 0;
        std::_Exit(made ? 0 : 1);
    }
    return child;
}

int status_of(pid_t child) {
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(DosLeftovers, OnlyWhatAProcessThatIsGoneMadeUnderItsOwnNameGoes) {
    // This process's own, which it still uses.
    FILE* own_window = dos::tmpfile();
    ASSERT_NE(own_window, nullptr);
    FILE* own_scratch = dos::create_own_file("KELDAR.$$$", dos::read_only_file::replaced);
    ASSERT_NE(own_scratch, nullptr);
    std::fclose(own_scratch);

    // A child that has ended and been reaped, in the private folder too.
    fs::create_directories(dir / "KDUNDO.$$$" / "REC1");
    const pid_t reaped = ended_maker("KDUNDO.$$$\\REC1\\CLPKEL.$$$");
    ASSERT_EQ(status_of(reaped), 0);
    // A child that has ended and waits to be reaped, whose scratch file the
    // user renamed and copied with its attributes under another name: the
    // user's now.
    const pid_t unreaped = ended_maker("CLPKEL.$$$");
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(unreaped), &ended, WEXITED | WNOWAIT), 0);
    fs::rename(dir / "TMP2.$$$", dir / "SAVED.$$$");
    ASSERT_EQ(std::system(("cp --preserve=all '" + (dir / "CLPKEL.$$$").string() + "' '" +
                           (dir / "COPY.$$$").string() + "'")
                              .c_str()),
              0);

    dos::remove_own_leftovers();
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"COPY.$$$", "KDUNDO.$$$", "KELDAR.$$$", "SAVED.$$$",
                                                               "TMP1.$$$"}));
    EXPECT_TRUE(list_dir(dir / "KDUNDO.$$$" / "REC1").empty());
    EXPECT_EQ(status_of(unreaped), 0);
    dos::fclose(own_window);
}

}  // namespace
