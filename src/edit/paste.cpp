#include "edit/paste.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "edit/clip.h"
#include "edit/marker.h"
#include "edit/selection.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/admission.h"
#include "voice/recording_structure.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

// The name typed last, kept from one P to the next.
std::string pastename;

constexpr const char* MARK_PROMPT = "Move to BEG. Hit spacebar when done or Q to quit. R changes Keyboard rate";

void show_paste_point(mark) { show_marker_title(marked_position(mark::paste)); }

}  // namespace

void paste() {
    int step;
    if (!mark_line(mark::paste, MARK_PROMPT, step, show_paste_point)) return;

    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, "Enter name of file to PASTE to or ENTER to abort [.VOC] >");
    pastename = getgrinput(STATUS_ENTRY_X, STATUS_Y, LONGEST_TYPED_NAME, STATUS_ENTRY_WIDTH);

    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, "Now pasting file...");
    if (!pastename.empty()) pastefile(pastename, marked_position(mark::paste));
    clear_status_line();
}

void pastefile(std::string& name, int64_t position) {
    name = dos::users_name(with_default_extension(name));

    // The scratch file is emptied before the paste file is read.
    admitted_file admitted = admit_file(name, name, taken_as::paste);
    FILE* pasted = admitted.stream;
    switch (admitted.verdict) {
        case admission::editor_file:
            show_status_error(("Cannot paste " + std::string(admitted.own_file) +
                               ": the editor uses that file. Hit any key to continue.")
                                  .c_str());
            return;
        case admission::unopened:
        case admission::unreadable: show_status_error("Error opening paste file. Hit any key to continue."); return;
        case admission::refused: show_status_error((admitted.message + ". Hit any key to continue.").c_str()); return;
        case admission::converted:
            pasted = open_conversion(admitted);
            if (!pasted) {
                show_status_error("Error opening tmp file. Disk Full? Hit any key to continue.");
                return;
            }
            break;
        case admission::not_voice_file:  // a recording's refusal only
        case admission::as_it_is: break;
    }
    const int64_t pasted_samples = samples_in(admitted.size);

    // Nothing goes in at a position past the terminator.
    const int64_t samples = samples_in(working_copy_size());
    if (position <= samples && samples + std::max<int64_t>(pasted_samples, 0) > MOST_SAMPLES) {
        dos::fclose(pasted);
        show_status_error(("Too large to paste: one block holds " + std::to_string(MOST_SAMPLES) +
                           " samples. Hit any key to continue.")
                              .c_str());
        return;
    }

    FILE* scratch = dos::create_own_file(SCRATCH_FILE, dos::read_only_file::replaced);
    if (!scratch) {
        dos::fclose(pasted);
        show_status_error("Error opening tmp file. Disk Full? Hit any key to continue.");
        return;
    }

    write_new_header(scratch);
    std::fseek(main_fptr, HEADER_SIZE, SEEK_SET);
    std::fseek(pasted, HEADER_SIZE, SEEK_SET);

    // The paste file's header and its last byte, the terminator, are not
    // pasted; a file shorter than its size said gives what it holds.
    int64_t before = 0, inserted = 0;
    bool taken = position < 0 || copy_bytes(main_fptr, position, scratch, &before);
    // It goes in before the sample at the position, when there is one.
    if (taken && position >= 0 && before == position) {
        const int next = std::getc(main_fptr);
        if (next != EOF) {
            std::ungetc(next, main_fptr);
            taken = copy_bytes(pasted, std::max<int64_t>(pasted_samples, 0), scratch, &inserted);
        }
    }
    taken = taken && copy_bytes(main_fptr, INT64_MAX, scratch);
    dos::fclose(pasted);
    if (!close_scratch_file(scratch, taken)) return;
    adjust_header(SCRATCH_FILE);

    // What stood from the position on moves on with the samples; the
    // pasted file's own structure is not taken in.
    voc::voice_structure moved = recording_structure();
    if (inserted > 0) insert_stretch(moved, static_cast<uint64_t>(position), static_cast<uint64_t>(inserted));
    // The replacement's cleared status line is the last thing a paste shows.
    replace_working_copy({.new_file = SCRATCH_FILE,
                          .delete_tested = true,
                          .reopen_failure = COULD_NOT_OPEN_WORKING_COPY,
                          .status_line = status_after_replacement::cleared,
                          .change = "paste",
                          .structure = &moved});
    if (admitted.verdict == admission::converted) show_conversion_note(admitted.message);
}
