#include "voice/history.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/fatal.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "state/globals.h"
#include "voice/kept_record.h"
#include "voice/voice_file.h"
#include "voice/working_copy.h"
#include "window/status_line.h"

namespace {

// Inside the private folder: the mark that makes it the editor's, and one
// folder per run that made a change ("REC1", "REC2", ...), each holding the
// files of its steps, its RECORD and, once kept, its working copy.
constexpr const char* MARK_NAME = "KELDAR.MRK";
constexpr const char* MARK_TEXT = "KELDAR keeps recordings with unsaved changes here; Ctrl+R brings them back.\n";
constexpr const char* RUN_PREFIX = "REC";
constexpr const char* RECORD_NAME = "RECORD";
constexpr const char* KEPT_WORKING_COPY = "WORK.VOC";
// The private folder while it is being made.
constexpr const char* UNFINISHED_PRIVATE_FOLDER = "KDUNDO.NEW";

std::string in_private(const std::string& name) { return std::string(HISTORY_FOLDER) + "\\" + name; }
std::string in_run(const std::string& folder, const std::string& name) { return in_private(folder) + "\\" + name; }

using step = kept_step;

// A run's folder and what its record says.
struct kept_run {
    std::string folder;  // "REC3"
    kept_record record;
};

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
// Recordings earlier runs kept, newest first, as Ctrl+R brings them.
std::vector<kept_run> kept_runs;
// The process that started the history; a child forked from it (a test's
// death test) that ends must not keep or remove it.
pid_t history_owner = 0;
bool history_ended = false;

bool read_text(const std::string& name, std::string* text) {
    FILE* file = dos::fopen(name.c_str(), "rb");
    if (!file) return false;
    text->clear();
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text->append(block, got);
    const bool read = !std::ferror(file);
    dos::fclose(file);
    return read;
}

bool exists(const std::string& name) {
    dos::file_status status;
    return dos::stat(name.c_str(), &status) == 0;
}

bool is_marked_private_folder() {
    std::string mark;
    return read_text(in_private(MARK_NAME), &mark) && mark == MARK_TEXT;
}

// The run folders in the private folder, by their numbers.
std::vector<std::string> run_folders() {
    std::vector<std::string> folders;
    ffblk found;
    const std::string pattern = in_private(std::string(RUN_PREFIX) + "*");
    for (int more = findfirst(pattern.c_str(), &found, FA_DIREC); more == 0; more = findnext(&found)) {
        const std::string& name = found.ff_name;
        if (!(found.ff_attrib & FA_DIREC) || name.size() <= 3) continue;
        if (name.find_first_not_of("0123456789", 3) != std::string::npos) continue;
        folders.push_back(name);
    }
    return folders;
}

unsigned run_number(const std::string& folder) {
    return static_cast<unsigned>(std::strtoul(folder.c_str() + 3, nullptr, 10));
}

bool read_record(const std::string& folder, kept_record* record) {
    std::string text;
    return read_text(in_run(folder, RECORD_NAME), &text) && parse_record(text, record);
}

bool has_unsaved_changes(const kept_record& record) { return record.state != record.saved; }

// A folder holding nothing but the mark, or nothing at all: one the editor
// made and had no time to finish.
bool is_unfinished_private_folder(const std::string& folder) {
    ffblk found;
    const std::string pattern = folder + "\\*.*";
    std::string mark;
    for (int more = findfirst(pattern.c_str(), &found, FA_DIREC | FA_HIDDEN | FA_SYSTEM); more == 0;
         more = findnext(&found)) {
        if (found.ff_name == "." || found.ff_name == "..") continue;
        if (found.ff_name != MARK_NAME || !read_text(folder + "\\" + MARK_NAME, &mark) || mark != MARK_TEXT)
            return false;
    }
    return true;
}

// Made whole under another name and renamed into place, so that the
// private folder never exists without its mark.
bool make_private_folder() {
    if (exists(HISTORY_FOLDER)) return is_marked_private_folder();
    if (exists(UNFINISHED_PRIVATE_FOLDER) && is_unfinished_private_folder(UNFINISHED_PRIVATE_FOLDER))
        dos::remove_folder(UNFINISHED_PRIVATE_FOLDER);
    if (dos::mkdir(UNFINISHED_PRIVATE_FOLDER) != 0) return false;
    const std::string mark = std::string(UNFINISHED_PRIVATE_FOLDER) + "\\" + MARK_NAME;
    if (dos::write_whole_file(mark.c_str(), MARK_TEXT) != 0 ||
        dos::rename(UNFINISHED_PRIVATE_FOLDER, HISTORY_FOLDER) != 0) {
        dos::remove_folder(UNFINISHED_PRIVATE_FOLDER);
        return false;
    }
    dos::flush_folder_of(HISTORY_FOLDER);
    return true;
}

bool make_run_folder() {
    if (!run_folder.empty()) return true;
    if (!make_private_folder()) return false;
    unsigned number = 0;
    for (const std::string& folder : run_folders()) number = std::max(number, run_number(folder));
    const std::string folder = RUN_PREFIX + std::to_string(number + 1);
    if (dos::mkdir(in_private(folder).c_str()) != 0) return false;
    dos::flush_folder_of(in_private(folder).c_str());
    run_folder = folder;
    return true;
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

int64_t bytes_of(const std::vector<step>& steps) {
    int64_t total = 0;
    for (const step& s : steps) total += s.bytes;
    return total;
}

int64_t kept_bytes() {
    int64_t total = bytes_of(undo_steps) + bytes_of(redo_steps);
    for (const kept_run& run : kept_runs) total += bytes_of(run.record.undo) + bytes_of(run.record.redo);
    return total;
}

bool beyond_bounds() {
    return undo_steps.size() + redo_steps.size() > static_cast<std::size_t>(bounds.steps) ||
           kept_bytes() > bounds.bytes;
}

// A kept recording's history gives way before this run's: its oldest
// steps go, its record is rewritten first, the recording itself stays.
void trim_kept_histories() {
    for (auto run = kept_runs.rbegin(); run != kept_runs.rend() && kept_bytes() > bounds.bytes; ++run) {
        std::vector<std::string> files;
        for (auto* side : {&run->record.undo, &run->record.redo})
            while (!side->empty() && kept_bytes() > bounds.bytes) {
                if (!side->front().file.empty()) files.push_back(in_run(run->folder, side->front().file));
                side->erase(side->begin());
            }
        if (files.empty()) continue;
        if (dos::write_whole_file(in_run(run->folder, RECORD_NAME).c_str(), record_text(run->record)) != 0) continue;
        for (const std::string& file : files) dos::unlink(file.c_str());
    }
}

// The oldest go first: kept recordings' steps, then this run's undo
// steps, then the redo steps farthest ahead.
void keep_within_bounds() {
    trim_kept_histories();
    while (!undo_steps.empty() && beyond_bounds()) {
        forget(undo_steps.front());
        undo_steps.erase(undo_steps.begin());
    }
    while (!redo_steps.empty() && beyond_bounds()) {
        forget(redo_steps.front());
        redo_steps.erase(redo_steps.begin());
    }
}

// Keeps the closed working copy in the run's folder as `kept`'s file: by a
// second name, so that KDSUB.VOC stays until the new one takes its place;
// by a rename where the file system has no hard links. Flushed first, so
// that what the history holds is on the disk.
bool keep_working_copy_as(step& kept) {
    if (!make_run_folder()) return false;
    const std::string name = std::to_string(++files_kept) + ".VOC";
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
            if (!exists(WORKING_COPY) && dos::rename(in_run(run_folder, now.file).c_str(), WORKING_COPY) != 0)
                fatal(1, "#2 Rename failed.\n\r");
            if (exists(WORKING_COPY)) dos::unlink(in_run(run_folder, now.file).c_str());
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

// A run's folder whose working copy is KDSUB.VOC (it never ended, or its
// end had no time to keep it) gets it, when its record has unsaved changes:
// by a second name, so that KDSUB.VOC is left as it always was (the next
// start's copy replaces that name, never the file), or where the file
// system has no hard links by a rename.
void keep_working_copy_of(const std::string& folder) {
    const std::string kept = in_run(folder, KEPT_WORKING_COPY);
    kept_record record;
    if (exists(kept) || !read_record(folder, &record) || !has_unsaved_changes(record)) return;
    if (!exists(WORKING_COPY)) return;
    dos::flush_file(WORKING_COPY);
    if (dos::link_file(WORKING_COPY, kept.c_str()) != 0 && dos::rename(WORKING_COPY, kept.c_str()) != 0) return;
    dos::flush_folder_of(kept.c_str());
    dos::flush_folder_of(WORKING_COPY);
}

// A run folder worth offering: a record with unsaved changes, and the
// working copy kept beside it.
bool is_kept(const std::string& folder, kept_record* record) {
    return read_record(folder, record) && has_unsaved_changes(*record) && exists(in_run(folder, KEPT_WORKING_COPY));
}

void remove_private_folder_if_empty() {
    if (!run_folders().empty() || !is_marked_private_folder()) return;
    dos::unlink(in_private(MARK_NAME).c_str());
    dos::remove_folder(HISTORY_FOLDER);
    dos::flush_folder_of(HISTORY_FOLDER);
}

std::string date_of(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

bool start_history(std::string* refusal) {
    history_owner = ::getpid();
    undo_steps.clear();
    redo_steps.clear();
    kept_runs.clear();
    dropped_files.clear();
    run_folder.clear();
    absorbed_folder.clear();
    files_kept = 0;
    current_state = saved_state = last_state = 0;
    history_ended = false;
    if (!exists(HISTORY_FOLDER)) return true;
    if (!is_marked_private_folder()) {
        *refusal = std::string(HISTORY_FOLDER) +
                   " here is not the editor's: it keeps unsaved recordings under that name (move or rename it)";
        return false;
    }
    // The lock is held: a run folder without a kept working copy belongs to
    // an editor that died, and KDSUB.VOC to it.
    for (const std::string& folder : run_folders()) keep_working_copy_of(folder);
    return true;
}

void tidy_history() {
    if (!is_marked_private_folder()) return;
    std::vector<std::string> absorbed;
    for (const std::string& folder : run_folders()) {
        kept_run run{folder, {}};
        if (is_kept(folder, &run.record)) {
            kept_runs.push_back(run);
            if (!run.record.absorbed.empty()) absorbed.push_back(run.record.absorbed);
            continue;
        }
        dos::remove_folder(in_private(folder).c_str());
    }
    // A recording brought back by Ctrl+R went into the run that did it.
    for (const std::string& folder : absorbed) {
        kept_runs.erase(std::remove_if(kept_runs.begin(), kept_runs.end(),
                                       [&](const kept_run& run) { return run.folder == folder; }),
                        kept_runs.end());
        dos::remove_folder(in_private(folder).c_str());
    }
    // Files no step names: a change cut short before its record; in the
    // private folder itself, a record or mark cut short before its rename.
    ffblk found;
    for (int more = findfirst(in_private("*.*").c_str(), &found, 0); more == 0; more = findnext(&found))
        if (found.ff_name != MARK_NAME) dos::unlink(in_private(found.ff_name).c_str());
    for (const kept_run& run : kept_runs) {
        ffblk found;
        const std::string pattern = in_run(run.folder, "*.*");
        std::vector<std::string> named = {RECORD_NAME, KEPT_WORKING_COPY};
        for (const auto* side : {&run.record.undo, &run.record.redo})
            for (const step& s : *side) named.push_back(s.file);
        for (int more = findfirst(pattern.c_str(), &found, 0); more == 0; more = findnext(&found))
            if (std::find(named.begin(), named.end(), found.ff_name) == named.end())
                dos::unlink(in_run(run.folder, found.ff_name).c_str());
    }
    std::stable_sort(kept_runs.begin(), kept_runs.end(), [](const kept_run& a, const kept_run& b) {
        if (a.record.time != b.record.time) return a.record.time > b.record.time;
        return run_number(a.folder) > run_number(b.folder);
    });
    dos::flush_folder_of(in_private(MARK_NAME).c_str());
    remove_private_folder_if_empty();
}

void offer_kept_recording() {
    if (kept_runs.empty()) return;
    const kept_record& record = kept_runs.front().record;
    const std::string tail = " of " + date_of(record.time) + " kept: Ctrl+R brings it back.";
    // The status line holds 78 characters.
    std::string name = record.name;
    const std::size_t room = 78 - tail.size() - 8;
    if (name.size() > room) name = name.substr(0, room - 3) + "...";
    const int colour = getcolor();
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, ("Unsaved " + name + tail).c_str());
    console_wait_for_key(2000);
    clear_status_line();
    setcolor(colour);
}

void discard_history() {
    if (history_ended || ::getpid() != history_owner) return;
    history_ended = true;
    undo_steps.clear();
    redo_steps.clear();
    if (!run_folder.empty()) dos::remove_folder(in_private(run_folder).c_str());
    run_folder.clear();
    remove_private_folder_if_empty();
}

void keep_history() {
    if (history_ended || ::getpid() != history_owner) return;
    kept_record record;
    if (run_folder.empty()) return discard_history();
    // What the record on the disk says is what the last finished command
    // left; the working copy goes with it.
    keep_working_copy_of(run_folder);
    if (!is_kept(run_folder, &record)) return discard_history();
    history_ended = true;
}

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
    if (dos::write_whole_file(in_run(run_folder, RECORD_NAME).c_str(), record_text(record_of_run())) != 0) return;
    if (dropped_files.empty()) return;
    for (const std::string& file : dropped_files) dos::unlink(file.c_str());
    dropped_files.clear();
    dos::flush_folder_of(in_run(run_folder, RECORD_NAME).c_str());
}

void note_saved() {
    saved_state = current_state;
    if (!run_folder.empty()) record_history();
}

restored_recording undo_step() {
    return restore(undo_steps, redo_steps,
                   "Undone: ", "Cannot undo: the working copy could not be kept. Hit any key to continue.");
}

restored_recording redo_step() {
    return restore(redo_steps, undo_steps,
                   "Redone: ", "Cannot redo: the working copy could not be kept. Hit any key to continue.");
}

restored_recording recovery_step() {
    if (kept_runs.empty()) {
        dos::printf("\a");
        return {};
    }
    const kept_run run = kept_runs.front();
    const std::string recovered = in_run(run.folder, KEPT_WORKING_COPY);
    constexpr const char* refusal =
        "Cannot bring it back: the working copy could not be kept. Hit any key to continue.";

    // A copy, so that the kept recording stays where it is until this run's
    // record names it, and the working copy is a new file of the editor's.
    if (dos::copy_file(recovered.c_str(), SCRATCH_FILE) != 0) {
        show_status_error(refusal);
        return {};
    }
    close_working_copy();
    const replaced_copy replaced = keep_replaced_copy("recovery");
    if (!replaced.gone) fatal(1, "#1 update of %s failed.\n\r", filename.c_str());

    // Its history goes below the step back to what was shown: Ctrl+Z
    // first walks back through its own changes.
    std::vector<step> absorbed_undo;
    bool whole = !replaced.lost;
    // Its recordings get numbers of this run, the same one for the same.
    std::map<uint64_t, uint64_t> numbers;
    for (const auto* side : {&run.record.undo, &run.record.redo}) {
        for (step s : *side) {
            if (!s.file.empty()) {
                const std::string name = std::to_string(++files_kept) + ".VOC";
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
    dos::flush_file(SCRATCH_FILE);
    if (!put_in_place(SCRATCH_FILE)) fatal(1, "#2 Rename failed.\n\r");
    filename = run.record.name;
    absorbed_folder = run.folder;
    keep_within_bounds();
    record_history();
    dos::remove_folder(in_private(run.folder).c_str());
    dos::flush_folder_of(in_private(run.folder).c_str());
    kept_runs.erase(kept_runs.begin());

    return {.restored = true, .message = "Brought back: " + filename, .undo_lost = replaced.lost};
}
