/*
 * Stores each discarded recording in a numbered folder of its own, together with a record, and
 * finds or deletes such folders later. Nothing is held in memory between calls: each listing scans
 * the disk again and counts an entry only when its record reads and its recording exists. Storing
 * a new entry ends by pruning the older ones, while looking one up changes nothing on disk.
 */
#include "voice/discarded_work.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/state_folder.h"
#include "platform/dos/dos.h"
#include "voice/private_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* QUIT_FOLDER = "KDQUIT.$$$";
// An entry without its record is a Q cut short, or one still under way in
// another folder's editor: it goes only once it is this old.
constexpr std::time_t UNFINISHED_ENTRY_SECONDS = 24 * 60 * 60;

// The Linux path, for mkdir; quit_folder gives the same place as a DOS name, for the folder
// helpers.
fs::path quit_path() { return keldar_state_folder() / QUIT_FOLDER; }
std::string quit_folder() { return dos::name_from_linux(quit_path().string()); }

// A folder whose status cannot be read counts as not old, so it stays.
bool is_old(const std::string& folder) {
    struct ::stat info;
    return ::stat(dos::resolve_path(folder.c_str()).c_str(), &info) == 0 &&
           std::time(nullptr) - info.st_mtime > UNFINISHED_ENTRY_SECONDS;
}

int64_t recording_bytes(const std::string& entry) {
    dos::file_status status;
    return dos::stat(in_folder(entry, KEPT_WORKING_COPY).c_str(), &status) == 0 ? status.st_size : 0;
}

// Newest first, the entries within both bounds stay; from the first beyond
// either, the older go.
void keep_within_bounds() {
    std::vector<kept_run> entries;
    for (const std::string& folder : run_folders(quit_folder())) {
        kept_run entry{folder, {}};
        if (read_record(folder, &entry.record) && file_exists(in_folder(folder, KEPT_WORKING_COPY)))
            entries.push_back(entry);
        else if (!file_exists(in_folder(folder, RECORD_NAME)) && holds_only_files(folder) && is_old(folder))
            dos::remove_folder(folder.c_str());
    }
    sort_newest_first(&entries);
    int64_t bytes = 0;
    bool within = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The size is added before the test, so the entry that crosses the limit goes too. With
        // 300, 300 and 10 MiB, the second makes 600, over 512, and goes; the third follows because
        // within never turns true again.
        bytes += recording_bytes(entries[i].folder);
        within = within && i < static_cast<std::size_t>(DISCARDED_BOUNDS.entries) && bytes <= DISCARDED_BOUNDS.bytes;
        if (!within) dos::remove_folder(entries[i].folder.c_str());
    }
}

}  // namespace

bool keep_discarded(const char* recording, const kept_record& record) {
    std::error_code error;
    fs::create_directories(keldar_state_folder(), error);
    // A failure to create the parent folders shows up here, as mkdir then fails and sets errno.
    if (::mkdir(quit_path().c_str(), 0700) != 0 && errno != EEXIST) return false;
    const std::string entry = make_numbered_folder(quit_folder());
    if (entry.empty()) return false;
    if (keep_file_as(recording, in_folder(entry, KEPT_WORKING_COPY).c_str()) != 0 || !write_record(entry, record)) {
        // Removing the half-made entry may change errno, which the caller reads for the cause.
        const int reason = errno;
        dos::remove_folder(entry.c_str());
        errno = reason;
        return false;
    }
    dos::flush_folder_of(entry.c_str());
    keep_within_bounds();
    return true;
}

bool newest_discarded_here(kept_run* newest) {
    const std::string here = working_folder();
    std::vector<kept_run> entries;
    for (const std::string& folder : run_folders(quit_folder())) {
        kept_run entry{folder, {}};
        if (read_record(folder, &entry.record) && entry.record.folder == here &&
            file_exists(in_folder(folder, KEPT_WORKING_COPY)))
            entries.push_back(entry);
    }
    if (entries.empty()) return false;
    sort_newest_first(&entries);
    *newest = entries.front();
    return true;
}

void remove_discarded(const std::string& entry) {
    const std::string folder = quit_folder();
    // Only a direct child of the quit folder passes: REC1 below it does, REC1\X does not.
    if (entry.size() > folder.size() && entry.starts_with(folder) && entry[folder.size()] == '\\' &&
        entry.find_first_of("\\/", folder.size() + 1) == std::string::npos)
        dos::remove_folder(entry.c_str());
}
