// The marked region between columns and samples: a mark set by its column
// takes the sample the DOS rule gives it and keeps the column, one set on a
// sample keeps the sample and is drawn at the first column showing it, and
// a view it was not placed in keeps the columns. The figures are worked out
// by hand from the rule on the views the program draws.
#include "edit/selection.h"

#include <gtest/gtest.h>

#include "voice/view.h"

namespace {

// 10,000 samples shown whole; 100 samples shown whole, 4.8 columns each;
// twelve zooms into the first, 40 samples from 625 at 16 columns each; six
// zooms, 157 samples from 618 at 4 samples a column.
const sound_view WHOLE = whole_view(10033, 10.0f);
const sound_view SHORT = whole_view(133, 10.0f);
const sound_view FINE = {.first_sample = 625, .columns_per_step = 159.75f, .samples_per_step = 10.0f};
const sound_view COARSE = {
    .first_sample = 618, .columns_per_step = static_cast<float>(639.0 / 157 * 10), .samples_per_step = 10.0f};

TEST(Selection, AMarkSetByItsColumnTakesTheSampleTheColumnStandsFor) {
    struct column_case {
        const char* what;
        sound_view view;
        mark which;
        int column;
        int64_t position;
    };
    const column_case cases[] = {
        {"C's first start", WHOLE, mark::start, 40, 628},
        {"the leftmost start", WHOLE, mark::start, 1, 15},
        {"P's rightmost point", WHOLE, mark::paste, 638, 10017},
        // The end phase starts 10 right of a start at 638, off the screen.
        {"an end past the screen", WHOLE, mark::end, 648, 10174},
        // Columns 39 to 43 all stand for sample 8; the mark stays on 41.
        {"one of several columns a sample", SHORT, mark::start, 41, 8},
        {"zoomed in fully", FINE, mark::paste, 40, 627},
        {"zoomed in fully, its first column", FINE, mark::start, 1, 625},
        {"zoomed in fully, the end", FINE, mark::end, 100, 631},
        {"zoomed in less", COARSE, mark::end, 100, 642},
    };
    for (const column_case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_view = c.view;
        mark_at_column(c.which, c.column);
        EXPECT_EQ(marked_position(c.which), c.position);
        EXPECT_EQ(marked_column(c.which), c.column);
    }
}

TEST(Selection, AMarkSetOnASampleKeepsItAndIsDrawnWhereItIsShown) {
    struct position_case {
        const char* what;
        sound_view view;
        mark which;
        int64_t position;
        int column;
        int64_t marked = -1;  // the sample marked, where not `position`
    };
    const position_case cases[] = {
        {"a sample with a column of its own", WHOLE, mark::start, 628, 40},
        // Column 40 stands for 628, 41 for 643.
        {"a sample between two columns", WHOLE, mark::start, 629, 41},
        {"zoomed in fully", FINE, mark::start, 627, 32},
        {"the view's first sample", FINE, mark::paste, 625, 1},
        // Off the view, the mark waits at the edge on the sample it stands on.
        {"left of the view", FINE, mark::start, 600, 1, 625},
        {"right of the view", FINE, mark::paste, 700, 638, 664},
        {"zoomed in less", COARSE, mark::end, 643, 102},
        {"an end left of the start", WHOLE, mark::end, 100, 40},
    };
    for (const position_case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_view = c.view;
        mark_at_column(mark::start, 40);
        mark_at_position(c.which, c.position);
        EXPECT_EQ(marked_position(c.which), c.marked >= 0 ? c.marked : c.position);
        EXPECT_EQ(marked_column(c.which), c.column);
    }
}

TEST(Selection, ANewViewKeepsTheColumnsAndTakesTheSamplesAnew) {
    shown_view = WHOLE;
    mark_at_column(mark::start, 40);
    mark_at_position(mark::end, 629);
    mark_at_column(mark::paste, 300);
    // The same view again, as a filter leaves it: nothing moves.
    shown_view = whole_view(10033, 10.0f);
    EXPECT_EQ(marked_position(mark::end), 629);
    // Half the recording removed: the DOS columns stay.
    shown_view = whole_view(5033, 10.0f);
    EXPECT_EQ(marked_column(mark::start), 40);
    EXPECT_EQ(marked_position(mark::start), 315);
    EXPECT_EQ(marked_column(mark::end), 41);
    EXPECT_EQ(marked_position(mark::end), 322);

    // A zoom puts C's start on its sample; P's point keeps its column.
    shown_view = WHOLE;
    mark_at_column(mark::start, 40);
    mark_at_column(mark::paste, 40);
    const int64_t start = marked_position(mark::start);
    shown_view = FINE;
    mark_at_position(mark::start, start);
    EXPECT_EQ(marked_position(mark::start), 628);
    EXPECT_EQ(marked_column(mark::start), 48);
    EXPECT_EQ(marked_column(mark::paste), 40);
    EXPECT_EQ(marked_position(mark::paste), 627);
}

TEST(Selection, TheBoundsOfEachMark) {
    shown_view = WHOLE;
    mark_at_column(mark::start, 100);
    struct bound_case {
        mark which;
        int column, within;
    };
    const bound_case cases[] = {
        {mark::start, 0, 1},  {mark::start, 639, 638}, {mark::paste, -5, 1},  {mark::paste, 320, 320},
        {mark::end, 20, 100}, {mark::end, 100, 100},   {mark::end, 700, 638}, {mark::start, 2, 2},
    };
    for (const bound_case& c : cases) EXPECT_EQ(within_bounds(c.which, c.column), c.within) << c.column;
    EXPECT_EQ(leftmost_column(mark::end), 100);
    EXPECT_EQ(rightmost_column(), 638);
}

}  // namespace
