/*
 * Decides whether a voice file is taken byte for byte or converted, and makes the one-block 8-bit
 * mono file from decoded sound. The layout test follows the chain of block heads without decoding;
 * a conversion then runs the shared reader into a sink that appends to the output as samples
 * arrive. The sink must be driven in the order start, take, finish, and its file is whole only
 * once finish returns no refusal. The reader's summary and structure supply the status-line note,
 * and also the text on what a save would lose, for which the sound is decoded and thrown away.
 */
#include "voice/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

#include "eight_bit/eight_bit.h"
#include "platform/base/numeric.h"
#include "platform/dos/dos.h"
#include "sound/sound_file.h"
#include "state/globals.h"
#include "voc/block_lengths.h"
#include "voc/byte_source.h"
#include "voc/voice_reader.h"
#include "voice/resampler.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// Sound takes at most four bytes a frame (16-bit stereo) and the conversion
// never lowers a rate, so a file much larger than this cannot fit one block;
// it is refused before it is read, which bounds the time reading takes.
constexpr uint64_t LARGEST_CONVERTED_FILE = 4ull * MOST_SAMPLES + (1u << 20);

// The rule, over the file's bytes wherever they are. A voice file whose
// chain of blocks cannot be followed is taken as it is.
file_layout voice_layout(voc::byte_source& file) {
    const uint64_t size = file.size();
    uint8_t head[HEADER_SIZE];
    // Anything shorter than a full one-block header is another kind, even if it begins with the
    // identification.
    if (size < sizeof head || !file.read(0, head, sizeof head)) return file_layout::other_kind;
    if (std::memcmp(head, voc::identification.data(), voc::identification.size()) != 0) return file_layout::other_kind;
    // The offset is stored low byte first. A first block elsewhere passes the file to the next
    // decoder, while a broken chain further on keeps it here, taken as it is.
    if ((head[FIRST_BLOCK_OFFSET_AT] | (head[FIRST_BLOCK_OFFSET_AT + 1] << 8)) != voc::file_header_size)
        return file_layout::other_kind;

    voc::byte_window window(file, 1 << 16);
    voc::block_lengths lengths(file);
    int blocks = 0;
    uint64_t position = voc::file_header_size;
    // A file may end without a terminator: reaching its end exactly also closes the chain.
    while (position < size) {
        const std::span<const uint8_t> block = window.at(position, voc::block_header_size);
        // Tested first, because the next line reads the block's first byte.
        if (block.empty()) return file_layout::as_it_is;
        // The terminator is a single byte with no length after it, so it is recognised before a
        // whole block head is demanded.
        if (block[0] == voc::terminator) break;
        if (block[0] > voc::typed_sound_data || block.size() < voc::block_header_size) return file_layout::as_it_is;
        const uint64_t length = lengths.of(position, block[0], block[1] | (block[2] << 8) | (block[3] << 16));
        // Compared by subtraction, which cannot wrap here because a whole block head was just
        // read; adding an oversized length to position might. With 10 bytes left and a head of 4,
        // a length of 7 is refused.
        if (length > size - position - voc::block_header_size) return file_layout::as_it_is;
        position += voc::block_header_size + length;
        ++blocks;
    }
    // The fixed offsets into head are meaningful because the first block was found to stand right
    // after the file header. Any further block, even a marker, makes the file a converted one.
    const bool one_block_layout = head[BLOCK_TYPE_AT] == voc::sound_data && head[PACK_AT] == 0 && blocks == 1;
    return one_block_layout ? file_layout::as_it_is : file_layout::converted;
}

}  // namespace

file_layout voice_layout_of(FILE* file, uint64_t size) {
    voc::descriptor_source source(fileno(file), size);
    return voice_layout(source);
}

