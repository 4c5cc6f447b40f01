// The main screen: its texts, frame and waveform.
#include "voice/draw_sound.h"

#include <gtest/gtest.h>
#include <png.h>

#include <initializer_list>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "support/drawing.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

// Rows below the command line: only the waveform and its baseline trace
// are drawn there.
constexpr int WAVE_TOP = 64, WAVE_BOTTOM = 339;

bytes samples_of(size_t count, uint8_t value) { return bytes(count, value); }

// draw_sound run in this process on a working copy in a folder of its own.
class draw_sound_test : public drawing_test {
protected:
    void SetUp() override {
        drawing_test::SetUp();
        if (HasFatalFailure()) return;
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        settextjustify(LEFT_TEXT, TOP_TEXT);
        filename = "frogs.voc";
        height_scale = 1.0f;
        accuracy = 10.0f;
        byte = 0;
    }

    // Writes KDSUB.VOC and draws it on a cleared screen.
    void draw(const bytes& working_copy) {
        ASSERT_NO_FATAL_FAILURE(open_working_copy(working_copy));
        cleardevice();
        draw_sound();
    }

    // Rows of `column` between WAVE_TOP and WAVE_BOTTOM painted `colour`.
    static std::vector<int> rows_in_column(int column, int colour) {
        std::vector<int> rows;
        for (int y = WAVE_TOP; y <= WAVE_BOTTOM; ++y)
            if (getpixel(column, y) == colour) rows.push_back(y);
        return rows;
    }

    // Columns 1 to 638 of `row` painted `colour`, within [first, last].
    static std::vector<int> columns_in_row(int row, int colour, int first = 1, int last = 638) {
        std::vector<int> columns;
        for (int x = first; x <= last; ++x)
            if (getpixel(x, row) == colour) columns.push_back(x);
        return columns;
    }

    static bool row_has(int row, int colour) { return !columns_in_row(row, colour).empty(); }

    // How many steps the drawing took: each moves x_loc on by time_scale.
    static double steps_taken() { return last_drawing().x_loc / last_drawing().time_scale; }
};

TEST_F(draw_sound_test, FrameTitleBarAndTheStateLeftBehind) {
    setwritemode(XOR_PUT);  // as a marking leaves it
    draw(make_voc(samples_of(100, 127)));

    struct pixel_case {
        int x, y, colour;
    };
    const pixel_case pixels[] = {
        {0, 0, CYAN},   {639, 349, CYAN}, {0, 200, CYAN}, {1, 1, BLUE},   {638, 348, BLUE},
        {5, 5, WHITE},  {634, 21, WHITE}, {6, 6, CYAN},   {633, 20, CYAN}, {4, 4, BLUE},
        {635, 22, BLUE}, {320, 345, BLUE},
    };
    for (const auto& p : pixels) EXPECT_EQ(getpixel(p.x, p.y), p.colour) << p.x << "," << p.y;

    EXPECT_EQ(filename, "FROGS.VOC");
    EXPECT_EQ(getcolor(), LIGHTGRAY);
    // The fill the status line is cleared with: solid blue.
    setfillstyle(SOLID_FILL, 4);
    draw(make_voc(samples_of(100, 127)));
    bar(100, 100, 110, 110);
    EXPECT_EQ(getpixel(105, 105), BLUE);
}

TEST_F(draw_sound_test, SamplesLieOnTheirRows) {
    struct row_case {
        uint8_t sample;
        float scale;
        int row;
    };
    const row_case cases[] = {
        {0, 1.0f, 174}, {127, 1.0f, 174}, {1, 1.0f, 48},    {255, 1.0f, 302},
        {255, 0.5f, 238}, {1, 0.5f, 111}, {200, 2.0f, 320}, {117, 0.1f, 172},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sample " << int(c.sample) << " scale " << c.scale);
        height_scale = c.scale;
        // The previous screen was left in exclusive-or mode by a marking.
        setwritemode(XOR_PUT);
        draw(make_voc(samples_of(1000, c.sample)));
        std::vector<int> rows;
        for (int y = 22; y <= WAVE_BOTTOM; ++y)
            if (getpixel(300, y) == LIGHTGRAY) rows.push_back(y);
        EXPECT_EQ(rows, std::vector<int>{c.row});
    }
}

TEST_F(draw_sound_test, TheBaselineTraceLiesOnTheRowOfValueOne) {
    struct baseline_case {
        float scale;
        int row;
    };
    const baseline_case cases[] = {{1.0f, 175}, {0.5f, 174}, {0.999f, 174}, {0.0f, 174}, {2.0f, 176}};
    accuracy = 1.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        height_scale = c.scale;
        draw(make_voc(samples_of(1000, 127)));
        EXPECT_EQ(rows_in_column(300, WHITE), std::vector<int>{c.row});
        // At under a column per step the trace is one unbroken line.
        EXPECT_EQ(columns_in_row(c.row, WHITE, 1, 600).size(), 600u);
    }
}

