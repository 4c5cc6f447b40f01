// C, the marking of a region, run as the built program. The marker line and
// the box are read from screenshots: drawn in exclusive-or mode, every pixel
// they cross changes colour, so they are where a shot differs from the main
// screen. The columns marked are read from the clip file they produce.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/png_shot.h"
#include "support/child_process.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

constexpr int MARK_TOP = 80;
constexpr int MARK_BOTTOM = 320;

const char* const start_prompt =
    "text 10 340 14 Move to BEG.  Hit spacebar when done or Q to quit. R changes Keyboard rate.";
const char* const end_prompt = "text 10 340 14 Move line to END of cut loc.  Space - Mark Loc.  Q - quit";

// Distinct neighbours, so a clip from any other column shows.
bytes recording(size_t count) { return make_voc(numbered_samples(count)); }

// The columns in which the marking rows of two shots differ.
std::vector<int> changed_columns(const fs::path& before, const fs::path& after) {
    const std::vector<int> a = read_shot(before), b = read_shot(after);
    if (a.size() != 640u * 350u || b.size() != a.size()) return {-1};
    std::vector<int> columns;
    for (int x = 0; x < 640; ++x)
        for (int y = MARK_TOP; y <= MARK_BOTTOM; ++y)
            if (a[y * 640 + x] != b[y * 640 + x]) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(Cut, TheMarkerLineMovesBySlowOrFastStepsWithinItsLimits) {
    struct line_case {
        std::string keys;  // after C
        int column;
    };
    const line_case cases[] = {
        {"", 40},
        {repeat("{LEFT}", 30), 2},
        {repeat("{RIGHT}", 320), 638},
        {"R" + repeat("{LEFT}", 10), 10},
        {"R" + repeat("{RIGHT}", 70), 630},
        {"RR{RIGHT}", 42},
        {"r{RIGHT}", 50},
        // The code waiting after R is thrown away; the Q would have ended the cut.
        {"R{~}Q{RIGHT}", 50},
        // K and M are the arrows' second codes, INS's second code is R's.
        {"{UP}{DOWN}{F1}{HOME}{INS}{ESC}KMkmx{ENTER}{RIGHT}", 42},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording(5000));
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT main.png}C" + c.keys + "{SHOT line.png}"});
        ASSERT_EQ(run.status, 3) << c.keys << run.err;
        EXPECT_EQ(changed_columns(dir / "main.png", dir / "line.png"), std::vector<int>{c.column}) << c.keys;
    }
}

TEST(Cut, TheEndStartsTenRightOfTheStartAndNeverPassesLeftOfIt) {
    struct box_case {
        std::string keys;  // after C, up to the space that marks the end
        int start, end;
    };
    const std::string to_100_fast = "R" + repeat("{RIGHT}", 6) + " ";
    const std::string to_638 = repeat("{RIGHT}", 300) + " ";
    const box_case cases[] = {
        {"  ", 40, 50},
        {" " + repeat("{LEFT}", 9) + " ", 40, 40},
        {" {RIGHT}RR{RIGHT} ", 40, 54},
        // The rate of the start phase carries over.
        {"R {RIGHT} ", 40, 60},
        {" " + repeat("{RIGHT}", 400) + " ", 40, 638},
        {to_100_fast + "R{RIGHT}{RIGHT}{RIGHT}{RIGHT}R{LEFT} ", 100, 108},
        {to_100_fast + "R{RIGHT}{RIGHT}{RIGHT}{RIGHT}R{LEFT}{LEFT} ", 100, 108},
        // Beyond the screen; the right arrow cannot go further out.
        {to_638 + " ", 638, 648},
        {to_638 + "{RIGHT}{LEFT} ", 638, 646},
        {to_638 + "R{LEFT} ", 638, 638},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        const bytes input = recording(5000);
        write_bytes(dir / "IN.VOC", input);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C" + c.keys + "x"});
        ASSERT_EQ(run.status, 3) << c.keys << run.err;
        EXPECT_EQ(read_bytes(dir / "CLPKEL.VOC"), clip_of(input, c.start, c.end)) << c.keys;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << c.keys;
    }
}

