#include "voice/admission.h"

#include <cstring>
#include <utility>

#include "platform/dos/dos.h"
#include "voice/conversion.h"
#include "voice/decoders.h"
#include "voice/recording_rate.h"
#include "voice/replace.h"
#include "voice/voice_file.h"

namespace {

uint64_t size_of(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool write_all(FILE* file, const std::vector<uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// The verdict on a file that is not taken in; its stream is closed.
admitted_file turned_away(admitted_file& admitted, admission verdict) {
    if (admitted.stream) dos::fclose(admitted.stream);
    admitted.stream = nullptr;
    admitted.verdict = verdict;
    return std::move(admitted);
}

}  // namespace

admitted_file admit_file(const std::string& name, const std::string& shown_name, taken_as purpose) {
    admitted_file admitted;
    const bool recording = purpose == taken_as::recording;
    if (!recording && (admitted.own_file = private_file_reached_by(name.c_str())))
        return turned_away(admitted, admission::editor_file);

    // A recording is only read, so a read-only one is edited in its working
    // copy; a file that could not be written is not pasted.
    admitted.stream = dos::fopen(name.c_str(), recording ? "rb" : "rb+");
    if (!admitted.stream) return turned_away(admitted, admission::unopened);
    dos::file_status status{};
    const bool measured = dos::stat(name.c_str(), &status) == 0;
    admitted.size = measured ? status.st_size : 0;
    if (recording && (!measured || admitted.size < SMALLEST_VOICE_FILE))
        return turned_away(admitted, admission::not_voice_file);
    if (recording && (admitted.own_file = editor_file_reached_by(name.c_str())))
        return turned_away(admitted, admission::editor_file);

    const uint64_t bytes = size_of(admitted.stream);
    decoded_file decoded = decode_file(admitted.stream, bytes, shown_name, recording ? 0 : recording_rate_hz());
    if (!decoded.converted) {
        // Taken as it is, a recording must fit the block's 24-bit length.
        if (recording && bytes > static_cast<uint64_t>(LARGEST_VOICE_FILE)) {
            admitted.message =
                too_many_samples(shown_name, static_cast<uint64_t>(samples_in(static_cast<int64_t>(bytes))));
            return turned_away(admitted, admission::refused);
        }
        admitted.verdict = admission::as_it_is;
        return admitted;
    }
    converted_file& conversion = decoded.conversion;
    if (conversion.unreadable) return turned_away(admitted, admission::unreadable);
    if (conversion.file.empty()) {
        admitted.message = conversion.refusal;
        return turned_away(admitted, admission::refused);
    }
    // The conversion stands in for the file from here.
    dos::fclose(admitted.stream);
    admitted.stream = nullptr;
    admitted.verdict = admission::converted;
    admitted.size = static_cast<int64_t>(conversion.file.size());
    admitted.conversion = std::move(conversion.file);
    admitted.message = conversion.note;
    admitted.rate_hz = conversion.rate_hz;
    return admitted;
}

bool make_editable_copy(admitted_file& admitted, const char* source, const char* target) {
    if (admitted.stream) dos::fclose(admitted.stream);
    admitted.stream = nullptr;
    if (admitted.verdict == admission::as_it_is) return dos::copy_file(source, target) == 0;
    if (admitted.verdict != admission::converted) return false;

    // Written as the scratch file and renamed over the target, as a copy
    // is, so that the target is never half-written.
    FILE* out = dos::create_own_file(SCRATCH_FILE, dos::read_only_file::replaced);
    if (!out) return false;
    const bool written = write_all(out, admitted.conversion);
    const bool closed = dos::fclose(out) == 0;
    if (!written || !closed ||
        (std::strcmp(target, SCRATCH_FILE) != 0 && dos::replace_file(SCRATCH_FILE, target) != 0)) {
        dos::unlink(SCRATCH_FILE);
        return false;
    }
    return true;
}

bool file_taken_byte_for_byte(const std::string& name) {
    FILE* file = dos::fopen(name.c_str(), "rb");
    if (!file) return false;
    const bool as_it_is = taken_byte_for_byte(file, size_of(file));
    dos::fclose(file);
    return as_it_is;
}

FILE* open_conversion(const admitted_file& admitted) {
    FILE* temporary = dos::tmpfile();
    if (temporary && !write_all(temporary, admitted.conversion)) {
        dos::fclose(temporary);
        return nullptr;
    }
    return temporary;
}

void show_conversion_note(const std::string& note) {
    if (!note.empty()) show_after_redraw(note.c_str());
}
