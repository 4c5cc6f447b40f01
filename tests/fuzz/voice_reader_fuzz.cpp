// The player's reader given any bytes at all: it must come back, within
// its sample limit, with a sound it can hand to the device or with a
// one-line reason, never crash, hang or ask for unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "voc/voice_reader.h"

namespace {

// Small, so that every input is cheap and the limit itself is exercised.
constexpr std::size_t SAMPLE_LIMIT = std::size_t{1} << 20;

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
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
