/*
 * Builds a voice file's structure while its blocks are walked in file order, then moves that
 * structure when the sound is edited. The reader keeps open Repeats on a stack; a closed loop is
 * handed to the Repeat around it or, with none open, to the outside tally, from which finish()
 * takes the loop to keep. The edit functions describe themselves as a test of what stays and a map
 * from old to new position, and share helpers that apply both. Those that can lose the loop let
 * loop_lost() decide last, after its ends have moved.
 */
#include "voc/voice_structure.h"

#include <algorithm>

namespace voc {

void structure_reader::closed_loops::add(const closed_loop& loop) {
    if (!first) first = loop;
    // The loops inside are counted here but not held, so a nest costs one entry however much it
    // contains.
    count += 1 + loop.inner;
}

// The loops of a later stretch of the file: they come after these.
void structure_reader::closed_loops::add(const closed_loops& loops) {
    if (!first) first = loops.first;
    count += loops.count;
}

void structure_reader::repeat(uint64_t position, uint16_t count) {
    if (open_.size() < deepest)
        open_.push_back({position, count, {}});
    else
        ++open_beyond_;
}

void structure_reader::repeat_end(uint64_t position) {
    // The stack does not shrink while this count is above 0, so the innermost held Repeat is there
    // to take the loop. Its position was not stored, so the loop can only be counted.
    if (open_beyond_ > 0) {
        --open_beyond_;
        ++open_.back().inside.count;
        return;
    }
    if (open_.empty()) {
        ++structure_.dropped.unopened_ends;
        return;
    }
    const open_repeat repeat = std::move(open_.back());
    open_.pop_back();
    // Looked up after the pop, when back() has become the enclosing Repeat.
    closed_loops& around = open_.empty() ? outside_ : open_.back().inside;
    const closed_loop loop{{repeat.position, position, repeat.count}, repeat.inside.count};
    if (position > repeat.position)
        around.add(loop);
    else
        around.count += 1 + loop.inner;  // repeats nothing: no loop to keep
}

voice_structure structure_reader::finish() {
    // Taken before the unended Repeats are folded outwards. Folding runs from the innermost, and
    // what closed directly in an outer Repeat came before the inner one opened, so `first` stays
    // the earliest.
    structure_.dropped.unended_repeats = open_.size() + open_beyond_;
    // A Repeat never ended brackets nothing: what closed inside it stands
    // among the loops around it.
    for (std::size_t at = open_.size(); at-- > 0;) (at > 0 ? open_[at - 1].inside : outside_).add(open_[at].inside);
    if (outside_.first) {
        structure_.loop = outside_.first->loop;
        structure_.dropped.inner_loops = outside_.first->inner;
        // A loop holding two others, then a separate one: count is 3 + 1 = 4, inner is 2, and 4 -
        // 1 - 2 leaves 1.
        structure_.dropped.loops = outside_.count - 1 - outside_.first->inner;
    } else {
        structure_.dropped.loops = outside_.count;
    }
    return std::move(structure_);
}

namespace {

// Every point of the structure but the loop's ends, through `keep` and then
// `move`.
template <typename Keep, typename Move>
void move_points(voice_structure& structure, Keep keep, Move move) {
    const auto apply = [&](auto& points) {
        // Tested on the old positions, so this has to come before the move.
        std::erase_if(points, [&](const auto& point) { return !keep(point.position); });
        for (auto& point : points) point.position = move(point.position);
    };
    apply(structure.markers);
    apply(structure.texts);
}

template <typename Keep, typename Move>
void move_silences(voice_structure& structure, Keep keep, Move move) {
    std::erase_if(structure.silences, [&](const voice_silence& silence) { return !keep(silence); });
    for (voice_silence& silence : structure.silences) silence.position = move(silence.position);
}

// The loop gone, or cut to nothing: true when there was one to lose.
bool loop_lost(voice_structure& structure, bool gone) {
    if (!structure.loop || !(gone || structure.loop->start >= structure.loop->end)) return false;
    structure.loop.reset();
    return true;
}

}  // namespace

bool remove_stretch(voice_structure& structure, uint64_t from, uint64_t to) {
    if (to <= from) return false;
    // Both edges are outside: with frames [2, 6) removed, a point at 2 stays, one at 4 goes and
    // one at 6 moves to 2.
    const auto inside = [&](uint64_t position) { return position > from && position < to; };
    const auto moved = [&](uint64_t position) { return position >= to ? position - (to - from) : position; };
    bool end_inside = false;
    if (voice_loop* loop = structure.loop ? &*structure.loop : nullptr) {
        // Noted before the ends move, since afterwards they can no longer be compared with the old
        // stretch. A loop from 2 to 6 removed exactly has no end inside; it becomes 2 to 2 and is
        // lost as empty.
        end_inside = inside(loop->start) || inside(loop->end);
        loop->start = moved(loop->start);
        loop->end = moved(loop->end);
    }
    move_points(
        structure, [&](uint64_t position) { return !inside(position); }, moved);
    move_silences(
        structure,
        [&](const voice_silence& silence) {
            return silence.position >= to || silence.position + silence.length <= from;
        },
        moved);
    return loop_lost(structure, end_inside);
}

void insert_stretch(voice_structure& structure, uint64_t at, uint64_t count) {
    if (count == 0) return;
    const auto moved = [&](uint64_t position) { return position >= at ? position + count : position; };
    if (structure.loop) {
        structure.loop->start = moved(structure.loop->start);
        // Three frames put into a loop from 2 to 6: at 2 it becomes 5 to 9, at 4 it becomes 2 to
        // 9, at 6 it is unchanged.
        if (structure.loop->end > at) structure.loop->end += count;
    }
    move_points(
        structure, [](uint64_t) { return true; }, moved);
    move_silences(
        structure,
        [&](const voice_silence& silence) {
            return !(silence.position < at && at < silence.position + silence.length);
        },
        moved);
}

void reverse_structure(voice_structure& structure, uint64_t length) {
    // Brings positions within the length first; the unsigned subtractions below would wrap
    // otherwise.
    clamp_structure(structure, length);
    const auto mirrored = [&](uint64_t position) { return length - position; };
    if (structure.loop)
        *structure.loop = {mirrored(structure.loop->end), mirrored(structure.loop->start), structure.loop->count};
    move_points(
        structure, [](uint64_t) { return true; }, mirrored);
    // Mirroring turns ascending positions into descending ones; this restores the order the lists
    // keep.
    std::reverse(structure.markers.begin(), structure.markers.end());
    std::reverse(structure.texts.begin(), structure.texts.end());
    // The old end becomes the new start: in 10 frames, a silence at 2 of length 3 goes to 5.
    for (voice_silence& silence : structure.silences) silence.position = length - silence.position - silence.length;
    std::reverse(structure.silences.begin(), structure.silences.end());
}

bool rescale_structure(voice_structure& structure, uint64_t old_length, uint64_t new_length) {
    const auto scaled = [&](uint64_t position) -> uint64_t {
        if (old_length == 0) return 0;
        // The product of two 64-bit numbers may need 128 bits.
        const unsigned __int128 product = static_cast<unsigned __int128>(position) * new_length;
        // Half the divisor added rounds a half upwards: position 5 from 8 frames to 4 gives (20 +
        // 4) / 8 = 3.
        return static_cast<uint64_t>((product + old_length / 2) / old_length);
    };
    if (structure.loop) {
        structure.loop->start = scaled(structure.loop->start);
        structure.loop->end = scaled(structure.loop->end);
    }
    move_points(
        structure, [](uint64_t) { return true; }, scaled);
    structure.silences.clear();
    const bool lost = loop_lost(structure, false);
    // The clamp stands on the left so that it runs even when the loop is already lost; `||` would
    // skip it on the right.
    return clamp_structure(structure, new_length) || lost;
}

bool crop_structure(voice_structure& structure, uint64_t from, uint64_t to) {
    to = std::max(to, from);
    // A point at `to` is kept, as it marks the end of the new sound.
    const auto within = [&](uint64_t position) { return position >= from && position <= to; };
    const auto moved = [&](uint64_t position) { return position - from; };
    bool outside = false;
    if (structure.loop) {
        outside = !within(structure.loop->start) || !within(structure.loop->end);
        // Moved only when both ends are within, as an end before `from` would wrap.
        if (!outside)
            *structure.loop = {moved(structure.loop->start), moved(structure.loop->end), structure.loop->count};
    }
    move_points(structure, within, moved);
    move_silences(
        structure,
        [&](const voice_silence& silence) {
            return silence.position >= from && silence.position + silence.length <= to;
        },
        moved);
    return loop_lost(structure, outside);
}

bool clamp_structure(voice_structure& structure, uint64_t length) {
    // Cutting the end is enough: at length 5, a loop from 6 to 9 becomes 6 to 5 and is dropped as
    // empty.
    if (structure.loop) structure.loop->end = std::min(structure.loop->end, length);
    move_points(
        structure, [](uint64_t) { return true; }, [&](uint64_t position) { return std::min(position, length); });
    std::erase_if(structure.silences, [&](const voice_silence& silence) {
        // The first test keeps the subtraction from wrapping, and comparing lengths avoids a sum
        // that could overflow.
        return silence.position > length || silence.length > length - silence.position;
    });
    return loop_lost(structure, false);
}

}  // namespace voc
