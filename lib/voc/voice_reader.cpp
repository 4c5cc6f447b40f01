#include "voc/voice_reader.h"

#include <algorithm>
#include <string_view>

#include "voc/voice_codecs.h"

namespace voc {
namespace {

uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le24(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
uint32_t le32(const uint8_t* p) { return le24(p) | (static_cast<uint32_t>(p[3]) << 24); }

uint32_t rounded_quotient(uint64_t dividend, uint64_t divisor) {
    return static_cast<uint32_t>((dividend + divisor / 2) / divisor);
}

struct sample_format {
    uint32_t rate_hz = 0;
    int channels = 1;
    coding code = coding::pcm_u8;

    // Of the decoded samples: 1 unsigned 8-bit, 2 signed 16-bit little-endian.
    int bytes_per_sample() const { return decoded_bytes_per_sample(code); }
};

// A stretch of the sound in one format: the decoded samples of a type 1 or
// 9 block with its continuations, or a silence.
struct piece {
    sample_format format;
    std::vector<uint8_t> data;
    std::size_t silent_frames = 0;
    bool is_silence = false;

    std::size_t frames() const {
        if (is_silence) return silent_frames;
        return data.size() / static_cast<std::size_t>(format.bytes_per_sample() * format.channels);
    }
};

std::string unknown_coding(const char* field, uint32_t code) {
    return std::string("unknown ") + field + " " + std::to_string(code);
}

std::string rate_error(uint64_t rate_hz) {
    return "a rate of " + std::to_string(rate_hz) + " Hz (playable: " + std::to_string(lowest_rate_hz) + " to " +
           std::to_string(highest_rate_hz) + ")";
}

std::string longer_than(std::size_t limit, const char* unit) {
    return "the sound is longer than " + std::to_string(limit) + " " + unit;
}

bool playable_rate(uint64_t rate_hz) { return rate_hz >= lowest_rate_hz && rate_hz <= highest_rate_hz; }

// The file's blocks in order, turned into pieces. Handlers return an error
// text, empty when the block was fine.
class block_parser {
public:
    block_parser(std::size_t sample_limit, std::size_t frame_limit)
        : sample_limit_(sample_limit), frame_limit_(frame_limit) {}

    std::string parse(std::span<const uint8_t> file) {
        // As much of the identification as the file holds decides between
        // a foreign file and a voice file cut short.
        const std::size_t known = std::min(file.size(), identification.size());
        if (file.empty() ||
            std::string_view(reinterpret_cast<const char*>(file.data()), known) != identification.substr(0, known))
            return "not a voice file";
        if (file.size() < file_header_size) return "the file header is cut short";
        // The version and its check word are not tested: writers differ.
        std::size_t position = le16(file.data() + 20);
        if (position < file_header_size) return "the first block lies inside the file header";

        // Every pass moves on by at least the block header, so this ends.
        while (position < file.size() && file[position] != terminator) {
            if (file.size() - position < block_header_size) break;  // a block header cut short: nothing more to play
            const uint8_t type = file[position];
            const std::size_t body_start = position + block_header_size;
            std::size_t length = le24(file.data() + position + 1);
            if (type == typed_sound_data && file.size() - body_start > 4) {
                const std::size_t stated_end = std::min(file.size(), body_start + length);
                const std::span<const uint8_t> there =
                    file.subspan(stated_end, std::min(block_header_size, file.size() - stated_end));
                length = typed_block_length(length, file[body_start + 4], body_start, file.size(),
                                            file.back() == terminator, there);
            }
            const std::span<const uint8_t> body = file.subspan(body_start, std::min(length, file.size() - body_start));
            if (std::string error = read_block(type, body); !error.empty())
                return too_long ? error : "block at byte " + std::to_string(position) + ": " + error;
            ++blocks;
            position = body_start + length;  // may pass the end; the loop then stops
        }
        return {};
    }

    std::vector<piece> pieces;
    int blocks = 0;         // read up to the terminator, whatever their type
    bool too_long = false;  // parse stopped at a limit

private:
    struct extended_format {
        sample_format format;
        uint8_t packing = 0;
    };

    std::optional<sample_format> last_sound_format_;
    std::optional<sample_decoder> decoder_;  // of the last sound, which continuations carry on
    std::optional<extended_format> pending_extended_;
    std::size_t sample_limit_, frame_limit_;
    // Decoded so far, at each block's own rate and channel count: never more
    // than the whole sound comes to once brought to one format.
    std::size_t samples_ = 0, frames_ = 0;

    // Counts what decoding `coded` will add, before its memory is spent.
    std::string within_limits(std::span<const uint8_t> coded, int channels) {
        const std::size_t samples = decoder_->samples_of(coded.size());
        samples_ += samples;
        frames_ += samples / static_cast<std::size_t>(channels);
        if (frames_ <= frame_limit_ && samples_ <= sample_limit_) return {};
        too_long = true;
        return frames_ > frame_limit_ ? longer_than(frame_limit_, "frames") : longer_than(sample_limit_, "samples");
    }

    // A block too short for its fixed fields contributes nothing.
    std::string read_block(uint8_t type, std::span<const uint8_t> body) {
        switch (type) {
            case sound_data:
                if (body.size() < 2) return {};
                return read_sound_data(body[0], body[1], body.subspan(2));
            case sound_continuation: return read_continuation(body);
            case silence:
                if (body.size() < 3) return {};
                append_silence(le16(body.data()) + 1, byte_time_constant_rate(body[2]));
                return {};
            case extended:
                if (body.size() < 4) return {};
                return read_extended(le16(body.data()), body[2], body[3]);
            case typed_sound_data:
                if (body.size() < 12) return {};
                return read_typed_sound(le32(body.data()), body[4], body[5], le16(body.data() + 6), body.subspan(12));
            default:
                // Markers, text, repeat start and end, and types unknown here.
                return {};
        }
    }

    std::string read_sound_data(uint8_t time_constant, uint8_t packing, std::span<const uint8_t> samples) {
        sample_format format;
        if (pending_extended_) {
            // The extended block stands in for this block's own time constant
            // and packing, which are there for players that do not know it.
            format = pending_extended_->format;
            packing = pending_extended_->packing;
            pending_extended_.reset();
        } else {
            format.rate_hz = byte_time_constant_rate(time_constant);
        }
        const std::optional<coding> code = coding_of_pack_byte(packing);
        if (!code) return unknown_coding("pack byte", packing);
        format.code = *code;
        return start_sound(format, samples);
    }

    std::string read_continuation(std::span<const uint8_t> samples) {
        if (!last_sound_format_) return "sound continues with no sound before it";
        if (pieces.back().is_silence) {
            piece sound;
            sound.format = *last_sound_format_;
            pieces.push_back(std::move(sound));
        }
        if (std::string error = within_limits(samples, last_sound_format_->channels); !error.empty()) return error;
        decoder_->decode(samples, pieces.back().data);
        return {};
    }

    std::string read_extended(uint32_t time_constant, uint8_t packing, uint8_t mode) {
        if (mode > 1) return "extended block with unknown mode " + std::to_string(mode);
        const int channels = mode + 1;
        const uint64_t divisor = static_cast<uint64_t>(65536 - time_constant) * channels;
        const uint32_t rate = rounded_quotient(256'000'000, divisor);
        if (!playable_rate(rate))
            return "time constant " + std::to_string(time_constant) + " gives " + rate_error(rate);
        pending_extended_ = extended_format{sample_format{rate, channels, coding::pcm_u8}, packing};
        return {};
    }

    std::string read_typed_sound(uint32_t rate, uint8_t bits, uint8_t channels, uint32_t codec,
                                 std::span<const uint8_t> samples) {
        const std::optional<coding> code = coding_of_typed_codec(codec);
        if (!code) return unknown_coding("codec", codec);
        // Only plain PCM states a sample size that must agree; the others
        // are told by their codec alone.
        if (*code == coding::pcm_u8 || *code == coding::pcm_s16) {
            const uint8_t codec_bits = *code == coding::pcm_u8 ? 8 : 16;
            if (bits != codec_bits)
                return std::to_string(bits) + "-bit samples with the " + std::to_string(codec_bits) + "-bit codec";
        }
        if (channels < 1 || channels > 2) return std::to_string(channels) + " channels";
        if (!playable_rate(rate)) return rate_error(rate);
        return start_sound(sample_format{rate, channels, *code}, samples);
    }

    std::string start_sound(const sample_format& format, std::span<const uint8_t> samples) {
        piece sound;
        sound.format = format;
        decoder_.emplace(format.code, format.channels);
        if (std::string error = within_limits(samples, format.channels); !error.empty()) return error;
        decoder_->decode(samples, sound.data);
        pieces.push_back(std::move(sound));
        last_sound_format_ = format;
        return {};
    }

    void append_silence(std::size_t frames, uint32_t rate_hz) {
        piece quiet;
        quiet.is_silence = true;
        quiet.silent_frames = frames;
        quiet.format.rate_hz = rate_hz;
        pieces.push_back(std::move(quiet));
    }
};

// The frame count of `frames` at `from_hz` when played at `to_hz`.
uint64_t frames_at_rate(uint64_t frames, uint32_t from_hz, uint32_t to_hz) {
    if (from_hz == to_hz) return frames;
    return (frames * to_hz + from_hz / 2) / from_hz;
}

int32_t sample_at(const piece& sound, std::size_t frame, int channel) {
    const std::size_t index =
        frame * static_cast<std::size_t>(sound.format.channels) + static_cast<std::size_t>(channel);
    if (sound.format.bytes_per_sample() == 1) return (static_cast<int32_t>(sound.data[index]) - 128) * 256;
    return static_cast<int16_t>(le16(sound.data.data() + 2 * index));
}

// Appends `sound` converted to `rate_hz` and `channels`, neither of which
// is below its own.
void render_sound(const piece& sound, uint32_t rate_hz, int channels, std::vector<int16_t>& out) {
    const std::size_t in_frames = sound.frames();
    const uint64_t out_frames = frames_at_rate(in_frames, sound.format.rate_hz, rate_hz);
    for (uint64_t frame = 0; frame < out_frames; ++frame) {
        const uint64_t position = frame * sound.format.rate_hz;
        const std::size_t before = std::min<std::size_t>(position / rate_hz, in_frames - 1);
        const std::size_t after = std::min<std::size_t>(before + 1, in_frames - 1);
        const int64_t fraction = static_cast<int64_t>(position % rate_hz);
        for (int channel = 0; channel < channels; ++channel) {
            const int source_channel = std::min(channel, sound.format.channels - 1);
            const int64_t a = sample_at(sound, before, source_channel);
            const int64_t b = sample_at(sound, after, source_channel);
            out.push_back(static_cast<int16_t>(a + (b - a) * fraction / rate_hz));
        }
    }
}

// The sound blocks' formats and rates, for the summary.
voice_file_summary summarize(const block_parser& parser) {
    voice_file_summary summary;
    summary.blocks = parser.blocks;
    for (const piece& p : parser.pieces) {
        if (p.is_silence) continue;
        const std::string format = coding_name(p.format.code) + (p.format.channels == 2 ? " stereo" : " mono");
        if (std::find(summary.formats.begin(), summary.formats.end(), format) == summary.formats.end())
            summary.formats.push_back(format);
        summary.highest_rate_hz = std::max(summary.highest_rate_hz, p.format.rate_hz);
        if (summary.lowest_rate_hz == 0 || p.format.rate_hz < summary.lowest_rate_hz)
            summary.lowest_rate_hz = p.format.rate_hz;
    }
    return summary;
}

}  // namespace

uint32_t byte_time_constant_rate(uint8_t time_constant) { return rounded_quotient(1'000'000, 256 - time_constant); }

uint64_t typed_block_length(uint64_t stated, uint8_t bits, uint64_t body_start, uint64_t file_size,
                            bool ends_in_terminator, std::span<const uint8_t> at_stated_end) {
    if (bits != 8 && bits != 16) return stated;
    const uint64_t written = stated + 12 - 2 * (bits / 8);
    const uint64_t end = body_start + written;
    if (end != file_size && !(ends_in_terminator && end == file_size - 1)) return stated;
    // A real block where the stated length ends, ending where the file does
    // or at its final terminator, is read as one.
    if (at_stated_end.size() == block_header_size && at_stated_end[0] >= sound_data &&
        at_stated_end[0] <= typed_sound_data) {
        const uint64_t next_end = body_start + stated + block_header_size + le24(at_stated_end.data() + 1);
        if (next_end == file_size || (ends_in_terminator && next_end == file_size - 1)) return stated;
    }
    return written;
}

voice_read_result read_voice(std::span<const uint8_t> file, std::size_t sample_limit, std::size_t frame_limit) {
    block_parser parser(sample_limit, frame_limit);
    if (std::string error = parser.parse(file); !error.empty()) return {std::nullopt, error, parser.too_long, {}};

    if (parser.pieces.empty()) return {std::nullopt, "the file holds no sound", false, {}};
    voice_read_result result;
    result.summary = summarize(parser);

    voice_sound sound;
    uint32_t silence_rate_hz = 0;
    for (const piece& p : parser.pieces) {
        if (p.is_silence) {
            silence_rate_hz = std::max(silence_rate_hz, p.format.rate_hz);
        } else {
            sound.rate_hz = std::max(sound.rate_hz, p.format.rate_hz);
            sound.channels = std::max(sound.channels, p.format.channels);
        }
    }
    if (sound.channels == 0) {  // silence only
        sound.rate_hz = silence_rate_hz;
        sound.channels = 1;
    }

    // Sized before anything is rendered, so a refused file costs no more memory.
    uint64_t total_frames = 0;
    for (const piece& p : parser.pieces) {
        total_frames += frames_at_rate(p.frames(), p.format.rate_hz, sound.rate_hz);
        if (total_frames * sound.channels > sample_limit || total_frames > frame_limit) {
            result.error =
                total_frames > frame_limit ? longer_than(frame_limit, "frames") : longer_than(sample_limit, "samples");
            result.too_long = true;
            return result;
        }
    }

    sound.samples.reserve(total_frames * sound.channels);
    for (const piece& p : parser.pieces) {
        if (p.is_silence) {
            const uint64_t frames = frames_at_rate(p.silent_frames, p.format.rate_hz, sound.rate_hz);
            sound.samples.insert(sound.samples.end(), frames * sound.channels, 0);
        } else {
            render_sound(p, sound.rate_hz, sound.channels, sound.samples);
        }
    }
    result.sound = std::move(sound);
    return result;
}

}  // namespace voc
