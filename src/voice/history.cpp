#include "voice/history.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/kept_record.h"
#include "voice/kept_work.h"
#include "voice/private_folder.h"
#include "voice/recording_structure.h"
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
// This run's folder once it has one, the private folder that holds it,
// and the private folders it could not be made in.
std::string run_folder, run_private_folder;
std::vector<std::string> unusable_private_folders;
// Names in the folder are never used twice in a run.
unsigned files_kept = 0;
// The recording shown, the one last opened, loaded or saved, and the last
// number handed out.
uint64_t current_state = 0, saved_state = 0, last_state = 0;
int64_t last_change_time = 0;
std::string absorbed_folder;
// Files no step names any more: they go once the record says so.
std::vector<std::string> dropped_files;
// A command's record is on the disk, the one it replaced set aside until
// its new working copy is in place.
bool command_recorded = false;
// Whether the working copy is one a command of the history put in place,
// flushed before it took the name; one made by a copy (at start-up, from a
// saved file) is not on the disk yet.
bool working_copy_flushed = false;
std::vector<std::string> keeping_notes;
bool told_kept_elsewhere = false, told_cannot_keep = false;

void tell_cannot_keep() {
    if (told_cannot_keep) return;
    told_cannot_keep = true;
    keeping_notes.push_back("Unsaved work cannot be kept: save it with S");
}

void tell_kept_elsewhere() {
    if (told_kept_elsewhere) return;
    told_kept_elsewhere = true;
    constexpr std::string_view head = "Work kept in ", tail = ": KDUNDO.$$$ cannot be written.";
    keeping_notes.push_back(std::string(head) +
                            shortened_name(fallback_folder_shown(), STATUS_COLUMNS - head.size() - tail.size()) +
                            std::string(tail));
}

kept_record record_of_run() {
    kept_record record;
    record.name = filename;
    record.folder = working_folder();
    record.time = last_change_time;
    record.state = current_state;
    record.saved = saved_state;
    record.absorbed = absorbed_folder;
    record.undo = undo_steps;
    record.redo = redo_steps;
    return record;
}

// In the folder's own private folder, or where that cannot be written, in
// the state's. A run folder made once there is unsaved work (an earlier
// change could not be kept) records it first, so that the change to come
// has a record to set aside.
bool make_run_folder() {
    if (!run_folder.empty()) return true;
    for (const std::string& candidate : {std::string(HISTORY_FOLDER), fallback_private_folder()}) {
        if (std::find(unusable_private_folders.begin(), unusable_private_folders.end(), candidate) !=
            unusable_private_folders.end())
            continue;
        // A folder of that name that is not the editor's, or cannot be read, is left alone.
        const bool left_alone = candidate == HISTORY_FOLDER &&
                                own_private_folder_state() != own_private_folder::absent &&
                                own_private_folder_state() != own_private_folder::editors;
        run_folder = left_alone ? std::string() : make_run_folder_in(candidate);
        if (!run_folder.empty()) {
            run_private_folder = candidate;
            break;
        }
        unusable_private_folders.push_back(candidate);
    }
    if (run_folder.empty()) {
        tell_cannot_keep();
        return false;
    }
    if (run_private_folder != HISTORY_FOLDER) tell_kept_elsewhere();
    if (current_state != saved_state) write_record(run_folder, record_of_run());
    return true;
}

