// The structure's marks on the main screen: the loop's ends and the
// markers, in a colour of their own, where the view shows their positions.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "support/drawing.h"
#include "voice/draw_sound.h"
#include "voice/recording_structure.h"
#include "voice/view.h"

namespace {

class StructureMarks : public drawing_test {
protected:
    void SetUp() override {
        drawing_test::SetUp();
        if (HasFatalFailure()) return;
        filename = "LOOP.VOC";
        height_scale = 1.0f;
        accuracy = 10.0f;
        ASSERT_NO_FATAL_FAILURE(open_working_copy(make_voc(bytes(1000, 128))));
    }
    void TearDown() override {
        set_recording_structure({});
        shown_span = {};
        drawing_test::TearDown();
    }

    void draw(const voc::voice_structure& structure, view_span span = {}) {
        set_recording_structure(structure);
        shown_span = span;
        cleardevice();
        draw_sound();
    }

    // The column a position is drawn at in the view just drawn.
    static int column_of(int64_t position) { return static_cast<int>(position_column(shown_view, position)); }

    // Rows first to last of `column` all in the marks' colour.
    static bool painted(int column, int first, int last) {
        for (int y = first; y <= last; ++y)
            if (getpixel(column, y) != LIGHTGREEN) return false;
        return true;
    }

    static int painted_pixels(int first_row = 0, int last_row = 349, int first = 0, int last = 639) {
        int count = 0;
        for (int y = first_row; y <= last_row; ++y)
            for (int x = first; x <= last; ++x) count += getpixel(x, y) == LIGHTGREEN;
        return count;
    }
};

TEST_F(StructureMarks, TheLoopsEndsAreBracketedLinesAndEachMarkerATickWithItsValue) {
    draw({.loop = voc::voice_loop{200, 600, 0xffff}, .markers = {{100, 7}, {800, 12}, {805, 13}}});
    const int start = column_of(200), end = column_of(600);
    EXPECT_TRUE(painted(start, 70, 320));
    EXPECT_TRUE(painted(end, 70, 320));
    // The brackets turn inwards at the top, like [ and ].
    for (int dx = 1; dx <= 4; ++dx) {
        EXPECT_EQ(getpixel(start + dx, 70), LIGHTGREEN);
        EXPECT_EQ(getpixel(start - dx, 70), BLUE);
        EXPECT_EQ(getpixel(end - dx, 70), LIGHTGREEN);
        EXPECT_EQ(getpixel(end + dx, 70), BLUE);
    }
    for (int64_t position : {100, 800, 805}) EXPECT_TRUE(painted(column_of(position), 322, 327)) << position;
    // A value where the one before leaves room; "13" would overprint "12".
    EXPECT_GT(painted_pixels(330, 337, column_of(100), column_of(100) + 7), 0);
    EXPECT_GT(painted_pixels(330, 337, column_of(800), column_of(800) + 15), 0);
    EXPECT_EQ(painted_pixels(330, 337, column_of(800) + 16, 639), 0);
}

TEST_F(StructureMarks, TheyFollowTheViewAndOnlyWhatItShowsIsDrawn) {
    // Samples 500 to 819 across the screen, 2 columns a sample.
    const view_span zoomed{.zoomed = true, .first_sample = 500, .samples = 320, .recording_samples = 1000};
    draw({.loop = voc::voice_loop{200, 600, 3}, .markers = {{100, 7}, {700, 12}}}, zoomed);
    const int end = column_of(600);
    EXPECT_NEAR(end, 200, 1);
    EXPECT_TRUE(painted(end, 70, 320));
    EXPECT_TRUE(painted(column_of(700), 322, 327));
    // Nothing of the loop's start or the first marker, left of the view:
    // only the end's bracket reaches left of its line.
    EXPECT_EQ(painted_pixels(0, 349, 0, end - 5), 0);
}

TEST_F(StructureMarks, NothingIsDrawnWithoutALoopOrMarkers) {
    for (const voc::voice_structure& structure :
         {voc::voice_structure{}, voc::voice_structure{.texts = {{10, "x"}}, .silences = {{0, 50}}}}) {
        draw(structure);
        EXPECT_EQ(painted_pixels(), 0);
    }
}

}  // namespace
