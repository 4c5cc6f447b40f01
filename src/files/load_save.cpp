#include "files/load_save.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/wav_file.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/script/batch_report.h"
#include "state/globals.h"
#include "voice/admission.h"
#include "voice/history.h"
#include "voice/recording_rate.h"
#include "voice/replace.h"
#include "voice/run_ends.h"
#include "voice/sound_file.h"
#include "voice/voice_file.h"
#include "window/popup.h"
#include "window/status_line.h"
#include "window/text_entry.h"

namespace {

// Where the last save moved the working copy; empty while KDSUB.VOC exists.
std::string saved_as;

// Load tells its errors inside its own window; a key closes it with
// nothing changed.
void refuse_in_window(const grwindow& window, const std::string& message) {
    dos::printf("\a\a\a");
    setcolor(YELLOW);
    clearviewport();
    outtextxy(15, 20, message.c_str());
    wait_for_whole_key();
    remove_grwindow(window, stdscr);
}

}  // namespace

void loadfile() {
    grwindow window = create_grwindow(framed_window("Load File", 20, 150, 620, 200, YELLOW, CYAN));
    if (window_not_opened(window)) return;

    setcolor(YELLOW);
    outtextxy(10, 10, "Enter filename [.VOC] or ENTER to abort : ");
    std::string name = window_input(window, 340, 10, LONGEST_TYPED_NAME, 30);
    if (name.empty()) {
        remove_grwindow(window, stdscr);
        return;
    }
    name = dos::users_name(with_default_extension(name));

    // Copied while the window is still open, so that a copy that fails is
    // told there and leaves the working copy as it was. The copy then
    // replaces the working copy as every change does, which keeps the
    // recording before it for undo; the first recording of a start without
    // a file becomes the working copy at once, as at start-up.
    const bool first_recording = filename.empty();
    admitted_file admitted = admit_file(name, name, taken_as::recording);
    admit_at_fitting_rate(&admitted, name, name);
    std::string refusal;
    switch (admitted.verdict) {
        case admission::unopened: refusal = "Error opening " + name; break;
        case admission::not_voice_file: refusal = "Error: " + name + " is not a voice file"; break;
        // The next command would overwrite or delete it under the name on the screen.
        case admission::editor_file:
            refusal = "Error: " + std::string(admitted.own_file) + " is the editor's own file";
            break;
        case admission::refused: refusal = admitted.message; break;
        case admission::unreadable:
        case admission::as_it_is:
        case admission::converted:
            if (!make_editable_copy(admitted, name.c_str(), first_recording ? WORKING_COPY : SCRATCH_FILE))
                refusal = "Error copying " + name;
            break;
    }
    // Each refusal ends as the copy's does.
    if (!refusal.empty()) {
        refuse_in_window(window, refusal + ".  Hit any key to continue.");
        return;
    }
    remove_grwindow(window, stdscr);
    if (first_recording) {
        filename = name;
        reopen_and_redraw(COULD_NOT_OPEN_WORKING_COPY);
        note_saved();
        if (admitted.verdict == admission::converted) show_conversion_note(admitted.message);
        return;
    }

    // After a save the recording before the Load is the saved file, which
    // is the user's: undo keeps a copy of it. Without room for that, the
    // Load still happens and cannot be undone.
    if (!saved_as.empty()) dos::copy_file(saved_as.c_str(), WORKING_COPY);
    saved_as.clear();
    // Unsaved work it replaces is kept for Ctrl+R, whatever end the run takes.
    keep_work_replaced_by_load();
    replace_working_copy({.new_file = SCRATCH_FILE,
                          .delete_tested = false,
                          .reopen_failure = COULD_NOT_OPEN_WORKING_COPY,
                          .status_line = status_after_replacement::left_to_caller,
                          .change = "load",
                          .shown_name = name.c_str(),
                          .opens_file = true});
    remember_opened_rate(admitted.rate_hz);
    if (admitted.verdict == admission::converted) show_conversion_note(admitted.message);
}

