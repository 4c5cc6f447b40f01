// Help, Load and the directory listing when their window cannot be opened
// (here: no file descriptor left for its temporary file). Each says so on
// the status line as a recoverable error, draws nothing of its own over the
// main screen and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

const std::string window_error = "text 10 340 14 Error opening window.    Hit any key to continue.";

TEST(UnopenedWindows, AreReportedOnTheStatusLineAndChangeNothing) {
    if (std::system("prlimit --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    const bytes input = make_voc({0, 1, 123, 200, 90});
    // The key after the command is the one the error waits for; were it
    // taken as text or as a choice, more would follow.
    for (const std::string command : {"{F1}", "L", "D"}) {
        SCOPED_TRACE(command);
        temp_dir dir;
        install_descriptor_limit(dir.path());
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "H" + command + "X"});
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.bells(), 3);

        const auto spawned = std::find_if(run.trace.begin(), run.trace.end(),
                                          [](const std::string& line) { return line.starts_with("spawn "); });
        ASSERT_NE(spawned, run.trace.end());
        std::vector<std::string> drawn_after;
        std::copy_if(spawned, run.trace.end(), std::back_inserter(drawn_after),
                     [](const std::string& line) { return line.starts_with("text ") || line == "clear"; });
        EXPECT_EQ(drawn_after, std::vector<std::string>{window_error});

        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input);
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "KDSUB.VOC", "bin"}));
    }
}

}  // namespace
