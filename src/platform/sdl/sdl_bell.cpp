/*
 * Rings a bell by queueing a ready-made square wave on an SDL audio device. The first ring opens
 * the device and builds the samples at the rate obtained; later rings queue the same samples.
 * Closing returns to the unopened state, so a later ring opens the device anew.
 */
#include "platform/sdl/sdl_bell.h"

#include <SDL.h>

#include "quiet/quiet_stderr.h"

namespace {

constexpr int tone_hz = 880;
constexpr int tone_ms = 150;
constexpr int pause_ms = 50;
// A square wave is loud; a fifth of full scale is enough for a bell.
constexpr int16_t amplitude = 6500;
// Rings beyond this much queued sound are dropped rather than piled up.
constexpr int most_queued_ms = 1000;

enum class audio_state { unopened, open, unavailable };
audio_state state = audio_state::unopened;
SDL_AudioDeviceID device = 0;
int device_rate = 0;
std::vector<int16_t> ring;

bool open_audio() {
    if (with_stderr_silenced([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    device = with_stderr_silenced(
        [&] { return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (device == 0) {
        // Balances the SDL_InitSubSystem above, since bell_close does so only for an open device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_rate = obtained.freq;
    ring = bell_samples(device_rate);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

}  // namespace

std::vector<int16_t> bell_samples(int sample_rate) {
    long tone = static_cast<long>(sample_rate) * tone_ms / 1000;
    long pause = static_cast<long>(sample_rate) * pause_ms / 1000;
    // The silent tail keeps queued rings apart: at 44100 Hz, 6615 samples of tone and 2205 of
    // pause.
    std::vector<int16_t> samples(tone + pause, 0);
    for (long i = 0; i < tone; ++i) {
        // Even half periods are high and odd ones low. At 44100 Hz samples 0 to 25 give 0, and
        // sample 26 gives 45760 / 44100 = 1.
        long half_period = i * 2 * tone_hz / sample_rate;
        samples[i] = half_period % 2 == 0 ? amplitude : static_cast<int16_t>(-amplitude);
    }
    return samples;
}

void bell_ring() {
    // A failed opening is remembered, so later rings do not try again until bell_close resets the
    // state.
    if (state == audio_state::unavailable) return;
    if (state == audio_state::unopened) {
        state = open_audio() ? audio_state::open : audio_state::unavailable;
        if (state == audio_state::unavailable) return;
    }
    Uint32 most_queued_bytes = static_cast<Uint32>(device_rate) * sizeof(int16_t) * most_queued_ms / 1000;
    if (SDL_GetQueuedAudioSize(device) > most_queued_bytes) return;
    SDL_QueueAudio(device, ring.data(), static_cast<Uint32>(ring.size() * sizeof(int16_t)));
}

void bell_close() {
    if (state == audio_state::open) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device = 0;
    state = audio_state::unopened;
}
