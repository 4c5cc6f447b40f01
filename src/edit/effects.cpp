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
#include <queue>
#include <string>
#include <vector>

#include "edit/clip_pass.h"
#include "eight_bit/eight_bit.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"
#include "window/popup.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr int CENTRE = 128;

// Every result rounded as all conversions to 8 bits are.
using eight_bit::held;
using eight_bit::rounded_quotient;

// a / b for a above 0 and b above 0, rounded up.
int64_t quotient_up(int64_t a, int64_t b) { return (a + b - 1) / b; }

// No further change.
constexpr int64_t NEVER = INT64_MAX;

}  // namespace

linear_scale::linear_scale(int64_t base, int64_t slope, int64_t denominator)
    : base_(base), slope_(slope), denominator_(denominator) {}

int64_t linear_scale::magnitude(int distance, int64_t i) const {
    return rounded_quotient(distance * (base_ + slope_ * i), denominator_);
}

uint8_t linear_scale::operator()(uint8_t s, int64_t i) const {
    return held(CENTRE + rounded_quotient((s - CENTRE) * (base_ + slope_ * i), denominator_));
}

int64_t linear_scale::next_change(int distance, int64_t i) const {
    // Rounded with halves up, the magnitude becomes now + 1 where 2 ×
    // distance × (base + slope × j) reaches (2 now + 1) × denominator, and
    // now - 1 where it falls below (2 now - 1) × denominator.
    const int64_t now = magnitude(distance, i);
    if (distance == 0 || slope_ == 0 || (slope_ < 0 && now == 0)) return NEVER;
    int64_t j;
    if (slope_ > 0) {
        const int64_t reaching = quotient_up(denominator_ * (2 * now + 1), 2 * distance);
        j = quotient_up(reaching - base_, slope_);
    } else {
        const int64_t below = quotient_up(denominator_ * (2 * now - 1), 2 * distance) - 1;
        j = quotient_up(base_ - below, -slope_);
    }
    return std::max(j, i + 1);
}

void linear_scale::apply(uint8_t* samples, int32_t count, int64_t place) const {
    const int64_t end = place + count;
    // Where the table would change more often than every 16th sample or so
    // (8,256 is the sum of the distances 1 to 128), each sample is worked out.
    if (8256 * 16 * (slope_ < 0 ? -slope_ : slope_) > denominator_) {
        for (int64_t i = place; i < end; ++i) samples[i - place] = (*this)(samples[i - place], i);
        return;
    }
    std::array<uint8_t, 256> table{};
    // Both samples `distance` from the centre, at place i.
    const auto set = [&](int distance, int64_t i) {
        if (CENTRE + distance < 256) table[CENTRE + distance] = (*this)(static_cast<uint8_t>(CENTRE + distance), i);
        table[CENTRE - distance] = (*this)(static_cast<uint8_t>(CENTRE - distance), i);
    };
    using change = std::pair<int64_t, int>;  // the place, the distance
    std::priority_queue<change, std::vector<change>, std::greater<>> due;
    for (int distance = 0; distance <= CENTRE; ++distance) {
        set(distance, place);
        if (const int64_t next = next_change(distance, place); next < end) due.emplace(next, distance);
    }
    for (int64_t i = place; i < end;) {
        const int64_t stop = due.empty() ? end : std::min(end, due.top().first);
        for (; i < stop; ++i) samples[i - place] = table[samples[i - place]];
        while (!due.empty() && due.top().first == i) {
            const int distance = due.top().second;
            due.pop();
            set(distance, i);
            if (const int64_t next = next_change(distance, i); next < end) due.emplace(next, distance);
        }
    }
}

int dc_offset(uint64_t sum, int64_t count) {
    if (count == 0) return 0;
    // The mean's distance from the centre, rounded: +3.5 gives 4, -3.5 gives -4.
    return static_cast<int>(rounded_quotient(static_cast<int64_t>(sum) - int64_t{CENTRE} * count, count));
}

uint8_t without_offset(uint8_t s, int offset) { return held(s - offset); }

