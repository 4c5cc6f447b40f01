#include "voc/block_lengths.h"

#include <algorithm>

#include "voc/voc_format.h"

namespace voc {
namespace {

// Blocks looked at in all by the searches of one file: far more than any
// chain a writer's wrapped length needs, far fewer than make a file slow.
constexpr uint64_t search_steps = uint64_t{1} << 20;

// What sox leaves out of a type 9 block's length, for its sample size.
uint64_t sox_shortfall(uint8_t bits) { return bits == 8 || bits == 16 ? 12 - 2 * (bits / 8) : 0; }

uint64_t le24(std::span<const uint8_t> p) { return p[0] | (p[1] << 8) | (p[2] << 16); }

}  // namespace

block_lengths::block_lengths(byte_source& file)
    : window_(file, 1 << 16), size_(file.size()), steps_left_(search_steps) {
    if (size_ > 0) {
        const std::span<const uint8_t> last = window_.at(size_ - 1, 1);
        ends_in_terminator_ = !last.empty() && last[0] == terminator;
    }
}

uint64_t block_lengths::mended(uint64_t position, uint8_t type, uint64_t stated) {
    const uint64_t body_start = position + block_header_size;
    if (type != typed_sound_data || size_ - body_start <= 4) return stated;
    const std::span<const uint8_t> bits = window_.at(body_start + 4, 1);
    if (bits.empty()) return stated;
    const uint64_t shortfall = sox_shortfall(bits[0]);
    if (shortfall == 0) return stated;
    const auto ends_the_file = [this](uint64_t end) {
        return end == size_ || (ends_in_terminator_ && end == size_ - 1);
    };
    if (!ends_the_file(body_start + stated + shortfall)) return stated;
    // A real block where the stated length ends, ending where the file does
    // or at its final terminator, is read as one.
    const uint64_t stated_end = body_start + stated;
    if (stated_end < size_ && size_ - stated_end >= block_header_size) {
        const std::span<const uint8_t> there = window_.at(stated_end, block_header_size);
        if (there.size() >= block_header_size && there[0] >= sound_data && there[0] <= typed_sound_data &&
            ends_the_file(stated_end + block_header_size + le24(there.subspan(1))))
            return stated;
    }
    return stated + shortfall;
}

block_lengths::reach block_lengths::chain_from(uint64_t position) {
    for (;;) {
        if (position == size_) return reach::end;
        if (steps_left_ == 0) return reach::unknown;
        --steps_left_;
        known_failure_ = position;
        const std::span<const uint8_t> head = window_.at(position, block_header_size);
        if (head.empty()) return reach::unknown;
        const uint8_t type = head[0];
        if (type == terminator) return position == size_ - 1 ? reach::end : reach::not_end;
        if (type > typed_sound_data || head.size() < block_header_size) return reach::not_end;
        const uint64_t length = mended(position, type, le24(head.subspan(1)));
        if (length > size_ - position - block_header_size) return reach::not_end;
        position += block_header_size + length;
    }
}

uint64_t block_lengths::looked_up(uint64_t position, uint8_t type, uint64_t stated) {
    const uint64_t length = mended(position, type, stated);
    if (settled_) {
        const auto found = std::find_if(wrapped_.begin(), wrapped_.end(),
                                        [position](const auto& wrapped) { return wrapped.first == position; });
        return found != wrapped_.end() ? found->second : length;
    }
    const uint64_t end = position + block_header_size + length;
    const bool on_known_chain = position == known_next_;
    if (on_known_chain && known_reaches_end_) {
        known_next_ = end;
        return length;
    }
    known_next_ = UINT64_MAX;
    // A block that ends at the file's end or runs past it, or too near the
    // end for a longer length, is as stated.
    if (end >= size_ || size_ - (position + block_header_size + stated) < wrap_length) return length;
    return searched(position, type, stated, length, on_known_chain && position < known_failure_);
}

uint64_t block_lengths::searched(uint64_t position, uint8_t type, uint64_t stated, uint64_t length,
                                 bool known_to_fail) {
    const uint64_t body_start = position + block_header_size;
    const uint64_t end = body_start + length;
    // On a chain already followed to where it fails, every block before the
    // failure leads to it.
    const reach as_stated = known_to_fail ? reach::not_end : chain_from(end);
    if (as_stated != reach::not_end) {
        known_next_ = as_stated == reach::end ? end : UINT64_MAX;
        known_reaches_end_ = as_stated == reach::end;
        return length;
    }
    const uint64_t failure = known_failure_;
    uint64_t shortfall = 0;
    if (type == typed_sound_data && size_ - body_start > 4) {
        const std::span<const uint8_t> bits = window_.at(body_start + 4, 1);
        if (!bits.empty()) shortfall = sox_shortfall(bits[0]);
    }
    for (uint64_t longer = stated + wrap_length; body_start + longer <= size_; longer += wrap_length) {
        const int tries = shortfall > 0 ? 2 : 1;
        for (int sox = 0; sox < tries; ++sox) {
            const uint64_t candidate = longer + (sox ? shortfall : 0);
            if (body_start + candidate > size_ || chain_from(body_start + candidate) != reach::end) continue;
            wrapped_.emplace_back(position, candidate);
            known_next_ = body_start + candidate;
            known_reaches_end_ = true;
            return candidate;
        }
    }
    known_next_ = end;
    known_reaches_end_ = false;
    known_failure_ = failure;
    return length;
}

}  // namespace voc
