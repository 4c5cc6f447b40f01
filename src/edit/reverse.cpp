#include "edit/reverse.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "edit/clip_pass.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/console/keys.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/recording_structure.h"
#include "voice/view.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"

namespace {

constexpr int32_t BLOCK = 1000;

// `to` gets the `count` bytes of `from` last first: eight at a time, each
// word's bytes swapped, since a recording runs to 16 M of them.
void reverse_bytes(const uint8_t* from, int32_t count, uint8_t* to) {
    int32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        uint64_t word;
        std::memcpy(&word, from + count - k - 8, sizeof word);
        word = __builtin_bswap64(word);
        std::memcpy(to + k, &word, sizeof word);
    }
    for (; k < count; ++k) to[k] = from[count - 1 - k];
}

// The walk reads the working copy backwards, a block at a time; through the
// stream every block would cost a seek of its own. The blocks come from a
// window read ahead below them instead, with the same bytes.
class backward_reader {
public:
    explicit backward_reader(FILE* file) : file_(file) { std::fflush(file); }

    // What fseek to `start` and fread of `length` bytes would deliver.
    int32_t read(int32_t start, int32_t length, uint8_t* to) {
        const int64_t end = static_cast<int64_t>(start) + length;
        if (start < window_start_ || end > window_start_ + window_wanted_) fill(start, end);
        const int64_t available = std::clamp<int64_t>(window_got_ - (start - window_start_), 0, length);
        std::memcpy(to, window_ + (start - window_start_), static_cast<size_t>(available));
        position_ = start + available;
        return static_cast<int32_t>(available);
    }

    // Leaves the stream where the last block's read would have left it.
    void finish() { std::fseek(file_, position_, SEEK_SET); }

private:
    static constexpr int64_t WINDOW = 64 * 1024;

    void fill(int64_t start, int64_t end) {
        window_start_ = std::min<int64_t>(start, std::max<int64_t>(HEADER_SIZE, end - WINDOW));
        window_wanted_ = end - window_start_;
        window_got_ = 0;
        while (window_got_ < window_wanted_) {
            const ssize_t got = ::pread(fileno(file_), window_ + window_got_,
                                        static_cast<size_t>(window_wanted_ - window_got_), window_start_ + window_got_);
            if (got > 0)
                window_got_ += got;
            else if (got == 0 || errno != EINTR)
                break;
        }
    }

    FILE* file_;
    uint8_t window_[WINDOW];
    int64_t window_start_ = 0, window_wanted_ = 0, window_got_ = 0;
    int64_t position_ = 0;
};

}  // namespace

void reversefile() {
    uint8_t block[BLOCK];
    uint8_t reversed[BLOCK];

    FILE* clip = begin_clip_pass();
    if (!clip) return;
    if (std::fwrite(sound_header, 1, HEADER_SIZE, clip) < HEADER_SIZE)
        fatal(1, "Error saving header area on reverse...possible disk full condition.\n\n\r");

    const auto terminator = static_cast<int32_t>(working_copy_size() - 1);

    // The walk goes backwards from the terminator, which is never read.
    int32_t start, length;
    if (terminator - HEADER_SIZE >= BLOCK) {
        start = terminator - BLOCK;
        length = BLOCK;
    } else {
        start = HEADER_SIZE;
        length = terminator - HEADER_SIZE;
    }

    bool aborted = false;
    int32_t delivered = 1, accepted = 1;
    setcolor(MAGENTA);
    const int row = progress_row();

    backward_reader reader(main_fptr);
    while (!aborted && delivered >= 1 && accepted == delivered) {
        // A working copy without samples has nothing to read.
        delivered = reader.read(start, std::max(length, int32_t{0}), block);

        // The next block; the one starting at byte 32 takes what remains,
        // and every one after it is empty.
        if (start - HEADER_SIZE >= BLOCK) {
            start -= BLOCK;
        } else {
            length = start - HEADER_SIZE;
            start = HEADER_SIZE;
        }

        reverse_bytes(block, delivered, reversed);
        accepted = static_cast<int32_t>(std::fwrite(reversed, 1, static_cast<size_t>(delivered), clip));

        // One block ahead of the work: up to the start of the next block.
        draw_progress(row, position_column(shown_view, terminator - start));

        if (kbhit() && getch() == KEY_ESC) aborted = true;
    }

    reader.finish();
    // Positions mirrored over the samples, the terminator left out as the pass leaves it.
    voc::voice_structure reversed_structure = recording_structure();
    reverse_structure(reversed_structure, static_cast<uint64_t>(std::max(terminator - HEADER_SIZE, 0)));
    end_clip_pass(clip, accepted == delivered, aborted, row, "reverse", &reversed_structure);
}