uint8_t normalised(uint8_t s, int peak, int percent) {
    return held(CENTRE + rounded_quotient(int64_t{s - CENTRE} * percent * 127, int64_t{100} * peak));
}

int64_t samples_in_ms(int64_t length_ms, uint8_t time_constant) {
    // length × rate / 1000, with the rate 1,000,000 / (256 - byte) taken exactly.
    return rounded_quotient(length_ms * 1000, 256 - time_constant);
}

int64_t fade_samples(int64_t length_ms, uint8_t time_constant, int64_t count) {
    return std::min(samples_in_ms(length_ms, time_constant), count);
}

namespace {

linear_scale ramp_scale(int64_t count, int from, int to) {
    // In whole numbers: (from × (count - 1) + (to - from) × i) / (100 × (count - 1)).
    if (count <= 1) return {from, 0, 100};
    return {from * (count - 1), to - from, 100 * (count - 1)};
}

}  // namespace

uint8_t faded(uint8_t s, int64_t step, int64_t steps) { return linear_scale(0, 1, steps)(s, step); }

uint8_t ramped(uint8_t s, int64_t i, int64_t count, int from, int to) { return ramp_scale(count, from, to)(s, i); }

uint8_t crossfaded(uint8_t into, uint8_t from, int64_t k, int64_t length) {
    return held(CENTRE + rounded_quotient((length - k - 1) * (into - CENTRE) + (k + 1) * (from - CENTRE), length));
}

