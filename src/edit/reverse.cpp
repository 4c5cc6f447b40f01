#include "edit/reverse.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "edit/clip_pass.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/graphics.h"
#include "platform/keys.h"
#include "state/globals.h"
#include "voice/replace.h"
#include "voice/voice_file.h"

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

}  // namespace

void reversefile() {
    uint8_t block[BLOCK];
    uint8_t reversed[BLOCK];

    FILE* clip = begin_clip_pass();
    if (!clip) return;
    if (std::fwrite(sound_header, 1, HEADER_SIZE, clip) < HEADER_SIZE)
        fatal(1, "Error saving header area on reverse...possible disk full condition.\n\n\r");

    dos::stat(WORKING_COPY, &info);
    const int32_t terminator = info.st_size - 1;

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
    setcolor(5);
    const int row = progress_row();

    while (!aborted && delivered >= 1 && accepted == delivered) {
        std::fseek(main_fptr, start, SEEK_SET);
        // A working copy without samples has nothing to read.
        const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
        delivered = static_cast<int32_t>(std::fread(block, 1, wanted, main_fptr));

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
        draw_progress(row, (terminator - start) * static_cast<double>(time_scale) / accuracy);

        if (kbhit() && getch() == KEY_ESC) aborted = true;
    }

    end_clip_pass(clip, accepted == delivered, aborted, row);
}