replace_answer ask_before_replacing(const std::string& name) {
    FILE* existing = dos::fopen(name.c_str(), "rb+");
    if (!existing) return replace_answer::no_file;
    dos::fclose(existing);
    clear_status_line();
    // A sound file of more channels or bits loses them: the question says so.
    const std::string richer = richer_than_eight_bit_mono(name.c_str());
    const std::string loses = " holds " + richer + ": save it as 8-bit mono (Y/N)";
    const std::string question = richer.empty() ? "That file already exists. Continue to save (Y/N)"
                                                : shortened_name(name, STATUS_COLUMNS - loses.size()) + loses;
    outtextxy(STATUS_X, STATUS_Y, question.c_str());
    batch_report_asking(question);
    int answer;
    do answer = std::toupper(read_whole_key());
    while (answer != 'Y' && answer != 'N');
    batch_report_asking("");
    return answer == 'Y' ? replace_answer::yes : replace_answer::no;
}

bool saved_as_wav(const char* from, const std::string& name) {
    if (!is_wav_name(name)) return false;
    // Made into a WAV, a file taken byte for byte (a WAV whose header is
    // damaged) would lose what its bytes hold beyond the samples: the
    // recording goes back to its own file as it came.
    return std::strcmp(from, WORKING_COPY) != 0 || !dos::same_file(name.c_str(), filename.c_str()) ||
           !file_taken_byte_for_byte(name);
}

dos::save_result save_recording(const char* from, const std::string& name, replace_answer answer) {
    const dos::existing_file existing =
        answer == replace_answer::yes ? dos::existing_file::replaced : dos::existing_file::refused;
    if (!saved_as_wav(from, name)) return dos::save_file(from, name.c_str(), existing);
    if (!write_wav(from, SCRATCH_FILE, recording_rate_rounded_hz())) return dos::save_result::failed;
    const dos::save_result result = dos::save_file(SCRATCH_FILE, name.c_str(), existing);
    if (result == dos::save_result::failed) dos::unlink(SCRATCH_FILE);
    return result;
}

void savefile() {
    // The working copy may get the new name and must not be open then.
    close_working_copy();
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, "Enter filename to SAVE AS or hit ENTER to abort [.VOC] : ");
    std::string name = getgrinput(STATUS_ENTRY_X, STATUS_Y, LONGEST_TYPED_NAME, STATUS_ENTRY_WIDTH);
    if (name.empty()) {
        reopen_working_copy();
        return;
    }
    name = dos::users_name(with_default_extension(name));

    if (const char* own = editor_file_reached_by(name.c_str())) {
        show_status_error(
            ("Cannot save as " + std::string(own) + ": the editor uses that file. Hit any key to continue.").c_str());
        reopen_working_copy();
        return;
    }

    const replace_answer answer = ask_before_replacing(name);
    if (answer == replace_answer::no) {
        reopen_working_copy();
        return;
    }

    clear_status_line();
    outtextxy(STATUS_X, STATUS_Y, "Now saving file...");
    // A WAV is written from the working copy, which stays.
    const bool as_wav = saved_as_wav(WORKING_COPY, name);
    const dos::save_result result = save_recording(WORKING_COPY, name, answer);
    const bool moved = !as_wav && result != dos::save_result::failed;
    // Saved but not known to be on the disk: said to be an error, though
    // the recording is under the name now and no longer in the working copy.
    if (moved) saved_as = name;
    clear_status_line();
    if (result == dos::save_result::saved) {
        note_saved();
        outtextxy(STATUS_X, STATUS_Y, "Done saving file.");
        dos::sleep(3);
    } else {
        outtextxy(STATUS_X, STATUS_Y, "Error saving file.");
        dos::sleep(2);
    }
    clear_status_line();
    dos::sleep(2);
    if (!moved) reopen_working_copy();
}

bool ensure_working_copy() {
    // Before the first Load of a start without a file there is none to make.
    if (filename.empty()) return false;
    if (saved_as.empty()) return true;
    // The saved file holds the recording the screen shows.
    if (dos::copy_file(saved_as.c_str(), WORKING_COPY) != 0) {
        show_status_error(("Error copying " + saved_as + " to KDSUB.VOC.  Hit any key to continue.").c_str());
        return false;
    }
    reopen_working_copy();
    saved_as.clear();
    return true;
}