// A run folder whose first file could not be kept: its private folder
// cannot be written (a full disk), and the next one is tried.
void abandon_run_folder() {
    dos::remove_folder(run_folder.c_str());
    unusable_private_folders.push_back(run_private_folder);
    remove_private_folder_if_empty(run_private_folder);
    run_folder.clear();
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
    if (s.file.empty()) return;
    dropped_files.push_back(in_folder(run_folder, s.file));
    // The recording's structure, kept beside it.
    dropped_files.push_back(structure_file_of(dropped_files.back()));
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

// Keeps the closed working copy in the run's folder as `kept`'s file, by a
// second name or a copy, so that KDSUB.VOC stays until the new one takes
// its place, and on the disk first.
bool keep_working_copy_as(step& kept) {
    // Deleted from outside: no private folder is to blame.
    if (!file_exists(WORKING_COPY)) return false;
    if (!working_copy_flushed) dos::flush_file(WORKING_COPY);
    for (;;) {
        const bool fresh = run_folder.empty();
        if (!make_run_folder()) return false;
        const std::string name = new_file_name();
        const std::string path = in_folder(run_folder, name);
        if (keep_file_as(WORKING_COPY, path.c_str()) == 0) {
            kept.file = name;
            dos::file_status status;
            kept.bytes = dos::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
            return true;
        }
        if (!fresh) return false;
        abandon_run_folder();
    }
}

// Adds a step and tells whether the bounds left it there: they take the
// oldest first, so it goes only with every other step of its side.
bool add_within_bounds(std::vector<step>& side, const step& added) {
    side.push_back(added);
    keep_within_bounds();
    return !side.empty();
}

step_place last_of(const std::vector<step>& side) {
    return {.side = &side == &undo_steps ? record_side::undo : record_side::redo, .index = side.size() - 1};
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

// Before the rename or the rewrite that makes a command's new working copy:
// the record says what comes, the one it replaces set aside, and
// `replaced` is the step that holds what is shown now. With none, nothing
// on the disk would hold it, and no record may name the working copy
// until the new one is in place.
void record_before_change(step_place replaced) {
    if (run_folder.empty()) return;
    const std::string record = in_folder(run_folder, RECORD_NAME);
    const std::string set_aside = in_folder(run_folder, REPLACED_RECORD_NAME);
    if (replaced.side == record_side::none) {
        dos::unlink(record.c_str());
        return;
    }
    // With no record yet, an empty one stands for none: the folder's flush
    // that ends the record's writing puts either on the disk.
    if (!file_exists(record) || dos::replace_file(record.c_str(), set_aside.c_str()) != 0) {
        FILE* none = dos::fopen(set_aside.c_str(), "wb");
        if (none) dos::fclose(none);
    }
    kept_record coming = record_of_run();
    coming.replaced = replaced;
    if (write_record(run_folder, coming)) {
        command_recorded = true;
        return;
    }
    dos::unlink(set_aside.c_str());
    dos::unlink(record.c_str());
    tell_cannot_keep();
}

// A command that could not put its new working copy in place: the record
// set aside holds again.
void cancel_recorded_command() {
    if (!command_recorded) return;
    command_recorded = false;
    restore_replaced_record(run_folder);
}

// Puts `path` in place of the working copy in one rename, and flushes the
// folder.
bool put_in_place(const std::string& path) {
    if (dos::replace_file(path.c_str(), WORKING_COPY) != 0) return false;
    dos::flush_folder_of(WORKING_COPY);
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
    if (wanted.file.empty() ? !read_working_header(now) : !file_exists(in_folder(run_folder, wanted.file))) {
        // A kept file gone from the disk cannot come back.
        if (!wanted.file.empty()) {
            from.pop_back();
            record_history();
        }
        show_status_error(refusal);
        return {};
    }
    close_working_copy();
    if (!wanted.file.empty() && !keep_working_copy_as(now)) {
        reopen_working_copy();
        show_status_error(refusal);
        return {};
    }
    const uint64_t state_before = current_state;
    const std::string name_before = filename;
    from.pop_back();
    const bool now_kept = add_within_bounds(to, now);
    current_state = wanted.state;
    last_change_time = std::time(nullptr);
    filename = wanted.name;
    record_before_change(now_kept ? last_of(to) : step_place{});

    if (wanted.file.empty()) {
        write_header(WORKING_COPY, wanted.header.data());
        dos::flush_file(WORKING_COPY);
    } else if (!put_in_place(in_folder(run_folder, wanted.file))) {
        // The working copy stays as it was, and so does the history.
        cancel_recorded_command();
        if (now_kept) {
            forget(to.back());
            to.pop_back();
        }
        from.push_back(wanted);
        current_state = state_before;
        filename = name_before;
        reopen_working_copy();
        record_history();
        show_status_error(refusal);
        return {};
    }
    // And the structure kept with it.
    if (!wanted.file.empty()) bring_back_structure_beside(in_folder(run_folder, wanted.file));
    working_copy_flushed = true;
    record_history();
    return {.restored = true, .message = said + wanted.change, .undo_lost = false};
}

}  // namespace

void limit_history(history_bounds new_bounds) {
    bounds = new_bounds;
    keep_within_bounds();
    record_history();
}

replaced_copy keep_replaced_copy(const char* change, bool opened, const char* shown_name) {
    forget_all(redo_steps);
    step kept = step_of_shown(change);
    const bool kept_it = keep_working_copy_as(kept) && add_within_bounds(undo_steps, kept);
    changed();
    // What takes its place was flushed before it takes the name.
    working_copy_flushed = true;
    if (opened) saved_state = current_state;
    if (shown_name) filename = shown_name;
    if (kept_it) {
        record_before_change(last_of(undo_steps));
        return {.gone = true, .lost = false};
    }
    // Undoing past a change that cannot be undone would take it back too.
    forget_all(undo_steps);
    record_before_change({});
    if (!kept.file.empty()) return {.gone = true, .lost = true};
    return {.gone = dos::unlink(WORKING_COPY) == 0, .lost = true};
}

void keep_replaced_header(const char* change) {
    forget_all(redo_steps);
    step kept = step_of_shown(change);
    const bool kept_it = make_run_folder() && read_working_header(kept) && add_within_bounds(undo_steps, kept);
    changed();
    // The caller flushes the rewritten header.
    working_copy_flushed = true;
    if (kept_it) {
        record_before_change(last_of(undo_steps));
        return;
    }
    forget_all(undo_steps);
    record_before_change({});
}

void record_history() {
    if (command_recorded) {
        command_recorded = false;
        dos::unlink(in_folder(run_folder, REPLACED_RECORD_NAME).c_str());
    } else {
        // A run with nothing unsaved needs no folder of its own yet.
        if (run_folder.empty() && (current_state == saved_state || !make_run_folder())) return;
        if (!write_record(run_folder, record_of_run())) {
            if (current_state != saved_state) tell_cannot_keep();
            return;
        }
    }
    for (const std::string& file : dropped_files) dos::unlink(file.c_str());
    dropped_files.clear();
}

void note_saved() {
    // The working copy is made again from the saved file by a copy.
    working_copy_flushed = false;
    saved_state = current_state;
    if (!run_folder.empty()) record_history();
}

bool has_unsaved_work() { return current_state != saved_state; }

restored_recording undo_step() {
    return restore(undo_steps, redo_steps,
                   "Undone: ", "Cannot undo: the working copy could not be kept. Hit any key to continue.");
}

restored_recording redo_step() {
    return restore(redo_steps, undo_steps,
                   "Redone: ", "Cannot redo: the working copy could not be kept. Hit any key to continue.");
}

bool take_in_kept_run(const kept_run& run, const char* recording) {
    forget_all(redo_steps);
    step kept = step_of_shown("recovery");
    const bool kept_it = keep_working_copy_as(kept) && add_within_bounds(undo_steps, kept);
    if (!kept_it) forget_all(undo_steps);
    changed();

    // Below the step back to what was shown: Ctrl+Z first walks back
    // through the kept recording's own changes.
    std::vector<step> absorbed_undo;
    bool whole = kept_it;
    // Its recordings get numbers of this run, the same one for the same.
    std::map<uint64_t, uint64_t> numbers;
    for (const auto* side : {&run.record.undo, &run.record.redo}) {
        for (step s : *side) {
            if (!s.file.empty()) {
                const std::string name = make_run_folder() ? new_file_name() : std::string();
                const std::string from = in_folder(run.folder, s.file);
                // On the disk before this run's record names it, wherever it came from.
                dos::flush_file(from.c_str());
                if (name.empty() || keep_file_as(from.c_str(), in_folder(run_folder, name).c_str()) != 0) {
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
    filename = run.record.name;
    absorbed_folder = run.folder;
    keep_within_bounds();

    step_place replaced;
    const auto shown = std::find_if(undo_steps.begin(), undo_steps.end(),
                                    [&](const step& s) { return kept_it && s.file == kept.file; });
    if (shown != undo_steps.end())
        replaced = {.side = record_side::undo, .index = static_cast<std::size_t>(shown - undo_steps.begin())};
    dos::flush_file(recording);
    record_before_change(replaced);
    if (!put_in_place(recording)) fatal(1, "#2 Rename failed.\n\r");
    working_copy_flushed = true;
    record_history();
    return kept_it;
}

bool keep_shown_apart(kept_run* kept_apart) {
    if (current_state == saved_state || run_folder.empty()) {
        if (current_state != saved_state) tell_cannot_keep();
        return false;
    }
    const std::string folder = make_numbered_folder(run_private_folder);
    if (folder.empty()) return false;
    bool kept = keep_file_as(WORKING_COPY, in_folder(folder, KEPT_WORKING_COPY).c_str()) == 0;
    for (const auto* side : {&undo_steps, &redo_steps})
        for (const step& s : *side)
            kept = kept && (s.file.empty() || keep_file_as(in_folder(run_folder, s.file).c_str(),
                                                           in_folder(folder, s.file).c_str()) == 0);
    const kept_record record = record_of_run();
    if (kept && write_record(folder, record)) {
        dos::flush_folder_of(folder.c_str());
        *kept_apart = {folder, record};
        return true;
    }
    dos::remove_folder(folder.c_str());
    return false;
}

kept_record shown_record() {
    kept_record record = record_of_run();
    record.absorbed.clear();
    record.undo.clear();
    record.redo.clear();
    return record;
}

std::vector<std::string> take_keeping_notes() {
    std::vector<std::string> notes;
    notes.swap(keeping_notes);
    return notes;
}

void begin_history() {
    undo_steps.clear();
    redo_steps.clear();
    dropped_files.clear();
    run_folder.clear();
    run_private_folder.clear();
    unusable_private_folders.clear();
    absorbed_folder.clear();
    keeping_notes.clear();
    told_kept_elsewhere = told_cannot_keep = command_recorded = working_copy_flushed = false;
    files_kept = 0;
    current_state = saved_state = last_state = 0;
}

const std::string& history_run_folder() { return run_folder; }

void drop_history() {
    undo_steps.clear();
    redo_steps.clear();
    if (run_folder.empty()) return;
    dos::remove_folder(run_folder.c_str());
    run_folder.clear();
    remove_private_folder_if_empty(run_private_folder);
}
