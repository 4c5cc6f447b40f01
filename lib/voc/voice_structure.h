// What a voice file holds besides its sound: the loop (a Repeat block and
// its End-repeat around a stretch), markers, text and silence blocks, at
// positions in the converted sound, so that an editor can keep them with the
// samples and write them back.
//
// A position counts the sample frames before it, from 0 to the sound's
// length: a marker at 5 stands between frames 4 and 5, a loop from 2 to 6
// repeats frames 2 to 5. Every edit moves the structure with the samples
// (the functions at the end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace voc {

struct voice_loop {
    uint64_t start = 0;  // the first frame repeated
    uint64_t end = 0;    // the frame after the last; above start
    uint16_t count = 0;  // as the Repeat block has it: plays count + 1 times, endless_repeat for ever

    bool operator==(const voice_loop&) const = default;
};

struct voice_marker {
    uint64_t position = 0;
    uint16_t value = 0;

    bool operator==(const voice_marker&) const = default;
};

struct voice_text {
    uint64_t position = 0;
    std::string text;  // up to the block's 0, without it

    bool operator==(const voice_text&) const = default;
};

// A stretch of `length` frames of silence, as a silence block makes it.
struct voice_silence {
    uint64_t position = 0;
    uint64_t length = 0;

    bool operator==(const voice_silence&) const = default;
};

// Repeat and End-repeat blocks a file held that make no loop to keep.
struct dropped_repeats {
    uint64_t inner_loops = 0;      // loops inside the kept one
    uint64_t loops = 0;            // other loops: after the kept one, or empty
    uint64_t unended_repeats = 0;  // Repeat blocks with no End-repeat
    uint64_t unopened_ends = 0;    // End-repeat blocks with no Repeat

    bool any() const { return inner_loops + loops + unended_repeats + unopened_ends > 0; }
    // The blocks they came in: a loop has two.
    uint64_t blocks() const { return 2 * (inner_loops + loops) + unended_repeats + unopened_ends; }
    bool operator==(const dropped_repeats&) const = default;
};

struct voice_structure {
    std::optional<voice_loop> loop;     // one level: the file's first outermost loop
    std::vector<voice_marker> markers;  // each list in the order of the positions
    std::vector<voice_text> texts;
    std::vector<voice_silence> silences;
    dropped_repeats dropped;  // as the file was read; edits leave it

    // Nothing kept: what a one-block file has.
    bool empty() const { return !loop && markers.empty() && texts.empty() && silences.empty(); }
    bool operator==(const voice_structure&) const = default;
};

// The structure of a file as a walk along its blocks meets it, each block at
// the position the sound has reached there. Repeat and End-repeat blocks
// pair as brackets do; the first loop outside every other is kept, and a
// loop whose Repeat is never ended stands outside the loops it holds.
class structure_reader {
public:
    void repeat(uint64_t position, uint16_t count);
    void repeat_end(uint64_t position);
    void marker(uint64_t position, uint16_t value) { structure_.markers.push_back({position, value}); }
    void text(uint64_t position, std::string text) { structure_.texts.push_back({position, std::move(text)}); }
    void silence(uint64_t position, uint64_t length) { structure_.silences.push_back({position, length}); }
    // Once, after the last block.
    voice_structure finish();

private:
    struct closed_loop {
        voice_loop loop;
        uint64_t inner = 0;  // loops inside it
    };
    // Loops closed inside a Repeat still open, or outside all.
    struct closed_loops {
        std::optional<closed_loop> first;
        uint64_t count = 0;  // inner ones too
        void add(const closed_loop& loop);
        void add(const closed_loops& loops);
    };
    struct open_repeat {
        uint64_t position;
        uint16_t count;
        closed_loops inside;
    };
    // No real file nests deeply; deeper Repeats are only counted, so that a
    // file of nothing else costs no memory.
    static constexpr std::size_t deepest = 64;

    voice_structure structure_;
    std::vector<open_repeat> open_;
    uint64_t open_beyond_ = 0;  // Repeats open past the deepest
    closed_loops outside_;
};

// How edits move a structure. Those that can take the loop away say so.

// Frames [from, to) removed: what lies after shifts back, what lies inside
// goes, and so does a silence the removal reaches into; the loop goes when
// an end of it lies inside, or nothing of it is left.
bool remove_stretch(voice_structure& structure, uint64_t from, uint64_t to);
// `count` frames put in before frame `at`: what stands there and after
// shifts on, the loop's end at `at` stays (the frames go after the loop);
// a silence they land inside goes.
void insert_stretch(voice_structure& structure, uint64_t at, uint64_t count);
// The sound of `length` frames reversed: every position mirrored, the loop's
// ends swapped.
void reverse_structure(voice_structure& structure, uint64_t length);
// The sound resampled from `old_length` frames to `new_length`: positions
// scaled, rounded to the nearest; silences go (every frame is new).
bool rescale_structure(voice_structure& structure, uint64_t old_length, uint64_t new_length);
// Only frames [from, to) kept: what lies within moves to the start, the rest
// goes; the loop stays only when it lies wholly within.
bool crop_structure(voice_structure& structure, uint64_t from, uint64_t to);
// Nothing past a sound of `length` frames: later points at its end, the loop
// cut there (gone when nothing of it is left), silences reaching past it gone.
bool clamp_structure(voice_structure& structure, uint64_t length);

}  // namespace voc
