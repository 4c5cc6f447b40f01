#include "voice/draw_sound.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voc/voice_reader.h"
#include "voice/recording_structure.h"
#include "voice/repeated_sum.h"
#include "voice/view.h"
#include "voice/voice_file.h"

namespace {

// The drawing's own state, under the DOS program's names.
uint8_t sound_buffer[1000] = {};  // one chunk of samples
int32_t filesize = 0;             // size of the working copy at the last drawing
int32_t numread = 0;              // count of the last read; the drawing's stop signal
int32_t buffer_pos = 0;           // where the next step would read in the last chunk
float x_loc = 0.0f;               // column of the current plotted step
float time_scale = 0.0f;          // columns per plotted step
int16_t sampling_rate = 0;        // the time-constant byte as last shown

// The row of a sample value. Worked in double, as the 8087 did in its wider
// registers: a product such as -10 x 0.1f then stays just short of -1 and
// truncates a row lower than float arithmetic would put it.
int sample_row(int centre_row, double value) { return trunc_saturate<int>(centre_row + value * height_scale); }

// A sample byte's plotted value: 0 counts as 127, the centre.
int16_t plotted_value(uint8_t sample) { return static_cast<int16_t>((sample == 0 ? 127 : sample) - 127); }

// The plotted steps, with the pixels of a lineto and a baseline piece per
// step but far fewer calls. A column's later steps only lengthen its
// vertical span (joined lines, all light grey) and repeat its first step's
// baseline piece (white, drawn last, so white wins where they meet): a
// column is its first lineto, one span and one piece. Steps past the right
// edge draw baseline pieces only, joined where they touch.
class waveform_plot {
public:
    // `dotted`: every plotted step's point is marked, as when a sample takes
    // several columns.
    waveform_plot(int centre_row, int baseline_row, float right_edge, bool dotted)
        : baseline_row_(baseline_row), right_edge_(right_edge), dotted_(dotted) {
        for (int sample = 0; sample < 256; ++sample)
            row_of_[sample] = sample_row(centre_row, plotted_value(static_cast<uint8_t>(sample)));
    }

    // The steps at sound_buffer[from], [from + stride], ... before `to`.
    void plot(int32_t from, int32_t to, int32_t stride) {
        const float step = time_scale;
        float x = x_loc;
        int32_t at = from;
        while (at < to) {
            if (column_ != no_column) {
                // The steps that stay in the column being drawn, all at once.
                const int64_t left = (to - at + stride - 1) / stride;
                const repeated_sum same = add_while_below(x, step, static_cast<float>(column_ + 1), left);
                if (same.steps > 0) {
                    const int32_t end = at + static_cast<int32_t>(same.steps) * stride;
                    lengthen_column(at, end, stride);
                    at = end;
                    x = same.value;
                }
                if (at >= to) break;
            }
            x = x + step;
            x_loc = x;
            if (right_edge_ > x)
                start_column(sound_buffer[at]);
            else
                trace_beyond_edge();
            at += stride;
        }
        x_loc = x;
    }

    // Draws what is still held back. The current position ends where the
    // steps' lineto calls would have left it.
    void finish() {
        finish_column();
        finish_trace();
    }

private:
    static constexpr int no_column = -1;

    void start_column(uint8_t sample) {
        finish();
        // x_loc lies in [0, right edge): the cast cuts toward zero as trunc does.
        column_ = static_cast<int>(x_loc);
        lineto(column_, row_of_[sample]);
        lowest_ = highest_ = last_ = order_code(sample);
        hold_trace(trunc_saturate<int>(x_loc - 2.0), column_);
    }

    // The samples in the order of their values: 0 counts as 127.
    static uint8_t order_code(uint8_t sample) { return sample == 0 ? 127 : sample; }

    // The steps at sound_buffer[from], [from + stride], ... before `to`, all
    // in the column being drawn.
    void lengthen_column(int32_t from, int32_t to, int32_t stride) {
        int32_t at = from;
        if (stride == 1) at = lengthen_by_sixteen(from, to);
        for (; at < to; at += stride) {
            const uint8_t code = order_code(sound_buffer[at]);
            lowest_ = std::min(lowest_, code);
            highest_ = std::max(highest_, code);
        }
        last_ = order_code(sound_buffer[from + (to - 1 - from) / stride * stride]);
    }

