#include "voice/voice_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "state/globals.h"

static_assert(HEADER_SIZE == sizeof sound_header);

namespace {

struct editor_file {
    const char* name;
    bool is_private;  // emptied or rewritten while it may be read
};

// Everything the editor makes in the current directory for its own work. A
// folder listed here covers everything inside it.
constexpr editor_file EDITOR_FILES[] = {
    {WORKING_COPY, false},  {CLIP_FILE, false},     {SCRATCH_FILE, true},
    {PASS_FILE, true},      {HISTORY_FOLDER, true}, {dos::FOLDER_LOCK_FILE, true},
    {STRUCTURE_FILE, true},
};

// The entry that `name`, or a folder on its path, reaches.
const char* reached_by(const char* name, bool private_only) {
    std::vector<const char*> looked_for;
    for (const editor_file& own : EDITOR_FILES)
        if (own.is_private || !private_only) looked_for.push_back(own.name);
    for (std::string path = name;;) {
        if (const int reached = dos::same_file_among(path.c_str(), looked_for); reached >= 0)
            return looked_for[reached];
        const std::size_t separator = path.find_last_of("\\/");
        if (separator == std::string::npos || separator == 0) return nullptr;
        path.resize(separator);
    }
}

}  // namespace

const char* editor_file_reached_by(const char* name) { return reached_by(name, false); }

const char* private_file_reached_by(const char* name) { return reached_by(name, true); }

namespace {

int32_t numwritten = 0;  // count of the last header write

FILE* open_header_of(const char* path) {
    FILE* file = dos::fopen(path, "rb+");
    if (!file) fatal(1, "\a\a\aError opening header of %s. Fix problem and rerun.\n\n\r", path);
    return file;
}

// Writes the header, then closes the file.
void write_header_into(FILE* file, const char* path, const uint8_t* header) {
    std::fseek(file, 0, SEEK_SET);
    numwritten = static_cast<int32_t>(std::fwrite(header, 1, HEADER_SIZE, file));
    // A buffered write only fails when it is flushed, so the flush counts too.
    if (numwritten < HEADER_SIZE || std::fflush(file) != 0)
        fatal(1, "Error saving header area on %s...possible disk full condition.\n\n\r", path);
    dos::fclose(file);
}

}  // namespace

int32_t header_bytes_written() { return numwritten; }

void adjust_header(const char* path) {
    FILE* file = open_header_of(path);

    dos::stat(path, &info);
    // The bytes from the time-constant byte on, all but the terminator.
    int32_t length = info.st_size - TIME_CONSTANT_AT - 1;

    // Signed long division, as the length was always split: for lengths
    // below 16 MiB these are simply its three low bytes, lowest first.
    int32_t high = length / 65536;
    int32_t rest = length - 65536 * high;
    sound_header[BLOCK_LENGTH_AT + 2] = static_cast<uint8_t>(high & 0xff);
    sound_header[BLOCK_LENGTH_AT + 1] = static_cast<uint8_t>((rest / 256) & 0xff);
    sound_header[BLOCK_LENGTH_AT] = static_cast<uint8_t>((rest - 256 * (rest / 256)) & 0xff);

    write_header_into(file, path, sound_header);
}

void write_header(const char* path, const uint8_t* header) { write_header_into(open_header_of(path), path, header); }
