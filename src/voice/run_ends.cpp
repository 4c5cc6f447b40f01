#include "voice/run_ends.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/message.h"
#include "platform/dos/dos.h"
#include "voice/discarded_work.h"
#include "voice/history.h"
#include "voice/kept_record.h"
#include "voice/kept_work.h"
#include "voice/private_folder.h"
#include "voice/voice_file.h"

namespace {

// The process that started the history; a child forked from it (a test's
// death test) that ends must not keep or remove it.
pid_t history_owner = 0;
bool history_ended = false;
bool keeps_unsaved_work = true;
// The recordings this run's Loads replaced, which Q takes with it.
std::vector<std::string> kept_at_load;

enum class dead_run { not_dead, kept_before, nothing_unsaved, kept, not_kept };

// A run folder whose working copy is still KDSUB.VOC (the run never ended,
// or had no time to keep it) gets it when its record has unsaved changes:
// by a second name or a copy, so that KDSUB.VOC stays as it was (the next
// start's copy replaces the name, never the file).
dead_run keep_working_copy_of(const std::string& folder) {
    const std::string kept = in_folder(folder, KEPT_WORKING_COPY);
    kept_record record;
    // A fatal end keeps the working copy and leaves it as it always did.
    if (file_exists(kept))
        return dos::same_file(kept.c_str(), WORKING_COPY) ? dead_run::kept_before : dead_run::not_dead;
    if (!read_record(folder, &record)) return dead_run::not_dead;
    if (!has_unsaved_changes(record) || !file_exists(WORKING_COPY)) return dead_run::nothing_unsaved;
    if (keep_file_as(WORKING_COPY, kept.c_str()) != 0) return dead_run::not_kept;
    dos::flush_folder_of(kept.c_str());
    return dead_run::kept;
}

// What Q would otherwise lose: the recordings Loads replaced, oldest
// first, then the one shown.
void keep_what_q_discards() {
    int failure = 0;
    for (const std::string& folder : kept_at_load) {
        kept_record record;
        // Gone when Ctrl+R brought it back.
        if (!read_record(folder, &record)) continue;
        record.absorbed.clear();
        record.undo.clear();
        record.redo.clear();
        record.replaced = {};
        if (!keep_discarded(in_folder(folder, KEPT_WORKING_COPY).c_str(), record) && failure == 0) failure = errno;
    }
    if (has_unsaved_work() && file_exists(WORKING_COPY) && !keep_discarded(WORKING_COPY, shown_record()) &&
        failure == 0)
        failure = errno;
    if (failure != 0) keldar_message("the discarded recording could not be kept: %s", std::strerror(failure));
}

void forget_kept_at_load() {
    for (const std::string& folder : kept_at_load) dos::remove_folder(folder.c_str());
    kept_at_load.clear();
}

}  // namespace

bool start_history(std::string* refusal) {
    history_owner = ::getpid();
    begin_history();
    forget_kept_work();
    kept_at_load.clear();
    history_ended = false;
    if (own_private_folder_state() == own_private_folder::not_editors) {
        *refusal = std::string(HISTORY_FOLDER) +
                   " here is not the editor's: it keeps unsaved recordings under that name (move or rename it)";
        return false;
    }
    // The lock is held: a run folder without a kept working copy belongs to
    // an editor that died, and KDSUB.VOC to it.
    bool known = false;
    for (const std::string& private_folder : readable_private_folders())
        for (const std::string& folder : run_folders(private_folder)) {
            settle_interrupted_command(folder);
            switch (keep_working_copy_of(folder)) {
                case dead_run::not_dead: break;
                case dead_run::kept_before:
                case dead_run::nothing_unsaved:
                case dead_run::kept: known = true; break;
                case dead_run::not_kept:
                    *refusal = "KDSUB.VOC holds unsaved work of an editor that ended, and it cannot be kept (" +
                               std::string(std::strerror(errno)) + "): copy it to another name first";
                    return false;
            }
        }
    // Where nothing could have been kept, nothing tells whether it holds
    // unsaved work.
    if (!known && file_exists(WORKING_COPY) && !work_can_be_kept()) {
        *refusal = "KDSUB.VOC may hold unsaved work of an editor that ended, and neither KDUNDO.$$$ nor " +
                   fallback_folder_shown() + " can keep it: copy it to another name first";
        return false;
    }
    return true;
}

void discard_history() {
    if (history_ended || ::getpid() != history_owner) return;
    history_ended = true;
    if (keeps_unsaved_work) keep_what_q_discards();
    forget_kept_at_load();
    drop_history();
}

void keep_history() {
    if (history_ended || ::getpid() != history_owner) return;
    history_ended = true;
    if (!keeps_unsaved_work) {
        forget_kept_at_load();
        return drop_history();
    }
    const std::string& folder = history_run_folder();
    if (folder.empty()) return;
    // What the record on the disk says is what the last finished command
    // left (a fatal end may come in the middle of one); the working copy
    // goes with it.
    settle_interrupted_command(folder);
    keep_working_copy_of(folder);
    kept_record record;
    if (!is_kept(folder, &record)) drop_history();
}

void keep_work_replaced_by_load() {
    if (!keeps_unsaved_work || !has_unsaved_work()) return;
    kept_run kept;
    if (!keep_shown_apart(&kept)) return;
    add_kept_work(kept);
    kept_at_load.push_back(kept.folder);
}

void keep_unsaved_work_at_ends(bool keeping) { keeps_unsaved_work = keeping; }
