// A run told to keep no unsaved work (a batch's, which only reads the
// user's files) leaves nothing at any end: not in the folder, and not among
// what Q keeps for Ctrl+R. In this process, as a batch runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "state/globals.h"
#include "support/drawing.h"
#include "voice/history.h"
#include "voice/kept_work.h"
#include "voice/replace.h"
#include "voice/run_ends.h"
#include "voice/voice_file.h"

namespace {

class history_ends_test : public drawing_test {
protected:
    void SetUp() override {
        drawing_test::SetUp();
        if (HasFatalFailure()) return;
        filename = "IN.VOC";
        height_scale = 1.0f;
        accuracy = 10.0f;
        std::string refusal;
        ASSERT_TRUE(start_history(&refusal)) << refusal;
        tidy_history();
    }
    void TearDown() override {
        keep_unsaved_work_at_ends(false);
        drawing_test::TearDown();
    }

    void change_to(const bytes& content) {
        write_bytes(dir / SCRATCH_FILE, content);
        replace_working_copy({.new_file = SCRATCH_FILE,
                              .delete_tested = true,
                              .reopen_failure = COULD_NOT_OPEN_WORKING_COPY,
                              .status_line = status_after_replacement::cleared,
                              .change = "paste"});
    }
};

TEST_F(history_ends_test, ARunThatKeepsNoUnsavedWorkLeavesNothingAtAnyEnd) {
    const fs::path discarded = fs::path(std::getenv("XDG_STATE_HOME")) / "keldar" / "KDQUIT.$$$";
    for (void (*end)() : {keep_history, discard_history}) {
        std::string refusal;
        ASSERT_TRUE(start_history(&refusal)) << refusal;
        keep_unsaved_work_at_ends(false);
        open_working_copy(make_voc(bytes(1000, 1)));
        change_to(make_voc(bytes(1000, 2)));
        // A Load over the unsaved change keeps nothing either.
        keep_work_replaced_by_load();
        change_to(make_voc(bytes(1000, 3)));
        close_working_copy();
        end();
        EXPECT_FALSE(fs::exists(dir / HISTORY_FOLDER));
        EXPECT_TRUE(!fs::exists(discarded) || list_dir(discarded).empty());
    }
}

}  // namespace