    // Every sample plotted: sixteen at a time, as long as sixteen remain.
    // Returns where it stopped.
    int32_t lengthen_by_sixteen(int32_t from, int32_t to) {
        using lanes = uint8_t __attribute__((vector_size(16)));
        lanes lowest = lanes{} + lowest_, highest = lanes{} + highest_;
        int32_t at = from;
        for (; to - at >= 16; at += 16) {
            lanes samples;
            std::memcpy(&samples, sound_buffer + at, sizeof samples);
            const lanes codes = samples | (reinterpret_cast<lanes>(samples == 0) & 127);
            lowest = codes < lowest ? codes : lowest;
            highest = codes > highest ? codes : highest;
        }
        for (int lane = 0; lane < 16; ++lane) {
            lowest_ = std::min<uint8_t>(lowest_, lowest[lane]);
            highest_ = std::max<uint8_t>(highest_, highest[lane]);
        }
        return at;
    }

    void trace_beyond_edge() {
        finish_column();
        const int from = trunc_saturate<int>(x_loc - 2.0);
        const int to = trunc_saturate<int>(x_loc);
        if (trace_held_ && static_cast<int64_t>(from) <= static_cast<int64_t>(trace_to_) + 1) {
            trace_to_ = std::max(trace_to_, to);
            return;
        }
        finish_trace();
        hold_trace(from, to);
    }

    void hold_trace(int from, int to) {
        trace_held_ = true;
        trace_from_ = from;
        trace_to_ = to;
    }

    // A row is never lower for a lower value at a scale of 0 or more, never
    // higher below 0, so the column's rows run from those of its lowest and
    // highest values.
    void finish_column() {
        if (column_ == no_column) return;
        line(column_, row_of_[lowest_], column_, row_of_[highest_]);
        if (dotted_) draw_dot(column_, row_of_[last_]);
        moveto(column_, row_of_[last_]);
        column_ = no_column;
    }

    // Three pixels square in white, which leaves the current position alone.
    static void draw_dot(int column, int row) {
        for (int y = row - 1; y <= row + 1; ++y)
            for (int x = column - 1; x <= column + 1; ++x) putpixel(x, y, WHITE);
    }

    void finish_trace() {
        if (!trace_held_) return;
        setcolor(WHITE);
        line(trace_from_, baseline_row_, trace_to_, baseline_row_);
        setcolor(LIGHTGRAY);
        trace_held_ = false;
    }

