#include "voc/voice_reader.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <string_view>

#include "voc/block_lengths.h"
#include "voc/voice_codecs.h"

namespace voc {
namespace {

uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le24(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
uint32_t le32(const uint8_t* p) { return le24(p) | (static_cast<uint32_t>(p[3]) << 24); }

constexpr uint32_t rounded_quotient(uint64_t dividend, uint64_t divisor) {
    return static_cast<uint32_t>((dividend + divisor / 2) / divisor);
}

// Worked out once: a division for every block would cost a file of many
// small blocks more than all else.
constexpr std::array<uint32_t, 256> time_constant_rates = [] {
    std::array<uint32_t, 256> rates{};
    for (int byte = 0; byte < 256; ++byte) rates[byte] = rounded_quotient(1'000'000, 256 - byte);
    return rates;
}();

struct sample_format {
    uint32_t rate_hz = 0;
    int channels = 1;
    coding code = coding::pcm_u8;

    // Of the decoded samples: 1 unsigned 8-bit, 2 signed 16-bit little-endian.
    int bytes_per_sample() const { return decoded_bytes_per_sample(code); }
    // A frame is 1, 2 or 4 bytes: counted by shifts, as every block asks.
    int frame_shift() const { return (bytes_per_sample() == 2) + (channels == 2); }
    uint64_t whole_frames(uint64_t bytes) const { return bytes >> frame_shift(); }
    bool on_a_frame(uint64_t bytes) const { return (bytes & ((uint64_t{1} << frame_shift()) - 1)) == 0; }
    bool operator==(const sample_format&) const = default;
};

// Where a block's coded samples lie in the file.
struct coded_range {
    uint64_t offset = 0;
    uint64_t length = 0;
    std::span<const uint8_t> in_view = {};  // as much of it as the walk had read with the block's header
};

std::string unknown_coding(const char* field, uint32_t code) {
    return std::string("unknown ") + field + " " + std::to_string(code);
}

std::string rate_error(uint64_t rate_hz) {
    return "a rate of " + std::to_string(rate_hz) + " Hz (playable: " + std::to_string(lowest_rate_hz) + " to " +
           std::to_string(highest_rate_hz) + ")";
}

bool playable_rate(uint64_t rate_hz) { return rate_hz >= lowest_rate_hz && rate_hz <= highest_rate_hz; }

// The frame count of `frames` at `from_hz` when played at `to_hz`.
uint64_t frames_at_rate(uint64_t frames, uint32_t from_hz, uint32_t to_hz) {
    if (from_hz == to_hz) return frames;
    return (frames * to_hz + from_hz / 2) / from_hz;
}

uint64_t saturating_sum(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The file's blocks in order, told to a pass as the sound they make: sound
// blocks with their format, continuations, silences. The sound is made of
// pieces, each in one format: a sound block with its continuations, or a
// silence; a continuation after a silence begins a piece of its own, in the
// format of the sound before, whose decoder carries on.
//
// A pass has sound(format, coded), continuation(coded, new_piece) and
// silence(frames, rate_hz); one that reads the structure too has position(),
// the frames of the sound so far, and structure(), where the markers, text
// and repeat blocks go.
template <typename Pass>
concept reads_structure = requires(Pass& pass) {
    { pass.position() } -> std::same_as<uint64_t>;
    { pass.structure() } -> std::same_as<structure_reader&>;
};

class block_walk {
public:
    block_walk(byte_source& file, block_lengths& lengths) : window_(file, 1 << 20), lengths_(lengths) {}

    byte_window& window() { return window_; }

    // An error text, empty when the walk reached the end of the sound.
    template <typename Pass>
    std::string run(Pass& pass) {
        const uint64_t size = window_.size();
        const std::span<const uint8_t> header = window_.at(0, file_header_size);
        if (unreadable()) return "the file cannot be read";
        // As much of the identification as the file holds decides between
        // a foreign file and a voice file cut short.
        const std::size_t known = std::min(header.size(), identification.size());
        if (header.empty() ||
            std::string_view(reinterpret_cast<const char*>(header.data()), known) != identification.substr(0, known))
            return "not a voice file";
        if (size < file_header_size) return "the file header is cut short";
        // The version and its check word are not tested: writers differ.
        uint64_t position = le16(header.data() + 20);
        if (position < file_header_size) return "the first block lies inside the file header";

        // Every pass moves on by at least the block header, so this ends.
        while (position < size) {
            // The block header and the fixed fields of any type.
            const std::span<const uint8_t> head = window_.at(position, block_header_size + 12);
            if (head.empty()) break;
            if (head[0] == terminator) break;
            if (head.size() < block_header_size) break;  // a block header cut short: nothing more to play
            const uint8_t type = head[0];
            const uint64_t body_start = position + block_header_size;
            const uint64_t length = lengths_.of(position, type, le24(head.data() + 1));
            const uint64_t body_length = std::min(length, size - body_start);
            // The fixed fields are read before the pass reads the file, which
            // may move the window.
            const std::span<const uint8_t> fields = head.subspan(
                block_header_size,
                static_cast<std::size_t>(std::min<uint64_t>({body_length, 12, head.size() - block_header_size})));
            const bool read = read_block(pass, type, fields, head.subspan(block_header_size), body_start, body_length);
            if (unreadable()) break;
            if (!read) return "block at byte " + std::to_string(position) + ": " + error_;
            ++blocks;
            position = body_start + length;  // may pass the end; the loop then stops
        }
        if (unreadable()) return "the file cannot be read";
        return {};
    }

    bool unreadable() const { return window_.failed || lengths_.failed(); }
    int blocks = 0;  // read up to the terminator, whatever their type

private:
    struct extended_format {
        sample_format format;
        uint8_t packing = 0;
    };

    byte_window window_;
    block_lengths& lengths_;
    std::optional<sample_format> last_sound_format_;
    std::optional<extended_format> pending_extended_;
    bool last_piece_silent_ = false;
    std::string error_;  // why the last block could not be read

    bool failure(std::string error) {
        error_ = std::move(error);
        return false;
    }

    // A block too short for its fixed fields contributes nothing.
    template <typename Pass>
    bool read_block(Pass& pass, uint8_t type, std::span<const uint8_t> fields, std::span<const uint8_t> body,
                    uint64_t body_start, uint64_t body_length) {
        // The part of the body the walk has in view, from `from` on.
        const auto part = [&](uint64_t from, uint64_t length) {
            return coded_range{body_start + from, length,
                               body.size() > from ? body.subspan(from, std::min<uint64_t>(body.size() - from, length))
                                                  : std::span<const uint8_t>()};
        };
        switch (type) {
            case sound_data:
                if (body_length < 2) return true;
                return read_sound_data(pass, fields[0], fields[1], part(2, body_length - 2));
            case sound_continuation:
                if (!last_sound_format_) return failure("sound continues with no sound before it");
                pass.continuation(part(0, body_length), last_piece_silent_);
                last_piece_silent_ = false;
                return true;
            case silence:
                if (body_length < 3) return true;
                pass.silence(le16(fields.data()) + 1, byte_time_constant_rate(fields[2]));
                last_piece_silent_ = true;
                return true;
            case extended:
                if (body_length < 4) return true;
                return read_extended(le16(fields.data()), fields[2], fields[3]);
            case typed_sound_data:
                if (body_length < 12) return true;
                return read_typed_sound(pass, le32(fields.data()), fields[4], fields[5], le16(fields.data() + 6),
                                        part(12, body_length - 12));
            case marker:
            case text:
            case repeat_start:
            case repeat_end:
                if constexpr (reads_structure<Pass>) read_structure_block(pass, type, fields, body_start, body_length);
                return true;
            default:
                // Types unknown here.
                return true;
        }
    }

    // A block too short for its field is left out, as sound blocks are.
    template <typename Pass>
    void read_structure_block(Pass& pass, uint8_t type, std::span<const uint8_t> fields, uint64_t body_start,
                              uint64_t body_length) {
        structure_reader& structure = pass.structure();
        const uint64_t position = pass.position();
        if (type == repeat_end) {
            structure.repeat_end(position);  // its length, 0, says nothing
        } else if (type == text) {
            structure.text(position, text_at(body_start, body_length));
        } else if (body_length >= 2) {
            const uint16_t value = static_cast<uint16_t>(le16(fields.data()));
            if (type == marker)
                structure.marker(position, value);
            else
                structure.repeat(position, value);
        }
    }

    // A text block's text: up to its 0, or all of it when it has none.
    std::string text_at(uint64_t body_start, uint64_t body_length) {
        const std::span<const uint8_t> body = window_.at(body_start, static_cast<std::size_t>(body_length));
        const std::span<const uint8_t> text = body.first(std::min<std::size_t>(body.size(), body_length));
        return {text.begin(), std::find(text.begin(), text.end(), 0)};
    }

    template <typename Pass>
    bool read_sound_data(Pass& pass, uint8_t time_constant, uint8_t packing, coded_range samples) {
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
        if (!code) return failure(unknown_coding("pack byte", packing));
        format.code = *code;
        start_sound(pass, format, samples);
        return true;
    }

    bool read_extended(uint32_t time_constant, uint8_t packing, uint8_t mode) {
        if (mode > 1) return failure("extended block with unknown mode " + std::to_string(mode));
        const int channels = mode + 1;
        const uint64_t divisor = static_cast<uint64_t>(65536 - time_constant) * channels;
        const uint32_t rate = rounded_quotient(256'000'000, divisor);
        if (!playable_rate(rate))
            return failure("time constant " + std::to_string(time_constant) + " gives " + rate_error(rate));
        pending_extended_ = extended_format{sample_format{rate, channels, coding::pcm_u8}, packing};
        return true;
    }

    template <typename Pass>
    bool read_typed_sound(Pass& pass, uint32_t rate, uint8_t bits, uint8_t channels, uint32_t codec,
                          coded_range samples) {
        const std::optional<coding> code = coding_of_typed_codec(codec);
        if (!code) return failure(unknown_coding("codec", codec));
        // Only plain PCM states a sample size that must agree; the others
        // are told by their codec alone.
        if (*code == coding::pcm_u8 || *code == coding::pcm_s16) {
            const uint8_t codec_bits = *code == coding::pcm_u8 ? 8 : 16;
            if (bits != codec_bits)
                return failure(std::to_string(bits) + "-bit samples with the " + std::to_string(codec_bits) +
                               "-bit codec");
        }
        if (channels < 1 || channels > 2) return failure(std::to_string(channels) + " channels");
        if (!playable_rate(rate)) return failure(rate_error(rate));
        start_sound(pass, sample_format{rate, channels, *code}, samples);
        return true;
    }

    template <typename Pass>
    void start_sound(Pass& pass, const sample_format& format, coded_range samples) {
        pass.sound(format, samples);
        last_sound_format_ = format;
        last_piece_silent_ = false;
    }
};

// Follows the pieces of a walk and counts each one's frames, without
// decoding anything: `tally.piece(frames, rate_hz)` as each ends. A piece
// in the format of the one before, where the one before ends on a whole
// frame and leaves its decoder as a new one, is counted with it when
// `tally.adds_up(rate_hz)`: a file of many small blocks costs a count, not a
// piece, for each.
template <typename Tally>
class piece_counter {
public:
    explicit piece_counter(Tally& tally) : tally_(tally) {}

    void sound(const sample_format& format, coded_range samples) {
        if (open_ && format == format_ && format_.on_a_frame(decoded_bytes_) &&
            (stateless(format.code) || decoded_bytes_ == 0) && tally_.adds_up(format.rate_hz)) {
            decoded_bytes_ += decoder_->skip(samples.length);
            return;
        }
        finish();
        format_ = format;
        decoder_.emplace(format.code, format.channels);
        open_ = true;
        decoded_bytes_ = decoder_->skip(samples.length);
    }
    void continuation(coded_range samples, bool new_piece) {
        if (new_piece) {
            finish();
            open_ = true;
        }
        decoded_bytes_ += decoder_->skip(samples.length);
    }
    void silence(uint64_t frames, uint32_t rate_hz) {
        finish();
        tally_.piece(frames, rate_hz);
    }
    // The last piece ends with the walk.
    void finish() {
        if (!open_) return;
        tally_.piece(format_.whole_frames(decoded_bytes_), format_.rate_hz);
        open_ = false;
        decoded_bytes_ = 0;
    }

private:
    Tally& tally_;
    sample_format format_;
    std::optional<sample_decoder> decoder_;
    bool open_ = false;
    uint64_t decoded_bytes_ = 0;
};

// The first walk: the formats, rates and channels of the sound blocks, and
// the sound's length, exact unless its pieces differ in rate.
struct survey {
    voice_file_summary summary;
    int channels = 0;
    uint32_t silence_rate_hz = 0;
    bool any_piece = false;
    uint64_t frames = 0;          // at each piece's own rate
    uint32_t frames_rate_hz = 0;  // of the pieces with frames, when they share one
    bool rates_differ = false;    // among the pieces with frames
    std::vector<std::pair<coding, int>> formats_seen;
    bool any_sound_ = false;
    sample_format last_;

    void sound_format(const sample_format& format) {
        // Block after block in one format, as most files are, is seen once.
        if (!any_sound_ || !(format == last_)) new_sound_format(format);
    }
    void new_sound_format(const sample_format& format) {
        any_sound_ = true;
        last_ = format;
        any_piece = true;
        channels = std::max(channels, format.channels);
        summary.highest_rate_hz = std::max(summary.highest_rate_hz, format.rate_hz);
        if (summary.lowest_rate_hz == 0 || format.rate_hz < summary.lowest_rate_hz)
            summary.lowest_rate_hz = format.rate_hz;
        const std::pair<coding, int> seen{format.code, format.channels};
        if (std::find(formats_seen.begin(), formats_seen.end(), seen) != formats_seen.end()) return;
        formats_seen.push_back(seen);
        summary.formats.push_back(coding_name(format.code) + (format.channels == 2 ? " stereo" : " mono"));
    }
    // Frames at their own rate add up whatever the pieces.
    bool adds_up(uint32_t) const { return true; }
    void piece(uint64_t piece_frames, uint32_t rate_hz) {
        any_piece = true;
        if (piece_frames == 0) return;
        if (frames_rate_hz == 0) frames_rate_hz = rate_hz;
        rates_differ = rates_differ || rate_hz != frames_rate_hz;
        frames = saturating_sum(frames, piece_frames);
    }
};

// Decoded samples of a piece, brought to the sound's rate and channel
// count as they come and handed to the sink. Each output frame lies between
// two input frames and is interpolated linearly; mono is doubled into both
// channels.
class renderer {
public:
    renderer(byte_window& window, uint32_t rate_hz, int channels, sound_sink& sink)
        : window_(window), rate_hz_(rate_hz), channels_(channels), sink_(sink) {}

    void sound(const sample_format& format, coded_range samples) {
        if (!open_ || !(format == format_) || !joins(format)) {
            end_piece();
            format_ = format;
            decoder_.emplace(format.code, format.channels);
            begin_piece();
        }
        decode(samples);
    }
    void continuation(coded_range samples, bool new_piece) {
        if (new_piece) {
            end_piece();
            begin_piece();
        }
        decode(samples);
    }
    void silence(uint64_t frames, uint32_t rate_hz) {
        end_piece();
        const uint64_t out_frames = frames_at_rate(frames, rate_hz, rate_hz_);
        if (out_frames > 0) structure_.silence(finished_frames_, out_frames);  // a faster one may make none
        finished_frames_ += out_frames;
        for (uint64_t left = out_frames * channels_; left > 0;) {
            const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(left, output_chunk));
            out_.insert(out_.end(), count, 0);
            left -= count;
            if (out_.size() >= output_chunk) flush();
        }
    }
    // The walk has ended: the last piece with it.
    void finish() {
        end_piece();
        flush();
    }

    // The frames put out so far, and those the piece's frames so far make.
    uint64_t position() const {
        return finished_frames_ + (open_ ? frames_at_rate(complete_frames(), format_.rate_hz, rate_hz_) : 0);
    }
    structure_reader& structure() { return structure_; }

private:
    static constexpr std::size_t coded_chunk = std::size_t{1} << 18;
    static constexpr std::size_t output_chunk = std::size_t{1} << 16;

    // A piece ends: its frames are all in, so its last output frames hold
    // on to its last input frame.
    void end_piece() {
        if (!open_) return;
        open_ = false;
        const uint64_t frames = complete_frames();
        const uint64_t out_frames = frames_at_rate(frames, format_.rate_hz, rate_hz_);
        finished_frames_ += out_frames;
        for (; next_out_ < out_frames; ++next_out_) {
            const uint64_t position = next_out_ * format_.rate_hz;
            const uint64_t before = std::min<uint64_t>(position / rate_hz_, frames - 1);
            put_frame(before, std::min<uint64_t>(before + 1, frames - 1), position % rate_hz_);
        }
        if (out_.size() >= output_chunk) flush();
    }

    // Whether a piece in the format of this one may go on in it: the output
    // is the same when nothing of this one has been decoded, or when nothing
    // is converted and this one ends on a whole frame with its decoder as a
    // new one.
    bool joins(const sample_format& format) const {
        if (!fed_) return true;
        return passes_through() && stateless(format.code) && !odd_byte_ &&
               (format.channels == 1 || in_.size() % 2 == 0);
    }

    void begin_piece() {
        fed_ = false;
        open_ = true;
        in_.clear();
        in_first_ = 0;
        next_out_ = 0;
        odd_byte_.reset();
    }

    uint64_t complete_frames() const { return in_first_ + (format_.channels == 2 ? in_.size() / 2 : in_.size()); }

    void decode(coded_range samples) {
        fed_ = fed_ || samples.length > 0;
        // A short block the walk has already read is taken as it saw it.
        if (samples.in_view.size() == samples.length && samples.length <= coded_chunk) {
            take_coded(samples.in_view);
            return;
        }
        for (uint64_t done = 0; done < samples.length;) {
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(samples.length - done, coded_chunk));
            const std::span<const uint8_t> coded = window_.at(samples.offset + done, want);
            if (coded.empty()) return;  // the walk sees the window's failure
            const std::span<const uint8_t> taken = coded.first(std::min(want, coded.size()));
            done += taken.size();
            take_coded(taken);
        }
    }

    void take_coded(std::span<const uint8_t> coded) {
        if (passes_through() && in_.empty() && !odd_byte_ &&
            (format_.code == coding::pcm_u8 || format_.code == coding::pcm_s16)) {
            // Plain PCM as it is played: its whole frames go straight out.
            const std::size_t whole = coded.size() >> format_.frame_shift() << format_.frame_shift();
            put_pcm(coded.first(whole));
            coded = coded.subspan(whole);
            if (coded.empty()) return;
        }
        decoded_.clear();
        decoder_->decode(coded, decoded_);
        take_decoded();
    }

    void take_decoded() {
        if (format_.bytes_per_sample() == 1) {
            for (const uint8_t u : decoded_) in_.push_back(static_cast<int16_t>((u - 128) * 256));
        } else {
            std::size_t at = 0;
            if (odd_byte_ && !decoded_.empty()) {
                in_.push_back(static_cast<int16_t>(*odd_byte_ | (decoded_[0] << 8)));
                odd_byte_.reset();
                at = 1;
            }
            for (; at + 1 < decoded_.size(); at += 2)
                in_.push_back(static_cast<int16_t>(decoded_[at] | (decoded_[at + 1] << 8)));
            if (at < decoded_.size()) odd_byte_ = decoded_[at];
        }
        render_what_is_in();
    }

    bool passes_through() const { return format_.rate_hz == rate_hz_ && format_.channels == channels_; }

    void put_pcm(std::span<const uint8_t> pcm) {
        if (format_.code == coding::pcm_u8) {
            for (const uint8_t u : pcm) out_.push_back(static_cast<int16_t>((u - 128) * 256));
        } else {
            for (std::size_t at = 0; at + 1 < pcm.size(); at += 2)
                out_.push_back(static_cast<int16_t>(pcm[at] | (pcm[at + 1] << 8)));
        }
        const uint64_t frames = format_.whole_frames(pcm.size());
        in_first_ += frames;
        next_out_ += frames;
        if (out_.size() >= output_chunk) flush();
    }

    // Every output frame whose input frames have been decoded.
    void render_what_is_in() {
        const uint64_t frames = complete_frames();
        if (passes_through()) {
            // Nothing to convert: the whole frames go as they are, a long
            // stretch straight to the sink, short ones gathered first.
            const std::size_t whole = static_cast<std::size_t>(frames - in_first_) * channels_;
            if (whole >= output_chunk) {
                flush();
                sink_.take({in_.data(), whole});
            } else {
                out_.insert(out_.end(), in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(whole));
                if (out_.size() >= output_chunk) flush();
            }
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(whole));
            in_first_ = frames;
            next_out_ = frames;
            return;
        }
        for (;; ++next_out_) {
            const uint64_t position = next_out_ * format_.rate_hz;
            const uint64_t before = position / rate_hz_;
            const uint64_t fraction = position % rate_hz_;
            if ((fraction == 0 ? before : before + 1) >= frames) break;
            put_frame(before, fraction == 0 ? before : before + 1, fraction);
        }
        // The frames no output frame still needs.
        const uint64_t needed = std::min(next_out_ * format_.rate_hz / rate_hz_, frames);
        if (needed - in_first_ > in_.size() / 2 / static_cast<std::size_t>(format_.channels)) {
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>((needed - in_first_) * format_.channels));
            in_first_ = needed;
        }
        if (out_.size() >= output_chunk) flush();
    }

