/*
 * Puts a finished voice file in the working copy's place and redraws the screen from it, or
 * redraws from what the history brought back. Both paths meet in reopen_and_redraw, and messages
 * wait until after it because it clears the screen. The result of close_new_file tells whether a
 * written file may go on to replace_working_copy or belongs in discard_new_file.
 */
#include "voice/replace.h"

#include "platform/base/numeric.h"
#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/bring_back.h"
#include "voice/draw_sound.h"
#include "voice/history.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

void replace_working_copy(const replacement_variant& variant) {
    close_working_copy();

    // On the disk before it takes the working copy's name, so that a power
    // cut leaves the old recording or the new one, never a part of it.
    dos::flush_file(variant.new_file);
    // Copied first, because the next call is given the name to show from now on and the message
    // below must give the old one.
    const std::string name_before = filename;
    const replaced_copy replaced = keep_replaced_copy(variant.change, variant.opens_file, variant.shown_name);
    if (!replaced.gone && variant.delete_tested) fatal(1, "#1 update of %s failed.\n\r", name_before.c_str());
    // In one step over the old one, which the history holds by another name.
    if (dos::replace_file(variant.new_file, WORKING_COPY) != 0) fatal(1, "#2 Rename failed.\n\r");
    dos::flush_folder_of(WORKING_COPY);
    // Set after the rename, since the structure is cut to the working copy's samples, which must
    // be the new ones by now. Without one from the variant, the current structure goes in again
    // for that cut.
    set_recording_structure(variant.structure ? *variant.structure : recording_structure());
    record_history();

    reopen_and_redraw(variant.reopen_failure);

    switch (variant.status_line) {
        case status_after_replacement::done_for_two_seconds: show_after_redraw("Done."); break;
        case status_after_replacement::cleared: clear_status_line(); break;
        case status_after_replacement::left_to_caller: break;
    }
    if (replaced.lost) show_undo_lost(variant.change);
    show_keeping_notes();
}

void reopen_and_redraw(const std::string& reopen_failure, typed_keys keys) {
    if (!open_working_copy()) fatal(1, "%s", reopen_failure.c_str());
    cleardevice();
    draw_sound(keys);
}

void show_undo_lost(const char* change) {
    show_note_after_redraw(
        ("Undo lost: the recording before this " + std::string(change) + " could not be kept.").c_str());
}

namespace {

void show_restored(const restored_recording& restored) {
    if (!restored.restored) return;
    // Keys typed meanwhile wait: five Ctrl+Z typed fast undo five changes.
    reopen_and_redraw(COULD_NOT_OPEN_WORKING_COPY, typed_keys::kept);
    show_note_after_redraw(restored.message.c_str());
    if (restored.undo_lost) show_undo_lost("recovery");
    show_keeping_notes();
}

}  // namespace

void undo_change() { show_restored(undo_step()); }

void redo_change() { show_restored(redo_step()); }

void recover_kept() { show_restored(recovery_step()); }

void show_keeping_notes() {
    // Each note holds the screen for two seconds, so three take six.
    for (const std::string& note : take_keeping_notes()) show_after_redraw(note.c_str());
}

void show_after_redraw(const char* message) {
    clear_status_line();
    moveto(STATUS_X, STATUS_Y);
    outtext(message);
    dos::sleep(2);
    clear_status_line();
}

void show_note_after_redraw(const char* message) {
    clear_status_line();
    moveto(STATUS_X, STATUS_Y);
    outtext(message);
    console_pause_until_key(2);
    clear_status_line();
}

// Each later step makes its call first and tests complete last: with the operands swapped, one
// failure would short-circuit past dos::fclose and leave the file open. ferror also catches a
// write that failed before this function was called.
bool close_new_file(FILE* file, bool write_terminator) {
    bool complete = !write_terminator || std::fputc(0, file) != EOF;
    complete = std::fflush(file) == 0 && complete;
    complete = !std::ferror(file) && complete;
    return dos::fclose(file) == 0 && complete;
}

void discard_new_file(const char* path, const char* message) {
    dos::unlink(path);
    show_status_error(message);
}
