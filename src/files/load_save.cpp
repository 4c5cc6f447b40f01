#include "files/load_save.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "files/wav_file.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/script/batch_report.h"
#include "state/globals.h"
#include "voice/admission.h"
#include "voice/block_writer.h"
#include "voice/conversion.h"
#include "voice/history.h"
#include "voice/recording_rate.h"
#include "voice/recording_structure.h"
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

// The one-block file `from` written as the blocks of `structure`
// (voice/block_writer.h) to `to`, a new file of the editor's own; false,
// with nothing left there, when a read or a write fell short.
bool write_with_structure(const char* from, const char* to, const voc::voice_structure& structure) {
    FILE* in = dos::fopen(from, "rb");
    if (!in) return false;
    std::vector<uint8_t> one_block;
    uint8_t chunk[64 * 1024];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        one_block.insert(one_block.end(), chunk, chunk + got);
    const bool read = !std::ferror(in) && one_block.size() > static_cast<std::size_t>(HEADER_SIZE);
    dos::fclose(in);
    if (!read) return false;
    const std::vector<uint8_t> blocks = voice_file_with_structure(
        std::span<const uint8_t, HEADER_SIZE>(one_block.data(), HEADER_SIZE),
        std::span(one_block).subspan(HEADER_SIZE, one_block.size() - HEADER_SIZE - 1), structure);
    FILE* out = dos::create_own_file(to, dos::read_only_file::replaced);
    if (!out) return false;
    const bool written = std::fwrite(blocks.data(), 1, blocks.size(), out) == blocks.size();
    if (!close_new_file(out, false) || !written) {
        dos::unlink(to);
        return false;
    }
    return true;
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
    const std::string note = admitted.verdict == admission::converted ? admitted.message : "";
    if (first_recording) {
        filename = name;
        set_recording_structure(std::move(admitted.structure));
        reopen_and_redraw(COULD_NOT_OPEN_WORKING_COPY);
        note_saved();
        remember_opened_file(admitted.format, note);
        show_conversion_note(note);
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
                          .opens_file = true,
                          .structure = &admitted.structure});
    remember_opened_rate(admitted.rate_hz);
    remember_opened_file(admitted.format, note);
    show_conversion_note(note);
}

replace_answer ask_before_replacing(const std::string& name) {
    FILE* existing = dos::fopen(name.c_str(), "rb+");
    if (!existing) return replace_answer::no_file;
    dos::fclose(existing);
    clear_status_line();
    // A sound file of more channels or bits loses them, a voice file of
    // blocks what its blocks held beyond one loop of 8-bit mono at one rate:
    // the question says so.
    std::string richer = richer_than_eight_bit_mono(name.c_str());
    if (richer.empty()) richer = lost_from_blocks(name.c_str());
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

bool save_moves_file(const char* from, const std::string& name, const voc::voice_structure& structure) {
    return !saved_as_wav(from, name) && structure.empty();
}

dos::save_result save_recording(const char* from, const std::string& name, replace_answer answer,
                                const voc::voice_structure& structure) {
    const dos::existing_file existing =
        answer == replace_answer::yes ? dos::existing_file::replaced : dos::existing_file::refused;
    if (save_moves_file(from, name, structure)) return dos::save_file(from, name.c_str(), existing);
    const bool written = saved_as_wav(from, name)
                             ? write_wav(from, SCRATCH_FILE, recording_rate_rounded_hz(), structure)
                             : write_with_structure(from, SCRATCH_FILE, structure);
    if (!written) return dos::save_result::failed;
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
    // A WAV, or the blocks of a structure, are written from the working
    // copy, which stays.
    const bool moved_away = save_moves_file(WORKING_COPY, name, recording_structure());
    const dos::save_result result = save_recording(WORKING_COPY, name, answer, recording_structure());
    const bool moved = moved_away && result != dos::save_result::failed;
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
