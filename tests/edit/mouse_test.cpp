// The mouse, run as the built program with the key scripts' spellings of
// its actions: each does what the keys that mean the same do, screen and
// files alike, and nothing where the keys it stands for would do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/screen.h"

namespace {

// What a run showed after its last redraw (a wheel of several notches
// draws once, the keys once each), without the keys and mouse actions it
// read and the titles between them.
std::vector<std::string> shown_last(const run_result& run) {
    std::vector<std::string> lines;
    for (const std::string& line : run.trace) {
        if (line == "clear") lines.clear();
        if (line.rfind("key ", 0) != 0 && line.rfind("title ", 0) != 0 && line.rfind("mouse ", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

const std::string ZOOMED_IN_FULLY = repeat("+", 12);

struct same_case {
    std::string mouse;  // a script with the mouse
    std::string keys;   // the keys that mean the same
};

// Runs both scripts on the same recording of 10,000 samples, each followed
// by a shot and `then`, and expects the same last drawing, screen and files.
void expect_same(const same_case& c, const std::string& then = "Q") {
    SCOPED_TRACE(c.mouse + " against " + c.keys);
    temp_dir mouse_dir, keys_dir;
    for (const fs::path& dir : {mouse_dir.path(), keys_dir.path()})
        write_bytes(dir / "IN.VOC", make_voc(numbered_samples(10000)));
    const run_result with_mouse =
        run_keldar(mouse_dir.path(), {.args = {"IN"}, .keys = c.mouse + "{SHOT s.png}" + then});
    const run_result with_keys = run_keldar(keys_dir.path(), {.args = {"IN"}, .keys = c.keys + "{SHOT s.png}" + then});
    ASSERT_EQ(with_mouse.status, 0) << with_mouse.err;
    ASSERT_EQ(with_keys.status, 0) << with_keys.err;
    EXPECT_EQ(shown_last(with_mouse), shown_last(with_keys));
    // A drawing's first line starts from the value the one before it ended
    // on, so the pixels agree where both made as many drawings.
    if (with_mouse.trace_with("clear").size() == with_keys.trace_with("clear").size()) {
        EXPECT_TRUE(read_shot(mouse_dir / "s.png") == read_shot(keys_dir / "s.png")) << "the screens differ";
    }
    for (const char* name : {"OUT.VOC", "CLPKEL.VOC"}) {
        EXPECT_EQ(fs::exists(mouse_dir / name), fs::exists(keys_dir / name)) << name;
        if (fs::exists(keys_dir / name)) {
            EXPECT_EQ(read_bytes(mouse_dir / name), read_bytes(keys_dir / name)) << name;
        }
    }
}

TEST(Mouse, TheWheelAndTheRightDragMoveTheViewAsTheKeysDo) {
    // C's marker stands at column 40: a wheel over it zooms as + does.
    // Fully zoomed in, 40 samples span the width, so 80 columns are 5
    // samples, an eighth of the view; the whole width is a whole view.
    const same_case cases[] = {
        {"{WHEEL 1 40}", "+"},
        {"{WHEEL 12 40}", ZOOMED_IN_FULLY},
        {"{WHEEL 50 40}", ZOOMED_IN_FULLY},  // no further than 16 columns a sample
        {"++{WHEEL -2 40}", "++--"},
        {"+{WHEEL -5 300}", "+-"},
        {ZOOMED_IN_FULLY + "{RDRAG 0 80}", ZOOMED_IN_FULLY + "{LEFT}"},
        {ZOOMED_IN_FULLY + "{RDRAG 80 0}", ZOOMED_IN_FULLY + "{RIGHT}"},
        {"++{RDRAG 0 639}", "++{PGUP}"},
        {"++{RDRAG 639 0}", "++{PGDN}"},
        {"++{RDRAG 600 0}{RDRAG 600 0}{RDRAG 600 0}", "++{END}"},  // no further than the end
        // While the whole recording is shown, turning out and dragging do
        // nothing, not even a redraw; a click or a drag on the main screen
        // with nothing to mark does nothing either.
        {"{WHEEL -1 300}{RDRAG 100 300}{CLICK 200}", ""},
    };
    for (const same_case& c : cases) expect_same(c);
}

TEST(Mouse, TheWheelKeepsTheSampleUnderThePointer) {
    // In the whole view of 10,033 bytes column 320 stands for sample 5024,
    // which one notch puts 2,504 samples (320 of 639 columns of 5,000) from
    // the first shown; at column 600, 2 notches keep sample 9420 there. The
    // keys zoom around C's marker, which after the first + stands at the
    // first column showing its sample (41); the wheel keeps column 40.
    struct pointer_case {
        std::string keys;
        std::string readout;
    };
    const pointer_case cases[] = {
        {"{WHEEL 1 320}", "(2520-7519)"},
        {"{WHEEL 2 600}", "(7073-9572)"},
        {"{WHEEL 2 0}", "(0-2499)"},
        {"{WHEEL 3 40}", "(550-1799)"},
    };
    for (const pointer_case& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(numbered_samples(10000)));
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "Q"});
        ASSERT_EQ(run.status, 0) << c.keys;
        EXPECT_NE(last_readout(run).find(c.readout), std::string::npos) << c.keys << ": " << last_readout(run);
    }
}

TEST(Mouse, ActionsWhereNothingTakesThemAreThrownAwayAndTraced) {
    // In the help window a mouse action is no key: the window waits on for
    // one, and the action is gone when it closes.
    temp_dir dir;
    write_bytes(dir / "IN.VOC", make_voc(numbered_samples(10000)));
    const run_result run = run_keldar(
        dir.path(), {.args = {"IN"}, .keys = "{SHOT a.png}{F1}{WHEEL 2 100}{DRAG 5 90}{SHOT b.png}{ESC}{SHOT c.png}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.trace_with("mouse "), (std::vector<std::string>{"mouse wheel 2 100 174", "mouse drag 5 90 174"}));
    EXPECT_EQ(last_readout(run), "");
    EXPECT_NE(read_shot(dir / "b.png"), read_shot(dir / "a.png"));  // the help window still open
    EXPECT_EQ(read_shot(dir / "c.png"), read_shot(dir / "a.png"));
    EXPECT_FALSE(fs::exists(dir / "CLPKEL.VOC"));
}

TEST(Mouse, ADragOrAClickMarksWhatTheKeysWouldMark) {
    // C's marker starts at column 40, its box 10 columns right of the start,
    // and an arrow moves either by 2 columns in the whole view.
    const std::string to_100 = repeat("{RIGHT}", 30);
    const same_case cases[] = {
        {"{DRAG 40 60}R", "C " + repeat("{RIGHT}", 5) + " R"},
        {"{DRAG 60 40}R", "C " + repeat("{RIGHT}", 5) + " R"},
        {"{DRAG 2 638}R", "C" + repeat("{LEFT}", 19) + " " + repeat("{RIGHT}", 313) + " R"},
        // Beyond the limits the keys keep: the start at column 1 at the least,
        // the end at getmaxx() - 1 at the most.
        {"{DRAG 0 639}x", "{DRAG 1 638}x"},
        {"{DRAG 100 100}x", "C" + to_100 + " " + repeat("{LEFT}", 5) + " x"},  // one sample
        // A click places C's start, and marks its end.
        {"C{CLICK 100} {CLICK 200}R", "C" + to_100 + " " + repeat("{RIGHT}", 45) + " R"},
        {"C{CLICK 500}{CLICK 100} {CLICK 20}x", "C" + to_100 + " " + repeat("{LEFT}", 5) + " x"},
        {"P{CLICK 300} IN{ENTER}", "P" + repeat("{RIGHT}", 130) + " IN{ENTER}"},
        // While marking, the other mouse actions do nothing.
        {"C{DRAG 100 200}{WHEEL 1 50}{RDRAG 1 100} Q", "C Q"},
    };
    // The keys' prompts differ from the drag's until a drawing wipes them:
    // zoomed in and out again, the screens are compared from there on.
    for (const same_case& c : cases) expect_same(c, "+-SOUT{ENTER}Q");
}

TEST(Mouse, ADragInAZoomedViewTakesExactlyTheSamplesUnderIt) {
    // Zoomed in 6 times, 157 samples from 618 span the 639 columns; 12
    // times, 40 from 625: column c shows sample first + c x samples / 639.
    struct zoomed_case {
        std::string zoom;
        int from, to;
        int start, end;  // the samples at the box's edges
    };
    const zoomed_case cases[] = {
        {repeat("+", 6), 100, 300, 642, 691},
        {ZOOMED_IN_FULLY, 100, 300, 631, 643},
        {ZOOMED_IN_FULLY, 300, 100, 631, 643},
        {ZOOMED_IN_FULLY, 320, 320, 645, 645},
    };
    const bytes samples = numbered_samples(10000);
    for (const zoomed_case& c : cases) {
        SCOPED_TRACE(c.zoom + " " + std::to_string(c.from) + " " + std::to_string(c.to));
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(samples));
        const std::string drag = "{DRAG " + std::to_string(c.from) + " " + std::to_string(c.to) + "}";
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.zoom + drag + "RSOUT{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The clip holds both edges; Remove takes what lies between them.
        const bytes clip = read_bytes(dir / "CLPKEL.VOC");
        EXPECT_EQ(bytes(clip.begin() + 32, clip.end() - 1), bytes(samples.begin() + c.start, samples.begin() + c.end + 1));
        bytes kept(samples.begin(), samples.begin() + c.start + 1);
        kept.insert(kept.end(), samples.begin() + std::max(c.end, c.start + 1), samples.end());
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), make_voc(kept));
    }
}

TEST(Mouse, TheTitleSaysWhereTheMarkerIsAndHowLongTheBox) {
    // 10,000 samples at 11,111 Hz: C's start at column 40 is sample 628.
    struct title_case {
        std::string keys;
        std::vector<std::string> titles;  // after the recording's own
    };
    const std::string name = "title KELDAR \u2014 IN.VOC \u2014 11,111 Hz";
    const title_case cases[] = {
        {"C{RIGHT} {RIGHT}Q",
         {" \u2014 marker 0.057 s, sample 628", " \u2014 marker 0.059 s, sample 659",
          " \u2014 marker 0.073 s, sample 816 \u2014 box 0.014 s, 158 samples",
          " \u2014 marker 0.076 s, sample 847 \u2014 box 0.017 s, 189 samples", ""}},
        {"C{CLICK 300}{CLICK 0}Q", {" \u2014 marker 0.057 s, sample 628", " \u2014 marker 0.424 s, sample 4,710",
                                    " \u2014 marker 0.001 s, sample 15", ""}},
        {"{DRAG 40 40}x", {" \u2014 marker 0.057 s, sample 628 \u2014 box 0.000 s, 1 sample", ""}},
        {"P{CLICK 300}Q", {" \u2014 marker 0.057 s, sample 628", " \u2014 marker 0.424 s, sample 4,710", ""}},
        // Zoomed around the pointer, far from C's start: the line stands on
        // another sample, and the title names that one.
        {"{WHEEL 3 300}C{RIGHT}Q", {" \u2014 marker 0.371 s, sample 4,124", " \u2014 marker 0.372 s, sample 4,128", ""}},
    };
    for (const title_case& c : cases) {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(numbered_samples(10000)));
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "Q"});
        ASSERT_EQ(run.status, 0) << c.keys << ": " << run.err;
        std::vector<std::string> expected = {name};
        for (const std::string& title : c.titles) expected.push_back(name + title);
        EXPECT_EQ(run.trace_with("title "), expected) << c.keys;
    }
}

}  // namespace
