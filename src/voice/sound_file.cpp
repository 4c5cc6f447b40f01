/*
 * Turns a sound file the shared reader recognises into a one-block 8-bit mono voice file in
 * memory, with a note on the change. The three conversion functions differ in source, frame limit
 * and answer to an unrecognised file; each hands its read result to converted(), which makes the
 * checks, the conversion and the note. The last function reads only a file's format, to tell what
 * saving over it would lose.
 */
#include "voice/sound_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/base/numeric.h"
#include "platform/dos/dos.h"
#include "sound/sound_file.h"
#include "voc/voice_reader.h"
#include "voice/voice_file.h"

namespace {

// "TONE.WAV: WAV, 16-bit stereo, 44,100 Hz"
std::string described(const std::string& shown_name, const sound::sound_format& format) {
    return shown_name + ": " + format.container + ", " + format.layout() + ", " + with_thousands(format.rate_hz) +
           " Hz";
}

std::optional<converted_file> converted(const sound::sound_read_result& read, const std::string& shown_name,
                                        double paste_rate_hz) {
    // A file that is no sound file gives nullopt; one that cannot be taken gives a result with
    // refusal text.
    if (!read.recognised) return std::nullopt;
    converted_file result;
    result.refusal =
        refusal_of_read(shown_name, read.too_long,
                        read.sound ? std::optional<uint64_t>(read.sound->frames()) : std::nullopt, read.error);
    // Set before the refusal returns, so that a caller without a paste rate still learns the
    // length and rate of a file that is too long.
    if (read.too_long && paste_rate_hz == 0) {
        result.frames_beyond_block = read.frames_counted;
        result.rate_hz = read.format.rate_hz;
    }
    if (!result.refusal.empty()) return result;
    // Relies on refusal_of_read giving a text whenever the read has no sound.
    const voc::voice_sound& sound = *read.sound;
    one_block_conversion conversion = one_block_of(sound, read.format.eight_bit() ? 8 : 16, paste_rate_hz, shown_name);
    result.refusal = conversion.refusal;
    if (!result.refusal.empty()) return result;
    result.file = std::move(conversion.file);
    const uint32_t byte_rate = voc::byte_time_constant_rate(nearest_time_constant(sound.rate_hz));
    result.note =
        described(shown_name, read.format) + " -> 8-bit mono, " +
        (conversion.resampled ? resampled_to(paste_rate_hz)
                              : with_thousands(byte_rate) + " Hz (" + rate_deviation(byte_rate, sound.rate_hz) + ")");
    // The source's rate, even after resampling; convert_sound_stream_at puts its own in place.
    result.rate_hz = sound.rate_hz;
    return result;
}

}  // namespace

file_layout sound_file_layout(FILE* file, uint64_t) {
    return sound::read_sound_format(file).recognised ? file_layout::converted : file_layout::other_kind;
}

converted_file convert_sound_stream(FILE* file, uint64_t, const std::string& shown_name, double paste_rate_hz) {
    std::optional<converted_file> conversion =
        converted(sound::read_sound_file(file, MOST_SAMPLES, 1), shown_name, paste_rate_hz);
    // Changed since it was looked at.
    if (conversion) return std::move(*conversion);
    converted_file changed;
    changed.unreadable = true;
    return changed;
}

converted_file convert_sound_stream_at(FILE* file, uint64_t frames, const std::string& shown_name, double rate_hz) {
    std::optional<converted_file> conversion =
        converted(sound::read_sound_file(file, static_cast<std::size_t>(frames), 1), shown_name, rate_hz);
    if (!conversion) {
        converted_file changed;
        changed.unreadable = true;
        return changed;
    }
    // A refused conversion has an empty file, with no header byte to set.
    if (!conversion->file.empty()) {
        conversion->file[TIME_CONSTANT_AT] = nearest_time_constant(static_cast<uint32_t>(std::lround(rate_hz)));
        conversion->rate_hz = static_cast<uint32_t>(std::lround(rate_hz));
    }
    return std::move(*conversion);
}

std::optional<converted_file> convert_sound_file(std::span<const uint8_t> file, const std::string& shown_name,
                                                 double paste_rate_hz) {
    return converted(sound::read_sound_file(file, MOST_SAMPLES, 1), shown_name, paste_rate_hz);
}

std::string rate_deviation(double rate_hz, double wanted_hz) {
    // Tenths of a per cent: 43,478 against 44,100 gives -14.1, rounded to -14 and shown as "-1.4
    // %". wanted_hz must not be 0.
    const long tenths = std::lround((rate_hz - wanted_hz) / wanted_hz * 1000);
    // The sign is added separately, since -4 / 10 is 0 and would lose it.
    const std::string digits = std::to_string(std::labs(tenths) / 10) + "." + std::to_string(std::labs(tenths) % 10);
    return (tenths > 0 ? "+" : tenths < 0 ? "-" : "") + digits + " %";
}

std::string richer_than_eight_bit_mono(const char* name) {
    FILE* stream = dos::fopen(name, "rb");
    if (!stream) return "";
    const sound::sound_read_result read = sound::read_sound_format(stream);
    dos::fclose(stream);
    if (!read.recognised || read.format.channels == 0 || read.format.eight_bit_mono()) return "";
    return read.format.contents();
}
