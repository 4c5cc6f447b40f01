#include "voice/kept_work.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "voice/private_folder.h"
#include "voice/recording_structure.h"
#include "window/status_line.h"

namespace {

std::vector<kept_run> kept_runs;

std::string date_of(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

void forget_kept_work() { kept_runs.clear(); }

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
            for (const kept_step& s : *side) named.push_back(s.file);
        // Each recording's structure beside it.
        for (std::size_t k = 1, kept = named.size(); k < kept; ++k) named.push_back(structure_file_of(named[k]));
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
    constexpr std::string_view head = "Unsaved ";
    const std::string tail = " of " + date_of(record.time) + " kept: Ctrl+R brings it back.";
    const std::string name = shortened_name(record.name, STATUS_COLUMNS - tail.size() - head.size());
    const int colour = getcolor();
    clear_status_line();
    setcolor(YELLOW);
    outtextxy(STATUS_X, STATUS_Y, (std::string(head) + name + tail).c_str());
    console_wait_for_key(2000);
    clear_status_line();
    setcolor(colour);
}

const kept_run* newest_kept_work() { return kept_runs.empty() ? nullptr : &kept_runs.front(); }

void remove_newest_kept_work() {
    const std::string folder = in_private(kept_runs.front().folder);
    dos::remove_folder(folder.c_str());
    dos::flush_folder_of(folder.c_str());
    kept_runs.erase(kept_runs.begin());
}

int64_t kept_work_bytes() {
    int64_t total = 0;
    for (const kept_run& run : kept_runs) total += bytes_of(run.record.undo) + bytes_of(run.record.redo);
    return total;
}

void trim_kept_work(int64_t room) {
    for (auto run = kept_runs.rbegin(); run != kept_runs.rend() && kept_work_bytes() > room; ++run) {
        std::vector<std::string> files;
        for (auto* side : {&run->record.undo, &run->record.redo})
            while (!side->empty() && kept_work_bytes() > room) {
                if (!side->front().file.empty()) files.push_back(in_run(run->folder, side->front().file));
                side->erase(side->begin());
            }
        if (files.empty()) continue;
        if (!write_record(run->folder, run->record)) continue;
        for (const std::string& file : files) {
            dos::unlink(file.c_str());
            drop_structure_beside(file);
        }
    }
}