namespace {

std::string counted(uint64_t count, const char* one, const char* many) {
    return with_thousands(count) + " " + (count == 1 ? one : many);
}

std::string listed(const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    return list;
}

// "loop, 2 markers", or without the counts: "loop, markers".
std::vector<std::string> structure_items(const voc::voice_structure& structure, bool counts) {
    std::vector<std::string> items;
    if (structure.loop) items.push_back("loop");
    // Without counts the number still picks the word: two markers give "markers", one gives
    // "marker".
    const auto add = [&](std::size_t count, const char* one, const char* many) {
        if (count > 0) items.push_back(counts ? counted(count, one, many) : count == 1 ? one : many);
    };
    add(structure.markers.size(), "marker", "markers");
    add(structure.texts.size(), "text", "texts");
    add(structure.silences.size(), "silence", "silences");
    return items;
}

// Each kind of repeat block left out, or all of them as one count.
std::vector<std::string> dropped_items(const voc::dropped_repeats& dropped, bool each_kind) {
    if (!dropped.any()) return {};
    if (!each_kind) return {counted(dropped.blocks(), "repeat block", "repeat blocks")};
    std::vector<std::string> items;
    const auto add = [&](uint64_t count, const char* one, const char* many) {
        if (count > 0) items.push_back(counted(count, one, many));
    };
    add(dropped.inner_loops, "inner loop", "inner loops");
    add(dropped.loops, "loop", "loops");
    add(dropped.unended_repeats, "unended repeat", "unended repeats");
    add(dropped.unopened_ends, "lone end-repeat", "lone end-repeats");
    return items;
}

std::string blocks_text(const voc::voice_file_summary& summary) {
    return std::to_string(summary.blocks) + (summary.blocks == 1 ? " block" : " blocks");
}

// "5 blocks, 16-bit stereo, 22,050 Hz": what the file held.
std::string summary_text(const voc::voice_file_summary& summary) {
    std::string formats;
    for (const std::string& format : summary.formats) formats += (formats.empty() ? "" : " and ") + format;
    if (formats.empty()) formats = "silence";
    std::string rates = with_thousands(summary.highest_rate_hz) + " Hz";
    // The unit stands once, after the higher rate: "11,025 to 22,050 Hz".
    if (summary.lowest_rate_hz != summary.highest_rate_hz)
        rates = with_thousands(summary.lowest_rate_hz) + " to " + rates;
    return blocks_text(summary) + ", " + formats + (summary.formats.empty() ? ", " : ", " + rates);
}

// "HELLO.VOC: 5 blocks, 16-bit stereo, 22,050 Hz -> one 8-bit mono block",
// and for a file with structure what became of it, in fewer words until it
// fits the status line. A paste keeps none of it.
std::string conversion_note(const std::string& shown_name, const voc::voice_file_summary& summary,
                            const voc::voice_structure& structure, bool pasted, const std::string& resampling) {
    const std::string blocks = shown_name + ": " + blocks_text(summary);
    const std::string head = shown_name + ": " + summary_text(summary);
    const std::string resampled = resampling.empty() ? "" : ", " + resampling;
    // With no structure to report, this note is returned without being measured against the status
    // line.
    if (structure.empty() && !structure.dropped.any()) return head + " -> one 8-bit mono block" + resampled;

    const auto note = [&](const std::string& start, bool counts, bool each_kind) {
        std::vector<std::string> kept = structure_items(structure, counts);
        std::vector<std::string> dropped = dropped_items(structure.dropped, each_kind);
        // For a paste the kept items move to the front of the dropped ones, so a loop and two
        // markers read "; dropped: loop, 2 markers".
        if (pasted) {
            dropped.insert(dropped.begin(), kept.begin(), kept.end());
            kept.clear();
        }
        return start + " -> one block" + resampled + (kept.empty() ? "" : "; kept: " + listed(kept)) +
               (dropped.empty() ? "" : "; dropped: " + listed(dropped));
    };
    // The last resort, returned even when it is wider than the status line. The candidates below
    // run from the most words to the fewest, so the first that fits says the most.
    const std::string shortest = note(blocks, false, false);
    for (const std::string& candidate : {note(head, true, true), note(blocks, true, true), note(blocks, true, false)})
        if (candidate.size() <= static_cast<std::size_t>(STATUS_COLUMNS)) return candidate;
    return shortest;
}

}  // namespace

