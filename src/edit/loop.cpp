/*
 * Sets the stretch the recording repeats, and puts a changed structure in place around unchanged
 * samples. `loop_box` asks for the number of plays on the status line, has `repeat_count_typed`
 * turn it into a count, and passes a changed copy of the structure to `change_structure`. That one
 * duplicates the working copy into the scratch file and hands it to `replace_working_copy` with
 * the structure given.
 */
#include "edit/loop.h"

#include <algorithm>
#include <string>

#include "edit/clip.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "voice/recording_structure.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

constexpr const char* TIMES_PROMPT = "Times to play, 1-65535, 0 endless, ENTER to abort : ";
// Room for 65535 and a digit more, which is then refused.
constexpr uint16_t TIMES_CHARACTERS = 6;

}  // namespace

std::optional<uint16_t> repeat_count_typed(const std::string& typed) {
    // At most five characters keep `std::stol` well within its range, and the digit test refuses
    // signs, blanks and points.
    if (typed.empty() || typed.size() > 5 ||
        !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const long times = std::stol(typed);
    if (times > 0xffff) return std::nullopt;
    // What is stored counts the repeats after the first playing: 1 becomes 0, 3 becomes 2, 65535
    // becomes 65534.
    return times == 0 ? voc::endless_repeat : static_cast<uint16_t>(times - 1);
}

bool change_structure(const voc::voice_structure& changed, const char* change) {
    // When the copy fails nothing has been replaced yet, so the recording keeps its old structure.
    if (dos::copy_file(WORKING_COPY, SCRATCH_FILE) != 0) {
        show_status_error(SCRATCH_WRITE_ERROR);
        return false;
    }
    replace_working_copy({.new_file = SCRATCH_FILE,
                          .delete_tested = false,
                          .reopen_failure = COULD_NOT_OPEN_WORKING_COPY,
                          .status_line = status_after_replacement::cleared,
                          .change = change,
                          .structure = &changed});
    return true;
}

void loop_box(int64_t start, int64_t end) {
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, TIMES_PROMPT);
    const std::string typed = getgrinput(STATUS_ENTRY_X, STATUS_Y, TIMES_CHARACTERS);
    clear_status_line();
    if (typed.empty()) return;
    const std::optional<uint16_t> count = repeat_count_typed(typed);
    const int64_t samples = samples_in(working_copy_size());
    // A box wholly past the last sample holds nothing to repeat.
    if (!count || start < 0 || start >= samples) {
        dos::printf("\a");
        return;
    }
    voc::voice_structure changed = recording_structure();
    // The box includes its `end`, the loop stops before its own: a box from 100 to 199 is stored
    // as 100 to 200, or less where the recording ends sooner.
    changed.loop =
        voc::voice_loop{static_cast<uint64_t>(start), static_cast<uint64_t>(std::min(end + 1, samples)), *count};
    change_structure(changed, "loop");
}
