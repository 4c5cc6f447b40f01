#include "voice/recording_structure.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"

namespace {

voc::voice_structure structure;
// Until the first recording is set, a file left by an editor that died may
// stand beside the working copy.
bool disk_unknown = true;

std::string opened_name;
opened_file opened;

// The file's first line: a file of that name without it is not the editor's.
constexpr std::string_view MAGIC = "KELDAR structure 1\n";
// More than any file holds: a damaged count reads as damage.
constexpr uint64_t MOST_BYTES = uint64_t{1} << 32;

class field_writer {
public:
    explicit field_writer(std::string& to) : to_(to) {}
    void number(uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) to_.push_back(static_cast<char>(value >> (8 * k)));
    }

private:
    std::string& to_;
};

class field_reader {
public:
    explicit field_reader(std::string_view from) : from_(from) {}
    // 0 past the end, which `whole` then tells.
    uint64_t number(int bytes) {
        if (from_.size() - at_ < static_cast<std::size_t>(bytes)) {
            at_ = from_.size();
            short_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (int k = 0; k < bytes; ++k) value |= uint64_t{static_cast<uint8_t>(from_[at_++])} << (8 * k);
        return value;
    }
    std::string text(uint64_t length) {
        if (length > from_.size() - at_) {
            at_ = from_.size();
            short_ = true;
            return "";
        }
        std::string text(from_.substr(at_, static_cast<std::size_t>(length)));
        at_ += static_cast<std::size_t>(length);
        return text;
    }
    // A count of entries of at least `bytes` each that the rest can hold.
    std::optional<uint64_t> count(int bytes) {
        const uint64_t value = number(8);
        if (value > (from_.size() - at_) / static_cast<std::size_t>(bytes)) short_ = true;
        return short_ ? std::nullopt : std::optional(value);
    }
    bool whole() const { return !short_ && at_ == from_.size(); }

private:
    std::string_view from_;
    std::size_t at_ = 0;
    bool short_ = false;
};

std::string file_text(const voc::voice_structure& kept) {
    std::string text(MAGIC);
    field_writer out(text);
    out.number(kept.loop ? 1 : 0, 1);
    if (kept.loop) {
        out.number(kept.loop->start, 8);
        out.number(kept.loop->end, 8);
        out.number(kept.loop->count, 2);
    }
    for (uint64_t count :
         {kept.dropped.inner_loops, kept.dropped.loops, kept.dropped.unended_repeats, kept.dropped.unopened_ends})
        out.number(count, 8);
    out.number(kept.markers.size(), 8);
    for (const voc::voice_marker& marker : kept.markers) {
        out.number(marker.position, 8);
        out.number(marker.value, 2);
    }
    out.number(kept.texts.size(), 8);
    for (const voc::voice_text& entry : kept.texts) {
        out.number(entry.position, 8);
        out.number(entry.text.size(), 8);
        text += entry.text;
    }
    out.number(kept.silences.size(), 8);
    for (const voc::voice_silence& silence : kept.silences) {
        out.number(silence.position, 8);
        out.number(silence.length, 8);
    }
    return text;
}

std::optional<voc::voice_structure> parsed(std::string_view text) {
    if (!text.starts_with(MAGIC)) return std::nullopt;
    field_reader in(text.substr(MAGIC.size()));
    voc::voice_structure read;
    if (in.number(1) == 1) {
        voc::voice_loop loop;
        loop.start = in.number(8);
        loop.end = in.number(8);
        loop.count = static_cast<uint16_t>(in.number(2));
        if (loop.end > loop.start) read.loop = loop;
    }
    read.dropped.inner_loops = in.number(8);
    read.dropped.loops = in.number(8);
    read.dropped.unended_repeats = in.number(8);
    read.dropped.unopened_ends = in.number(8);
    if (const std::optional<uint64_t> count = in.count(10))
        for (uint64_t k = 0; k < *count; ++k) {
            const uint64_t position = in.number(8);
            read.markers.push_back({position, static_cast<uint16_t>(in.number(2))});
        }
    if (const std::optional<uint64_t> count = in.count(16))
        for (uint64_t k = 0; k < *count; ++k) {
            const uint64_t position = in.number(8);
            read.texts.push_back({position, in.text(in.number(8))});
        }
    if (const std::optional<uint64_t> count = in.count(16))
        for (uint64_t k = 0; k < *count; ++k) {
            const uint64_t position = in.number(8);
            read.silences.push_back({position, in.number(8)});
        }
    if (!in.whole()) return std::nullopt;
    return read;
}

// The whole file, or nothing when it cannot be read or is too large to be one of these.
std::optional<std::string> contents_of(const std::string& path) {
    FILE* file = dos::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text;
    char chunk[64 * 1024];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < MOST_BYTES;)
        text.append(chunk, got);
    const bool read = !std::ferror(file) && text.size() < MOST_BYTES;
    dos::fclose(file);
    return read ? std::optional(std::move(text)) : std::nullopt;
}

