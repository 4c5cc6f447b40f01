/*
 * Sorts out at start-up what earlier runs left on the disk, and holds the recordings that can
 * still be brought back in one list, the newest at its front. tidy_history fills that list and a
 * second one of folders whose records cannot be read, and deletes run folders with nothing left to
 * offer. offer_kept_recording then reports from both. Ctrl+R and Load work at the front of the
 * list, while trim_kept_work shortens histories from its back. tidy_history adds to the lists
 * without emptying them, so forget_kept_work comes before it when they may hold something.
 */
#include "voice/kept_work.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "voice/discarded_work.h"
#include "voice/private_folder.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"
#include "window/status_line.h"

namespace {

// Each change to this vector may move its entries, so a pointer from newest_kept_work holds only
// until the next add or remove.
std::vector<kept_run> kept_runs;
// Run folders whose records this version cannot read, for the start-up's notes.
std::vector<std::string> left_as_they_are;

std::string date_of(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The first version named the folder it took in by its name alone, in the
// one private folder there was.
std::string absorbed_by(const kept_run& run) {
    // A bare "REC3" becomes HISTORY_FOLDER\REC3, while a name with a separator in it is already
    // whole. Both then compare equal to the folder names run_folders gives.
    const std::string& absorbed = run.record.absorbed;
    if (absorbed.empty() || absorbed.find_first_of("\\/") != std::string::npos) return absorbed;
    return in_folder(HISTORY_FOLDER, absorbed);
}

// Files no step names: a change cut short before its record.
void remove_unnamed_files(const kept_run& run) {
    ffblk found;
    // RECORD.OLD is not in this list, so a record still set aside goes too.
    std::vector<std::string> named = {RECORD_NAME, KEPT_WORKING_COPY};
    for (const auto* side : {&run.record.undo, &run.record.redo})
        for (const kept_step& s : *side) named.push_back(s.file);
    // Each recording's structure beside it.
    for (std::size_t k = 1, kept = named.size(); k < kept; ++k) named.push_back(structure_file_of(named[k]));
    // With attribute 0 the search gives plain files only, so folders are left alone.
    for (int more = findfirst(in_folder(run.folder, "*.*").c_str(), &found, 0); more == 0; more = findnext(&found))
        if (std::find(named.begin(), named.end(), found.ff_name) == named.end())
            dos::unlink(in_folder(run.folder, found.ff_name).c_str());
}

void tidy_private_folder(const std::string& private_folder, std::vector<std::string>* absorbed) {
    // The folders are all listed before the first is removed, so no search runs over a folder that
    // is changing.
    for (const std::string& folder : run_folders(private_folder)) {
        kept_run run{folder, {}};
        if (is_kept(folder, &run.record)) {
            kept_runs.push_back(run);
            // Only noted here: the folder taken in may be listed already, or lie in a private
            // folder not yet looked at.
            if (const std::string taken = absorbed_by(run); !taken.empty()) absorbed->push_back(taken);
        } else if (file_exists(in_folder(folder, RECORD_NAME)) && !read_record(folder, &run.record)) {
            // This test comes before the removal below, so a record that exists but does not parse
            // keeps its folder from being deleted.
            left_as_they_are.push_back(folder);
        } else if (holds_only_files(folder)) {
            // Finished with nothing unsaved, or never recorded.
            dos::remove_folder(folder.c_str());
        }
    }
}

void show_for_two_seconds(const std::string& text) {
    const int colour = getcolor();
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, text.c_str());
    console_wait_for_key(2000);
    clear_status_line();
    setcolor(colour);
}

}  // namespace

void forget_kept_work() {
    kept_runs.clear();
    left_as_they_are.clear();
}

