/*
 * Turns coded sound bytes into 8-bit samples or little-endian 16-bit ones. The decoder passes PCM
 * through, expands A-law and mu-law byte by byte, and splits ADPCM bytes into codes, highest bits
 * first. Each code moves one channel's predictor and step, which last between calls, so a block
 * and its continuations must go through one decoder in order.
 */
#include "voc/voice_codecs.h"

#include <algorithm>

namespace voc {
namespace {

// How Creative's 16-bit ADPCM changes its step after each code.
constexpr int adpcm_16_adaptation[8] = {230, 230, 230, 230, 307, 409, 512, 614};

int a_law_sample(uint8_t code) {
    // A-law is stored with every other bit inverted; this undoes it.
    code ^= 0x55;
    const int segment = (code & 0x70) >> 4;
    int magnitude = code & 0x0f;
    // Segment 0 has no implied leading bit, the 32 of the others: its top value is 31 << 3 = 248,
    // and segment 1 goes on at 33 << 3 = 264.
    magnitude = segment == 0 ? (2 * magnitude + 1) << 3 : (2 * magnitude + 1 + 32) << (segment + 2);
    return (code & 0x80) ? magnitude : -magnitude;
}

int mu_law_sample(uint8_t code) {
    code = static_cast<uint8_t>(~code);
    constexpr int bias = 0x84;
    // The bias is taken off again after the shift, so that code 0xff gives 132 - 132 = 0.
    const int magnitude = (((code & 0x0f) << 3) + bias) << ((code & 0x70) >> 4);
    return (code & 0x80) ? bias - magnitude : magnitude - bias;
}

}  // namespace

std::optional<coding> coding_of_typed_codec(uint32_t codec) {
    if (codec <= 3) return coding_of_pack_byte(codec);
    switch (codec) {
        case 4: return coding::pcm_s16;
        case 6: return coding::a_law;
        case 7: return coding::mu_law;
        case 0x200: return coding::adpcm_16;
        default: return std::nullopt;
    }
}

std::string coding_name(coding c) {
    switch (c) {
        case coding::pcm_u8: return "8-bit";
        case coding::pcm_s16: return "16-bit";
        case coding::adpcm_4: return "4-bit ADPCM";
        case coding::adpcm_2_6: return "2.6-bit ADPCM";
        case coding::adpcm_2: return "2-bit ADPCM";
        case coding::adpcm_16: return "16-bit ADPCM";
        case coding::a_law: return "A-law";
        case coding::mu_law: return "mu-law";
    }
    return {};
}

void sample_decoder::put(int sample, std::vector<uint8_t>& out) const {
    if (decoded_bytes_per_sample(coding_) == 1) {
        out.push_back(static_cast<uint8_t>(sample));
    } else {
        const auto bits = static_cast<uint16_t>(sample);
        out.push_back(static_cast<uint8_t>(bits & 0xff));
        out.push_back(static_cast<uint8_t>(bits >> 8));
    }
}

// One code of `size` bits for the next channel in turn. The Sound Blaster
// predictor counts in 1/128 of an 8-bit step, so its 8-bit sample is the
// predictor / 128 + 128.
void sample_decoder::put_code(int code, int size, int shift, std::vector<uint8_t>& out) {
    channel_state& s = state_[next_channel_];
    // In stereo the turn outlasts the byte: after the three codes of a 2.6-bit byte, the next byte
    // begins with the other channel.
    next_channel_ = (next_channel_ + 1) % channels_;
    if (coding_ == coding::adpcm_16) {
        const int delta = code & 7;
        const int difference = ((2 * delta + 1) * s.step) >> 3;
        // The predictor decays by 254/256 before each code.
        s.predictor = std::clamp(((s.predictor * 254) >> 8) + ((code & 8) ? -difference : difference), -32768, 32767);
        // Adapted only after the difference has used the old step: from 511, delta 7 gives 614 *
        // 511 >> 8 = 1225, while delta 0 gives 459, held at 511.
        s.step = std::clamp((adpcm_16_adaptation[delta] * s.step) >> 8, 511, 32767);
        put(s.predictor, out);
        return;
    }
    const int sign = code & (1 << (size - 1));
    const int delta = code & ((1 << (size - 1)) - 1);
    const int difference = delta << (7 + s.step + shift);
    // These limits are samples 0 and 255: -16384 >> 7 is -128, and 16256 >> 7 is 127.
    s.predictor = std::clamp(s.predictor + (sign ? -difference : difference), -16384, 16256);
    // The step grows from delta 5 of 7 with 4-bit codes, 3 of 3 with 3-bit ones and 1 of 1 with
    // 2-bit ones.
    if (delta >= 2 * size - 3 && s.step < 3)
        ++s.step;
    else if (delta == 0 && s.step > 0)
        --s.step;
    put((s.predictor >> 7) + 128, out);
}

void sample_decoder::decode(std::span<const uint8_t> coded, std::vector<uint8_t>& out) {
    if (coding_ == coding::pcm_u8 || coding_ == coding::pcm_s16) {
        out.insert(out.end(), coded.begin(), coded.end());  // already in the decoded layout
        return;
    }
    for (const uint8_t byte : coded) {
        // Reference bytes are output as they are and leave the predictor alone; those a short
        // block lacks are taken from its continuation.
        if (references_left_ > 0) {
            --references_left_;
            put(byte, out);
            continue;
        }
        switch (coding_) {
            case coding::pcm_u8:
            case coding::pcm_s16: break;  // copied whole above
            case coding::a_law: put(a_law_sample(byte), out); break;
            case coding::mu_law: put(mu_law_sample(byte), out); break;
            case coding::adpcm_4:
            case coding::adpcm_16:
                put_code(byte >> 4, 4, 0, out);
                put_code(byte & 0x0f, 4, 0, out);
                break;
            case coding::adpcm_2_6:
                // 0xb6 splits into 5, 5 and 2; the last code has only a sign and one bit of delta.
                put_code(byte >> 5, 3, 0, out);
                put_code((byte >> 2) & 0x07, 3, 0, out);
                put_code(byte & 0x03, 2, 0, out);
                break;
            case coding::adpcm_2:
                for (int at = 6; at >= 0; at -= 2) put_code((byte >> at) & 0x03, 2, 2, out);
                break;
        }
    }
}

}  // namespace voc
