// Rewriting a voice file's header from its size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "state/globals.h"
#include "support/run.h"
#include "voice/voice_file.h"

namespace {

TEST(AdjustHeader, SetsTheBlockLengthFromTheSizeAndNothingElse) {
    struct size_case {
        size_t file_size;
        uint8_t b27, b28, b29;
    };
    // The length is the file size less 31: the 30 bytes up to the block's contents and the
    // terminator at the end. 70,031 gives 70,000, or 0x011170, stored low byte first as 70 11 01.
    const size_case cases[] = {
        {33, 2, 0, 0},
        {70031, 0x70, 0x11, 0x01},
        {31 + 0xffffff, 0xff, 0xff, 0xff},
        {31 + 0x1000000, 0, 0, 0},  // a larger length keeps its low 24 bits
    };
    for (const auto& c : cases) {
        temp_dir dir;
        scoped_cwd in(dir.path());
        bytes file(c.file_size, 0x5a);
        file.back() = 0;
        write_bytes("NEW.VOC", file);
        // Values 100 to 131 never equal the file's filler 0x5a, which is 90, so the checks can
        // tell header bytes taken from memory from those left in the file.
        for (int i = 0; i < 32; ++i) sound_header[i] = static_cast<uint8_t>(100 + i);

        adjust_header("NEW.VOC");

        bytes after = read_bytes("NEW.VOC");
        ASSERT_EQ(after.size(), c.file_size);
        EXPECT_EQ(after[27], c.b27) << c.file_size;
        EXPECT_EQ(after[28], c.b28) << c.file_size;
        EXPECT_EQ(after[29], c.b29) << c.file_size;
        for (int i = 0; i < 32; ++i) {
            if (i >= 27 && i <= 29) continue;
            EXPECT_EQ(after[i], 100 + i) << "the working copy's header byte " << i;
        }
        EXPECT_TRUE(std::equal(after.begin() + 32, after.end(), file.begin() + 32));
        EXPECT_EQ(sound_header[27], c.b27);
        EXPECT_EQ(info.st_size, static_cast<int32_t>(c.file_size));
        EXPECT_EQ(header_bytes_written(), 32);
    }
}

TEST(AdjustHeaderDeathTest, AFileThatCannotBeOpenedEndsTheProgram) {
    temp_dir dir;
    scoped_cwd in(dir.path());
    // The statement runs in a child process, so redirecting stdout there leaves the test's own
    // output alone. The empty pattern accepts any stderr; the message is checked from out.txt.
    EXPECT_EXIT(
        {
            std::freopen("out.txt", "w", stdout);
            adjust_header("MISSING.VOC");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_text("out.txt"), "\a\a\aError opening header of MISSING.VOC. Fix problem and rerun.\n\n\r");
}

TEST(AdjustHeaderDeathTest, AHeaderThatCannotBeWrittenEndsTheProgram) {
    temp_dir dir;
    scoped_cwd in(dir.path());
    write_bytes("SHORT.VOC", bytes(10, 1));
    // The message goes through a pipe: the size limit would stop a file.
    const rlimit limit{12, 12};
    int out_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    EXPECT_EXIT(
        {
            dup2(out_pipe[1], 1);
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
            adjust_header("SHORT.VOC");
        },
        testing::ExitedWithCode(1), "");
    // With the parent's write end closed, a child that wrote nothing gives end of file here rather
    // than a read that waits forever.
    close(out_pipe[1]);
    char text[256] = {};
    ssize_t got = read(out_pipe[0], text, sizeof text - 1);
    close(out_pipe[0]);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(text), "Error saving header area on SHORT.VOC...possible disk full condition.\n\n\r");
}

}  // namespace