    void put_frame(uint64_t before, uint64_t after, uint64_t fraction) {
        const std::size_t a_at = static_cast<std::size_t>(before - in_first_) * format_.channels;
        const std::size_t b_at = static_cast<std::size_t>(after - in_first_) * format_.channels;
        for (int channel = 0; channel < channels_; ++channel) {
            const int source = std::min(channel, format_.channels - 1);
            const int64_t a = in_[a_at + source];
            const int64_t b = in_[b_at + source];
            out_.push_back(static_cast<int16_t>(a + (b - a) * static_cast<int64_t>(fraction) / rate_hz_));
        }
    }

    void flush() {
        if (out_.empty()) return;
        sink_.take(out_);
        out_.clear();
    }

    byte_window& window_;
    uint32_t rate_hz_;
    int channels_;
    sound_sink& sink_;
    sample_format format_;
    std::optional<sample_decoder> decoder_;
    bool open_ = false;
    bool fed_ = false;  // the piece's decoder has been given bytes
    std::vector<uint8_t> decoded_;
    std::optional<uint8_t> odd_byte_;  // of 16-bit samples, whose second byte is still to come
    std::vector<int16_t> in_;          // the piece's decoded frames from in_first_ on, and part of the next
    uint64_t in_first_ = 0;
    uint64_t next_out_ = 0;  // the piece's next output frame
    std::vector<int16_t> out_;
    uint64_t finished_frames_ = 0;  // of the pieces ended
    structure_reader structure_;
};

