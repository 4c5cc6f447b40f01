/*
 * Turns a kept record into lines of tab-separated text and reads such text back. Writing goes from
 * record_text through step_line and place_text, with free text passed through escaped; reading
 * goes from parse_record through parse_step and parse_place, which undo the same encoding and
 * refuse whatever does not fit. The lines have a fixed order that writer and reader must share, so
 * a change to one needs the same change in the other. Nothing here touches the disk or keeps state
 * between calls.
 */
#include "voice/kept_record.h"

#include <cstdio>
#include <sstream>

namespace {

// The first version said its number in its first line; later ones say
// it in a line of its own after it.
constexpr const char* FIRST_LINE_BEFORE = "KELDAR kept recording 1";
constexpr const char* FIRST_LINE = "KELDAR kept recording";
constexpr const char* VERSION = "2";
// Closes every record, so that text cut off before it is refused by parse_record.
constexpr const char* LAST_LINE = "end";

// Names may hold any character: the few that would break a line or a
// field are written as %xx.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '\0') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The reverse of escaped, though it decodes any two hex digits, not just the codes escaped writes.
// On false, `out` holds only the part decoded so far.
bool unescaped(const std::string& text, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        // Both digits must be there: "%4" at the end of the text has size 2, so with i at 0 the
        // test 2 >= 2 refuses it.
        if (i + 2 >= text.size()) return false;
        const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Empty fields are kept, so "absorbed\t" gives two fields, the second empty, and an empty line
// gives one empty field. Callers can therefore read the first field without checking for an empty
// result.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Seven fields in the order parse_step expects. The header is written in full even for a step that
// has a file, since the reader insists on its exact length.
std::string step_line(const kept_step& step) {
    std::string header;
    for (const uint8_t b : step.header) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        header += digits;
    }
    return "step\t" + escaped(step.change) + "\t" + escaped(step.name) + "\t" + escaped(step.file) + "\t" + header +
           "\t" + std::to_string(step.state) + "\t" + std::to_string(step.bytes) + "\n";
}

// Digits only: an empty text, a sign or a blank is refused. Nineteen digits at most, because
// 9999999999999999999 still fits in 64 bits, so the sum cannot overflow.
bool parse_number(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 19) return false;
    uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = v;
    return true;
}

// May leave `step` half filled when it fails, so the caller must discard it then. An empty file
// name is accepted: such a step is brought back from its header alone.
bool parse_step(const std::string& line, kept_step* step) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() != 7 || f[0] != "step") return false;
    if (!unescaped(f[1], &step->change) || !unescaped(f[2], &step->name) || !unescaped(f[3], &step->file)) return false;
    if (f[4].size() != 2 * HEADER_SIZE) return false;
    for (int i = 0; i < HEADER_SIZE; ++i) {
        const int high = hex_digit(f[4][2 * i]), low = hex_digit(f[4][2 * i + 1]);
        if (high < 0 || low < 0) return false;
        step->header[i] = static_cast<uint8_t>(high * 16 + low);
    }
    uint64_t bytes = 0;
    if (!parse_number(f[5], &step->state) || !parse_number(f[6], &bytes)) return false;
    // Tested after unescaping, so a separator written as "%2F" is caught as well.
    step->bytes = static_cast<int64_t>(bytes);
    // Only a plain name inside the run's own folder.
    return step->file.find_first_of("/\\") == std::string::npos && step->file != "." && step->file != "..";
}

std::string place_text(const step_place& place) {
    if (place.side == record_side::none) return "";
    return (place.side == record_side::undo ? "undo " : "redo ") + std::to_string(place.index);
}

// An empty text means no step was replaced. Otherwise "undo 3" needs at least four undo steps in
// `record`, so both lists must be filled before this is called.
bool parse_place(const std::string& text, const kept_record& record, step_place* place) {
    *place = {};
    if (text.empty()) return true;
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) return false;
    const std::string side = text.substr(0, blank);
    uint64_t index = 0;
    if (!parse_number(text.substr(blank + 1), &index)) return false;
    if (side != "undo" && side != "redo") return false;
    place->side = side == "undo" ? record_side::undo : record_side::redo;
    place->index = static_cast<std::size_t>(index);
    return index < (place->side == record_side::undo ? record.undo : record.redo).size();
}

}  // namespace

