#include "edit/effects.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "edit/clip_pass.h"
#include "eight_bit/eight_bit.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/replace.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "window/popup.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr int CENTRE = 128;
// The pass's step between Esc tests and progress: larger than the filter's
// 1000 bytes, which would cost a read of its own every 4 KiB.
constexpr int32_t CHUNK = 16 * 1024;

// Every result rounded as all conversions to 8 bits are.
using eight_bit::held;
using eight_bit::rounded_quotient;

}  // namespace

int dc_offset(uint64_t sum, int64_t count) {
    if (count == 0) return 0;
    // The mean's distance from the centre, rounded: +3.5 gives 4, -3.5 gives -4.
    return static_cast<int>(rounded_quotient(static_cast<int64_t>(sum) - int64_t{CENTRE} * count, count));
}

uint8_t without_offset(uint8_t s, int offset) { return held(s - offset); }

uint8_t normalised(uint8_t s, int peak, int percent) {
    return held(CENTRE + rounded_quotient(int64_t{s - CENTRE} * percent * 127, int64_t{100} * peak));
}

int64_t fade_samples(int64_t length_ms, uint8_t time_constant, int64_t count) {
    // length × rate / 1000, with the rate 1,000,000 / (256 - byte) taken exactly.
    return std::min(rounded_quotient(length_ms * 1000, 256 - time_constant), count);
}

uint8_t faded(uint8_t s, int64_t step, int64_t steps) {
    return held(CENTRE + rounded_quotient(int64_t{s - CENTRE} * step, steps));
}

namespace {

int64_t samples_in_working_copy() { return std::max<int64_t>(samples_in(working_copy_size()), 0); }

// What a measuring pass finds over the whole recording.
struct sample_totals {
    uint64_t sum = 0;
    int peak = 0;  // the largest distance from the centre
};

// Sixteen samples at a time, and their sums in sixteen 16-bit lanes: a
// recording runs to 16 M samples.
using lanes = uint8_t __attribute__((vector_size(16)));
using wide_lanes = uint16_t __attribute__((vector_size(32)));

sample_totals measure_samples(int64_t count) {
    uint64_t sum = 0;
    lanes lowest = lanes{} + CENTRE, highest = lowest;
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    // 256 sixteens at most before a 16-bit lane could overflow.
    static uint8_t chunk[256 * sizeof(lanes)];
    for (int64_t left = count; left > 0;) {
        const size_t got = std::fread(chunk, 1, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)), main_fptr);
        if (got == 0) break;
        // A short last chunk is made up with silence, which changes neither
        // the extremes nor, once taken off, the sum.
        std::memset(chunk + got, CENTRE, sizeof chunk - got);
        wide_lanes sums{};
        for (size_t k = 0; k < sizeof chunk; k += sizeof(lanes)) {
            lanes samples;
            std::memcpy(&samples, chunk + k, sizeof samples);
            lowest = samples < lowest ? samples : lowest;
            highest = samples > highest ? samples : highest;
            sums += __builtin_convertvector(samples, wide_lanes);
        }
        for (size_t lane = 0; lane < sizeof(lanes); ++lane) sum += sums[lane];
        sum -= uint64_t{CENTRE} * (sizeof chunk - got);
        left -= static_cast<int64_t>(got);
    }
    int peak = 0;
    for (size_t lane = 0; lane < sizeof(lanes); ++lane)
        peak = std::max({peak, highest[lane] - CENTRE, CENTRE - lowest[lane]});
    return {.sum = sum, .peak = peak};
}

// `count` samples, the first of them the first-th of the recording, changed in place.
using sample_change = std::function<void(uint8_t* samples, int32_t count, int64_t first)>;

// The recording's samples through `change` into the clip file, with the
// progress line, Esc between chunks and the replacement of the working copy
// that reverse and filter have. Unlike the filter's pass, no sample is added.
void effect_pass(const char* name, const sample_change& change) {
    const int64_t count = samples_in_working_copy();
    FILE* clip = begin_clip_pass();
    if (!clip) return;
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    if (std::fwrite(sound_header, 1, HEADER_SIZE, clip) < HEADER_SIZE)
        fatal(1, "Error saving header area on effect...possible disk full condition.\n\n\r");

    uint8_t chunk[CHUNK];
    int64_t total = 0;
    int32_t delivered = 1, accepted = 1;
    bool aborted = false;
    setcolor(MAGENTA);
    const int row = progress_row();

    while (!aborted && total < count && delivered >= 1 && accepted == delivered) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(CHUNK, count - total));
        delivered = static_cast<int32_t>(std::fread(chunk, 1, wanted, main_fptr));
        change(chunk, delivered, total);
        accepted = static_cast<int32_t>(std::fwrite(chunk, 1, static_cast<size_t>(delivered), clip));
        total += delivered;

        draw_progress(row, position_column(shown_view, total));

        if (kbhit() && getch() == KEY_ESC) aborted = true;
    }

    end_clip_pass(clip, accepted == delivered && (aborted || total == count), aborted, row, name);
}