    int row_of_[256];
    const int baseline_row_;
    const float right_edge_;
    const bool dotted_;
    // The column being drawn: the order codes of its lowest, highest and
    // last values so far.
    int column_ = no_column;
    uint8_t lowest_ = 0, highest_ = 0, last_ = 0;
    // The baseline piece not yet drawn.
    bool trace_held_ = false;
    int trace_from_ = 0, trace_to_ = 0;
};

// The frame and the title bar.
void draw_frame() {
    setcolor(CYAN);
    setfillstyle(SOLID_FILL, BLUE);
    bar3d(0, 0, 639, 349, 0, 0);

    setcolor(WHITE);
    setfillstyle(SOLID_FILL, CYAN);
    bar3d(5, 5, 634, 21, 0, 0);
    setfillstyle(SOLID_FILL, BLUE);

    setcolor(YELLOW);
    outtextxy(10, 10, "         KELDAR V1.53");
}

// The characters between "File displayed:" and "Scale Factor:".
constexpr std::size_t NAME_ROOM = 12;

// The file's name, the switches and the time-constant byte.
void draw_particulars() {
    char number[80];

    setcolor(GREEN);
    outtextxy(10, 25, "File displayed:");
    setcolor(YELLOW);
    strupr(filename.data());
    // A longer name would run into the scale factor's label; the title holds it whole.
    outtextxy(150, 25, shortened_name(filename, NAME_ROOM).c_str());

    moveto(250, 25);
    setcolor(GREEN);
    outtext("Scale Factor: ");
    setcolor(YELLOW);
    outtext(dos::gcvt(height_scale, 5, number));
    setcolor(GREEN);
    outtext("      Accuracy: ");
    setcolor(YELLOW);
    outtext(dos::gcvt(accuracy, 5, number));

    moveto(10, 40);
    setcolor(GREEN);
    outtext("Sampling Rate : ");
    sampling_rate = sound_header[TIME_CONSTANT_AT];
    setcolor(YELLOW);
    outtext(itoa(sampling_rate, number, 10));
}

void draw_command_line() {
    moveto(10, 55);
    setcolor(CYAN);
    outtext("COMMANDS: ");
    setcolor(YELLOW);
    outtext("    F1");
    setcolor(CYAN);
    outtext(" - Help Menu   ");
    setcolor(YELLOW);
    outtext("Q");
    setcolor(CYAN);
    outtext(" - Quit   ");
}

// filesize, and the view of the whole recording with time_scale, the
// columns one plotted step advances. A working copy emptied behind our back
// has no width per sample and nothing to draw.
void set_horizontal_scale() {
    dos::stat(WORKING_COPY, &info);
    filesize = info.st_size;
    shown_view = view_for(filesize, accuracy);
    time_scale = shown_view.columns_per_step;
}

// While zoomed, which part is shown, right of what M repaints on the row of
// "Sampling Rate": its start and end in seconds, the whole recording's
// length, and the first and last sample shown as far as the row has room.
void draw_view_readout() {
    if (!shown_span.zoomed) return;
    const int64_t end = shown_span.first_sample + shown_span.samples;
    std::string readout = seconds_text(shown_span.first_sample) + " - " + seconds_text(end) + " of " +
                          seconds_text(shown_span.recording_samples);
    const std::string samples = " (" + std::to_string(shown_span.first_sample) + "-" + std::to_string(end - 1) + ")";
    constexpr int READOUT_X = 270;
    const size_t room = static_cast<size_t>((getmaxx() - 1 - READOUT_X) / 8);
    if (readout.size() + samples.size() <= room) readout += samples;
    setcolor(YELLOW);
    outtextxy(READOUT_X, 40, readout.c_str());
}

// How far a zoomed view's drawing reads: past the right edge a step draws
// no more than a baseline piece two columns long, and nothing beyond that.
int64_t samples_reaching_screen(const sound_view& view) {
    return static_cast<int64_t>((getmaxx() + 3) * samples_per_column(view) + view.samples_per_step) + 1;
}

// The waveform, from the samples after the header, until the end or Esc:
// the pixels and state of the step-by-step drawing written out in
// tests/voice/draw_sound_steps_test.cpp.
void draw_waveform(typed_keys keys) {
    const int centre_row = getmaxy() / 2;
    const int baseline_row = sample_row(centre_row, 1.0);

    setcolor(LIGHTGRAY);
    moveto(1, sample_row(centre_row, byte));
    std::fseek(main_fptr, HEADER_SIZE + shown_view.first_sample, SEEK_SET);
    if (filesize <= 0) return;

    // Start-up refuses an accuracy below 1, which would never move the read
    // position on. Within a chunk the position moves by the whole part of
    // the accuracy; a stride of 1000 ends any chunk.
    const double samples_per_step = accuracy;
    const int32_t stride = std::min(trunc_saturate<int32_t>(samples_per_step), int32_t{1000});
    // From 8 columns a sample its points are marked.
    waveform_plot plot(centre_row, baseline_row, static_cast<float>(getmaxx()),
                       shown_span.zoomed && samples_per_column(shown_view) <= 0.125);

    int64_t left_to_read = shown_span.zoomed ? samples_reaching_screen(shown_view) : INT64_MAX;
    numread = 1000;
    while (numread == 1000) {
        numread = static_cast<int32_t>(
            fread_unlocked(sound_buffer, 1, static_cast<size_t>(std::min<int64_t>(1000, left_to_read)), main_fptr));
        left_to_read -= numread;
        const int32_t chunk_end = numread;
        int32_t last_step = -1;
        for (int32_t at = 0; at < numread;) {
            // The keyboard is asked once per step. Until it reports a key
            // nothing else happens, so the steps it was asked for are then
            // plotted together.
            int32_t keyed = at;
            while (keyed < chunk_end) {
                keyed += kbhit_quiet_calls((chunk_end - keyed + stride - 1) / stride) * stride;
                if (keyed >= chunk_end || kbhit()) break;
                keyed += stride;
            }
            if (keyed >= chunk_end) {
                plot.plot(at, chunk_end, stride);
                last_step = at + (chunk_end - 1 - at) / stride * stride;
                break;
            }
            plot.plot(at, keyed + 1, stride);
            last_step = keyed;
            // Esc ends the drawing after this step. Any other key is spent,
            // or kept waiting and out of the way of the steps to come.
            const bool escape = keys == typed_keys::spent ? getch() == KEY_ESC : console_take_key(KEY_ESC);
            if (escape)
                numread = 1;
            else if (keys == typed_keys::kept)
                console_hold_waiting_keys();
            at = keyed + stride;
        }
        buffer_pos = 0;
        if (last_step >= 0) {
            byte = plotted_value(sound_buffer[last_step]);
            buffer_pos = trunc_saturate<int32_t>(last_step + samples_per_step);
        }
    }
    plot.finish();
    console_release_held_keys();
}

// The structure's marks, in a colour nothing else on the main screen has:
// the loop's ends as lines with a bracket at the top turned inwards, each
// marker as a tick along the bottom with its value where the value before
// leaves room.
constexpr int STRUCTURE_COLOUR = LIGHTGREEN;
constexpr int LOOP_TOP = 70;
constexpr int LOOP_BOTTOM = 320;
constexpr int BRACKET_WIDTH = 4;
constexpr int TICK_TOP = 322;
constexpr int TICK_BOTTOM = 327;
constexpr int VALUE_Y = 330;

// The column a position stands at, when the waveform shows it.
std::optional<int> shown_column(int64_t position) {
    const double column = position_column(shown_view, position);
    if (!(column >= 1 && column < getmaxx())) return std::nullopt;
    return static_cast<int>(column);
}

void draw_structure() {
    const voc::voice_structure& structure = recording_structure();
    if (!structure.loop && structure.markers.empty()) return;
    setcolor(STRUCTURE_COLOUR);
    if (structure.loop) {
        for (const auto& [position, inwards] :
             {std::pair{structure.loop->start, 1}, std::pair{structure.loop->end, -1}})
            if (const std::optional<int> column = shown_column(static_cast<int64_t>(position))) {
                line(*column, LOOP_TOP, *column, LOOP_BOTTOM);
                line(*column, LOOP_TOP, *column + inwards * BRACKET_WIDTH, LOOP_TOP);
            }
    }
    // Only those the view can show are looked at: a file may hold many.
    const auto first =
        std::lower_bound(structure.markers.begin(), structure.markers.end(),
                         static_cast<uint64_t>(std::max<int64_t>(shown_view.first_sample, 0)),
                         [](const voc::voice_marker& marker, uint64_t position) { return marker.position < position; });
    int free_from = 0;
    for (auto marker = first; marker != structure.markers.end(); ++marker) {
        const double column = position_column(shown_view, static_cast<int64_t>(marker->position));
        if (column >= getmaxx()) break;
        if (column < 1) continue;
        const int x = static_cast<int>(column);
        line(x, TICK_TOP, x, TICK_BOTTOM);
        const std::string value = std::to_string(marker->value);
        const int width = textwidth(value.c_str());
        if (x < free_from || x + width >= getmaxx()) continue;
        outtextxy(x, VALUE_Y, value.c_str());
        free_from = x + width + 8;
    }
    setcolor(LIGHTGRAY);
}

// KELDAR_DRAW_TIMES=path: each drawing's time in milliseconds and the
// samples it showed, a line each, appended there for the benchmarks.
void note_drawing_time(std::chrono::steady_clock::time_point started) {
    static const char* const path = std::getenv("KELDAR_DRAW_TIMES");
    if (!path || !*path) return;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    const int64_t shown = shown_span.zoomed ? shown_span.samples : samples_in(filesize);
    if (FILE* file = std::fopen(path, "ae")) {
        std::fprintf(file, "%.3f %lld\n", took.count(), static_cast<long long>(shown));
        std::fclose(file);
    }
}

}  // namespace

