#include "voice/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dos.h"
#include "platform/numeric.h"
#include "sound/sound_file.h"
#include "state/globals.h"
#include "voc/voice_reader.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// Sound takes at most four bytes a frame (16-bit stereo) and the conversion
// never lowers a rate, so a file much larger than this cannot fit one block;
// it is refused before it is read into memory.
constexpr uint64_t LARGEST_CONVERTED_FILE = 4ull * MOST_SAMPLES + (1u << 20);

// The rule over any source of bytes: `read(offset, into, count)` is true
// when it gave all `count` bytes.
template <typename Read>
bool converted_layout(uint64_t size, Read read) {
    uint8_t head[HEADER_SIZE];
    if (size < sizeof head || !read(0, head, sizeof head)) return false;
    if (std::memcmp(head, voc::identification.data(), voc::identification.size()) != 0) return false;
    if ((head[FIRST_BLOCK_OFFSET_AT] | (head[FIRST_BLOCK_OFFSET_AT + 1] << 8)) != voc::file_header_size) return false;
    uint8_t last_byte = 0;
    if (!read(size - 1, &last_byte, 1)) return false;

    int blocks = 0;
    uint64_t position = voc::file_header_size;
    while (position < size) {
        uint8_t block[4 + 5];  // the block header, and of type 9 the bytes up to the sample size
        if (!read(position, block, 1)) return false;
        if (block[0] == voc::terminator) break;
        if (block[0] > voc::typed_sound_data || size - position < 4 || !read(position, block, 4)) return false;
        uint64_t length = block[1] | (block[2] << 8) | (block[3] << 16);
        if (block[0] == voc::typed_sound_data && size - position > sizeof block &&
            read(position, block, sizeof block)) {
            uint8_t after[4];
            const uint64_t stated_end = position + 4 + length;
            const std::size_t there =
                stated_end < size ? static_cast<std::size_t>(std::min<uint64_t>(4, size - stated_end)) : 0;
            if (there > 0 && !read(stated_end, after, there)) return false;
            length = voc::typed_block_length(length, block[8], position + 4, size, last_byte == voc::terminator,
                                             {after, there});
        }
        if (length > size - position - 4) return false;
        position += 4 + length;
        ++blocks;
    }
    const bool one_block_layout = head[BLOCK_TYPE_AT] == voc::sound_data && head[PACK_AT] == 0 && blocks == 1;
    return !one_block_layout;
}

bool is_converted_file(FILE* file, uint64_t size) {
    return converted_layout(size, [file](uint64_t offset, uint8_t* into, std::size_t count) {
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

uint64_t size_of(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// Whether `file`, of `size` bytes, is converted, and then its conversion.
// False when it cannot be read.
bool convert_if_needed(FILE* file, uint64_t size, const std::string& shown_name, bool& converted,
                       converted_file& result) {
    converted = is_converted_file(file, size);
    if (!converted) return true;
    if (size > LARGEST_CONVERTED_FILE) {
        result.refusal = too_many_samples(shown_name);
        return true;
    }
    std::vector<uint8_t> content;
    if (!read_whole(file, size, content)) return false;
    result = convert_voice_file(content, shown_name);
    return true;
}

bool write_all(FILE* file, const std::vector<uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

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
    return converted_layout(file.size(), [file](uint64_t offset, uint8_t* into, std::size_t count) {
        if (offset > file.size() || count > file.size() - offset) return false;
        std::memcpy(into, file.data() + offset, count);
        return true;
    });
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

editable_copy make_editable_copy(const char* source, const char* target, const std::string& shown_name) {
    FILE* file = dos::fopen(source, "rb");
    if (!file) return {copy_outcome::failed, {}};
    const uint64_t size = size_of(file);
    bool converted = false;
    converted_file conversion;
    const bool read = convert_if_needed(file, size, shown_name, converted, conversion);
    dos::fclose(file);
    if (!read) return {copy_outcome::failed, {}};
    if (!converted) {
        // Taken as it is, it must fit the block's 24-bit length.
        if (size > static_cast<uint64_t>(LARGEST_VOICE_FILE))
            return {copy_outcome::refused, too_many_samples(shown_name)};
        return {dos::copy_file(source, target) == 0 ? copy_outcome::made : copy_outcome::failed, {}};
    }
    if (conversion.file.empty()) return {copy_outcome::refused, conversion.refusal};

    // Written as the scratch file and renamed over the target, as a copy
    // is, so that the target is never half-written.
    FILE* out = dos::create_own_file(SCRATCH_FILE, dos::read_only_file::replaced);
    if (!out) return {copy_outcome::failed, {}};
    const bool written = write_all(out, conversion.file);
    const bool closed = dos::fclose(out) == 0;
    if (!written || !closed ||
        (std::strcmp(target, SCRATCH_FILE) != 0 && dos::replace_file(SCRATCH_FILE, target) != 0)) {
        dos::unlink(SCRATCH_FILE);
        return {copy_outcome::failed, {}};
    }
    return {copy_outcome::made, conversion.note};
}

bool take_converted_paste(const std::string& name, FILE*& pasted, std::string& note) {
    bool converted = false;
    converted_file conversion;
    std::string refusal;
    FILE* temporary = nullptr;
    if (!convert_if_needed(pasted, size_of(pasted), name, converted, conversion)) {
        refusal = "Error opening paste file. Hit any key to continue.";
    } else if (!converted) {
        return true;
    } else if (conversion.file.empty()) {
        refusal = conversion.refusal + ". Hit any key to continue.";
    } else if (!(temporary = dos::tmpfile()) || !write_all(temporary, conversion.file)) {
        if (temporary) dos::fclose(temporary);
        refusal = "Error opening tmp file. Disk Full? Hit any key to continue.";
    } else {
        dos::fclose(pasted);
        pasted = temporary;
        info.st_size = static_cast<int32_t>(conversion.file.size());
        note = conversion.note;
        return true;
    }
    dos::fclose(pasted);
    show_status_error(refusal.c_str());
    return false;
}

void show_conversion_note(const std::string& note) {
    if (!note.empty()) show_after_redraw(note.c_str());
}
