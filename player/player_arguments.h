// The player's command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "voc/voc_format.h"
#include "voc/voice_structure.h"
#include "vplay/vplay_interface.h"

namespace vplay {

struct player_arguments {
    bool help = false;                     // --help or -h
    bool version = false;                  // --version
    bool quiet = false;                    // /Q: no banner
    std::optional<uint64_t> from_sample;   // --from=N: the first sample frame played, counted from 0
    std::optional<uint64_t> sample_count;  // --samples=N: how many frames at most
    std::optional<std::string> file;       // the last argument that is not a switch
    std::string error;                     // a malformed option, named; empty when none
};

// --help, -h and --version are taken only as the first argument, and then
// nothing else is read. Arguments beginning with "/" are switches; only the
// part before the first blank counts, which is how "/Q > NUL" arrives as one
// argument from a caller that runs no command interpreter. Switches other
// than /Q are ignored, as is case. An argument that begins with "/" but
// names an existing file (a Linux path) is that file. The file gets ".VOC"
// when it holds no '.', as the editor's do. "--from=N" and "--samples=N"
// take a whole number of sample frames.
player_arguments parse_player_arguments(std::span<const std::string_view> args);

// The stretch of a sound of `frames` frames that the arguments ask for,
// cut to the sound: the first frame and the number of frames.
struct frame_range {
    uint64_t first = 0;
    uint64_t count = 0;
};
frame_range requested_range(const player_arguments& arguments, uint64_t frames);

// What is played: the stretch asked for once, or, when none is asked for,
// the whole sound with its loop's stretch played as often as the Repeat
// block says, as a game plays it.
struct playing_order {
    frame_range range;
    // Frames [loop_start, loop_end) played `repeats` times more, or for ever
    // when `endless`; no loop when they are equal.
    uint64_t loop_start = 0;
    uint64_t loop_end = 0;
    uint32_t repeats = 0;
    bool endless = false;

    bool loops() const { return loop_end > loop_start; }
    // The frames heard in all; none for ever.
    std::optional<uint64_t> frames_heard() const;
};
playing_order order_to_play(const player_arguments& arguments, uint64_t frames,
                            const std::optional<voc::voice_loop>& loop);

}  // namespace vplay
