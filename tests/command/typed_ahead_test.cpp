// Keys typed ahead, run as the built program: pressed together in the key
// script ({~}), they are acted on in their turn, as the same keys pressed
// one by one are, after a line editor's pass and a redraw of KELDAR's own.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"
#include "support/screen.h"

namespace {

const bytes input = make_voc(numbered_samples(10000));

// Five changes that each leave another time-constant byte.
const std::string five_changes = "M100{ENTER}M110{ENTER}M120{ENTER}M130{ENTER}M140{ENTER}";

// `keys` joined so that each is pressed together with the one before it.
std::string together(const std::vector<std::string>& keys) {
    std::string joined;
    for (const std::string& key : keys) joined += (joined.empty() ? "" : "{~}") + key;
    return joined;
}

std::string one_by_one(const std::vector<std::string>& keys) {
    std::string joined;
    for (const std::string& key : keys) joined += key;
    return joined;
}

struct outcome {
    run_result run;
    bytes working_copy;
    std::vector<int> screen;
};

outcome run_keys(const std::string& keys) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", input);
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "{SHOT end.png}"});
    return {run, read_bytes(dir / "KDSUB.VOC"), read_shot(dir / "end.png")};
}

TEST(TypedAhead, KeysTypedWhileKeldarRedrawsAreActedOnInTheirTurn) {
    const std::vector<std::string> five(5, "{#26}");
    struct typed_case {
        const char* what;
        std::string before;
        std::vector<std::string> keys;
    };
    const typed_case cases[] = {
        {"five undos", five_changes, five},
        {"undo and redo", five_changes, {"{#26}", "{#26}", "{#25}", "{#26}"}},
        {"five zooms", "", std::vector<std::string>(5, "+")},
        {"scrolls, each key whole", "++", {"{RIGHT}", "{RIGHT}", "{END}", "{LEFT}"}},
        {"a zoom and a key the command loop ignores", "", {"+", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome apart = run_keys(c.before + one_by_one(c.keys));
        const outcome joined = run_keys(c.before + together(c.keys));
        ASSERT_EQ(apart.run.status, 3) << apart.run.err;
        ASSERT_EQ(joined.run.status, 3) << joined.run.err;
        EXPECT_EQ(last_readout(joined.run), last_readout(apart.run));
        EXPECT_EQ(joined.working_copy, apart.working_copy);
        ASSERT_FALSE(joined.screen.empty());
        EXPECT_TRUE(joined.screen == apart.screen);
    }
    EXPECT_EQ(run_keys(five_changes + together(five)).working_copy, input);
}

TEST(TypedAhead, EscStillCutsTheRedrawShort) {
    const outcome whole = run_keys("+");
    const outcome cut = run_keys("+{~}{ESC}");
    EXPECT_EQ(last_readout(cut.run), last_readout(whole.run));
    EXPECT_FALSE(cut.screen == whole.screen);
}

// A note of KELDAR's own stays until the first key; one typed ahead ends
// it at once, before its pause begins.
TEST(TypedAhead, AKeyWaitingEndsTheNoteAfterAnUndo) {
    const outcome apart = run_keys(five_changes + one_by_one(std::vector<std::string>(5, "{#26}")));
    const outcome joined = run_keys(five_changes + together(std::vector<std::string>(5, "{#26}")));
    EXPECT_EQ(apart.run.trace_with("text 10 340 7 Undone: sampling rate").size(), 5u);
    EXPECT_EQ(joined.run.trace_with("text 10 340 7 Undone: sampling rate").size(), 5u);
    EXPECT_EQ(apart.run.trace_with("sleep 2").size(), 5u);
    EXPECT_EQ(joined.run.trace_with("sleep 2").size(), 1u);
}

// S's name typed ahead, a function key among it: every character in its
// turn, and End's second code (79) never an O.
TEST(TypedAhead, ANameTypedAheadIsTakenWhole) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", input);
    const std::string name = together({"O", "U", "T", "{END}", "-", "t", "a", "k", "e", ".", "w", "a", "v"});
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "S" + name + "{~}{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "OUT-take.wav"}));
}

}  // namespace
