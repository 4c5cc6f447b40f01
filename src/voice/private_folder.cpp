#include "voice/private_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "voice/voice_file.h"

namespace {

constexpr const char* MARK_TEXT = "KELDAR keeps recordings with unsaved changes here; Ctrl+R brings them back.\n";
constexpr std::string_view RUN_PREFIX = "REC";
// The private folder while it is being made.
constexpr const char* UNFINISHED_PRIVATE_FOLDER = "KDUNDO.NEW";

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
    if (file_exists(HISTORY_FOLDER)) return is_marked_private_folder();
    if (file_exists(UNFINISHED_PRIVATE_FOLDER) && is_unfinished_private_folder(UNFINISHED_PRIVATE_FOLDER))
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

}  // namespace

std::string in_private(const std::string& name) { return std::string(HISTORY_FOLDER) + "\\" + name; }
std::string in_run(const std::string& folder, const std::string& name) { return in_private(folder) + "\\" + name; }

bool file_exists(const std::string& name) {
    dos::file_status status;
    return dos::stat(name.c_str(), &status) == 0;
}

bool is_marked_private_folder() {
    std::string mark;
    return read_text(in_private(MARK_NAME), &mark) && mark == MARK_TEXT;
}

void remove_private_folder_if_empty() {
    if (!run_folders().empty() || !is_marked_private_folder()) return;
    dos::unlink(in_private(MARK_NAME).c_str());
    dos::remove_folder(HISTORY_FOLDER);
    dos::flush_folder_of(HISTORY_FOLDER);
}

std::vector<std::string> run_folders() {
    std::vector<std::string> folders;
    ffblk found;
    const std::string pattern = in_private(std::string(RUN_PREFIX) + "*");
    for (int more = findfirst(pattern.c_str(), &found, FA_DIREC); more == 0; more = findnext(&found)) {
        const std::string& name = found.ff_name;
        if (!(found.ff_attrib & FA_DIREC) || name.size() <= RUN_PREFIX.size()) continue;
        if (name.find_first_not_of("0123456789", RUN_PREFIX.size()) != std::string::npos) continue;
        folders.push_back(name);
    }
    return folders;
}

unsigned run_number(const std::string& folder) {
    return static_cast<unsigned>(std::strtoul(folder.c_str() + RUN_PREFIX.size(), nullptr, 10));
}

std::string make_run_folder_after_others() {
    if (!make_private_folder()) return {};
    unsigned number = 0;
    for (const std::string& folder : run_folders()) number = std::max(number, run_number(folder));
    const std::string folder = std::string(RUN_PREFIX) + std::to_string(number + 1);
    if (dos::mkdir(in_private(folder).c_str()) != 0) return {};
    dos::flush_folder_of(in_private(folder).c_str());
    return folder;
}

bool read_record(const std::string& folder, kept_record* record) {
    std::string text;
    return read_text(in_run(folder, RECORD_NAME), &text) && parse_record(text, record);
}

bool write_record(const std::string& folder, const kept_record& record) {
    return dos::write_whole_file(in_run(folder, RECORD_NAME).c_str(), record_text(record)) == 0;
}

bool is_kept(const std::string& folder, kept_record* record) {
    return read_record(folder, record) && has_unsaved_changes(*record) &&
           file_exists(in_run(folder, KEPT_WORKING_COPY));
}
