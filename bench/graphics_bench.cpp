// The drawing primitives and the keyboard poll a drawing makes at each
// plotted step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"

namespace {

// The static initialiser opens the headless screen once for the whole process, while the calls
// below it run for every benchmark, since an earlier one may have left a smaller viewport or
// XOR_PUT behind. The fill style is not reset, so the bar benchmarks set their own.
void open_graphics() {
    static const bool opened = [] {
        setenv("KELDAR_VIDEO", "headless", 1);
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        return true;
    }();
    (void)opened;
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setwritemode(COPY_PUT);
    setcolor(7);
}

struct segment {
    int x1, y1, x2, y2;
};

// The fixed seed gives the same segments on every run, so timings can be compared. The size is a
// power of two, which lets callers wrap their index with `& 4095`: 4096 & 4095 is 0.
std::vector<segment> segments(int left, int top, int right, int bottom) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(left, right), y(top, bottom);
    std::vector<segment> all(4096);
    for (auto& s : all) s = {x(random), y(random), x(random), y(random)};
    return all;
}

// A waveform's steps: many to a column, each from the last row to the next.
void BM_LinetoInOneColumn(benchmark::State& state) {
    open_graphics();
    std::mt19937 random(3);
    std::uniform_int_distribution<int> jump(-12, 12);
    std::vector<int> rows(4096);
    int row = 174;
    // The held row is also where the next step starts: from 300 a jump of 12 gives 302, not 312,
    // and the walk goes on from 302.
    for (int& r : rows) r = row = std::clamp(row + jump(random), 48, 302);
    moveto(300, 174);
    size_t i = 0;
    // Each lineto starts where the previous one ended, so the single moveto before the loop is
    // enough.
    for (auto _ : state) lineto(300, rows[i++ & 4095]);
    state.SetItemsProcessed(state.iterations());
}

void BM_LineSloped(benchmark::State& state) {
    open_graphics();
    const std::vector<segment> all = segments(0, 0, 639, 349);
    size_t i = 0;
    for (auto _ : state) {
        const segment& s = all[i++ & 4095];
        line(s.x1, s.y1, s.x2, s.y2);
    }
    state.SetItemsProcessed(state.iterations());
}

// Lines that reach out of a window's viewport, clipped at every edge.
void BM_LineClipped(benchmark::State& state) {
    open_graphics();
    // This must follow open_graphics, which sets the full screen again. Coordinates now count from
    // (100, 100), so x 0 to 400 and y 0 to 150 are visible and the segments can pass all four
    // sides.
    setviewport(100, 100, 500, 250, 1);
    const std::vector<segment> all = segments(-200, -200, 700, 500);
    size_t i = 0;
    for (auto _ : state) {
        const segment& s = all[i++ & 4095];
        line(s.x1, s.y1, s.x2, s.y2);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LineHorizontalFullWidth(benchmark::State& state) {
    open_graphics();
    int y = 0;
    for (auto _ : state) {
        line(0, y, 639, y);
        y = (y + 1) % 350;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LineExclusiveOr(benchmark::State& state) {
    open_graphics();
    // A line drawn twice in this mode restores what was under it, so every second pass over the
    // 640 columns erases the one before.
    setwritemode(XOR_PUT);
    int x = 0;
    for (auto _ : state) {
        line(x, 80, x, 320);  // the marker line of a cut or paste
        x = (x + 1) % 640;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BarFullScreen(benchmark::State& state) {
    open_graphics();
    setfillstyle(SOLID_FILL, 1);
    for (auto _ : state) bar(0, 0, 639, 349);
    state.SetItemsProcessed(state.iterations());
}

void BM_BarStatusLine(benchmark::State& state) {
    open_graphics();
    setfillstyle(SOLID_FILL, 1);
    for (auto _ : state) bar(5, 335, 634, 348);
    state.SetItemsProcessed(state.iterations());
}

void BM_KbhitWithNothingWaiting(benchmark::State& state) {
    open_graphics();
    // DoNotOptimize counts as a use of the result, so the call cannot be dropped from the loop.
    for (auto _ : state) benchmark::DoNotOptimize(kbhit());
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LinetoInOneColumn);
BENCHMARK(BM_LineSloped);
BENCHMARK(BM_LineClipped);
BENCHMARK(BM_LineHorizontalFullWidth);
BENCHMARK(BM_LineExclusiveOr);
BENCHMARK(BM_BarFullScreen);
BENCHMARK(BM_BarStatusLine);
BENCHMARK(BM_KbhitWithNothingWaiting);
