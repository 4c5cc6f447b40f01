#include "voice/history.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/kept_record.h"
#include "voice/kept_work.h"
#include "voice/private_folder.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"
#include "window/status_line.h"

namespace {

using step = kept_step;

// Oldest first; the last is the one Ctrl+Z brings back.
std::vector<step> undo_steps;
// Farthest first; the last is the one Ctrl+Y brings back.
std::vector<step> redo_steps;

history_bounds bounds = HISTORY_BOUNDS;
// This run's folder in the private folder, once it has one.
std::string run_folder;
// Names in the folder are never used twice in a run.
unsigned files_kept = 0;
// The recording shown, the one last opened, loaded or saved, and the last
// number handed out.
uint64_t current_state = 0, saved_state = 0, last_state = 0;
int64_t last_change_time = 0;
std::string absorbed_folder;
// Files no step names any more: they go once the record says so.
std::vector<std::string> dropped_files;

bool make_run_folder() {
    if (!run_folder.empty()) return true;
    run_folder = make_run_folder_after_others();
    return !run_folder.empty();
}

// A step for the recording the screen shows now.
step step_of_shown(const std::string& change) {
    step s;
    s.change = change;
    s.name = filename;
    s.state = current_state;
    return s;
}

void forget(step& s) {
    if (!s.file.empty()) dropped_files.push_back(in_run(run_folder, s.file));
}

void forget_all(std::vector<step>& steps) {
    for (step& s : steps) forget(s);
    steps.clear();
}

int64_t run_bytes() { return bytes_of(undo_steps) + bytes_of(redo_steps); }

bool beyond_bounds() {
    return undo_steps.size() + redo_steps.size() > static_cast<std::size_t>(bounds.steps) ||
           run_bytes() + kept_work_bytes() > bounds.bytes;
}

// The oldest go first: kept recordings' steps, then this run's undo
// steps, then the redo steps farthest ahead.
void keep_within_bounds() {
    trim_kept_work(bounds.bytes - run_bytes());
    while (!undo_steps.empty() && beyond_bounds()) {
        forget(undo_steps.front());
        undo_steps.erase(undo_steps.begin());
    }
    while (!redo_steps.empty() && beyond_bounds()) {
        forget(redo_steps.front());
        redo_steps.erase(redo_steps.begin());
    }
}

std::string new_file_name() { return std::to_string(++files_kept) + ".VOC"; }

// Keeps the closed working copy in the run's folder as `kept`'s file: by a
// second name, so that KDSUB.VOC stays until the new one takes its place;
// by a rename where the file system has no hard links. Flushed first, so
// that what the history holds is on the disk.
bool keep_working_copy_as(step& kept) {
    if (!make_run_folder()) return false;
    const std::string name = new_file_name();
    const std::string path = in_run(run_folder, name);
    dos::flush_file(WORKING_COPY);
    if (dos::link_file(WORKING_COPY, path.c_str()) != 0 && dos::move_file(WORKING_COPY, path.c_str()) != 0)
        return false;
    dos::flush_folder_of(path.c_str());
    kept.file = name;
    dos::file_status status;
    kept.bytes = dos::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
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

// The new working copy of a change, the one after it.
void changed() {
    current_state = ++last_state;
    last_change_time = std::time(nullptr);
}

// Puts `path` in place of the working copy in one rename, and flushes the
// folder.
bool put_in_place(const std::string& path) {
    if (dos::replace_file(path.c_str(), WORKING_COPY) != 0) return false;
    dos::flush_folder_of(WORKING_COPY);
    dos::flush_folder_of(path.c_str());
    return true;
}

// Sets the working copy back to `from`'s last step; the recording it holds
// now becomes `to`'s last.
restored_recording restore(std::vector<step>& from, std::vector<step>& to, const char* said, const char* refusal) {
    if (from.empty()) {
        dos::printf("\a");
        return {};
    }
    const step wanted = from.back();
    step now = step_of_shown(wanted.change);

    if (wanted.file.empty()) {
        if (!read_working_header(now)) {
            show_status_error(refusal);
            return {};
        }
        close_working_copy();
        write_header(WORKING_COPY, wanted.header.data());
        dos::flush_file(WORKING_COPY);
    } else {
        close_working_copy();
        if (!keep_working_copy_as(now)) {
            reopen_working_copy();
            show_status_error(refusal);
            return {};
        }
        if (!put_in_place(in_run(run_folder, wanted.file))) {
            // The kept file is gone: the working copy goes back as it was.
            if (!file_exists(WORKING_COPY) && dos::rename(in_run(run_folder, now.file).c_str(), WORKING_COPY) != 0)
                fatal(1, "#2 Rename failed.\n\r");
            if (file_exists(WORKING_COPY)) dos::unlink(in_run(run_folder, now.file).c_str());
            from.pop_back();
            reopen_working_copy();
            record_history();
            show_status_error(refusal);
            return {};
        }
    }
    from.pop_back();
    add_within_bounds(to, now);
    current_state = wanted.state;
    last_change_time = std::time(nullptr);

    filename = wanted.name;
    record_history();
    return {.restored = true, .message = said + wanted.change, .undo_lost = false};
}

kept_record record_of_run() {
    kept_record record;
    record.name = filename;
    record.time = last_change_time;
    record.state = current_state;
    record.saved = saved_state;
    record.absorbed = absorbed_folder;
    record.undo = undo_steps;
    record.redo = redo_steps;
    return record;
}

}  // namespace

void limit_history(history_bounds new_bounds) {
    bounds = new_bounds;
    keep_within_bounds();
    record_history();
}

replaced_copy keep_replaced_copy(const char* change, bool opened) {
    forget_all(redo_steps);
    step kept = step_of_shown(change);
    changed();
    if (opened) saved_state = current_state;
    if (keep_working_copy_as(kept) && add_within_bounds(undo_steps, kept)) return {.gone = true, .lost = false};
    // Undoing past a change that cannot be undone would take it back too.
    forget_all(undo_steps);
    if (!kept.file.empty()) return {.gone = true, .lost = true};
    return {.gone = dos::unlink(WORKING_COPY) == 0, .lost = true};
}

void keep_replaced_header(const char* change) {
    forget_all(redo_steps);
    step kept = step_of_shown(change);
    changed();
    if (!make_run_folder() || !read_working_header(kept)) {
        forget_all(undo_steps);
        return;
    }
    add_within_bounds(undo_steps, kept);
}

void record_history() {
    // A run with nothing unsaved needs no folder of its own yet.
    if (run_folder.empty() && (current_state == saved_state || !make_run_folder())) return;
    if (!write_record(run_folder, record_of_run())) return;
    if (dropped_files.empty()) return;
    for (const std::string& file : dropped_files) dos::unlink(file.c_str());
    dropped_files.clear();
    dos::flush_folder_of(in_run(run_folder, RECORD_NAME).c_str());
}

void note_saved() {
    saved_state = current_state;
    if (!run_folder.empty()) record_history();
}

bool history_unsaved() { return current_state != saved_state; }

restored_recording undo_step() {
    return restore(undo_steps, redo_steps,
                   "Undone: ", "Cannot undo: the working copy could not be kept. Hit any key to continue.");
}

restored_recording redo_step() {
    return restore(redo_steps, undo_steps,
                   "Redone: ", "Cannot redo: the working copy could not be kept. Hit any key to continue.");
}

void take_in_kept_run(const kept_run& run, bool keep_undo, const char* recording) {
    // Below the step back to what was shown: Ctrl+Z first walks back
    // through the kept recording's own changes.
    std::vector<step> absorbed_undo;
    bool whole = keep_undo;
    // Its recordings get numbers of this run, the same one for the same.
    std::map<uint64_t, uint64_t> numbers;
    for (const auto* side : {&run.record.undo, &run.record.redo}) {
        for (step s : *side) {
            if (!s.file.empty()) {
                const std::string name = new_file_name();
                const std::string from = in_run(run.folder, s.file), to = in_run(run_folder, name);
                dos::flush_file(from.c_str());
                if (dos::link_file(from.c_str(), to.c_str()) != 0 && dos::copy_file(from.c_str(), to.c_str()) != 0) {
                    whole = false;
                    continue;
                }
                s.file = name;
            }
            const auto number = numbers.try_emplace(s.state, last_state + 1);
            if (number.second) ++last_state;
            s.state = number.first->second;
            (side == &run.record.undo ? absorbed_undo : redo_steps).push_back(s);
        }
    }
    if (whole)
        undo_steps.insert(undo_steps.end(), absorbed_undo.begin(), absorbed_undo.end());
    else
        forget_all(absorbed_undo);
    dos::flush_folder_of(in_run(run_folder, RECORD_NAME).c_str());
    dos::flush_file(recording);
    if (!put_in_place(recording)) fatal(1, "#2 Rename failed.\n\r");
    filename = run.record.name;
    absorbed_folder = run.folder;
    keep_within_bounds();
    record_history();
}

void begin_history() {
    undo_steps.clear();
    redo_steps.clear();
    dropped_files.clear();
    run_folder.clear();
    absorbed_folder.clear();
    files_kept = 0;
    current_state = saved_state = last_state = 0;
}

const std::string& history_run_folder() { return run_folder; }

void drop_history() {
    undo_steps.clear();
    redo_steps.clear();
    if (!run_folder.empty()) dos::remove_folder(in_private(run_folder).c_str());
    run_folder.clear();
}
