// M, run as the built program. A run whose key script ends after the command
// stops at the next key with its files left as they are, so KDSUB.VOC shows
// the header the command wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/run.h"

namespace {

// A block length that does not match the file, which an accepted value
// corrects as a side effect.
bytes recording_with_wrong_length() {
    bytes voc = make_voc({10, 20, 30, 40}, 166);
    voc[27] = 0x56;
    voc[28] = 0x34;
    voc[29] = 0x12;
    return voc;
}

// The trace lines from the first "key 77" (M) on.
std::vector<std::string> after_the_command(const run_result& run) {
    auto m = std::find(run.trace.begin(), run.trace.end(), "key 77");
    return std::vector<std::string>(m, run.trace.end());
}

TEST(SamplingRate, TheEntryBecomesTheTimeConstantByte) {
    struct entry_case {
        std::string typed;
        int stored;  // -1: refused with one bell; -2: Enter alone, nothing at all
    };
    const entry_case cases[] = {
        {"0", 0},    {"255", 255}, {"131", 131}, {"abc", 0}, {"7x", 7},   {" 12", 12},
        {"+5", 5},   {"256", -1},  {"999", -1},  {"-1", -1}, {"", -2},
    };
    const bytes input = recording_with_wrong_length();
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "M" + c.typed + "{ENTER}"});
        ASSERT_EQ(run.status, 3) << '"' << c.typed << '"';
        EXPECT_EQ(run.trace_with("text 10 340 14 Enter new sampling rate for file or ENTER to abort : ").size(), 1u);

        const bytes result = read_bytes(dir / "KDSUB.VOC");
        if (c.stored < 0) {
            EXPECT_EQ(result, input) << '"' << c.typed << '"';
            EXPECT_EQ(run.bells(), c.stored == -1 ? 1 : 0) << '"' << c.typed << '"';
            EXPECT_EQ(run.trace_with("text 10 40 2 Sampling Rate : ").size(), 1u) << '"' << c.typed << '"';
            continue;
        }
        bytes expected = input;
        expected[27] = static_cast<uint8_t>(input.size() - 31);
        expected[28] = 0;
        expected[29] = 0;
        expected[30] = static_cast<uint8_t>(c.stored);
        EXPECT_EQ(result, expected) << '"' << c.typed << '"';
        EXPECT_EQ(run.bells(), 0) << '"' << c.typed << '"';
    }
}

TEST(SamplingRate, OnlyTheOneLineIsRepainted) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", make_voc({10, 20, 30}, 166));
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "M7{ENTER}"});
    ASSERT_EQ(run.status, 3);

    // Apart from the status line, where the prompt and the entry are.
    std::vector<std::string> drawn;
    for (const auto& line : after_the_command(run))
        if (line.rfind("text ", 0) == 0 && line.find(" 340 ") == std::string::npos) drawn.push_back(line);
        else if (line == "clear") drawn.push_back(line);
    EXPECT_EQ(drawn, (std::vector<std::string>{"text 10 40 2 Sampling Rate : ", "text 138 40 14 7"}));
}

TEST(SamplingRate, TheNextCommandWorksOnTheReopenedWorkingCopyWithTheNewByte) {
    temp_dir dir;
    const bytes input = make_voc({10, 20, 30}, 166);
    write_bytes(dir / "IN.VOC", input);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "M200{ENTER}R"});
    ASSERT_EQ(run.status, 3);

    bytes expected = make_voc({30, 20, 10}, 200);
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), expected);
    EXPECT_EQ(run.trace_with("text 138 40 14 200").size(), 2u);  // repainted, then redrawn after R
}

}  // namespace
