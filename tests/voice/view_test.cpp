// The view's rule both ways: the position a column stands for, and the
// column a position (or a count of bytes) reaches. The figures are worked
// out here from the rule: the scale a float, the column divided by it
// before the accuracy multiplies, in double, cut toward zero.
#include <gtest/gtest.h>

#include <cstdint>

#include "voice/view.h"

namespace {

struct view_case {
    const char* what;
    sound_view view;
    int column;
    int32_t position;         // the position the column stands for
    int64_t reached;          // a position, or a count of bytes from the first sample shown
    double reached_column;    // where it lies, not cut
};

const sound_view recording_10033 = whole_view(10033, 10.0f);

const view_case cases[] = {
    {"the first column", recording_10033, 0, 0, 0, 0.0},
    {"the start of a first cut", recording_10033, 40, 628, 1000, 63.68982195854187},
    {"the last column but one", recording_10033, 638, 10017, 9999, 636.8345297634602},
    {"the right edge: the whole file", recording_10033, 639, 10033, 10000, 636.8982195854187},
    // Dividing first leaves these just short of a whole number: one
    // position earlier than multiplying first would give.
    {"accuracy 7", whole_view(639, 7.0f), 122, 121, 7, 7.0},
    {"accuracy 11", whole_view(213, 11.0f), 90, 29, 3, 9.0},
    {"accuracy 1.3", whole_view(213, 1.3f), 150, 49, 13, 39.0},
    // The largest one-block file: over 26,000 samples a column.
    {"16 M samples", whole_view(16777248, 10.0f), 1, 26255, 16777215, 638.9987412095797},
    // Part of a recording, several samples a column, and zoomed in so far
    // that four columns stand for each sample.
    {"from sample 2000", {2000, 1.0f, 10.0f}, 5, 2050, 2055, 5.5},
    {"four columns a sample", {1000, 4.0f, 1.0f}, 3, 1000, 1001, 4.0},
    {"four columns a sample, next sample", {1000, 4.0f, 1.0f}, 4, 1001, 1000, 0.0},
    {"four columns a sample, left of the view", {1000, 4.0f, 1.0f}, 639, 1159, 999, -4.0},
};

TEST(View, ColumnsAndPositionsBothWays) {
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(column_position(c.view, c.column), c.position);
        EXPECT_NEAR(position_column(c.view, c.reached), c.reached_column, 1e-9);
    }
}

TEST(View, TheWholeRecordingSpansTheScreen) {
    EXPECT_EQ(recording_10033.first_sample, 0);
    EXPECT_FLOAT_EQ(recording_10033.columns_per_step, 0.6368982f);
    EXPECT_EQ(recording_10033.samples_per_step, 10.0f);
    // An emptied working copy has no width per sample.
    EXPECT_EQ(whole_view(0, 10.0f).columns_per_step, 0.0f);
}

// Each column's position lies at or left of the column, and the next
// column's position is never an earlier one.
TEST(View, AColumnsPositionLiesWithinTheColumn) {
    const sound_view views[] = {recording_10033, whole_view(213, 1.3f), {1000, 4.0f, 1.0f}, {2000, 1.0f, 10.0f}};
    for (const sound_view& view : views) {
        for (int column = 0; column < 639; ++column) {
            const int32_t position = column_position(view, column);
            EXPECT_LE(position_column(view, position), column + 1e-9) << column;
            EXPECT_LE(position, column_position(view, column + 1)) << column;
        }
    }
}

}  // namespace
