// The sample codings a voice file's sound blocks may use, and their
// decoders: plain 8-bit unsigned and 16-bit signed PCM, Creative's 4-bit,
// 2.6-bit and 2-bit ADPCM (8-bit samples), Creative's 16-bit ADPCM, A-law
// and mu-law (16-bit samples).
//
// The Sound Blaster ADPCMs begin with one raw 8-bit sample per channel (the
// reference byte); the predictor itself starts at the mid level, as common
// decoders start it, so that the same file sounds the same everywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace voc {

enum class coding {
    pcm_u8,
    pcm_s16,
    adpcm_4,    // Sound Blaster, 4 bits a sample
    adpcm_2_6,  // Sound Blaster, 3 + 3 + 2 bits a byte
    adpcm_2,    // Sound Blaster, 2 bits a sample
    adpcm_16,   // Creative's 16-bit ADPCM, 4 bits a sample
    a_law,
    mu_law,
};

// The coding of a type 1 or 8 pack byte, or of a type 9 codec number. The
// first is asked for every sound block, so it is inline.
inline std::optional<coding> coding_of_pack_byte(uint32_t pack_byte) {
    switch (pack_byte) {
        case 0: return coding::pcm_u8;
        case 1: return coding::adpcm_4;
        case 2: return coding::adpcm_2_6;
        case 3: return coding::adpcm_2;
        default: return std::nullopt;
    }
}
std::optional<coding> coding_of_typed_codec(uint32_t codec);

// "4-bit ADPCM", "A-law", "8-bit", ...: for messages.
std::string coding_name(coding c);

// 1 when the decoded samples are 8-bit unsigned, 2 when 16-bit signed.
inline int decoded_bytes_per_sample(coding c) {
    switch (c) {
        case coding::pcm_u8:
        case coding::adpcm_4:
        case coding::adpcm_2_6:
        case coding::adpcm_2: return 1;
        default: return 2;
    }
}

// Whether a decoder of `c` keeps nothing from one byte to the next, so that
// one decoding can go on where another ends.
inline bool stateless(coding c) {
    return c == coding::pcm_u8 || c == coding::pcm_s16 || c == coding::a_law || c == coding::mu_law;
}

// Decodes one sound block and then its continuations, which carry the
// decoder's state on. Samples are appended interleaved, in the layout
// decoded_bytes_per_sample gives (16-bit ones little-endian).
class sample_decoder {
public:
    sample_decoder(coding c, int channels) : coding_(c), channels_(std::clamp(channels, 1, 2)), references_left_(0) {
        const bool sound_blaster = c == coding::adpcm_4 || c == coding::adpcm_2_6 || c == coding::adpcm_2;
        if (sound_blaster) references_left_ = channels_;
        if (c == coding::adpcm_16) state_[0].step = state_[1].step = 511;
    }
    void decode(std::span<const uint8_t> coded, std::vector<uint8_t>& out);
    // Moves on over `coded_bytes` as decoding them would, without decoding
    // them, and returns how many bytes decoding would have appended (up to
    // four samples a byte): a file's length is known before its memory is
    // spent.
    std::size_t skip(std::size_t coded_bytes) {
        const std::size_t references = std::min(coded_bytes, static_cast<std::size_t>(references_left_));
        references_left_ -= static_cast<int>(references);
        const std::size_t codes = coded_bytes - references;
        switch (coding_) {
            case coding::adpcm_4: return references + 2 * codes;
            case coding::adpcm_2_6: return references + 3 * codes;
            case coding::adpcm_2: return references + 4 * codes;
            case coding::adpcm_16: return 2 * 2 * codes;
            case coding::a_law:
            case coding::mu_law: return 2 * codes;
            default: return codes;  // PCM: as many bytes as it has
        }
    }

private:
    struct channel_state {
        int predictor = 0;
        int step = 0;
    };

    void put(int sample, std::vector<uint8_t>& out) const;
    void put_code(int code, int size, int shift, std::vector<uint8_t>& out);

    coding coding_;
    int channels_;
    int references_left_;  // raw samples still to come before the codes
    int next_channel_ = 0;
    channel_state state_[2];
};

}  // namespace voc