void tidy_history() {
    std::vector<std::string> absorbed;
    const std::vector<std::string> private_folders = readable_private_folders();
    // Both private folders are gone through before anything taken in is dropped, since a record in
    // one may name a run folder in the other.
    for (const std::string& private_folder : private_folders) tidy_private_folder(private_folder, &absorbed);
    // A recording brought back by Ctrl+R went into the run that did it.
    for (const std::string& folder : absorbed) {
        const auto taken =
            std::find_if(kept_runs.begin(), kept_runs.end(), [&](const kept_run& run) { return run.folder == folder; });
        if (taken == kept_runs.end()) {
            remove_discarded(folder);
            continue;
        }
        // `folder` belongs to `absorbed`, not to the erased entry, so it can still be used after
        // the erase.
        kept_runs.erase(taken);
        dos::remove_folder(folder.c_str());
    }
    // Runs after the absorbed entries are out of the list, so only folders that stay are cleaned.
    for (const kept_run& run : kept_runs) remove_unnamed_files(run);
    sort_newest_first(&kept_runs);
    // Comes last, because a private folder goes only once its run folders have gone.
    for (const std::string& private_folder : private_folders) remove_private_folder_if_empty(private_folder);
}

void offer_kept_recording() {
    for (const std::string& folder : left_as_they_are) {
        constexpr std::string_view head = "kept work of another version in ";
        constexpr std::string_view tail = ": left as it is";
        // The fixed words take 32 and 15 columns, so the folder's name is shortened to
        // STATUS_COLUMNS - 47 and the note fits on the line.
        show_for_two_seconds(std::string(head) +
                             shortened_name(run_folder_shown(folder), STATUS_COLUMNS - head.size() - tail.size()) +
                             std::string(tail));
    }
    if (kept_runs.empty()) return;
    const kept_record& record = kept_runs.front().record;
    constexpr std::string_view head = "Unsaved ";
    // With a date of 16 characters this tail is 49 long, and with the 8 of the head the name gets
    // STATUS_COLUMNS - 57. The tail is built first because its length changes when date_of gives
    // "?".
    const std::string tail = " of " + date_of(record.time) + " kept: Ctrl+R brings it back.";
    show_for_two_seconds(std::string(head) + shortened_name(record.name, STATUS_COLUMNS - tail.size() - head.size()) +
                         tail);
}

void add_kept_work(const kept_run& run) { kept_runs.insert(kept_runs.begin(), run); }

const kept_run* newest_kept_work() { return kept_runs.empty() ? nullptr : &kept_runs.front(); }

void remove_newest_kept_work() {
    // The list must not be empty. The folder goes before the entry, which holds its name.
    dos::remove_folder(kept_runs.front().folder.c_str());
    kept_runs.erase(kept_runs.begin());
}

int64_t kept_work_bytes() {
    int64_t total = 0;
    // Only steps count. The kept working copies are not in the sum, so trimming can reach a total
    // of 0 with each recording still there.
    for (const kept_run& run : kept_runs) total += bytes_of(run.record.undo) + bytes_of(run.record.redo);
    return total;
}

void trim_kept_work(int64_t room) {
    // The sum is taken anew after each step that goes. With steps of 60, 50 and 40 bytes and room
    // for 100, dropping the first leaves 90 and the loop ends.
    for (auto run = kept_runs.rbegin(); run != kept_runs.rend() && kept_work_bytes() > room; ++run) {
        std::vector<std::string> files;
        for (auto* side : {&run->record.undo, &run->record.redo})
            while (!side->empty() && kept_work_bytes() > room) {
                // The path is noted before the erase destroys the step that holds it.
                if (!side->front().file.empty()) files.push_back(in_folder(run->folder, side->front().file));
                side->erase(side->begin());
            }
        // A record that names a step no longer there would make the next
        // start set the working copy against the wrong one.
        run->record.replaced = {};
        if (files.empty()) continue;
        // When the record cannot be written its files stay, so the one on the disk still names
        // files that exist. The steps are gone from the list in memory either way.
        if (!write_record(run->folder, run->record)) continue;
        for (const std::string& file : files) {
            dos::unlink(file.c_str());
            drop_structure_beside(file);
        }
    }
}