TEST_F(draw_sound_test, TheBaselineTraceIsDashedAboveTwoColumnsPerStep) {
    draw(make_voc(samples_of(1000, 127)));  // 6.19 columns per step
    EXPECT_EQ(columns_in_row(175, WHITE, 1, 20), (std::vector<int>{4, 5, 6, 10, 11, 12, 16, 17, 18}));
}

TEST_F(draw_sound_test, TenThousandSamplesSpanTheScreenInAThousandAndOneSteps) {
    bytes samples = samples_of(10000, 127);
    samples[0] = 255;
    draw(make_voc(samples));

    EXPECT_EQ(last_drawing().filesize, 10033);
    EXPECT_NEAR(last_drawing().time_scale, 0.6369, 1e-4);
    EXPECT_NEAR(steps_taken(), 1001, 0.1);
    // The first point lies at column 0, the last (the terminator) at 637.
    EXPECT_EQ(getpixel(0, 302), LIGHTGRAY);
    EXPECT_EQ(getx(), 637);
    EXPECT_EQ(gety(), 174);
    EXPECT_EQ(columns_in_row(175, WHITE, 600, 638).back(), 637);
    EXPECT_EQ(getpixel(639, 175), CYAN);
}

TEST_F(draw_sound_test, TheTimeConstantByteIsShownRaw) {
    draw(make_voc(samples_of(100, 127), 131));
    EXPECT_EQ(last_drawing().sampling_rate, 131);
    draw(make_voc(samples_of(100, 127), 255));
    EXPECT_EQ(last_drawing().sampling_rate, 255);
}

TEST_F(draw_sound_test, TheStepPatternRestartsAtEveryChunk) {
    accuracy = 3.0f;
    height_scale = 0.5f;
    bytes samples = samples_of(2000, 127);
    samples[1000] = 255;  // first of the second chunk: plotted only on a restart
    samples[1002] = 1;    // plotted only if the pattern ran on across chunks
    draw(make_voc(samples));

    EXPECT_TRUE(row_has(238, LIGHTGRAY));
    EXPECT_FALSE(row_has(111, LIGHTGRAY));
    EXPECT_NEAR(steps_taken(), 334 + 334 + 1, 0.1);
}

TEST_F(draw_sound_test, AFractionalAccuracyRunsOffTheRightEdge) {
    accuracy = 2.5f;
    height_scale = 0.5f;
    bytes samples = samples_of(10000, 127);
    samples[7900] = 1;    // at column 629: drawn
    samples[9000] = 255;  // at column 716: beyond the edge
    draw(make_voc(samples));

    EXPECT_TRUE(row_has(111, LIGHTGRAY));
    EXPECT_FALSE(row_has(238, LIGHTGRAY));
    EXPECT_NEAR(steps_taken(), 5001, 0.1);
    // Past the edge only the baseline trace is drawn, clipped by the screen.
    EXPECT_EQ(getpixel(639, 174), WHITE);
    EXPECT_EQ(getx(), 638);
}

TEST_F(draw_sound_test, EscStopsTheDrawingAfterTheCurrentStep) {
    console_push_key(27);
    draw(make_voc(samples_of(10000, 255)));

    EXPECT_EQ(last_drawing().numread, 1);
    EXPECT_EQ(last_drawing().x_loc, last_drawing().time_scale);
    EXPECT_EQ(byte, 128);
    EXPECT_EQ(getpixel(0, 302), LIGHTGRAY);
    EXPECT_EQ(columns_in_row(302, LIGHTGRAY), std::vector<int>{});
    EXPECT_EQ(columns_in_row(175, WHITE), std::vector<int>{});
    EXPECT_EQ(getpixel(0, 175), WHITE);
    EXPECT_FALSE(kbhit());
}

TEST_F(draw_sound_test, OtherKeysAreSpentWithoutEffect) {
    const std::vector<std::vector<uint8_t>> key_cases = {{'x'}, {0, 75}, {13, 'q'}};
    for (const auto& codes : key_cases) {
        SCOPED_TRACE(testing::Message() << "first code " << int(codes[0]));
        for (uint8_t code : codes) console_push_key(code);
        draw(make_voc(samples_of(10000, 127)));
        EXPECT_NEAR(steps_taken(), 1001, 0.1);
        EXPECT_FALSE(kbhit());
    }
}

