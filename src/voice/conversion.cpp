#include "voice/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/numeric.h"
#include "sound/sound_file.h"
#include "voc/voice_reader.h"
#include "voice/voice_file.h"

namespace {

// Sound takes at most four bytes a frame (16-bit stereo) and the conversion
// never lowers a rate, so a file much larger than this cannot fit one block;
// it is refused before it is read into memory.
constexpr uint64_t LARGEST_CONVERTED_FILE = 4ull * MOST_SAMPLES + (1u << 20);

// The rule over any source of bytes: `read(offset, into, count)` is true
// when it gave all `count` bytes. A voice file whose chain of blocks cannot
// be followed is taken as it is.
template <typename Read>
file_layout voice_layout(uint64_t size, Read read) {
    uint8_t head[HEADER_SIZE];
    if (size < sizeof head || !read(0, head, sizeof head)) return file_layout::other_kind;
    if (std::memcmp(head, voc::identification.data(), voc::identification.size()) != 0) return file_layout::other_kind;
    if ((head[FIRST_BLOCK_OFFSET_AT] | (head[FIRST_BLOCK_OFFSET_AT + 1] << 8)) != voc::file_header_size)
        return file_layout::other_kind;
    uint8_t last_byte = 0;
    if (!read(size - 1, &last_byte, 1)) return file_layout::as_it_is;

    int blocks = 0;
    uint64_t position = voc::file_header_size;
    while (position < size) {
        uint8_t block[4 + 5];  // the block header, and of type 9 the bytes up to the sample size
        if (!read(position, block, 1)) return file_layout::as_it_is;
        if (block[0] == voc::terminator) break;
        if (block[0] > voc::typed_sound_data || size - position < 4 || !read(position, block, 4))
            return file_layout::as_it_is;
        uint64_t length = block[1] | (block[2] << 8) | (block[3] << 16);
        if (block[0] == voc::typed_sound_data && size - position > sizeof block &&
            read(position, block, sizeof block)) {
            uint8_t after[4];
            const uint64_t stated_end = position + 4 + length;
            const std::size_t there =
                stated_end < size ? static_cast<std::size_t>(std::min<uint64_t>(4, size - stated_end)) : 0;
            if (there > 0 && !read(stated_end, after, there)) return file_layout::as_it_is;
            length = voc::typed_block_length(length, block[8], position + 4, size, last_byte == voc::terminator,
                                             {after, there});
        }
        if (length > size - position - 4) return file_layout::as_it_is;
        position += 4 + length;
        ++blocks;
    }
    const bool one_block_layout = head[BLOCK_TYPE_AT] == voc::sound_data && head[PACK_AT] == 0 && blocks == 1;
    return one_block_layout ? file_layout::as_it_is : file_layout::converted;
}

file_layout voice_layout_of(FILE* file, uint64_t size) {
    return voice_layout(size, [file](uint64_t offset, uint8_t* into, std::size_t count) {
        return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(into, 1, count, file) == count;
    });
}

// "HELLO.VOC: 5 blocks, 16-bit stereo, 22,050 Hz -> one 8-bit mono block".
std::string conversion_note(const std::string& shown_name, const voc::voice_file_summary& summary) {
    std::string formats;
    for (const std::string& format : summary.formats) formats += (formats.empty() ? "" : " and ") + format;
    if (formats.empty()) formats = "silence";
    std::string rates = with_thousands(summary.highest_rate_hz) + " Hz";
    if (summary.lowest_rate_hz != summary.highest_rate_hz)
        rates = with_thousands(summary.lowest_rate_hz) + " to " + rates;
    return shown_name + ": " + std::to_string(summary.blocks) + (summary.blocks == 1 ? " block, " : " blocks, ") +
           formats + (summary.formats.empty() ? ", " : ", " + rates) + " -> one 8-bit mono block";
}

bool read_whole(FILE* file, uint64_t size, std::vector<uint8_t>& content) {
    content.resize(size);
    return fseeko(file, 0, SEEK_SET) == 0 && std::fread(content.data(), 1, size, file) == size;
}

// The voice files' decoder: the whole file through the shared voice reader.
converted_file convert_voice_stream(FILE* file, uint64_t size, const std::string& shown_name) {
    converted_file result;
    if (size > LARGEST_CONVERTED_FILE) {
        result.refusal = too_many_samples(shown_name);
        return result;
    }
    std::vector<uint8_t> content;
    if (!read_whole(file, size, content)) {
        result.unreadable = true;
        return result;
    }
    return convert_voice_file(content, shown_name);
}

// The readers a file may need, asked in this order; the first that knows
// its kind decides. A new format is one more decoder here.
constexpr sound_decoder DECODERS[] = {
    {voice_layout_of, convert_voice_stream},
};

}  // namespace

