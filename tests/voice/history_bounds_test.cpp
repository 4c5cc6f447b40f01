// The history's size bound, in this process with a small bound in place of
// the 256 MiB, so that a few small recordings reach it.
#include <gtest/gtest.h>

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

bytes recording(uint8_t value, size_t count) { return make_voc(bytes(count, value)); }

class history_bounds_test : public drawing_test {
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
        discard_history();
        limit_history(HISTORY_BOUNDS);
        drawing_test::TearDown();
    }

    // A change: `content` replaces the working copy.
    void change_to(const bytes& content) {
        write_bytes(dir / SCRATCH_FILE, content);
        replace_working_copy({.new_file = SCRATCH_FILE,
                              .delete_tested = true,
                              .reopen_failure = COULD_NOT_OPEN_WORKING_COPY,
                              .status_line = status_after_replacement::cleared,
                              .change = "paste"});
    }

    bytes working_copy() const { return read_bytes(dir / WORKING_COPY); }

    // The recordings this run's history holds.
    size_t kept_recordings() const {
        size_t count = 0;
        for (const std::string& name : list_dir(dir / HISTORY_FOLDER / "REC1")) count += name.ends_with(".VOC");
        return count;
    }
};

TEST_F(history_bounds_test, TheOldestKeptRecordingsGoPastTheSizeBound) {
    // Four recordings of 1033 bytes; room for two kept ones.
    limit_history({.steps = 32, .bytes = 2 * 1033 + 500});
    open_working_copy(recording(1, 1000));
    for (uint8_t value : {2, 3, 4}) change_to(recording(value, 1000));

    undo_change();
    EXPECT_EQ(working_copy(), recording(3, 1000));
    undo_change();
    EXPECT_EQ(working_copy(), recording(2, 1000));
    undo_change();  // the first is gone
    EXPECT_EQ(working_copy(), recording(2, 1000));
    redo_change();
    redo_change();
    EXPECT_EQ(working_copy(), recording(4, 1000));
    EXPECT_EQ(kept_recordings(), 2u);
}

TEST_F(history_bounds_test, ARedoThatTakesMoreRoomDropsTheOldestUndo) {
    limit_history({.steps = 32, .bytes = 5000});
    open_working_copy(recording(1, 1000));
    change_to(recording(2, 1000));
    change_to(recording(3, 4000));
    // Undoing keeps the large one for redo: the first recording goes.
    undo_change();
    EXPECT_EQ(working_copy(), recording(2, 1000));
    undo_change();
    EXPECT_EQ(working_copy(), recording(2, 1000));
    redo_change();
    EXPECT_EQ(working_copy(), recording(3, 4000));
}

TEST_F(history_bounds_test, ARecordingLargerThanTheBoundCannotBeUndone) {
    limit_history({.steps = 32, .bytes = 1000});
    open_working_copy(recording(1, 1000));
    change_to(recording(2, 10));
    undo_change();
    EXPECT_EQ(working_copy(), recording(2, 10));
    EXPECT_EQ(kept_recordings(), 0u);
}

TEST_F(history_bounds_test, AKeptRecordingsStepsGoFirstAndTheRecordingItselfNever) {
    // A run that ends with two changes unsaved, any way but Q.
    open_working_copy(recording(1, 1000));
    change_to(recording(2, 1000));
    change_to(recording(3, 1000));
    close_working_copy();
    keep_history();
    const fs::path kept = dir / HISTORY_FOLDER / "REC1";
    ASSERT_EQ(list_dir(kept), (std::vector<std::string>{"1.VOC", "2.VOC", "RECORD", "WORK.VOC"}));

    // The next run in the folder; its start-up makes its working copy anew.
    std::string refusal;
    ASSERT_TRUE(start_history(&refusal)) << refusal;
    fs::remove(dir / WORKING_COPY);
    open_working_copy(recording(5, 1000));
    tidy_history();
    limit_history({.steps = 32, .bytes = 2 * 1033 + 500});
    change_to(recording(6, 1000));
    // Room for two kept recordings: the kept run's oldest step went first.
    EXPECT_EQ(list_dir(kept), (std::vector<std::string>{"2.VOC", "RECORD", "WORK.VOC"}));
    change_to(recording(7, 1000));
    EXPECT_EQ(list_dir(kept), (std::vector<std::string>{"RECORD", "WORK.VOC"}));
    // Then this run's own oldest; the kept recording stays whatever comes.
    change_to(recording(8, 1000));
    change_to(recording(9, 1000));
    EXPECT_EQ(read_bytes(kept / "WORK.VOC"), recording(3, 1000));

    recover_kept();
    EXPECT_EQ(working_copy(), recording(3, 1000));
    EXPECT_EQ(filename, "IN.VOC");
}

}  // namespace
