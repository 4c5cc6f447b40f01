// The voice reader and the sound files' reader given any bytes at all: each
// must come back, within its limit, with a sound it can hand to the device
// or with a one-line reason, never crash, hang or ask for unbounded memory.
// The editor's conversions of the same bytes must give a one-block file or a
// refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/sound_file.h"
#include "voc/voice_reader.h"
#include "voice/block_writer.h"
#include "voice/conversion.h"
#include "voice/sound_file.h"
#include "voice/voice_file.h"

namespace {

// Small, so that every input is cheap and the limit itself is exercised.
constexpr std::size_t SAMPLE_LIMIT = std::size_t{1} << 20;

void require(bool holds) {
    if (!holds) std::abort();
}

// A one-block file, which the rule then takes as it is, or a refusal.
void check_converted(const converted_file& conversion) {
    if (conversion.file.empty()) {
        require(!conversion.refusal.empty());
        return;
    }
    require(conversion.file.size() > static_cast<std::size_t>(SMALLEST_VOICE_FILE));
    require(conversion.file.size() <= static_cast<std::size_t>(LARGEST_VOICE_FILE));
    require(!is_converted_layout(conversion.file));
    require(!conversion.note.empty());
}

std::vector<uint8_t> written_back(const converted_file& conversion) {
    const std::span<const uint8_t> file(conversion.file);
    return voice_file_with_structure(file.first<HEADER_SIZE>(), file.subspan(HEADER_SIZE, file.size() - HEADER_SIZE - 1),
                                     conversion.structure);
}

// A file written back with its structure reads as the same samples and
// structure, and is written again byte for byte.
void check_written_back(const converted_file& conversion) {
    if (conversion.file.empty() || conversion.structure.empty()) return;
    const std::vector<uint8_t> written = written_back(conversion);
    require(is_converted_layout(written));
    const converted_file again = convert_voice_file(written, "F.VOC");
    require(again.file == conversion.file);
    require(!again.structure.dropped.any());
    require(written_back(again) == written);
}

void check_conversion(std::span<const uint8_t> file) {
    if (is_converted_layout(file)) {
        const converted_file conversion = convert_voice_file(file, "F.VOC");
        check_converted(conversion);
        check_written_back(conversion);
    }
    // Also pasted into a recording at another rate, which resamples it.
    for (double recording_hz : {0.0, 11025.0})
        if (const std::optional<converted_file> conversion = convert_sound_file(file, "F.WAV", recording_hz))
            check_converted(*conversion);
}

void check_sound_file(std::span<const uint8_t> file) {
    const sound::sound_read_result read = sound::read_sound_file(file, SAMPLE_LIMIT / 2, 2);
    if (!read.sound) {
        require(!read.recognised || !read.error.empty());
        require(read.error.find('\n') == std::string::npos);
        return;
    }
    require(read.recognised && read.error.empty());
    require(read.sound->channels == 1 || read.sound->channels == 2);
    require(read.sound->rate_hz >= voc::lowest_rate_hz && read.sound->rate_hz <= voc::highest_rate_hz);
    require(read.sound->frames() <= SAMPLE_LIMIT / 2);
    require(read.sound->samples.size() % static_cast<std::size_t>(read.sound->channels) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    check_conversion(std::span<const uint8_t>(data, size));
    check_sound_file(std::span<const uint8_t>(data, size));
    const voc::voice_read_result read = voc::read_voice(std::span<const uint8_t>(data, size), SAMPLE_LIMIT);
    if (!read.sound) {
        require(!read.error.empty());
        require(read.error.find('\n') == std::string::npos);
        return 0;
    }
    const voc::voice_sound& sound = *read.sound;
    require(read.error.empty());
    require(sound.channels == 1 || sound.channels == 2);
    require(sound.rate_hz >= voc::lowest_rate_hz && sound.rate_hz <= voc::highest_rate_hz);
    require(sound.samples.size() <= SAMPLE_LIMIT);
    require(sound.samples.size() % static_cast<std::size_t>(sound.channels) == 0);
    return 0;
}
