/*
 * Decides whether a named file can be taken in, and makes the copy that is then edited or pasted.
 * admit_file runs the checks and leaves either an open stream, for a file taken as it is, or a
 * conversion held in memory. A recording refused for its length can go on to
 * admit_at_fitting_rate, which turns the same admitted_file into a converted one if the user
 * agrees. make_editable_copy or open_conversion then puts the result on disk, so they need the
 * verdict and data that the earlier steps left.
 */
#include "voice/admission.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/base/numeric.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/script/batch_report.h"
#include "voice/conversion.h"
#include "voice/decoders.h"
#include "voice/recording_rate.h"
#include "voice/replace.h"
#include "voice/resampler.h"
#include "voice/sound_file.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// Leaves the stream positioned at its end. A failed seek or tell counts as an empty file.
uint64_t size_of(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// The flush makes an error in buffered data show up here and not at a later close.
bool write_all(FILE* file, const std::vector<uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// The verdict on a file that is not taken in; its stream is closed.
admitted_file turned_away(admitted_file& admitted, admission verdict) {
    // Closing and clearing go together, so that no later step closes the stream a second time. The
    // caller's object is moved from and must not be used afterwards.
    if (admitted.stream) dos::fclose(admitted.stream);
    admitted.stream = nullptr;
    admitted.verdict = verdict;
    return std::move(admitted);
}

}  // namespace

admitted_file admit_file(const std::string& name, const std::string& shown_name, taken_as purpose) {
    admitted_file admitted;
    const bool recording = purpose == taken_as::recording;
    // The assignment is also the test: own_file stays null unless the name reaches a private file.
    if (!recording && (admitted.own_file = private_file_reached_by(name.c_str())))
        return turned_away(admitted, admission::editor_file);

    // A recording is only read, so a read-only one is edited in its working
    // copy; a file that could not be written is not pasted.
    admitted.stream = dos::fopen(name.c_str(), recording ? "rb" : "rb+");
    if (!admitted.stream) return turned_away(admitted, admission::unopened);
    dos::file_status status{};
    const bool measured = dos::stat(name.c_str(), &status) == 0;
    // A paste goes on with size 0 when its status cannot be read; a recording is turned away by
    // the next check.
    admitted.size = measured ? status.st_size : 0;
    if (recording && (!measured || admitted.size < SMALLEST_VOICE_FILE))
        return turned_away(admitted, admission::not_voice_file);
    if (recording && (admitted.own_file = editor_file_reached_by(name.c_str())))
        return turned_away(admitted, admission::editor_file);

    const uint64_t bytes = size_of(admitted.stream);
    // Only a paste has a rate to match, that of the recording it goes into; a recording passes 0.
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
    // Tested before the empty conversion, so that a read failure is not reported as a refusal.
    if (conversion.unreadable) return turned_away(admitted, admission::unreadable);
    if (conversion.file.empty()) {
        admitted.message = conversion.refusal;
        // These two values let admit_at_fitting_rate work out its offer after the stream has been
        // closed.
        admitted.frames_beyond_block = conversion.frames_beyond_block;
        admitted.rate_hz = conversion.rate_hz;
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
    admitted.format = std::move(conversion.format);
    admitted.structure = std::move(conversion.structure);
    return admitted;
}

double fitting_byte_rate_hz(uint64_t frames, uint32_t rate_hz) {
    // Counts down from 255 and returns the first rate that fits, which is the highest as long as
    // byte_rate_hz rises with the byte. Rates not below the file's own are passed over, since they
    // could not shorten it.
    for (int time_constant = 255; time_constant >= 0; --time_constant) {
        const double rate = byte_rate_hz(static_cast<uint8_t>(time_constant));
        if (rate < rate_hz &&
            resampled_length(static_cast<std::size_t>(frames), rate_hz, rate) <= static_cast<std::size_t>(MOST_SAMPLES))
            return rate;
    }
    return 0;
}

// Works on what admit_file left after a refusal: the frame count and the rate. The verdict and the
// conversion are replaced only once the second conversion has succeeded, so every earlier return
// leaves the refusal standing.
bool admit_at_fitting_rate(admitted_file* admitted, const std::string& name, const std::string& shown_name) {
    // A batch asks nothing: the file fails as too long.
    if (batch_reporting() || admitted->verdict != admission::refused || admitted->frames_beyond_block == 0)
        return false;
    const double rate = fitting_byte_rate_hz(admitted->frames_beyond_block, admitted->rate_hz);
    if (rate == 0) return false;
    const std::string question = shown_name + " holds " + with_thousands(admitted->frames_beyond_block) +
                                 " samples at " + with_thousands(admitted->rate_hz) + " Hz: open it at " +
                                 with_thousands(std::lround(rate)) + " Hz? (Y/N)";
    // Asked on the status line, also from inside Load's window.
    const int colour = getcolor();
    // The caller's viewport is saved because the status line is addressed in whole-screen
    // coordinates, while the caller may be drawing inside a window of its own.
    viewporttype window;
    getviewsettings(&window);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, question.c_str());
    int answer;
    // Either case of Y or N is accepted; other keys are ignored and the question stays up.
    do answer = std::toupper(read_whole_key());
    while (answer != 'Y' && answer != 'N');
    clear_status_line();
    setcolor(colour);
    // Restored before the answer is acted on, so that both outcomes return with the caller's
    // drawing state intact.
    setviewport(window.left, window.top, window.right, window.bottom, window.clip);
    if (answer == 'N') return false;

    // admit_file closed its stream when it refused the file, so the file is opened again by name
    // and may fail to open now.
    FILE* stream = dos::fopen(name.c_str(), "rb");
    if (!stream) return false;
    converted_file conversion = convert_sound_stream_at(stream, admitted->frames_beyond_block, shown_name, rate);
    dos::fclose(stream);
    if (conversion.file.empty()) {
        // A refusal from this second attempt replaces the first message, so the user is told the
        // latest reason.
        if (!conversion.refusal.empty()) admitted->message = conversion.refusal;
        return false;
    }
    admitted->verdict = admission::converted;
    admitted->size = static_cast<int64_t>(conversion.file.size());
    admitted->conversion = std::move(conversion.file);
    admitted->message = conversion.note;
    admitted->rate_hz = conversion.rate_hz;
    admitted->format = std::move(conversion.format);
    admitted->structure = std::move(conversion.structure);
    return true;
}

// The source is read only for a file taken as it is; a conversion is written from memory. With
// other verdicts there is nothing to copy, and the result is false.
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
    // Closed even when the write failed, and its result is kept, since closing can also report a
    // write error.
    const bool closed = dos::fclose(out) == 0;
    if (!written || !closed ||
        (std::strcmp(target, SCRATCH_FILE) != 0 && dos::replace_file(SCRATCH_FILE, target) != 0)) {
        // Whichever step failed, the scratch file is removed so that no partial conversion stays
        // behind. When the target is the scratch file itself, the rename is skipped and writing it
        // was the whole job.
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
    // A failed write closes the temporary file, which also deletes it. If none could be created,
    // the null pointer is returned as it is.
    if (temporary && !write_all(temporary, admitted.conversion)) {
        dos::fclose(temporary);
        return nullptr;
    }
    return temporary;
}

void show_conversion_note(const std::string& note) {
    if (!note.empty()) show_note_after_redraw(note.c_str());
}