std::string with_structure_note(const std::vector<std::string>& notes, const voc::voice_structure& structure,
                                bool pasted) {
    // Counts matter more than a long note: every note is tried with counts before any is tried
    // without, so a shorter note with counts wins over a longer one without. The list of notes
    // must not be empty, as its first is the fallback.
    for (bool counts : {true, false}) {
        const std::vector<std::string> items = structure_items(structure, counts);
        if (items.empty()) return notes.front();
        for (const std::string& note : notes) {
            const std::string longer = note + (pasted ? "; dropped: " : "; kept: ") + listed(items);
            if (longer.size() <= static_cast<std::size_t>(STATUS_COLUMNS)) return longer;
        }
    }
    return notes.front();
}

namespace {

// The header of a one-block file of `samples` samples.
std::vector<uint8_t> one_block_head(uint8_t time_constant, std::size_t samples) {
    // The time-constant and pack bytes, and the samples.
    const uint32_t length = static_cast<uint32_t>(samples) + 2;
    // Starts as zeros, so the high byte of the first block's offset needs no write of its own.
    std::vector<uint8_t> head(HEADER_SIZE);
    std::copy(voc::identification.begin(), voc::identification.end(), head.begin());
    head[FIRST_BLOCK_OFFSET_AT] = static_cast<uint8_t>(voc::file_header_size);
    // The version 1.10 and its check word.
    const uint8_t version[] = {0x0a, 0x01, 0x29, 0x11};
    // The check word belongs to this version; the two have to change together.
    std::copy(std::begin(version), std::end(version), head.begin() + FIRST_BLOCK_OFFSET_AT + 2);
    head[BLOCK_TYPE_AT] = voc::sound_data;
    // Low byte first: 300 samples make a length of 302, 0x12e, stored as 2e 01 00.
    for (int k = 0; k < 3; ++k) head[BLOCK_LENGTH_AT + k] = static_cast<uint8_t>(length >> (8 * k));
    head[TIME_CONSTANT_AT] = time_constant;
    head[PACK_AT] = 0;
    return head;
}

// The one-block file, made as the samples come: 8-bit mono, and the header
// once the rate and length are known. A paste into a recording at another
// rate (paste_rate_hz) has its samples resampled on their way.
class one_block_sink final : public voc::sound_sink {
public:
    one_block_sink(std::vector<uint8_t>& file, double paste_rate_hz) : file_(file), paste_rate_hz_(paste_rate_hz) {}
    void start(uint32_t rate_hz, int channels, uint64_t frames, int sample_bits) override {
        rate_hz_ = rate_hz;
        channels_ = channels;
        // Sound that came with 8 bits or fewer is not dithered, whatever the setting.
        narrowing_ = eight_bit::narrowing(dither_conversions && sample_bits > 8);
        length_ = frames;
        // The rate is tested for zero first, because against a rate of 0 the tolerance is 0 too
        // and every sound would count as needing resampling.
        resampled_ = paste_rate_hz_ > 0 && paste_is_resampled(rate_hz, paste_rate_hz_);
        // From here length_ counts the samples to be written, not the frames read, so the limit
        // applies to the result: a sound that fits at its own rate can be too long once raised to
        // the recording's.
        if (resampled_) length_ = resampled_length(static_cast<std::size_t>(frames), rate_hz, paste_rate_hz_);
        // Too long, it is refused once the samples have come.
        if (length_ > static_cast<uint64_t>(MOST_SAMPLES)) return;
        if (resampled_) pass_.emplace(rate_hz, paste_rate_hz_, static_cast<std::size_t>(frames));
        file_ = one_block_head(nearest_time_constant(rate_hz), static_cast<std::size_t>(length_));
        // The one more is the terminator, so a file of the expected length never has to grow.
        file_.reserve(file_.size() + static_cast<std::size_t>(length_) + 1);
    }
    void take(std::span<const int16_t> samples) override {
        // The same test as in start(), which made no header and no resampler for this length;
        // samples that still arrive are ignored.
        if (length_ > static_cast<uint64_t>(MOST_SAMPLES)) return;
        // One step a frame, so each span must hold whole frames; a frame split between two calls
        // would be misread.
        for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(channels_)) {
            const int16_t mono = sound::mono_sample(&samples[at], channels_);
            // Brings the sample into the range from -1 up to just below 1: -32,768 becomes -1 and
            // 16,384 becomes 0.5.
            if (pass_)
                input_.push_back(mono / 32768.0f);
            else
                file_.push_back(narrowing_.of_sixteen_bits(mono));
        }
        // The result is not looked at here, because feed() remembers a failure and finish()
        // reports it.
        if (pass_) feed(false);
    }
    // After the last samples: the resampler's rest, and the terminator. The
    // refusal, empty when the file is whole.
    std::string finish(const std::string& shown_name) {
        // The length is tested before the resampler, which does not exist when start() turned the
        // sound down.
        if (length_ > static_cast<uint64_t>(MOST_SAMPLES)) return too_many_samples(shown_name, length_);
        if (pass_ && !feed(true)) return shown_name + " cannot be resampled: not enough memory";
        file_.push_back(voc::terminator);
        return "";
    }
    uint32_t rate_hz() const { return rate_hz_; }
    bool resampled() const { return resampled_; }

private:
    // Sends what has gathered through the resampler and appends what comes out; with last set it
    // also draws the resampler's remainder. Only valid while pass_ holds a resampler.
    bool feed(bool last) {
        // A failure sticks: the short circuit keeps the resampler from being called again after
        // one, and its finish runs only once its last feed has succeeded.
        failed_ = failed_ || !pass_->usable() || !pass_->feed(input_, output_) || (last && !pass_->finish(output_));
        input_.clear();
        // Undoes the scaling in take(), in 8-bit steps: 0.5 is 64 steps.
        for (float sample : output_) file_.push_back(narrowing_.of_steps(sample * 128.0));
        output_.clear();
        return !failed_;
    }

