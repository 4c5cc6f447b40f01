#include "edit/filter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "edit/clip_pass.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/replace.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "window/popup.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr int32_t CHUNK = 1000;
constexpr int SILENCE = 128;

// Sixteen samples at a time: a recording runs to 16 M of them.
using lanes = uint8_t __attribute__((vector_size(16)));

// Within `threshold` of silence becomes silence; a 0 counts as silence too.
lanes gate(lanes samples, lanes threshold) {
    const lanes silence = lanes{} + SILENCE;
    const lanes value = samples == 0 ? silence : samples;
    const lanes distance = value > silence ? value - silence : silence - value;
    return distance <= threshold ? silence : value;
}

// `count` samples gated from `from` into `to`; a last part shorter than a
// lane set goes through a zero-padded one.
void gate_samples(const uint8_t* from, int32_t count, uint8_t threshold, uint8_t* to) {
    const lanes thresholds = lanes{} + threshold;
    int32_t k = 0;
    for (; count - k >= static_cast<int32_t>(sizeof(lanes)); k += sizeof(lanes)) {
        lanes samples;
        std::memcpy(&samples, from + k, sizeof samples);
        const lanes gated = gate(samples, thresholds);
        std::memcpy(to + k, &gated, sizeof gated);
    }
    if (k == count) return;
    lanes samples{};
    std::memcpy(&samples, from + k, static_cast<size_t>(count - k));
    const lanes gated = gate(samples, thresholds);
    std::memcpy(to + k, &gated, static_cast<size_t>(count - k));
}

}  // namespace

void filter() {
    // Each pass adds a sample: the working copy's terminator comes through.
    if (samples_in(working_copy_size()) >= MOST_SAMPLES) {
        show_status_error("The recording fills its block: no room to filter. Hit any key to continue.");
        return;
    }
    grwindow window = create_grwindow(framed_window("FILTER", 50, 150, 550, 200, WHITE, LIGHTGRAY));
    if (window_not_opened(window)) return;
    setcolor(YELLOW);
    outtextxy(10, 10, "Enter filter value or ENTER to abort : ");
    const std::string entry = window_input(window, 330, 10, 3);
    if (entry.empty()) {
        remove_grwindow(window, stdscr);
        return;
    }
    const long value = std::atol(entry.c_str());
    if (value < 0 || value > 255) {
        remove_grwindow(window, stdscr);
        return;
    }
    const uint8_t threshold = static_cast<uint8_t>(value);
    remove_grwindow(window, stdscr);

    // Its message comes out in the colour the closed window left: 14.
    FILE* clip = begin_clip_pass();
    if (!clip) return;
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    if (std::fwrite(sound_header, 1, HEADER_SIZE, clip) < HEADER_SIZE)
        fatal(1, "Error saving header area on filter...possible disk full condition.\n\n\r");

    uint8_t chunk[CHUNK];
    uint8_t filtered[CHUNK];
    int32_t delivered = 1, accepted = 1, total = 0;
    setcolor(MAGENTA);
    bool aborted = false;
    const int row = progress_row();

    // The working copy's own terminator comes through as a last sample 128.
    while (!aborted && delivered >= 1 && accepted == delivered) {
        delivered = static_cast<int32_t>(std::fread(chunk, 1, CHUNK, main_fptr));
        total += delivered;
        gate_samples(chunk, delivered, threshold, filtered);
        accepted = static_cast<int32_t>(std::fwrite(filtered, 1, static_cast<size_t>(delivered), clip));

        draw_progress(row, position_column(shown_view, total));

        if (kbhit() && getch() == KEY_ESC) aborted = true;
    }

    end_clip_pass(clip, accepted == delivered, aborted, row, "filter");
}
