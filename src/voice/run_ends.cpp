#include "voice/run_ends.h"

#include <unistd.h>

#include <string>

#include "platform/dos/dos.h"
#include "voice/history.h"
#include "voice/kept_record.h"
#include "voice/kept_work.h"
#include "voice/private_folder.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"

namespace {

// The process that started the history; a child forked from it (a test's
// death test) that ends must not keep or remove it.
pid_t history_owner = 0;
bool history_ended = false;

// A run folder whose working copy is still KDSUB.VOC (the run never ended,
// or had no time to keep it) gets it when its record has unsaved changes:
// by a second name, so that KDSUB.VOC stays as it was (the next start's copy
// replaces the name, never the file), by a rename where there are no links.
void keep_working_copy_of(const std::string& folder) {
    const std::string kept = in_run(folder, KEPT_WORKING_COPY);
    kept_record record;
    if (file_exists(kept) || !read_record(folder, &record) || !has_unsaved_changes(record)) return;
    if (!file_exists(WORKING_COPY)) return;
    dos::flush_file(WORKING_COPY);
    // Its structure first, while both names stand.
    keep_structure_file(WORKING_COPY, kept);
    if (dos::link_file(WORKING_COPY, kept.c_str()) != 0 && dos::rename(WORKING_COPY, kept.c_str()) != 0) return;
    dos::flush_folder_of(kept.c_str());
    dos::flush_folder_of(WORKING_COPY);
}

}  // namespace

bool start_history(std::string* refusal) {
    history_owner = ::getpid();
    begin_history();
    forget_kept_work();
    history_ended = false;
    if (!file_exists(HISTORY_FOLDER)) return true;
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

void discard_history() {
    if (history_ended || ::getpid() != history_owner) return;
    history_ended = true;
    drop_history();
    remove_private_folder_if_empty();
}

void keep_history() {
    if (history_ended || ::getpid() != history_owner) return;
    kept_record record;
    const std::string& folder = history_run_folder();
    if (folder.empty()) return discard_history();
    // What the record on the disk says is what the last finished command
    // left; the working copy goes with it.
    keep_working_copy_of(folder);
    if (!is_kept(folder, &record)) return discard_history();
    history_ended = true;
}