    // The caller's vector, which must outlive the sink and may hold a partial file after a
    // refusal.
    std::vector<uint8_t>& file_;
    double paste_rate_hz_;
    uint32_t rate_hz_ = 0;
    int channels_ = 1;
    uint64_t length_ = 0;
    bool resampled_ = false;
    bool failed_ = false;
    eight_bit::narrowing narrowing_{false};
    // Filled by start() only for a paste that needs another rate; take() and finish() choose their
    // path by whether it is there.
    std::optional<resampler> pass_;
    // Emptied after each feed rather than made anew, so their memory serves the next span.
    std::vector<float> input_, output_;
};

}  // namespace

// The voice files' decoder: the file through the shared voice reader, read
// where it stands.
converted_file convert_voice_stream(FILE* file, uint64_t size, const std::string& shown_name, double paste_rate_hz) {
    // Nothing has been decoded yet, so this refusal cannot say how many samples there are.
    if (size > LARGEST_CONVERTED_FILE) {
        converted_file result;
        result.refusal = too_many_samples(shown_name);
        return result;
    }
    voc::descriptor_source source(fileno(file), size);
    return convert_voice_file(source, shown_name, paste_rate_hz);
}

std::string too_many_samples(const std::string& shown_name) {
    return shown_name + " holds more than the " + with_thousands(MOST_SAMPLES) + " samples of one block";
}

std::string too_many_samples(const std::string& shown_name, uint64_t samples) {
    return shown_name + " holds " + with_thousands(samples) + " samples, more than the " +
           with_thousands(MOST_SAMPLES) + " of one block";
}

