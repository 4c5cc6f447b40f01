#include "voice/history.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/fatal.h"
#include "state/globals.h"
#include "voice/replace.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// One recording the working copy can be set back to.
struct step {
    std::string change;  // the change it stands before (undo) or after (redo)
    std::string name;    // the file name the screen showed with it
    std::string file;    // the kept working copy; empty when only the header is kept
    std::array<uint8_t, HEADER_SIZE> header{};
    int64_t bytes = 0;  // counted against the bound
};

// Oldest first; the last is the one Ctrl+Z brings back.
std::vector<step> undo_steps;
// Farthest first; the last is the one Ctrl+Y brings back.
std::vector<step> redo_steps;

history_bounds bounds = HISTORY_BOUNDS;
// The folder exists and is this run's.
bool folder_made = false;
// Names in the folder are never used twice in a run.
unsigned files_kept = 0;

// A step for the recording the screen shows now.
step step_of_shown(const std::string& change) {
    step s;
    s.change = change;
    s.name = filename;
    return s;
}

void forget(step& s) {
    if (!s.file.empty()) dos::unlink(s.file.c_str());
}

void forget_all(std::vector<step>& steps) {
    for (step& s : steps) forget(s);
    steps.clear();
}

int64_t kept_bytes() {
    int64_t total = 0;
    for (const step& s : undo_steps) total += s.bytes;
    for (const step& s : redo_steps) total += s.bytes;
    return total;
}

bool beyond_bounds() {
    return undo_steps.size() + redo_steps.size() > static_cast<std::size_t>(bounds.steps) ||
           kept_bytes() > bounds.bytes;
}

// The oldest go first: undo's, then the redo steps farthest ahead.
void keep_within_bounds() {
    while (!undo_steps.empty() && beyond_bounds()) {
        forget(undo_steps.front());
        undo_steps.erase(undo_steps.begin());
    }
    while (!redo_steps.empty() && beyond_bounds()) {
        forget(redo_steps.front());
        redo_steps.erase(redo_steps.begin());
    }
}

// Renames the closed working copy into the folder as `kept`'s file.
bool move_working_copy_into(step& kept) {
    if (!folder_made) {
        if (dos::mkdir(HISTORY_FOLDER) != 0) return false;
        folder_made = true;
    }
    kept.file = std::string(HISTORY_FOLDER) + "\\" + std::to_string(++files_kept) + ".VOC";
    if (dos::move_file(WORKING_COPY, kept.file.c_str()) != 0) {
        kept.file.clear();
        return false;
    }
    dos::file_status status;
    kept.bytes = dos::stat(kept.file.c_str(), &status) == 0 ? status.st_size : 0;
    return true;
}

// Adds a step and tells whether the bounds left it there: they take the
// oldest first, so it goes only with every other step of its side.
bool add_within_bounds(std::vector<step>& side, const step& added) {
    side.push_back(added);
    keep_within_bounds();
    return !side.empty();
}

// The open working copy's header as `kept`'s.
bool read_working_header(step& kept) {
    kept.bytes = HEADER_SIZE;
    return std::fseek(main_fptr, 0, SEEK_SET) == 0 &&
           std::fread(kept.header.data(), 1, HEADER_SIZE, main_fptr) == HEADER_SIZE;
}

// Sets the working copy back to `from`'s last step; the recording it holds
// now becomes `to`'s last.
void restore(std::vector<step>& from, std::vector<step>& to, const char* said, const char* refusal) {
    if (from.empty()) {
        dos::printf("\a");
        return;
    }
    const step wanted = from.back();
    step now = step_of_shown(wanted.change);

    if (wanted.file.empty()) {
        if (!read_working_header(now)) {
            show_status_error(refusal);
            return;
        }
        close_working_copy();
        write_header(WORKING_COPY, wanted.header.data());
    } else {
        close_working_copy();
        if (!move_working_copy_into(now)) {
            reopen_working_copy();
            show_status_error(refusal);
            return;
        }
        if (dos::rename(wanted.file.c_str(), WORKING_COPY) != 0) {
            // The kept file is gone: the working copy goes back as it was.
            if (dos::rename(now.file.c_str(), WORKING_COPY) != 0) fatal(1, "#2 Rename failed.\n\r");
            from.pop_back();
            reopen_working_copy();
            show_status_error(refusal);
            return;
        }
    }
    from.pop_back();
    add_within_bounds(to, now);

    filename = wanted.name;
    reopen_and_redraw(COULD_NOT_OPEN_WORKING_COPY);
    show_after_redraw((said + wanted.change).c_str());
}

}  // namespace

void start_history() {
    dos::remove_folder(HISTORY_FOLDER);
    static const bool removed_at_exit = std::atexit(end_history) == 0;
    (void)removed_at_exit;
}

void end_history() {
    undo_steps.clear();
    redo_steps.clear();
    if (folder_made) dos::remove_folder(HISTORY_FOLDER);
    folder_made = false;
}

void limit_history(history_bounds new_bounds) {
    bounds = new_bounds;
    keep_within_bounds();
}

replaced_copy keep_replaced_copy(const char* change) {
    forget_all(redo_steps);
    step kept = step_of_shown(change);
    if (move_working_copy_into(kept) && add_within_bounds(undo_steps, kept)) return {.gone = true, .lost = false};
    // Undoing past a change that cannot be undone would take it back too.
    forget_all(undo_steps);
    if (!kept.file.empty()) return {.gone = true, .lost = true};
    return {.gone = dos::unlink(WORKING_COPY) == 0, .lost = true};
}

void keep_replaced_header(const char* change) {
    forget_all(redo_steps);
    step kept = step_of_shown(change);
    if (!read_working_header(kept)) {
        forget_all(undo_steps);
        return;
    }
    add_within_bounds(undo_steps, kept);
}

void show_undo_lost(const char* change) {
    show_after_redraw(("Undo lost: the recording before this " + std::string(change) + " could not be kept.").c_str());
}

void undo_change() {
    restore(undo_steps, redo_steps,
            "Undone: ", "Cannot undo: the working copy could not be kept. Hit any key to continue.");
}

void redo_change() {
    restore(redo_steps, undo_steps,
            "Redone: ", "Cannot redo: the working copy could not be kept. Hit any key to continue.");
}
