// The voice reader given any bytes at all: it must come back, within its
// sample limit, with a sound it can hand to the device or with a one-line
// reason, never crash, hang or ask for unbounded memory. The editor's
// conversion of the same bytes must give a one-block file or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "voc/voice_reader.h"
#include "voice/conversion.h"
#include "voice/voice_file.h"

namespace {

// Small, so that every input is cheap and the limit itself is exercised.
constexpr std::size_t SAMPLE_LIMIT = std::size_t{1} << 20;

void require(bool holds) {
    if (!holds) std::abort();
}

void check_conversion(std::span<const uint8_t> file) {
    if (!is_converted_layout(file)) return;
    const converted_file conversion = convert_voice_file(file, "F.VOC");
    if (conversion.file.empty()) {
        require(!conversion.refusal.empty());
        return;
    }
    // A one-block file, which the rule then takes as it is.
    require(conversion.file.size() > static_cast<std::size_t>(SMALLEST_VOICE_FILE));
    require(conversion.file.size() <= static_cast<std::size_t>(LARGEST_VOICE_FILE));
    require(!is_converted_layout(conversion.file));
    require(!conversion.note.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    check_conversion(std::span<const uint8_t>(data, size));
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