// The whole sound in memory.
class vector_sink final : public sound_sink {
public:
    explicit vector_sink(voice_sound& sound) : sound_(sound) {}
    void start(uint32_t rate_hz, int channels, uint64_t frames, int) override {
        sound_.rate_hz = rate_hz;
        sound_.channels = channels;
        sound_.samples.reserve(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    }
    void take(std::span<const int16_t> samples) override {
        sound_.samples.insert(sound_.samples.end(), samples.begin(), samples.end());
    }

private:
    voice_sound& sound_;
};

// A walk that stopped at `error`.
voice_read_result failed(const block_walk& walk, const std::string& error, uint64_t frames) {
    voice_read_result result;
    result.error = error;
    result.unreadable = walk.unreadable();
    result.frames = frames;
    return result;
}

std::string longer_than(std::size_t limit, uint64_t count, const char* unit) {
    return "the sound is longer than " + std::to_string(limit) + " " + unit + " (" + std::to_string(count) + ")";
}

}  // namespace

uint32_t byte_time_constant_rate(uint8_t time_constant) { return time_constant_rates[time_constant]; }

voice_read_result decode_voice(byte_source& file, sound_sink& sink, std::size_t sample_limit, std::size_t frame_limit) {
    block_lengths lengths(file);
    survey found;
    {
        struct survey_pass {
            survey& found;
            piece_counter<survey> counter{found};
            void sound(const sample_format& format, coded_range samples) {
                found.sound_format(format);
                counter.sound(format, samples);
            }
            void continuation(coded_range samples, bool new_piece) { counter.continuation(samples, new_piece); }
            void silence(uint64_t frames, uint32_t rate_hz) {
                found.silence_rate_hz = std::max(found.silence_rate_hz, rate_hz);
                counter.silence(frames, rate_hz);
            }
        } pass{found};
        block_walk walk(file, lengths);
        if (std::string error = walk.run(pass); !error.empty()) return failed(walk, error, 0);
        pass.counter.finish();
        found.summary.blocks = walk.blocks;
    }
    lengths.settle();
    if (!found.any_piece) {
        voice_read_result result;
        result.error = "the file holds no sound";
        return result;
    }

    // Silence alone plays at its own rate, in mono.
    const uint32_t rate_hz = found.channels > 0 ? found.summary.highest_rate_hz : found.silence_rate_hz;
    const int channels = std::max(found.channels, 1);
    uint64_t frames = found.frames;
    if (found.rates_differ || (found.frames_rate_hz != 0 && found.frames_rate_hz != rate_hz)) {
        struct at_one_rate {
            uint32_t rate_hz;
            uint64_t frames = 0;
            // Pieces brought to another rate are each rounded there.
            bool adds_up(uint32_t piece_rate_hz) const { return piece_rate_hz == rate_hz; }
            void piece(uint64_t piece_frames, uint32_t piece_rate_hz) {
                frames = saturating_sum(frames, frames_at_rate(piece_frames, piece_rate_hz, rate_hz));
            }
        } tally{rate_hz};
        piece_counter<at_one_rate> counter(tally);
        block_walk walk(file, lengths);
        if (std::string error = walk.run(counter); !error.empty()) return failed(walk, error, 0);
        counter.finish();
        frames = tally.frames;
    }

    voice_read_result result;
    result.frames = frames;
    const uint64_t samples = frames > UINT64_MAX / 2 ? UINT64_MAX : frames * static_cast<uint64_t>(channels);
    if (frames > frame_limit || samples > sample_limit) {
        result.error = frames > frame_limit ? longer_than(frame_limit, frames, "frames")
                                            : longer_than(sample_limit, samples, "samples");
        result.too_long = true;
        return result;
    }
    result.summary = found.summary;
    const bool sixteen_bits = std::any_of(found.formats_seen.begin(), found.formats_seen.end(),
                                          [](const auto& seen) { return decoded_bytes_per_sample(seen.first) == 2; });
    sink.start(rate_hz, channels, frames, sixteen_bits ? 16 : 8);
    if (frames == 0) return result;  // nothing to decode
    block_walk walk(file, lengths);
    renderer render(walk.window(), rate_hz, channels, sink);
    if (std::string error = walk.run(render); !error.empty()) return failed(walk, error, frames);
    render.finish();
    result.structure = render.structure().finish();
    return result;
}

voice_read_result read_voice(byte_source& file, std::size_t sample_limit, std::size_t frame_limit) {
    voice_sound sound;
    vector_sink sink(sound);
    voice_read_result result = decode_voice(file, sink, sample_limit, frame_limit);
    if (result.error.empty()) result.sound = std::move(sound);
    return result;
}

voice_read_result read_voice(std::span<const uint8_t> file, std::size_t sample_limit, std::size_t frame_limit) {
    memory_source source(file);
    return read_voice(source, sample_limit, frame_limit);
}

}  // namespace voc