TEST(Cut, TheBoxStandsBetweenStartAndEndWhileTheClipMenuWaits) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording(5000));
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT main.png}C{RIGHT}R {RIGHT}{SHOT box.png}"});
    ASSERT_EQ(run.status, 3) << run.err;
    std::vector<int> columns(62 - 42 + 1);
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = 42 + static_cast<int>(i);
    EXPECT_EQ(changed_columns(dir / "main.png", dir / "box.png"), columns);
}

TEST(Cut, RShowsItsRateForASecondThenThePromptOfItsPhase) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording(5000));
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "CR{RIGHT}R RQ"});
    ASSERT_EQ(run.status, 3) << run.err;
    std::vector<std::string> shown;
    for (const auto& line : run.trace)
        if (line.rfind("text 10 340 ", 0) == 0 || line.rfind("sleep", 0) == 0) shown.push_back(line);
    const std::vector<std::string> expected = {
        start_prompt, "text 10 340 14 NOW FAST KEY RATE.", "sleep 1", start_prompt,
        "text 10 340 14 NOW SLOW KEY RATE.", "sleep 1", start_prompt,
        end_prompt, "text 10 340 14 NOW FAST KEY RATE.", "sleep 1", end_prompt,
    };
    EXPECT_EQ(shown, expected);
}

TEST(Cut, QInEitherPhaseLeavesTheScreenAndTheFilesAsTheyWere) {
    for (std::string keys : {"Q", "{RIGHT}R{RIGHT}Q", " Q", "{RIGHT} R{RIGHT}{LEFT}Q"}) {
        temp_dir dir;
        const bytes input = recording(5000);
        write_bytes(dir / "IN.VOC", input);
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT main.png}C" + keys + "{SHOT after.png}"});
        ASSERT_EQ(run.status, 3) << keys << run.err;
        EXPECT_EQ(read_bytes(dir / "main.png"), read_bytes(dir / "after.png")) << keys;
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "KDSUB.VOC", "after.png", "main.png"}))
            << keys;
        EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), input) << keys;
    }
}

TEST(Cut, TheStartColumnIsKeptFromOneCutToTheNext) {
    struct kept_case {
        std::string first;  // a whole cut command before the one looked at
        int column;
    };
    const kept_case cases[] = {
        {"C{RIGHT}{RIGHT}Q", 44},
        {"C{RIGHT} {RIGHT}Q", 42},
        {"CR{RIGHT}  x", 50},
        {"C{LEFT}  R", 38},  // after a Remove
        {"C{RIGHT}{RIGHT}QLIN{ENTER}", 44},  // after another Load
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording(5000));
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.first + "{SHOT main.png}C{SHOT line.png}"});
        ASSERT_EQ(run.status, 3) << c.first << run.err;
        EXPECT_EQ(changed_columns(dir / "main.png", dir / "line.png"), std::vector<int>{c.column}) << c.first;
    }
}

TEST(Cut, TheBoxIsTakenAwayWhateverTheClipMenuDid) {
    for (std::string choice : {"x", "{F1}", "HH{ESC}", "S{ENTER}", "SPART{ENTER}", "SNODIR\\PART{ENTER} "}) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording(5000));
        // The stand-in player does nothing.
        stand_in_player(dir / "bin", "exit 0\n");
        run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT main.png}C{RIGHT}  " + choice +
                                                                         "{SHOT after.png}"});
        ASSERT_EQ(run.status, 3) << choice << run.err;
        EXPECT_EQ(read_bytes(dir / "main.png"), read_bytes(dir / "after.png")) << choice;
    }
}

TEST(Cut, AfterARemoveTheRedrawnScreenKeepsNoTraceOfTheBox) {
    // A box left behind would show in the colours light grey makes by
    // exclusive-or with the background, the waveform and the baseline trace.
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording(5000));
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "C{RIGHT}R  R{SHOT after.png}"});
    ASSERT_EQ(run.status, 3) << run.err;
    ASSERT_EQ(run.trace_with("clear").size(), 1u);
    const std::vector<int> screen = read_shot(dir / "after.png");
    ASSERT_EQ(screen.size(), 640u * 350u);
    int strays = 0;
    for (int y = MARK_TOP; y <= MARK_BOTTOM; ++y)
        for (int x = 1; x < 639; ++x)
            if (const int colour = screen[y * 640 + x]; colour != 1 && colour != 7 && colour != 15) ++strays;
    EXPECT_EQ(strays, 0);
}

}  // namespace