std::string refusal_of_read(const std::string& shown_name, bool too_long, std::optional<uint64_t> frames,
                            const std::string& error) {
    // Comes before the test for missing frames: a reading stopped for its length may have no
    // count, and must still be refused as too long rather than as an error.
    if (too_long) return frames ? too_many_samples(shown_name, *frames) : too_many_samples(shown_name);
    if (!frames) return shown_name + " cannot be converted: " + error;
    if (*frames == 0) return shown_name + " holds no sound to edit";
    return "";
}

bool is_converted_layout(std::span<const uint8_t> file) {
    voc::memory_source source(file);
    return voice_layout(source) == file_layout::converted;
}

uint8_t nearest_time_constant(uint32_t rate_hz) {
    // Each byte is tried in turn. For 22,050 Hz, byte 211 gives 22,222 Hz, 172 off, and byte 210
    // gives 21,739 Hz, 311 off, so 211 wins. The strict comparison keeps the lower byte on a tie.
    // Rates below 3,906 Hz end at 0 and rates above 1,000,000 Hz at 255.
    int best = 0;
    for (int byte = 1; byte < 256; ++byte)
        if (std::abs(1e6 / (256 - byte) - rate_hz) < std::abs(1e6 / (256 - best) - rate_hz)) best = byte;
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> one_block_file(uint8_t time_constant, std::span<const uint8_t> samples) {
    std::vector<uint8_t> file = one_block_head(time_constant, samples.size());
    file.insert(file.end(), samples.begin(), samples.end());
    file.push_back(voc::terminator);
    return file;
}

bool paste_is_resampled(double rate_hz, double recording_hz) {
    // For a recording at 11,025 Hz the margin is 55.125 Hz: a sound at 11,080 Hz is pasted as it
    // is, one at 11,081 Hz is resampled.
    return std::abs(rate_hz - recording_hz) > PASTE_RATE_TOLERANCE * recording_hz;
}

converted_file convert_voice_file(voc::byte_source& content, const std::string& shown_name, double paste_rate_hz) {
    converted_file result;
    std::vector<uint8_t> file;
    one_block_sink sink(file, paste_rate_hz);
    // Stereo takes two samples a frame until it is made mono; each frame is
    // one sample of the converted recording.
    voc::voice_read_result read =
        voc::decode_voice(content, sink, 2 * static_cast<std::size_t>(MOST_SAMPLES), MOST_SAMPLES);
    // No refusal text is set here, so a caller has to look at the flag as well as at the refusal.
    if (read.unreadable) {
        result.unreadable = true;
        return result;
    }
    // The frame count is used only when the reading succeeded or stopped for its length. Any other
    // error passes no count, which makes refusal_of_read give the error's own text.
    const bool counted = read.error.empty() || read.too_long;
    result.refusal =
        refusal_of_read(shown_name, read.too_long, counted ? std::optional(read.frames) : std::nullopt, read.error);
    if (!result.refusal.empty()) return result;
    // Nothing reaches result.file until the sink has finished without a refusal, so a refused
    // conversion returns an empty file.
    result.refusal = sink.finish(shown_name);
    if (!result.refusal.empty()) return result;
    // The sink still refers to this vector. After the move only its rate and its resampled flag
    // are read, and neither touches the samples.
    result.file = std::move(file);
    const bool pasted = paste_rate_hz > 0;
    result.note = conversion_note(shown_name, read.summary, read.structure, pasted,
                                  sink.resampled() ? resampled_to(paste_rate_hz) : "");
    result.rate_hz = sink.rate_hz();
    result.format = summary_text(read.summary);
    // Moved only now, because the note above is made from the same structure.
    if (!pasted) result.structure = std::move(read.structure);
    return result;
}

namespace {

// What fits the question before a save with a name such as WATER.VOC:
// "NAME holds ...: save it as 8-bit mono (Y/N)" on the status line.
constexpr std::size_t MOST_LOST_TEXT = STATUS_COLUMNS - 9 - 36;

}  // namespace

std::string lost_from_blocks(voc::byte_source& content) {
    if (voice_layout(content) != file_layout::converted) return "";
    // The samples are not wanted, but only a full decoding yields the formats, the rates and the
    // repeat blocks left out.
    struct no_sink final : voc::sound_sink {
        void start(uint32_t, int, uint64_t, int) override {}
        void take(std::span<const int16_t>) override {}
    } sink;
    const voc::voice_read_result read = voc::decode_voice(content, sink);
    if (!read.error.empty()) return "";
    const voc::voice_file_summary& summary = read.summary;
    std::vector<std::string> lost;
    // One format other than 8-bit mono is enough to name them all, as in "8-bit mono and 16-bit
    // stereo".
    if (std::any_of(summary.formats.begin(), summary.formats.end(),
                    [](const std::string& format) { return format != "8-bit mono"; })) {
        std::string formats;
        for (const std::string& format : summary.formats) formats += (formats.empty() ? "" : " and ") + format;
        lost.push_back(formats);
    }
    if (summary.lowest_rate_hz != summary.highest_rate_hz)
        lost.push_back(with_thousands(summary.lowest_rate_hz) + " to " + with_thousands(summary.highest_rate_hz) +
                       " Hz");
    // Loops, markers, texts and silences the structure did keep are not counted as lost; only the
    // repeat blocks it dropped are.
    const std::vector<std::string> loops = dropped_items(read.structure.dropped, true);
    lost.insert(lost.end(), loops.begin(), loops.end());
    if (lost.empty()) return "";
    const std::string blocks = " in " + blocks_text(summary);
    // From the fullest wording to the shortest. The block count is part of every one and of the
    // fallback, so its length is counted in the fit.
    for (const std::string& said : {listed(lost), lost.front() + " and more", std::string("more than 8-bit mono")})
        if (said.size() + blocks.size() <= MOST_LOST_TEXT) return said + blocks;
    return "more" + blocks;
}

std::string lost_from_blocks(const char* name) {
    FILE* file = dos::fopen(name, "rb");
    if (!file) return "";
    struct stat status;
    std::string lost;
    // Only a regular file's size tells how far it can be read; for anything else the answer stays
    // empty.
    if (::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
        voc::descriptor_source source(fileno(file), static_cast<uint64_t>(status.st_size));
        lost = lost_from_blocks(source);
    }
    // The source reads through this file's descriptor, so the file is closed only after the text
    // has been made.
    dos::fclose(file);
    return lost;
}

converted_file convert_voice_file(std::span<const uint8_t> content, const std::string& shown_name,
                                  double paste_rate_hz) {
    voc::memory_source source(content);
    return convert_voice_file(source, shown_name, paste_rate_hz);
}

one_block_conversion one_block_of(const voc::voice_sound& sound, int sample_bits, double paste_rate_hz,
                                  const std::string& shown_name) {
    one_block_conversion result;
    one_block_sink sink(result.file, paste_rate_hz);
    // The whole sound goes through in one take, but in the same order as a streamed one; the
    // length check in start() makes take() skip a sound that is too long.
    sink.start(sound.rate_hz, sound.channels, sound.frames(), sample_bits);
    sink.take(sound.samples);
    result.refusal = sink.finish(shown_name);
    result.resampled = sink.resampled();
    // A resampler that fails leaves the header and perhaps some samples behind; clearing them
    // keeps the file empty on every refusal.
    if (!result.refusal.empty()) result.file.clear();
    return result;
}

// Shown to the nearest whole hertz: 22,222.2 reads "22,222 Hz".
std::string resampled_to(double rate_hz) { return "resampled to " + with_thousands(std::lround(rate_hz)) + " Hz"; }
