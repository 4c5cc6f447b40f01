/*
 * Turns a one-block voice file into an 8-bit mono WAV. Without loop or markers, write_wav puts the
 * header from wav_header in front of samples copied in chunks; otherwise it reads the whole sound
 * into memory for sound::write_eight_bit_wav. A write that fails leaves no WAV behind.
 */
#include "files/wav_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/dos/dos.h"
#include "sound/sound_file.h"
#include "voice/replace.h"
#include "voice/voice_file.h"

namespace {

// Writes little-endian fields one after another.
class field_writer {
public:
    // Keeps a reference and never grows the vector, which must outlive the writer and already have
    // room for every field.
    explicit field_writer(std::vector<uint8_t>& to) : to_(to) {}
    // The array of five is four letters and the closing zero, which is not written.
    field_writer& text(const char (&four)[5]) {
        for (int k = 0; k < 4; ++k) to_[at_++] = static_cast<uint8_t>(four[k]);
        return *this;
    }
    field_writer& u16(uint16_t value) { return bytes(value, 2); }
    field_writer& u32(uint32_t value) { return bytes(value, 4); }

private:
    field_writer& bytes(uint32_t value, int count) {
        // Lowest byte first: 0x1234 as two bytes becomes 34 12.
        for (int k = 0; k < count; ++k) to_[at_++] = static_cast<uint8_t>(value >> (8 * k));
        return *this;
    }
    std::vector<uint8_t>& to_;
    std::size_t at_ = 0;
};

}  // namespace

bool is_wav_name(const std::string& name) {
    // Keeps the subtraction below from wrapping round on a shorter name.
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".WAV";
}

std::vector<uint8_t> wav_header(uint32_t rate_hz, uint32_t samples) {
    std::vector<uint8_t> header(44);
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. Five samples give 42
    // there, pad included, while the data size stays 5.
    field_writer(header)
        .text("RIFF")
        .u32(36 + samples + (samples & 1))  // the pad byte counts
        .text("WAVE")
        .text("fmt ")
        .u32(16)
        .u16(1)        // PCM
        .u16(1)        // mono
        .u32(rate_hz)  // frames a second
        .u32(rate_hz)  // bytes a second
        .u16(1)        // bytes a frame
        .u16(8)        // bits a sample
        .text("data")
        .u32(samples);
    return header;
}

bool write_wav(const char* voice_path, const char* wav_path, uint32_t rate_hz, const voc::voice_structure& structure) {
    FILE* voice = dos::fopen(voice_path, "rb");
    if (!voice) return false;
    dos::file_status status{};
    const int64_t samples = dos::stat(voice_path, &status) == 0 ? std::max<int64_t>(samples_in(status.st_size), 0) : 0;
    FILE* wav = dos::create_own_file(wav_path, dos::read_only_file::replaced);
    if (!wav) {
        dos::fclose(voice);
        return false;
    }
    if (structure.loop || !structure.markers.empty()) {
        std::vector<uint8_t> sound(static_cast<std::size_t>(samples));
        bool written = std::fseek(voice, HEADER_SIZE, SEEK_SET) == 0 &&
                       std::fread(sound.data(), 1, sound.size(), voice) == sound.size();
        dos::fclose(voice);
        voc::voice_structure kept = structure;
        // Done on a copy, as the caller's structure is const, and against the number of samples
        // about to be written.
        voc::clamp_structure(kept, sound.size());
        written = written && sound::write_eight_bit_wav(wav, sound, rate_hz, kept);
        // The close comes first in the condition so that it happens even after a failed write; the
        // file is then closed before it is deleted.
        if (!close_new_file(wav, false) || !written) {
            dos::unlink(wav_path);
            return false;
        }
        return true;
    }
    const std::vector<uint8_t> header = wav_header(rate_hz, static_cast<uint32_t>(samples));
    bool written = std::fwrite(header.data(), 1, header.size(), wav) == header.size() &&
                   std::fseek(voice, HEADER_SIZE, SEEK_SET) == 0;
    uint8_t chunk[64 * 1024];
    // Counts samples rather than reading to the end of the file, so the bytes after them stay out
    // of the WAV. 100000 samples go as 65536 and 34464; a short read or write ends the loop.
    for (int64_t left = samples; written && left > 0;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(left, sizeof chunk));
        written = std::fread(chunk, 1, wanted, voice) == wanted && std::fwrite(chunk, 1, wanted, wav) == wanted;
        left -= static_cast<int64_t>(wanted);
    }
    dos::fclose(voice);
    // The pad byte is the terminator's place: close_new_file writes a 0.
    if (!close_new_file(wav, written && (samples & 1)) || !written) {
        dos::unlink(wav_path);
        return false;
    }
    return true;
}