drawing_counters last_drawing() { return {filesize, numread, buffer_pos, x_loc, time_scale, sampling_rate}; }

std::string seconds_text(int64_t samples) { return seconds_text(samples, sound_header[TIME_CONSTANT_AT]); }

std::string seconds_text(int64_t samples, uint8_t time_constant) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(samples) * (256 - time_constant) / 1'000'000.0);
    return text;
}

std::string recording_title() {
    if (filename.empty()) return "KELDAR";
    return "KELDAR \u2014 " + dos::linux_name(filename) + " \u2014 " +
           with_thousands(voc::byte_time_constant_rate(sound_header[TIME_CONSTANT_AT])) + " Hz";
}

void draw_sound(typed_keys keys) {
    const auto started = std::chrono::steady_clock::now();
    numread = static_cast<int32_t>(std::fread(sound_header, 1, HEADER_SIZE, main_fptr));
    setwritemode(COPY_PUT);
    x_loc = 0.0f;

    draw_frame();
    draw_particulars();
    draw_command_line();
    set_horizontal_scale();
    draw_view_readout();
    draw_waveform(keys);
    draw_structure();
    note_drawing_time(started);
}

void draw_screen_without_recording() {
    setwritemode(COPY_PUT);
    draw_frame();
    draw_command_line();
    setcolor(LIGHTGRAY);
}
