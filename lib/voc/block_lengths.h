// How far each block of a voice file reaches: its stated 24-bit length, or
// the length its writer meant where the stated one cannot be right.
//
// Two writers' faults are mended. sox states a type 9 block's length as
// (samples + 2) x bytes a sample, as if the block had the two-byte head of
// type 1, which leaves out 12 - 2 x bytes a sample of what it wrote; a block
// whose stated length falls short of the file's final terminator, or of its
// end, by exactly that much is taken to run there, unless those bytes are a
// block of their own. And a length of 16 MiB or more does not fit 24 bits:
// writers keep its low 24 bits, so a long block seems to end inside its own
// samples. Where a block's length, as stated (and mended as above), ends
// inside the file at a byte that cannot end the chain there (no chain of
// blocks from there reaches the file's end), it is read with the stated
// length plus the smallest multiple of 2^24 (with sox's shortfall, if it is
// of type 9) from whose end a chain of blocks does reach the end.
//
// A chain reaches the file's end when its blocks are of known types (up to
// 9), each lies whole inside the file, and the last ends at the file's end or
// at a terminator that is its last byte. The search for lengths is bounded
// in all, so that no file can make it slow; where it gives up, the stated
// length stands.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "voc/byte_source.h"
#include "voc/voc_format.h"

namespace voc {

class block_lengths {
public:
    explicit block_lengths(byte_source& file);

    // The length the block at `position`, of `type` and `stated` length, is
    // read with; its four-byte header lies inside the file and it is no
    // terminator. Blocks are asked for in the order of the chain.
    uint64_t of(uint64_t position, uint8_t type, uint64_t stated) {
        // Most blocks: nothing to mend, and no longer length to look for (the
        // search has given up, or a longer one would end past the file).
        if (type != typed_sound_data &&
            (settled_ ? wrapped_.empty()
                      : steps_left_ == 0 || size_ - position - block_header_size - stated < wrap_length))
            return stated;
        return looked_up(position, type, stated);
    }

    // From now on the lengths already found stand and nothing more is
    // searched: a second walk along the same chain gets the same lengths.
    void settle() { settled_ = true; }

    // Whether the file could not be read where a length was looked for.
    bool failed() const { return window_.failed; }

private:
    static constexpr uint64_t wrap_length = uint64_t{1} << 24;  // what a 24-bit length loses
    enum class reach { end, not_end, unknown };

    uint64_t looked_up(uint64_t position, uint8_t type, uint64_t stated);
    uint64_t mended(uint64_t position, uint8_t type, uint64_t stated);
    reach chain_from(uint64_t position);
    uint64_t searched(uint64_t position, uint8_t type, uint64_t stated, uint64_t length, bool known_to_fail);

    byte_window window_;
    uint64_t size_;
    bool ends_in_terminator_ = false;
    bool settled_ = false;
    uint64_t steps_left_;
    // Blocks whose length is not as stated and mended, by position.
    std::vector<std::pair<uint64_t, uint64_t>> wrapped_;
    // Where the walk is on a chain already followed: the next block's
    // position on it, and whether that chain reaches the end (and if not,
    // the block where it fails; while a chain is followed, its last block).
    uint64_t known_next_ = UINT64_MAX;
    bool known_reaches_end_ = false;
    uint64_t known_failure_ = 0;
};

}  // namespace voc
