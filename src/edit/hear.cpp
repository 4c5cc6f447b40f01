/*
 * Plays part of the working copy in a separate player program and draws a line where the player
 * reports it has got to. `hear` has `stretch_to_hear` cut the request to the recording, starts the
 * player, then alternates between waiting for a report, moving the line and looking for a key. The
 * line is drawn in exclusive-or mode, so `drawn` must hold the column it stands at until it has
 * been drawn there again. Status line, colour and write mode are kept before the loop and put back
 * after it.
 */
#include "edit/hear.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "edit/marking_rows.h"
#include "files/play.h"
#include "platform/base/trace.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voc/voice_reader.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "vplay/vplay_interface.h"
#include "window/status_line.h"

namespace {

// How long one look at the player waits for its next report: well inside
// the 1/30 s the playhead may lag the sound.
constexpr int LOOK_MS = 5;

// Drawn in exclusive-or mode over the waveform: light red where the screen
// is blue, unlike the marker, and gone when drawn again.
constexpr int PLAYHEAD_COLOUR = LIGHTRED ^ BLUE;

const char* playing_text(hearing what) {
    switch (what) {
        case hearing::from_marker: return "Playing from the marker to the end of the view.  Esc stops.";
        case hearing::view: return "Playing the view.  Esc stops.";
        case hearing::box: return "Playing the marked stretch.  Esc stops.";
        case hearing::second_from_marker: return "Playing one second from the marker.  Esc stops.";
    }
    return "";
}

// The column the playhead stands at for `position`; -1 off the waveform.
int playhead_column(int64_t position) {
    const double column = position_column(shown_view, position);
    return column >= 0 && column < getmaxx() ? static_cast<int>(column) : -1;
}

void draw_playhead(int column) {
    if (column >= 0) line(column, MARK_TOP, column, MARK_BOTTOM);
}

}  // namespace

sample_stretch stretch_to_hear(const sound_view& view, int64_t samples, uint32_t rate_hz, hearing what, int64_t marker,
                               int64_t box_end) {
    const int64_t view_end = std::min<int64_t>(samples, column_position(view, getmaxx()));
    int64_t first = marker;
    int64_t end = view_end;
    switch (what) {
        case hearing::from_marker: break;
        case hearing::view: first = view.first_sample; break;
        // `box_end` is itself part of the box, while `end` is the first sample after the stretch.
        case hearing::box: end = box_end + 1; break;
        case hearing::second_from_marker: end = first + rate_hz; break;
    }
    // `first` is clamped before `end` because it is the lower bound of the second clamp; the count
    // is then never below 0. With 1,000 samples, a marker on 900 and a rate of 8,000, `end` falls
    // from 8,900 to 1,000 and 100 samples play.
    first = std::clamp<int64_t>(first, 0, samples);
    end = std::clamp<int64_t>(end, first, samples);
    return {.first = first, .count = end - first};
}

void hear(hearing what, int64_t marker, int64_t box_end) {
    const sample_stretch stretch =
        stretch_to_hear(shown_view, samples_in(working_copy_size()),
                        voc::byte_time_constant_rate(sound_header[TIME_CONSTANT_AT]), what, marker, box_end);
    if (stretch.count == 0) return;
    trace_line("play %s %lld %lld", WORKING_COPY, static_cast<long long>(stretch.first),
               static_cast<long long>(stretch.count));

    reporting_program player;
    const std::vector<std::string> args = {
        PLAYER, "/Q", std::string(vplay::from_option) + std::to_string(stretch.first),
        std::string(vplay::samples_option) + std::to_string(stretch.count), WORKING_COPY};
    if (spawn_reporting(PLAYER, args, vplay::position_descriptor_variable, &player) != 0) {
        // Copied at once, since the calls that follow may set `errno` anew.
        const int error = errno;
        const int colour = getcolor();
        report_player_start_failure(error);
        setcolor(colour);
        return;
    }

    const int colour = getcolor();
    const int write_mode = getwritemode();
    const std::vector<uint8_t> status_line = keep_status_line();
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, playing_text(what));
    setwritemode(XOR_PUT);
    setcolor(PLAYHEAD_COLOUR);

    int64_t position = stretch.first;
    int drawn = -1;
    int status = 0;
    bool stopped = false;
    for (;;) {
        const bool runs = reporting_program_runs(&player, LOOK_MS, &position, &status);
        // The line moves before `runs` is looked at, so the last position is still drawn. An
        // unchanged column is left alone.
        if (const int column = playhead_column(position); column != drawn) {
            draw_playhead(drawn);
            draw_playhead(column);
            drawn = column;
        }
        if (!runs) break;
        // A key of the script comes now, and a shot it reaches shows the playhead.
        console_offer_script_key();
        if (console_take_key(KEY_ESC) || console_take_key(' ') || console_quit_requested()) {
            trace_line("play stopped %lld", static_cast<long long>(position));
            status = stop_reporting_program(&player);
            stopped = true;
            break;
        }
    }

    // Drawn once more while exclusive-or mode and the playhead's colour still hold, which takes
    // the line off; after the mode is put back it could leave a mark instead.
    draw_playhead(drawn);
    put_back_status_line(status_line);
    setwritemode(write_mode);
    setcolor(colour);
    // A stop by key is no failure, so its status brings no message.
    if (!stopped && status > 0) show_player_reason(player.said);
    // A quit asked for during playing only ended the loop; it is looked at here, once the screen
    // is restored.
    console_check_quit();
}
