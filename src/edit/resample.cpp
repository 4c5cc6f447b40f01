#include "edit/resample.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "edit/clip_pass.h"
#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/conversion.h"
#include "voice/recording_rate.h"
#include "voice/recording_structure.h"
#include "voice/replace.h"
#include "voice/resampler.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

// Samples read between Esc tests and steps of the progress line.
constexpr std::size_t CHUNK = 16 * 1024;

// The highest rate a time-constant byte gives.
constexpr long HIGHEST_RATE_HZ = 1'000'000;

// The recording's samples through `pass` into the clip file, whose header
// already stands there; the progress line follows the samples read. False
// when Esc cut it short; `taken` is false when the clip file did not take
// everything. `written` counts the samples that came out.
bool resample_into(FILE* clip, resampler& pass, int64_t count, int row, bool& taken, uint64_t& written) {
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    uint8_t chunk[CHUNK];
    std::vector<float> input, output;
    std::vector<uint8_t> samples;
    auto write_out = [&] {
        // A step that gave no samples writes nothing: fwrite takes no empty buffer.
        if (output.empty()) return;
        samples.resize(output.size());
        std::transform(output.begin(), output.end(), samples.begin(), to_eight_bits);
        output.clear();
        written += samples.size();
        taken = taken && std::fwrite(samples.data(), 1, samples.size(), clip) == samples.size();
    };
    for (int64_t total = 0; total < count && taken;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(CHUNK, count - total));
        const std::size_t got = std::fread(chunk, 1, wanted, main_fptr);
        // A working copy cut short gives what it holds.
        if (got == 0) break;
        input.resize(got);
        std::transform(chunk, chunk + got, input.begin(), from_eight_bits);
        taken = pass.feed(input, output);
        write_out();
        total += static_cast<int64_t>(got);
        draw_progress(row, position_column(shown_view, total));
        if (kbhit() && getch() == KEY_ESC) return false;
    }
    taken = taken && pass.finish(output);
    write_out();
    return true;
}

}  // namespace

void resample_recording() {
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, "Enter new rate in Hz or ENTER to abort : ");
    const std::string entry = getgrinput(STATUS_ENTRY_X, STATUS_Y, 7);
    clear_status_line();
    if (entry.empty()) return;

    // A rate no byte gives anything near is no rate for this recording.
    const long wanted_hz = std::atol(entry.c_str());
    if (wanted_hz < 1 || wanted_hz > HIGHEST_RATE_HZ) {
        dos::printf("\a");
        return;
    }
    const uint8_t new_byte = nearest_time_constant(static_cast<uint32_t>(wanted_hz));
    const double from_hz = recording_rate_hz(), to_hz = byte_rate_hz(new_byte);
    if (new_byte == sound_header[TIME_CONSTANT_AT] && from_hz == to_hz) return;

    const int64_t count = std::max<int64_t>(samples_in(working_copy_size()), 0);
    if (resampled_length(static_cast<std::size_t>(count), from_hz, to_hz) > static_cast<std::size_t>(MOST_SAMPLES)) {
        show_status_error(("Too large to resample: one block holds " + std::to_string(MOST_SAMPLES) +
                           " samples. Hit any key to continue.")
                              .c_str());
        return;
    }
    resampler pass(from_hz, to_hz, static_cast<std::size_t>(count));
    if (!pass.usable()) {
        show_status_error("Not enough memory to resample. Hit any key to continue.");
        return;
    }

    FILE* clip = begin_clip_pass();
    if (!clip) return;
    // The clip file's header carries the new byte; the recording keeps its
    // header until the clip file replaces it.
    uint8_t recording_header[HEADER_SIZE];
    std::copy(std::begin(sound_header), std::end(sound_header), recording_header);
    sound_header[TIME_CONSTANT_AT] = new_byte;
    if (std::fwrite(sound_header, 1, HEADER_SIZE, clip) < HEADER_SIZE)
        fatal(1, "Error saving header area on resample...possible disk full condition.\n\n\r");
    setcolor(MAGENTA);
    const int row = progress_row();
    bool taken = true;
    uint64_t written = 0;
    const bool aborted = !resample_into(clip, pass, count, row, taken, written);
    voc::voice_structure rescaled = recording_structure();
    rescale_structure(rescaled, static_cast<uint64_t>(count), written);
    end_clip_pass(clip, taken, aborted, row, "resample", &rescaled);
    if (!taken || aborted) {
        std::copy(std::begin(recording_header), std::end(recording_header), sound_header);
        return;
    }
    // The recording's rate is the byte's from now on.
    remember_opened_rate(0);
}
