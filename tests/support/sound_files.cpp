/*
 * Makes sound files with sox through the shell or directly with libsndfile, and works out the
 * samples to expect of them. The interleaved samples of test_tones are in the form
 * write_with_libsndfile takes, and decode_with_libsndfile gives a file back in that form.
 * nearest_eight_bits does its sum without the library.
 */
#include "support/sound_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

bool run_sox(const fs::path& dir, const std::string& arguments) {
    // The shell splits `arguments`, so names with spaces need quotes of their own; a failed cd
    // keeps sox from running and counts as a failure.
    const std::string command = "cd '" + dir.string() + "' && sox " + arguments + " 2> /dev/null";
    return std::system(command.c_str()) == 0;
}

void write_with_libsndfile(const fs::path& file, int format, int rate_hz, int channels,
                           const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate_hz;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) throw std::runtime_error(std::string("libsndfile cannot write ") + file.string() + ": " + sf_strerror(nullptr));
    // The library counts frames here, not samples: 6 samples in 2 channels are 3 frames.
    sf_writef_short(out, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels)));
    sf_close(out);
}

library_decoding decode_with_libsndfile(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (!in) throw std::runtime_error("libsndfile cannot read " + file.string() + ": " + sf_strerror(nullptr));
    library_decoding decoding{info.samplerate, info.channels, {}};
    const int sub = info.format & SF_FORMAT_SUBMASK;
    const bool as_numbers = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE || sub == SF_FORMAT_VORBIS ||
                            sub == SF_FORMAT_OPUS || sub == SF_FORMAT_MPEG_LAYER_III;
    const size_t count = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
    if (as_numbers) {
        std::vector<double> numbers(count);
        // Cut to what was really read, in case the file yields fewer frames than its header
        // promises.
        numbers.resize(static_cast<size_t>(sf_readf_double(in, numbers.data(), info.frames) * info.channels));
        // Full scale 1.0 becomes 32768, one more than 16 bits hold, and is held to 32767.
        for (double x : numbers) decoding.samples.push_back(static_cast<int16_t>(std::clamp(std::floor(x * 32768), -32768.0, 32767.0)));
    } else {
        decoding.samples.resize(count);
        decoding.samples.resize(static_cast<size_t>(sf_readf_short(in, decoding.samples.data(), info.frames) * info.channels));
    }
    sf_close(in);
    return decoding;
}

uint8_t nearest_eight_bits(int sixteen) {
    // Rounding the size and putting the sign back afterwards sends halves outwards: 128 makes one
    // step and gives 129, -128 gives 127. 32767 makes 128 steps, so 256, which is held to 255.
    const int steps = (std::abs(sixteen) + 128) / 256;
    return static_cast<uint8_t>(std::clamp(128 + (sixteen < 0 ? -steps : steps), 0, 255));
}

std::vector<int16_t> test_tones(int frames, int channels) {
    std::vector<int16_t> samples;
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(static_cast<int16_t>(30000 * std::sin(frame * 0.05 * (channel + 1) + channel)));
    return samples;
}