namespace {

int64_t samples_in_working_copy() { return std::max<int64_t>(samples_in(working_copy_size()), 0); }

// The samples an effect works on: the whole recording, or C's box.
struct stretch {
    int64_t first = 0;
    int64_t count = 0;
    bool box = false;
};

// What a measuring pass finds over a stretch.
struct sample_totals {
    uint64_t sum = 0;
    int peak = 0;  // the largest distance from the centre
};

// Sixteen samples at a time, and their sums in sixteen 16-bit lanes: a
// recording runs to 16 M samples.
using lanes = uint8_t __attribute__((vector_size(16)));
using wide_lanes = uint16_t __attribute__((vector_size(32)));

sample_totals measure_samples(const stretch& on) {
    uint64_t sum = 0;
    lanes lowest = lanes{} + CENTRE, highest = lowest;
    std::fseek(main_fptr, HEADER_SIZE + on.first, SEEK_SET);
    // 256 sixteens at most before a 16-bit lane could overflow.
    static uint8_t chunk[256 * sizeof(lanes)];
    for (int64_t left = on.count; left > 0;) {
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

// The whole recording through the clip file, the samples of `on` through
// `change`, which counts their places from on.first; every other sample is
// copied as it is. Unlike the filter's pass, no sample is added.
void effect_pass(const char* name, const stretch& on, const sample_change& change) {
    const int64_t end = on.first + on.count;
    sample_pass(
        0, samples_in_working_copy(),
        [&](uint8_t* samples, int32_t count, int64_t first) {
            const int64_t from = std::max(first, on.first), to = std::min(first + count, end);
            if (from < to) change(samples + (from - first), static_cast<int32_t>(to - from), from - on.first);
        },
        name, "Error saving header area on effect...possible disk full condition.\n\n\r");
}

// Every sample of `on` through one table of 256 values.
void table_pass(const char* name, const stretch& on, const std::array<uint8_t, 256>& table) {
    effect_pass(name, on, [&table](uint8_t* samples, int32_t count, int64_t) {
        for (int32_t k = 0; k < count; ++k) samples[k] = table[samples[k]];
    });
}

template <typename Rule>
std::array<uint8_t, 256> table_of(Rule rule) {
    std::array<uint8_t, 256> table{};
    for (int s = 0; s < 256; ++s) table[s] = rule(static_cast<uint8_t>(s));
    return table;
}

void remove_dc_offset(const stretch& on) {
    const int offset = dc_offset(measure_samples(on).sum, on.count);
    table_pass("DC offset", on, table_of([offset](uint8_t s) { return without_offset(s, offset); }));
}

// What is typed in a window drawn as the filter's is; nothing when the
// window cannot open.
std::optional<std::string> ask_entry(const char* title, const char* prompt, uint16_t digits) {
    grwindow window = create_grwindow(framed_window(title, 50, 150, 550, 200, WHITE, LIGHTGRAY));
    if (window_not_opened(window)) return std::nullopt;
    setcolor(YELLOW);
    outtextxy(10, 10, prompt);
    std::string entry = window_input(window, static_cast<int16_t>(10 + textwidth(prompt)), 10, digits);
    remove_grwindow(window, stdscr);
    return entry;
}

// A number asked for as the filter asks; nothing when the entry is refused.
// An empty entry gives `if_empty`.
std::optional<long> ask_number(const char* title, const char* prompt, uint16_t digits, std::optional<long> if_empty,
                               long least, long most) {
    const std::optional<std::string> entry = ask_entry(title, prompt, digits);
    if (!entry) return std::nullopt;
    if (entry->empty()) return if_empty;
    const long value = std::atol(entry->c_str());
    if (value < least || value > most) return std::nullopt;
    return value;
}

// A number from `least` to `most` and nothing else: Enter alone gives
// nothing, and so does anything else with the bell.
std::optional<long> ask_exact_number(const char* title, const char* prompt, uint16_t digits, long least, long most) {
    const std::optional<std::string> entry = ask_entry(title, prompt, digits);
    if (!entry || entry->empty()) return std::nullopt;
    const bool digits_only = std::all_of(entry->begin(), entry->end(), [](char c) { return c >= '0' && c <= '9'; });
    const long value = digits_only ? std::atol(entry->c_str()) : -1;
    if (value < least || value > most) {
        dos::printf("\a");
        return std::nullopt;
    }
    return value;
}

void normalise(const stretch& on) {
    const std::optional<long> percent =
        ask_number("NORMALISE", "Enter peak in percent or ENTER for 100 : ", 3, 100, 1, 100);
    if (!percent) return;
    const int peak = measure_samples(on).peak;
    if (peak == 0) {
        clear_status_line();
        outtextxy(
            STATUS_X, STATUS_Y,
            on.box ? "The box is silent: nothing to normalise." : "The recording is silent: nothing to normalise.");
        console_pause_until_key(2);
        clear_status_line();
        return;
    }
    const int wanted = static_cast<int>(*percent);
    table_pass("normalise", on, table_of([peak, wanted](uint8_t s) { return normalised(s, peak, wanted); }));
}

// The longest fade asked for: more than any recording lasts.
constexpr long LONGEST_FADE_MS = 9'999'999;

// A fade over a length typed, or across the whole box.
void fade(bool in, const stretch& on) {
    int64_t steps = on.count;
    if (!on.box) {
        const std::optional<long> length_ms =
            ask_number(in ? "FADE IN" : "FADE OUT", "Enter length in ms or ENTER to abort : ", 7, std::nullopt, 0,
                       LONGEST_FADE_MS);
        if (!length_ms) return;
        steps = fade_samples(*length_ms, sound_header[TIME_CONSTANT_AT], on.count);
    }
    // The fade's samples and their scale: in from the first sample, out to
    // the last, counted from the silent end. A fade of none scales nothing.
    const int64_t total = on.count;
    const int64_t from = in ? 0 : total - steps, to = in ? steps : total;
    const linear_scale scale =
        in ? linear_scale(0, 1, std::max<int64_t>(steps, 1)) : linear_scale(total - 1, -1, std::max<int64_t>(steps, 1));
    effect_pass(in ? "fade in" : "fade out", on, [&](uint8_t* samples, int32_t count, int64_t place) {
        const int64_t first = std::max(place, from), last = std::min(place + count, to);
        if (first < last) scale.apply(samples + (first - place), static_cast<int32_t>(last - first), first);
    });
}

// The loudest a ramp goes, in percent.
constexpr long LOUDEST_RAMP = 400;

void volume_ramp(const stretch& on) {
    const std::optional<long> from =
        ask_exact_number("VOLUME RAMP", "Enter start volume in percent : ", 3, 0, LOUDEST_RAMP);
    if (!from) return;
    const std::optional<long> to =
        ask_exact_number("VOLUME RAMP", "Enter end volume in percent : ", 3, 0, LOUDEST_RAMP);
    if (!to) return;
    const linear_scale scale = ramp_scale(on.count, static_cast<int>(*from), static_cast<int>(*to));
    effect_pass("volume ramp", on,
                [&scale](uint8_t* samples, int32_t count, int64_t place) { scale.apply(samples, count, place); });
}

// A seam's first and last sample: where a loop starts and where it ends.
struct seam {
    int64_t start = 0;
    int64_t end = 0;
};

// The recording's loop, its last sample the one before its end.
std::optional<seam> recording_loop() {
    const std::optional<voc::voice_loop>& loop = recording_structure().loop;
    if (!loop) return std::nullopt;
    return seam{.start = static_cast<int64_t>(loop->start), .end = static_cast<int64_t>(loop->end) - 1};
}

// The samples that lead into the seam's end blended into those that lead
// into its start, so that the end flows on into the start.
void crossfade(const stretch& on) {
    const std::optional<seam> ends =
        on.box ? std::optional<seam>(seam{.start = on.first, .end = on.first + on.count - 1}) : recording_loop();
    if (!ends) {
        dos::printf("\a");
        return;
    }
    const std::optional<long> length_ms =
        ask_exact_number("CROSSFADE", "Enter crossfade length in ms : ", 7, 0, LONGEST_FADE_MS);
    if (!length_ms) return;
    const int64_t length = samples_in_ms(*length_ms, sound_header[TIME_CONSTANT_AT]);
    if (length > ends->start || length > ends->end - ends->start + 1) {
        dos::printf("\a");
        return;
    }
    // What leads into the start lies before the samples changed: read first.
    std::vector<uint8_t> lead_in(static_cast<size_t>(std::max<int64_t>(length, 0)));
    std::fseek(main_fptr, HEADER_SIZE + ends->start - length, SEEK_SET);
    lead_in.resize(std::fread(lead_in.data(), 1, lead_in.size(), main_fptr));
    const stretch changed{
        .first = ends->end - length + 1, .count = static_cast<int64_t>(lead_in.size()), .box = on.box};
    effect_pass("crossfade", changed, [&lead_in, length](uint8_t* samples, int32_t count, int64_t place) {
        for (int32_t k = 0; k < count; ++k)
            samples[k] = crossfaded(samples[k], lead_in[static_cast<size_t>(place + k)], place + k, length);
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

void effects_on(const stretch& on) {
    grwindow window = create_grwindow(framed_window("EFFECTS", 50, 110, 550, 260, WHITE, LIGHTGRAY));
    if (window_not_opened(window)) return;
    show_choice(10, "D", " - Remove the DC offset");
    show_choice(25, "N", " - Normalise to a peak");
    show_choice(40, "I", on.box ? " - Fade in across the box" : " - Fade in");
    show_choice(55, "O", on.box ? " - Fade out across the box" : " - Fade out");
    show_choice(70, "V", " - Volume ramp");
    show_choice(85, "C", on.box ? " - Crossfade the box's end into its start" : " - Crossfade the loop's seam");
    setcolor(YELLOW);
    outtextxy(10, 110, "Any other key returns to main screen");
    const int choice = std::toupper(read_whole_key()) & 0xff;
    remove_grwindow(window, stdscr);

    switch (choice) {
        case 'D': remove_dc_offset(on); break;
        case 'N': normalise(on); break;
        case 'I': fade(true, on); break;
        case 'O': fade(false, on); break;
        case 'V': volume_ramp(on); break;
        case 'C': crossfade(on); break;
        default: break;
    }
}

}  // namespace

void effects() { effects_on({.first = 0, .count = samples_in_working_copy(), .box = false}); }

void box_effects(int64_t start, int64_t end) {
    const int64_t last = std::min(end, samples_in_working_copy() - 1);
    if (start > last) {
        dos::printf("\a");
        return;
    }
    effects_on({.first = start, .count = last - start + 1, .box = true});
}
