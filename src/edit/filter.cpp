#include "edit/filter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edit/clip_pass.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "state/globals.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/popup.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr int32_t CHUNK = 1000;
constexpr int SILENCE = 128;

// Within `threshold` of silence becomes silence; a 0 counts as silence too.
uint8_t gate(uint8_t sample, uint8_t threshold) {
    const int value = sample == 0 ? SILENCE : sample;
    return static_cast<uint8_t>(std::abs(value - SILENCE) <= threshold ? SILENCE : value);
}

// The gate for every sample value, looked up rather than worked out again
// for each of up to 16 M samples.
struct gate_table {
    explicit gate_table(uint8_t threshold) {
        for (int sample = 0; sample < 256; ++sample) gated[sample] = gate(static_cast<uint8_t>(sample), threshold);
    }
    uint8_t gated[256];
};

}  // namespace

void filter() {
    grwindow window = create_grwindow(framed_window("FILTER", 50, 150, 550, 200, 15, 7));
    // No memory or no temporary file: nothing was drawn, and there is nowhere
    // to ask. A window whose area was saved short is open and asks.
    if (window.status == WINDOW_NO_MEMORY || window.status == WINDOW_NO_TEMP_FILE) {
        show_status_error("Error opening window.    Hit any key to continue.");
        return;
    }
    setcolor(14);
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

    const gate_table gates(threshold);
    uint8_t chunk[CHUNK];
    uint8_t filtered[CHUNK];
    int32_t delivered = 1, accepted = 1, total = 0;
    setcolor(5);
    bool aborted = false;
    const int row = progress_row();

    // The working copy's own terminator comes through as a last sample 128.
    while (!aborted && delivered >= 1 && accepted == delivered) {
        delivered = static_cast<int32_t>(std::fread(chunk, 1, CHUNK, main_fptr));
        total += delivered;
        for (int32_t k = 0; k < delivered; ++k) filtered[k] = gates.gated[chunk[k]];
        accepted = static_cast<int32_t>(std::fwrite(filtered, 1, static_cast<size_t>(delivered), clip));

        draw_progress(row, total * static_cast<double>(time_scale) / accuracy);

        if (kbhit() && getch() == KEY_ESC) aborted = true;
    }

    end_clip_pass(clip, accepted == delivered, aborted, row);
}