// A file of that name that is not the editor's is the user's, and stays.
bool ours_or_absent(const std::string& path) {
    FILE* file = dos::fopen(path.c_str(), "rb");
    if (!file) return true;
    char head[MAGIC.size()];
    const bool ours =
        std::fread(head, 1, sizeof head, file) == sizeof head && MAGIC == std::string_view(head, sizeof head);
    dos::fclose(file);
    return ours;
}

// `kept` as the file at `path`, or no file there when it is empty.
bool put_on_disk(const std::string& path, const voc::voice_structure& kept) {
    if (!ours_or_absent(path)) return false;
    if (kept.empty()) {
        dos::unlink(path.c_str());
        return true;
    }
    return dos::write_whole_file(path.c_str(), file_text(kept)) == 0;
}

int64_t samples_of_working_copy() { return std::max<int64_t>(samples_in(working_copy_size()), 0); }

}  // namespace

const voc::voice_structure& recording_structure() { return structure; }

void set_recording_structure(voc::voice_structure changed) {
    if (!changed.empty()) voc::clamp_structure(changed, static_cast<uint64_t>(samples_of_working_copy()));
    // The file stands as it is: a change that leaves the structure, a
    // recording without any, cost nothing.
    const bool unchanged = changed == structure && !disk_unknown;
    structure = std::move(changed);
    if (unchanged) return;
    disk_unknown = false;
    put_on_disk(STRUCTURE_FILE, structure);
}

void remove_structure_file() {
    if (ours_or_absent(STRUCTURE_FILE)) dos::unlink(STRUCTURE_FILE);
}

void remember_opened_file(const std::string& format, const std::string& note) {
    opened_name = filename;
    opened = {format, note};
}

const opened_file* recording_opened_file() { return filename == opened_name ? &opened : nullptr; }

std::string structure_file_of(const std::string& voice_path) {
    const std::size_t separator = voice_path.find_last_of("\\/");
    const std::size_t dot = voice_path.find_last_of('.');
    const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return (has_extension ? voice_path.substr(0, dot) : voice_path) + ".STR";
}

voc::voice_structure structure_kept_beside(const std::string& kept_path) {
    const std::optional<std::string> text = contents_of(structure_file_of(kept_path));
    std::optional<voc::voice_structure> kept = text ? parsed(*text) : std::nullopt;
    return kept ? std::move(*kept) : voc::voice_structure{};
}

void bring_back_structure_beside(const std::string& kept_path) {
    voc::voice_structure kept = structure_kept_beside(kept_path);
    const voc::voice_structure read = kept;
    if (!kept.empty()) voc::clamp_structure(kept, static_cast<uint64_t>(samples_of_working_copy()));
    // Whole and as it is, the file itself takes the name, as the working
    // copy kept beside it does: it was on the disk before it was kept.
    const std::string path = structure_file_of(kept_path);
    if (!kept.empty() && kept == read && ours_or_absent(STRUCTURE_FILE) &&
        dos::replace_file(path.c_str(), STRUCTURE_FILE) == 0) {
        dos::flush_folder_of(STRUCTURE_FILE);
        structure = std::move(kept);
        disk_unknown = false;
        return;
    }
    set_recording_structure(std::move(kept));
    drop_structure_beside(kept_path);
}

bool keep_structure_file(const std::string& from, const std::string& to) {
    const std::string kept = structure_file_of(from), copy = structure_file_of(to);
    dos::file_status status;
    if (dos::stat(kept.c_str(), &status) != 0 || !ours_or_absent(kept)) return true;
    if (dos::link_file(kept.c_str(), copy.c_str()) == 0) return true;
    // A copy goes on the disk, as the file it copies was.
    return dos::copy_file(kept.c_str(), copy.c_str()) == 0 && dos::flush_file(copy.c_str()) == 0;
}

void drop_structure_beside(const std::string& kept_path) {
    const std::string path = structure_file_of(kept_path);
    if (ours_or_absent(path)) dos::unlink(path.c_str());
}