TEST_F(draw_sound_test, TheNextDrawingStartsFromTheLastValuePlotted) {
    bytes samples = samples_of(10000, 127);
    samples[0] = 255;
    console_push_key(27);
    draw(make_voc(samples));  // stops on the first sample, value 128
    EXPECT_NE(getpixel(1, 302), LIGHTGRAY);

    draw(make_voc(samples));
    EXPECT_EQ(getpixel(1, 302), LIGHTGRAY);
    EXPECT_EQ(byte, 0);  // the terminator
}

TEST_F(draw_sound_test, FilesWithNothingAfterTheHeaderDrawNoWaveform) {
    bytes header_only = make_voc({});
    header_only.pop_back();  // 32 bytes: no terminator either
    const std::vector<bytes> files = {header_only, bytes{}};
    for (const auto& file : files) {
        SCOPED_TRACE(testing::Message() << file.size() << " bytes");
        draw(file);
        EXPECT_EQ(last_drawing().filesize, static_cast<int32_t>(file.size()));
        for (int y = WAVE_TOP; y <= WAVE_BOTTOM; ++y) {
            ASSERT_EQ(columns_in_row(y, LIGHTGRAY), std::vector<int>{}) << "row " << y;
            ASSERT_EQ(columns_in_row(y, WHITE), std::vector<int>{}) << "row " << y;
        }
        EXPECT_EQ(getcolor(), LIGHTGRAY);
    }
}

// --- The built program ---

struct screen_text_case {
    std::vector<std::string> args;
    std::string file_on_disk;
    uint8_t time_constant;
    // The lines that differ from case to case.
    std::string name, scale, accuracy_label, accuracy_value, rate;
};

TEST(MainScreen, TextsInTheirPlacesAndColours) {
    const screen_text_case cases[] = {
        {{"frogs"}, "FROGS.VOC", 131,
         "text 150 25 14 FROGS.VOC", "text 362 25 14 1", "text 370 25 2       Accuracy: ",
         "text 498 25 14 10", "text 138 40 14 131"},
        {{"frogs", "/s.5", "/a2.5"}, "FROGS.VOC", 166,
         "text 150 25 14 FROGS.VOC", "text 362 25 14 0.5", "text 386 25 2       Accuracy: ",
         "text 514 25 14 2.5", "text 138 40 14 166"},
        // Twelve characters fill the room before the scale text; a longer
        // name is shortened there, keeping its start and its extension.
        {{"abcdefgh"}, "ABCDEFGH.VOC", 131,
         "text 150 25 14 ABCDEFGH.VOC", "text 362 25 14 1", "text 370 25 2       Accuracy: ",
         "text 498 25 14 10", "text 138 40 14 131"},
        {{"abcdefghijklmnop", "/S.0001", "/A100"}, "ABCDEFGHIJKLMNOP.VOC", 6,
         "text 150 25 14 ABCDEFG~.VOC", "text 362 25 14 0.0001", "text 410 25 2       Accuracy: ",
         "text 538 25 14 100", "text 138 40 14 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        temp_dir dir;
        write_bytes(dir / c.file_on_disk, make_voc(samples_of(500, 127), c.time_constant));
        run_result run = run_keldar(dir.path(), {.args = c.args, .keys = "Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> expected = {
            "text 10 10 14          KELDAR V1.53",
            "text 10 25 2 File displayed:",
            c.name,
            "text 250 25 2 Scale Factor: ",
            c.scale,
            c.accuracy_label,
            c.accuracy_value,
            "text 10 40 2 Sampling Rate : ",
            c.rate,
            "text 10 55 3 COMMANDS: ",
            "text 90 55 14     F1",
            "text 138 55 3  - Help Menu   ",
            "text 258 55 14 Q",
            "text 266 55 3  - Quit   ",
        };
        EXPECT_EQ(run.trace_with("text "), expected);
    }
}

TEST(MainScreen, EscTypedAheadCutsTheFirstDrawingShort) {
    struct esc_case {
        std::string keys;
        int last_baseline_column;
    };
    const esc_case cases[] = {
        {"{~}{ESC}{SHOT screen.png}Q", 0},
        {"{~}x{SHOT screen.png}Q", 637},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        temp_dir dir;
        write_bytes(dir / "FROGS.VOC", make_voc(samples_of(10000, 255)));
        run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = c.keys});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<int> screen = read_shot(dir / "screen.png");
        ASSERT_EQ(screen.size(), size_t(SCREEN_WIDTH * SCREEN_HEIGHT));
        int last_white = -1;
        for (int x = 0; x < 639; ++x)
            if (screen[175 * SCREEN_WIDTH + x] == WHITE) last_white = x;
        EXPECT_EQ(last_white, c.last_baseline_column);
    }
}

}  // namespace
