/*
 * Writes 8-bit samples back as a voice file, cut into blocks wherever a structure asks for it. A
 * clamped copy of the structure is reduced to the silences that still hold; if nothing remains,
 * the header, samples and terminator go out as one block. Otherwise the loop's ends, texts and
 * markers become a sorted list of points, and one walk over the samples writes the points at each
 * position, then sound or silence up to the next cut. Both lists are followed by iterators that
 * only move forward, so they must be in ascending order before the walk starts.
 */
#include "voice/block_writer.h"

#include <algorithm>
#include <string>

#include "voc/voc_format.h"

namespace {

// A silence block says its frames less one in 16 bits; a block's length
// has 24 bits.
constexpr uint64_t MOST_SILENT_FRAMES = 0x10000;
// One less than the 24-bit limit, which leaves room for the zero byte that text() adds and counts.
constexpr std::size_t MOST_TEXT_BYTES = 0xffffff - 1;

class block_output {
public:
    block_output(std::vector<uint8_t>& file, uint8_t time_constant) : file_(file), time_constant_(time_constant) {}

    void sound(std::span<const uint8_t> samples) {
        // The 2 counts the time-constant and pack bytes: 100 samples give a length of 102.
        head(voc::sound_data, samples.size() + 2);
        file_.push_back(time_constant_);
        file_.push_back(0);  // unpacked
        file_.insert(file_.end(), samples.begin(), samples.end());
    }
    void silence(uint64_t frames) {
        // 70,000 frames become two blocks, 65,536 stored as 65,535 and 4,464 stored as 4,463. Zero
        // frames write nothing, so the less-one never wraps.
        for (; frames > 0; frames -= std::min(frames, MOST_SILENT_FRAMES)) {
            head(voc::silence, 3);
            put16(std::min(frames, MOST_SILENT_FRAMES) - 1);
            file_.push_back(time_constant_);
        }
    }
    void repeat(uint16_t count) {
        head(voc::repeat_start, 2);
        put16(count);
    }
    void repeat_end() { head(voc::repeat_end, 0); }
    void marker(uint16_t value) {
        head(voc::marker, 2);
        put16(value);
    }
    void text(const std::string& text) {
        const std::size_t length = std::min(text.size(), MOST_TEXT_BYTES);
        head(voc::text, length + 1);
        file_.insert(file_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        file_.push_back(0);
    }

private:
    // The length goes low byte first and must fit 24 bits, as only three bytes of it are written.
    void head(uint8_t type, uint64_t length) {
        file_.push_back(type);
        for (int k = 0; k < 3; ++k) file_.push_back(static_cast<uint8_t>(length >> (8 * k)));
    }
    void put16(uint64_t value) {
        file_.push_back(static_cast<uint8_t>(value));
        file_.push_back(static_cast<uint8_t>(value >> 8));
    }

    std::vector<uint8_t>& file_;
    uint8_t time_constant_;
};

// What stands between two frames, in the order it is written there.
struct point {
    // The sort below compares these values, so changing their order changes the order of blocks in
    // the file.
    enum kind { loop_end, loop_start, text, marker };
    uint64_t position;
    kind what;
    std::size_t index;  // into the structure's texts or markers
};

// An empty span also counts as silent, so the caller tests the length first.
bool all_silent(std::span<const uint8_t> samples) {
    return std::all_of(samples.begin(), samples.end(), [](uint8_t sample) { return sample == 128; });
}

}  // namespace

std::vector<uint8_t> voice_file_with_structure(std::span<const uint8_t, HEADER_SIZE> header,
                                               std::span<const uint8_t> samples,
                                               const voc::voice_structure& structure) {
    voc::voice_structure kept = structure;
    // Must come before the silences are looked at: subspan needs ranges that lie inside the
    // samples.
    voc::clamp_structure(kept, samples.size());
    // Silences one after another, none of them changed.
    std::vector<voc::voice_silence> silences;
    // A silence may touch the one kept before it but not overlap it. One turned down here costs no
    // sound, since its samples are then written as they are.
    for (const voc::voice_silence& silence : kept.silences)
        if (silence.length > 0 &&
            (silences.empty() || silence.position >= silences.back().position + silences.back().length) &&
            all_silent(samples.subspan(silence.position, silence.length)))
            silences.push_back(silence);

    std::vector<uint8_t> file;
    // The header goes out unchanged, its block length included, so it must already describe this
    // number of samples.
    if (!kept.loop && kept.markers.empty() && kept.texts.empty() && silences.empty()) {
        file.reserve(header.size() + samples.size() + 1);
        file.assign(header.begin(), header.end());
        file.insert(file.end(), samples.begin(), samples.end());
        file.push_back(voc::terminator);
        return file;
    }

    std::vector<point> points;
    if (kept.loop) {
        points.push_back({kept.loop->end, point::loop_end, 0});
        points.push_back({kept.loop->start, point::loop_start, 0});
    }
    for (std::size_t at = 0; at < kept.texts.size(); ++at) points.push_back({kept.texts[at].position, point::text, at});
    for (std::size_t at = 0; at < kept.markers.size(); ++at)
        points.push_back({kept.markers[at].position, point::marker, at});
    // Stable, so that two texts or two markers at one position keep the structure's order.
    std::stable_sort(points.begin(), points.end(), [](const point& a, const point& b) {
        return a.position != b.position ? a.position < b.position : a.what < b.what;
    });

    // The header's own block head is left behind, because sound() writes a new one for each run.
    file.assign(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(voc::file_header_size));
    file[FIRST_BLOCK_OFFSET_AT] = static_cast<uint8_t>(voc::file_header_size);
    file[FIRST_BLOCK_OFFSET_AT + 1] = 0;
    block_output out(file, header[TIME_CONSTANT_AT]);
    const uint64_t length = samples.size();
    auto next_point = points.begin();
    auto next_silence = silences.begin();
    // The end is tested only after the points are written, so a loop end or marker standing at the
    // last position still gets its block.
    for (uint64_t position = 0;;) {
        for (; next_point != points.end() && next_point->position == position; ++next_point) {
            switch (next_point->what) {
                case point::loop_end: out.repeat_end(); break;
                case point::loop_start: out.repeat(kept.loop->count); break;
                case point::text: out.text(kept.texts[next_point->index].text); break;
                case point::marker: out.marker(kept.markers[next_point->index].value); break;
            }
        }
        if (position == length) break;
        // On to the next point, or the next edge of a silence.
        uint64_t next = next_point != points.end() ? next_point->position : length;
        // Finished silences have been stepped past, so one that starts at or before this position
        // is the one being crossed.
        const bool silent = next_silence != silences.end() && next_silence->position <= position;
        // With 1,000 samples, a marker at 300 and a silence from 200 to 400, this gives sound to
        // 200, silence to 300, the marker, silence to 400 and sound to 1,000. Next always lies
        // beyond position, so the walk ends.
        if (next_silence != silences.end())
            next = std::min(next, silent ? next_silence->position + next_silence->length : next_silence->position);
        if (silent)
            out.silence(next - position);
        else
            out.sound(samples.subspan(position, next - position));
        // A point inside a silence splits it; the iterator stays until the silence's end is
        // reached.
        if (silent && next == next_silence->position + next_silence->length) ++next_silence;
        position = next;
    }
    file.push_back(voc::terminator);
    return file;
}