// The pointer leads into `record` itself and lasts only as long as its step lists stay unchanged.
// An index past the end throws from at(); parse_record has already refused such an index in a
// record it read.
const kept_step* replaced_step(const kept_record& record) {
    switch (record.replaced.side) {
        case record_side::none: return nullptr;
        case record_side::undo: return &record.undo.at(record.replaced.index);
        case record_side::redo: return &record.redo.at(record.replaced.index);
    }
    return nullptr;
}

// Compared for difference, not order: undoing past a save goes back to a lower number, which is
// unsaved as well.
bool has_unsaved_changes(const kept_record& record) { return record.state != record.saved; }

int64_t bytes_of(const std::vector<kept_step>& steps) {
    int64_t total = 0;
    for (const kept_step& step : steps) total += step.bytes;
    return total;
}

std::string record_text(const kept_record& record) {
    std::string text = std::string(FIRST_LINE) + "\n";
    text += "version\t" + std::string(VERSION) + "\n";
    text += "name\t" + escaped(record.name) + "\n";
    text += "folder\t" + escaped(record.folder) + "\n";
    text += "time\t" + std::to_string(record.time) + "\n";
    // For the person reading it; the steps below say the same.
    std::string changes;
    for (const kept_step& step : record.undo) changes += (changes.empty() ? "" : ", ") + step.change;
    text += "changes\t" + escaped(changes) + "\n";
    text += "state\t" + std::to_string(record.state) + "\n";
    text += "saved\t" + std::to_string(record.saved) + "\n";
    text += "absorbed\t" + escaped(record.absorbed) + "\n";
    text += "replaced\t" + place_text(record.replaced) + "\n";
    text += "undo\t" + std::to_string(record.undo.size()) + "\n";
    for (const kept_step& step : record.undo) text += step_line(step);
    text += "redo\t" + std::to_string(record.redo.size()) + "\n";
    for (const kept_step& step : record.redo) text += step_line(step);
    return text + LAST_LINE + "\n";
}

bool parse_record(const std::string& text, kept_record* record) {
    std::istringstream in(text);
    std::string line;
    // Reads one line and accepts it only with the expected key and exactly one value, so a missing
    // or misplaced line fails the whole record.
    auto next = [&](const char* key, std::string* value) {
        if (!std::getline(in, line)) return false;
        const std::vector<std::string> f = fields_of(line);
        return f.size() == 2 && f[0] == key && unescaped(f[1], value);
    };
    auto steps = [&](const char* key, std::vector<kept_step>* out) {
        std::string count_text;
        uint64_t count = 0;
        // The count comes from the text, so it is capped before the loop relies on it; fewer step
        // lines than it promises also fail.
        if (!next(key, &count_text) || !parse_number(count_text, &count) || count > 100000) return false;
        out->clear();
        for (uint64_t i = 0; i < count; ++i) {
            kept_step step;
            if (!std::getline(in, line) || !parse_step(line, &step)) return false;
            out->push_back(step);
        }
        return true;
    };
    // Filled in first and copied to `record` at the end, so a failed parse leaves the caller's
    // record as it was.
    kept_record r;
    std::string version, time, changes, state, saved, replaced;
    uint64_t seconds = 0;
    if (!std::getline(in, line)) return false;
    const bool before = line == FIRST_LINE_BEFORE;
    // The older form has no version, folder or replaced line. Those reads are skipped for it,
    // which leaves the folder empty and no step marked as replaced.
    if (!before && (line != FIRST_LINE || !next("version", &version) || version != VERSION)) return false;
    if (!next("name", &r.name) || (!before && !next("folder", &r.folder))) return false;
    if (!next("time", &time) || !parse_number(time, &seconds)) return false;
    if (!next("changes", &changes) || !next("state", &state) || !parse_number(state, &r.state)) return false;
    if (!next("saved", &saved) || !parse_number(saved, &r.saved) || !next("absorbed", &r.absorbed)) return false;
    if (!before && !next("replaced", &replaced)) return false;
    if (!steps("undo", &r.undo) || !steps("redo", &r.redo)) return false;
    // Has to follow both step lists, as the index is checked against their sizes.
    if (!parse_place(replaced, r, &r.replaced)) return false;
    if (!std::getline(in, line) || line != LAST_LINE) return false;
    r.time = static_cast<int64_t>(seconds);
    *record = r;
    return true;
}