std::string too_many_samples(const std::string& shown_name) {
    return shown_name + " holds more than the " + with_thousands(MOST_SAMPLES) + " samples of one block";
}

std::string refusal_of_read(const std::string& shown_name, bool too_long, const std::optional<voc::voice_sound>& sound,
                            const std::string& error) {
    if (too_long) return too_many_samples(shown_name);
    if (!sound) return shown_name + " cannot be converted: " + error;
    if (sound->frames() == 0) return shown_name + " holds no sound to edit";
    return "";
}

bool is_converted_layout(std::span<const uint8_t> file) {
    return voice_layout(file.size(), [file](uint64_t offset, uint8_t* into, std::size_t count) {
               if (offset > file.size() || count > file.size() - offset) return false;
               std::memcpy(into, file.data() + offset, count);
               return true;
           }) == file_layout::converted;
}

uint8_t nearest_time_constant(uint32_t rate_hz) {
    int best = 0;
    for (int byte = 1; byte < 256; ++byte)
        if (std::abs(1e6 / (256 - byte) - rate_hz) < std::abs(1e6 / (256 - best) - rate_hz)) best = byte;
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> one_block_file(uint8_t time_constant, std::span<const uint8_t> samples) {
    // The time-constant and pack bytes, and the samples.
    const uint32_t length = static_cast<uint32_t>(samples.size()) + 2;
    std::vector<uint8_t> file(HEADER_SIZE + samples.size() + 1);
    std::copy(voc::identification.begin(), voc::identification.end(), file.begin());
    file[FIRST_BLOCK_OFFSET_AT] = static_cast<uint8_t>(voc::file_header_size);
    // The version 1.10 and its check word.
    const uint8_t version[] = {0x0a, 0x01, 0x29, 0x11};
    std::copy(std::begin(version), std::end(version), file.begin() + FIRST_BLOCK_OFFSET_AT + 2);
    file[BLOCK_TYPE_AT] = voc::sound_data;
    for (int k = 0; k < 3; ++k) file[BLOCK_LENGTH_AT + k] = static_cast<uint8_t>(length >> (8 * k));
    file[TIME_CONSTANT_AT] = time_constant;
    file[PACK_AT] = 0;
    std::copy(samples.begin(), samples.end(), file.begin() + HEADER_SIZE);
    file.back() = voc::terminator;
    return file;
}

converted_file convert_voice_file(std::span<const uint8_t> content, const std::string& shown_name) {
    converted_file result;
    // Stereo takes two samples a frame until it is made mono.
    const voc::voice_read_result read =
        voc::read_voice(content, 2 * static_cast<std::size_t>(MOST_SAMPLES), MOST_SAMPLES);
    result.refusal = refusal_of_read(shown_name, read.too_long, read.sound, read.error);
    if (!result.refusal.empty()) return result;
    const voc::voice_sound& sound = *read.sound;
    std::vector<uint8_t> samples;
    samples.reserve(sound.frames());
    for (std::size_t frame = 0; frame < sound.frames(); ++frame)
        samples.push_back(eight_bit_sample(
            sound::mono_sample(&sound.samples[frame * static_cast<std::size_t>(sound.channels)], sound.channels)));
    result.file = one_block_file(nearest_time_constant(sound.rate_hz), samples);
    result.note = conversion_note(shown_name, read.summary);
    result.rate_hz = sound.rate_hz;
    return result;
}

decoded_file decode_file(FILE* file, uint64_t size, const std::string& shown_name) {
    for (const sound_decoder& decoder : DECODERS) {
        switch (decoder.layout_of(file, size)) {
            case file_layout::other_kind: break;
            case file_layout::as_it_is: return {};
            case file_layout::converted:
                return {.converted = true, .conversion = decoder.convert(file, size, shown_name)};
        }
    }
    return {};
}
