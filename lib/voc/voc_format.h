// The Creative Voice format's own numbers: the file header and the block
// types, which the reader and the walk along its blocks share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace voc {

// The file header: the identification text, then the offset of the first
// block and the version with its check word.
inline constexpr std::string_view identification{"Creative Voice File\x1a", 20};
inline constexpr std::size_t file_header_size = 26;
inline constexpr std::size_t block_header_size = 4;  // type byte and 24-bit length

enum block_type : uint8_t {
    terminator = 0,
    sound_data = 1,
    sound_continuation = 2,
    silence = 3,
    marker = 4,
    text = 5,
    repeat_start = 6,
    repeat_end = 7,
    extended = 8,
    typed_sound_data = 9,
};

// A Repeat block's count: its stretch plays count + 1 times, or for ever.
inline constexpr uint16_t endless_repeat = 0xffff;

}  // namespace voc