// Every sample through one table of 256 values.
void table_pass(const char* name, const std::array<uint8_t, 256>& table) {
    effect_pass(name, [&table](uint8_t* samples, int32_t count, int64_t) {
        for (int32_t k = 0; k < count; ++k) samples[k] = table[samples[k]];
    });
}

template <typename Rule>
std::array<uint8_t, 256> table_of(Rule rule) {
    std::array<uint8_t, 256> table{};
    for (int s = 0; s < 256; ++s) table[s] = rule(static_cast<uint8_t>(s));
    return table;
}

void remove_dc_offset() {
    const int64_t count = samples_in_working_copy();
    const int offset = dc_offset(measure_samples(count).sum, count);
    table_pass("DC offset", table_of([offset](uint8_t s) { return without_offset(s, offset); }));
}

// A number asked for in a window drawn as the filter's is; nothing when the
// entry is refused. An empty entry gives `if_empty`.
std::optional<long> ask_number(const char* title, const char* prompt, uint16_t digits, std::optional<long> if_empty,
                               long least, long most) {
    grwindow window = create_grwindow(framed_window(title, 50, 150, 550, 200, WHITE, LIGHTGRAY));
    if (window_not_opened(window)) return std::nullopt;
    setcolor(YELLOW);
    outtextxy(10, 10, prompt);
    const std::string entry = window_input(window, static_cast<int16_t>(10 + textwidth(prompt)), 10, digits);
    remove_grwindow(window, stdscr);
    if (entry.empty()) return if_empty;
    const long value = std::atol(entry.c_str());
    if (value < least || value > most) return std::nullopt;
    return value;
}

void normalise() {
    const std::optional<long> percent =
        ask_number("NORMALISE", "Enter peak in percent or ENTER for 100 : ", 3, 100, 1, 100);
    if (!percent) return;
    const int peak = measure_samples(samples_in_working_copy()).peak;
    if (peak == 0) {
        clear_status_line();
        outtextxy(STATUS_X, STATUS_Y, "The recording is silent: nothing to normalise.");
        console_pause_until_key(2);
        clear_status_line();
        return;
    }
    const int wanted = static_cast<int>(*percent);
    table_pass("normalise", table_of([peak, wanted](uint8_t s) { return normalised(s, peak, wanted); }));
}

// The longest fade asked for: more than any recording lasts.
constexpr long LONGEST_FADE_MS = 9'999'999;

void fade(bool in) {
    const std::optional<long> length_ms = ask_number(
        in ? "FADE IN" : "FADE OUT", "Enter length in ms or ENTER to abort : ", 7, std::nullopt, 0, LONGEST_FADE_MS);
    if (!length_ms) return;
    const int64_t count = samples_in_working_copy();
    const int64_t steps = fade_samples(*length_ms, sound_header[TIME_CONSTANT_AT], count);
    if (in) {
        effect_pass("fade in", [steps](uint8_t* samples, int32_t n, int64_t first) {
            for (int64_t i = first; i < std::min(first + n, steps); ++i)
                samples[i - first] = faded(samples[i - first], i, steps);
        });
        return;
    }
    effect_pass("fade out", [steps, count](uint8_t* samples, int32_t n, int64_t first) {
        // Sample i is count - 1 - i places before the end.
        for (int64_t i = std::max(first, count - steps); i < first + n; ++i)
            samples[i - first] = faded(samples[i - first], count - 1 - i, steps);
    });
}

// One row of the window: the key in yellow, what it does in black.
void show_choice(int row, const char* key, const char* does) {
    moveto(10, row);
    setcolor(YELLOW);
    outtext(key);
    setcolor(BLACK);
    outtext(does);
}

}  // namespace

void effects() {
    grwindow window = create_grwindow(framed_window("EFFECTS", 50, 110, 550, 230, WHITE, LIGHTGRAY));
    if (window_not_opened(window)) return;
    show_choice(10, "D", " - Remove the DC offset");
    show_choice(25, "N", " - Normalise to a peak");
    show_choice(40, "I", " - Fade in");
    show_choice(55, "O", " - Fade out");
    setcolor(YELLOW);
    outtextxy(10, 80, "Any other key returns to main screen");
    const int choice = std::toupper(read_whole_key()) & 0xff;
    remove_grwindow(window, stdscr);

    switch (choice) {
        case 'D': remove_dc_offset(); break;
        case 'N': normalise(); break;
        case 'I': fade(true); break;
        case 'O': fade(false); break;
        default: break;
    }
}
