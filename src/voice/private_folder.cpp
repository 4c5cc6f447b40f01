/*
 * Makes, finds, orders and removes the folders in which runs keep their work, and decides which
 * record holds after a command was cut short. Work goes to HISTORY_FOLDER in the current folder,
 * which counts as the editor's only while its mark reads exactly right, or to a fallback that
 * repeats the current folder's path below the state folder. make_run_folder_in makes the private
 * folder when needed and then a numbered run folder in it; remove_private_folder_if_empty undoes
 * this once no run folder is left. Names with backslashes go to the dos:: services, and direct
 * system calls need them put through dos::resolve_path first. Both places depend on the current
 * folder, which is asked for anew at each call.
 */
#include "voice/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/base/state_folder.h"
#include "platform/dos/dos.h"
#include "voice/recording_structure.h"
#include "voice/voice_file.h"

namespace fs = std::filesystem;

namespace {

// Compared byte for byte: with any change to this text, private folders made before it no longer
// count as the editor's.
constexpr const char* MARK_TEXT = "KELDAR keeps recordings with unsaved changes here; Ctrl+R brings them back.\n";
constexpr std::string_view RUN_PREFIX = "REC";
// The private folder while it is being made.
constexpr const char* UNFINISHED_PRIVATE_FOLDER = "KDUNDO.NEW";
constexpr const char* FALLBACK_FOLDER = "KDKEPT.$$$";

bool read_text(const std::string& name, std::string* text) {
    FILE* file = dos::fopen(name.c_str(), "rb");
    if (!file) return false;
    text->clear();
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text->append(block, got);
    // Asked before the file is closed, since a read error ends the loop just as the end of the
    // file does.
    const bool read = !std::ferror(file);
    dos::fclose(file);
    return read;
}

bool is_marked_private_folder() {
    std::string mark;
    return read_text(in_folder(HISTORY_FOLDER, MARK_NAME), &mark) && mark == MARK_TEXT;
}

// A folder holding nothing but the mark, or nothing at all: one the editor
// made and had no time to finish.
bool is_unfinished_private_folder(const std::string& folder) {
    ffblk found;
    const std::string pattern = folder + "\\*.*";
    std::string mark;
    // Folders, hidden and system files are asked for as well, so that anything foreign in the
    // folder is seen and keeps it from being removed.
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
bool make_own_private_folder() {
    // Whatever has the name already, even a plain file, is left as it is, and only a marked folder
    // can be used.
    if (file_exists(HISTORY_FOLDER)) return is_marked_private_folder();
    // Left by a run that ended between the mkdir and the rename. While it stands, the mkdir below
    // fails.
    if (file_exists(UNFINISHED_PRIVATE_FOLDER) && is_unfinished_private_folder(UNFINISHED_PRIVATE_FOLDER))
        dos::remove_folder(UNFINISHED_PRIVATE_FOLDER);
    if (dos::mkdir(UNFINISHED_PRIVATE_FOLDER) != 0) return false;
    const std::string mark = in_folder(UNFINISHED_PRIVATE_FOLDER, MARK_NAME);
    // The rename is tried only once the mark is written. If either fails, the unfinished folder is
    // taken away again.
    if (dos::write_whole_file(mark.c_str(), MARK_TEXT) != 0 ||
        dos::rename(UNFINISHED_PRIVATE_FOLDER, HISTORY_FOLDER) != 0) {
        dos::remove_folder(UNFINISHED_PRIVATE_FOLDER);
        return false;
    }
    dos::flush_folder_of(HISTORY_FOLDER);
    return true;
}

fs::path fallback_root() { return keldar_state_folder() / FALLBACK_FOLDER; }

fs::path fallback_path() {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    // For /srv/voice this gives the root followed by srv/voice. Without relative_path the absolute
    // path would replace the root instead of being added to it.
    return error ? fs::path() : fallback_root() / here.relative_path();
}

// The state folder is the user's alone, as the private folder is.
bool make_fallback_private_folder() {
    const fs::path folder = fallback_path();
    if (folder.empty()) return false;
    std::error_code error;
    // The root is made by itself with mode 0700, before create_directories could make it with
    // wider rights. Errors on the way are passed over, as the folders may be there already; the
    // last line judges the result.
    fs::create_directories(keldar_state_folder(), error);
    ::mkdir(fallback_root().c_str(), 0700);
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool is_own(const std::string& private_folder) { return private_folder == HISTORY_FOLDER; }

bool working_copy_holds(const std::string& folder, const kept_step& step) {
    // A step without a file kept only a header, so the first HEADER_SIZE bytes of the working copy
    // decide. A working copy shorter than that does not match.
    if (!step.file.empty()) return same_contents(WORKING_COPY, in_folder(folder, step.file));
    std::array<uint8_t, HEADER_SIZE> header{};
    FILE* file = dos::fopen(WORKING_COPY, "rb");
    if (!file) return false;
    const bool read = std::fread(header.data(), 1, HEADER_SIZE, file) == HEADER_SIZE;
    dos::fclose(file);
    return read && header == step.header;
}

int64_t written_at_ns(const std::string& file) {
    struct ::stat info;
    // A file that cannot be looked up gives 0 and so sorts as the oldest among runs of the same
    // second.
    if (::stat(dos::resolve_path(file.c_str()).c_str(), &info) != 0) return 0;
    return int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

void sort_newest_first(std::vector<kept_run>* runs) {
    // Read once: another editor may remove a file meanwhile, and the order
    // must not change while it is being made.
    struct keyed {
        int64_t time, written;
        unsigned number;
        kept_run run;
    };
    std::vector<keyed> keys;
    // The values in braces are worked out from left to right, so the folder is read three times
    // before the run is moved away. The run has to stay last.
    for (kept_run& run : *runs)
        keys.push_back({run.record.time, written_at_ns(in_folder(run.folder, KEPT_WORKING_COPY)),
                        run_number(run.folder), std::move(run)});
    // Runs equal in all three keys, such as a REC3 in each private folder, keep the order they
    // came in.
    std::stable_sort(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) {
        if (a.time != b.time) return a.time > b.time;
        if (a.written != b.written) return a.written > b.written;
        return a.number > b.number;
    });
    runs->clear();
    for (keyed& key : keys) runs->push_back(std::move(key.run));
}

std::string in_folder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string working_folder() {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    // Empty when the current folder cannot be told, which a record takes as "not told".
    return error ? std::string() : here.lexically_normal().string();
}

// True for a folder too: HISTORY_FOLDER itself is asked about this way.
bool file_exists(const std::string& name) {
    dos::file_status status;
    return dos::stat(name.c_str(), &status) == 0;
}

own_private_folder own_private_folder_state() {
    if (!file_exists(HISTORY_FOLDER)) return own_private_folder::absent;
    // Tells only that the mark can be read. Whether the folder can be written is a separate
    // question, which work_can_be_kept asks.
    if (is_marked_private_folder()) return own_private_folder::editors;
    // Another user's, whose mark cannot be read: nothing of it is touched.
    if (dos::is_folder(HISTORY_FOLDER) && ::access(dos::resolve_path(HISTORY_FOLDER).c_str(), R_OK | X_OK) != 0)
        return own_private_folder::unreadable;
    return own_private_folder::not_editors;
}

std::string fallback_private_folder() {
    const fs::path folder = fallback_path();
    return folder.empty() ? std::string() : dos::name_from_linux(folder.string());
}

std::string fallback_folder_shown() { return folder_as_shown(fallback_root()) + "/"; }

bool work_can_be_kept() {
    const own_private_folder own = own_private_folder_state();
    // Making a folder takes write and search rights on the folder around it, here the current one.
    if (own == own_private_folder::absent && ::access(".", W_OK | X_OK) == 0) return true;
    if (own == own_private_folder::editors && ::access(dos::resolve_path(HISTORY_FOLDER).c_str(), W_OK | X_OK) == 0)
        return true;
    // The fallback, or the nearest folder above it that it would be made in.
    std::error_code error;
    fs::path folder = fallback_path();
    // Climbs to the nearest folder that exists, where the missing ones would be made. The root
    // folder is its own parent, which ends the climb there.
    while (!folder.empty() && !fs::exists(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> readable_private_folders() {
    std::vector<std::string> folders;
    if (own_private_folder_state() == own_private_folder::editors) folders.push_back(HISTORY_FOLDER);
    std::error_code error;
    // The fallback has no mark; being a folder is enough for it.
    if (const std::string fallback = fallback_private_folder();
        !fallback.empty() && fs::is_directory(fallback_path(), error))
        folders.push_back(fallback);
    return folders;
}

void remove_private_folder_if_empty(const std::string& private_folder) {
    if (!run_folders(private_folder).empty()) return;
    if (!is_own(private_folder)) {
        const fs::path root = fallback_root();
        // rmdir takes only empty folders, so the climb ends at the first that still holds
        // something. For /srv/voice it tries voice, then srv, and stops at the root, which stays.
        // The prefix test keeps it from going above the root.
        for (fs::path folder = fallback_path();
             !folder.empty() && folder != root && folder.string().starts_with(root.string());
             folder = folder.parent_path())
            if (::rmdir(folder.c_str()) != 0) break;
        return;
    }
    if (!is_marked_private_folder()) return;
    // Whatever else lies there is not the editor's to remove.
    ffblk found;
    // One foreign entry is enough to leave everything, the mark included, so the folder stays the
    // editor's.
    for (int more = findfirst(in_folder(HISTORY_FOLDER, "*.*").c_str(), &found, FA_DIREC | FA_HIDDEN | FA_SYSTEM);
         more == 0; more = findnext(&found))
        if (found.ff_name != "." && found.ff_name != ".." && found.ff_name != MARK_NAME) return;
    dos::unlink(in_folder(HISTORY_FOLDER, MARK_NAME).c_str());
    dos::remove_folder(HISTORY_FOLDER);
    dos::flush_folder_of(HISTORY_FOLDER);
}

std::vector<std::string> run_folders(const std::string& private_folder) {
    std::vector<std::string> folders;
    ffblk found;
    const std::string pattern = in_folder(private_folder, std::string(RUN_PREFIX) + "*");
    for (int more = findfirst(pattern.c_str(), &found, FA_DIREC); more == 0; more = findnext(&found)) {
        const std::string& name = found.ff_name;
        // FA_DIREC adds folders to the plain files found, so the files are sorted out here, as is
        // a bare "REC" without a number.
        if (!(found.ff_attrib & FA_DIREC) || name.size() <= RUN_PREFIX.size()) continue;
        // "REC12" passes, "RECORD" and "REC1A" do not. The result is in the order of the search,
        // not by number.
        if (name.find_first_not_of("0123456789", RUN_PREFIX.size()) != std::string::npos) continue;
        folders.push_back(in_folder(private_folder, name));
    }
    return folders;
}

unsigned run_number(const std::string& folder) {
    // Without a separator npos + 1 wraps to 0, the start of the name. In "KDUNDO.$$$\REC12" the
    // separator is at 10, the name starts at 11 and the digits at 14, which gives 12. The last
    // part must begin with RUN_PREFIX, as the names from run_folders do.
    const std::size_t name = folder.find_last_of("\\/") + 1;
    return static_cast<unsigned>(std::strtoul(folder.c_str() + name + RUN_PREFIX.size(), nullptr, 10));
}

std::string run_folder_shown(const std::string& folder) {
    // A folder under HISTORY_FOLDER keeps its short relative name; one in the fallback is first
    // turned into its Linux path.
    std::string shown =
        folder.starts_with(HISTORY_FOLDER) ? folder : folder_as_shown(dos::resolve_path(folder.c_str()));
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return shown;
}

bool holds_only_files(const std::string& folder) {
    ffblk found;
    // Without FA_DIREC a folder inside would not be reported at all. tidy_history asks this before
    // it deletes a run folder, so one with a folder in it stays.
    for (int more = findfirst(in_folder(folder, "*.*").c_str(), &found, FA_DIREC | FA_HIDDEN | FA_SYSTEM); more == 0;
         more = findnext(&found))
        if ((found.ff_attrib & FA_DIREC) && found.ff_name != "." && found.ff_name != "..") return false;
    return true;
}

std::string make_numbered_folder(const std::string& folder) {
    unsigned number = 0;
    // One past the highest number, with gaps left open: after REC1 and REC4 comes REC5.
    for (const std::string& run : run_folders(folder)) number = std::max(number, run_number(run));
    // Another editor may take a number meanwhile: the next one then.
    for (int tries = 0; tries < 100; ++tries) {
        const std::string made = in_folder(folder, std::string(RUN_PREFIX) + std::to_string(++number));
        if (dos::mkdir(made.c_str()) == 0) return made;
        // Only a taken number is worth another try. Any other error would come again, and errno
        // still tells the caller which it was.
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string make_run_folder_in(const std::string& private_folder) {
    // Any name but HISTORY_FOLDER makes the fallback of the current folder, whatever the name
    // says. The caller therefore passes HISTORY_FOLDER or what fallback_private_folder gives.
    if (private_folder.empty() ||
        !(is_own(private_folder) ? make_own_private_folder() : make_fallback_private_folder()))
        return {};
    const std::string folder = make_numbered_folder(private_folder);
    if (!folder.empty()) dos::flush_folder_of(folder.c_str());
    return folder;
}

bool read_record(const std::string& folder, kept_record* record) {
    std::string text;
    return read_text(in_folder(folder, RECORD_NAME), &text) && parse_record(text, record);
}

bool write_record(const std::string& folder, const kept_record& record) {
    return dos::write_whole_file(in_folder(folder, RECORD_NAME).c_str(), record_text(record)) == 0;
}

bool is_kept(const std::string& folder, kept_record* record) {
    // The record is read first, so it is filled in even when the answer is false because nothing
    // is unsaved or the working copy is missing.
    return read_record(folder, record) && has_unsaved_changes(*record) &&
           file_exists(in_folder(folder, KEPT_WORKING_COPY));
}

void settle_interrupted_command(const std::string& folder) {
    const std::string replaced_record = in_folder(folder, REPLACED_RECORD_NAME);
    const std::string record_file = in_folder(folder, RECORD_NAME);
    if (!file_exists(replaced_record)) return;
    kept_record record;
    // No RECORD beside the old one means the run ended before it wrote the new one, so the old one
    // holds.
    bool replaced_holds = !file_exists(record_file);
    if (!replaced_holds) {
        // Not this version's: its own editor knows what to make of it.
        if (!read_record(folder, &record)) return;
        const kept_step* replaced = replaced_step(record);
        // The replaced step holds the recording from before the command. If the working copy still
        // matches it, the new one never took the name and the old record holds. With no such step,
        // the new record holds.
        replaced_holds = replaced && working_copy_holds(folder, *replaced);
    }
    if (replaced_holds)
        restore_replaced_record(folder);
    else
        dos::unlink(replaced_record.c_str());
    dos::flush_folder_of(record_file.c_str());
}

void restore_replaced_record(const std::string& folder) {
    const std::string replaced_record = in_folder(folder, REPLACED_RECORD_NAME);
    const std::string record_file = in_folder(folder, RECORD_NAME);
    dos::file_status status;
    if (dos::stat(replaced_record.c_str(), &status) == 0 && status.st_size == 0) {
        // RECORD goes first. If the run ends between the two, the empty RECORD.OLD still stands
        // with no RECORD beside it, and settle_interrupted_command comes back here to finish.
        dos::unlink(record_file.c_str());
        dos::unlink(replaced_record.c_str());
    } else {
        dos::replace_file(replaced_record.c_str(), record_file.c_str());
    }
}

int keep_file_as(const char* from, const char* to) {
    // A recording's structure goes with it, where it has any.
    keep_structure_file(from, to);
    // A link shares its bytes with `from`: writing into either file in place would change both, so
    // a file kept this way has to be replaced whole.
    if (dos::link_file(from, to) == 0) return 0;
    if (dos::copy_file(from, to) != 0) return -1;
    return dos::flush_file(to);
}

bool same_contents(const std::string& a, const std::string& b) {
    dos::file_status first, second;
    if (dos::stat(a.c_str(), &first) != 0 || dos::stat(b.c_str(), &second) != 0 || first.st_size != second.st_size)
        return false;
    FILE* one = dos::fopen(a.c_str(), "rb");
    FILE* other = one ? dos::fopen(b.c_str(), "rb") : nullptr;
    bool same = other != nullptr;
    // Static, to keep 128 KB off the stack; two calls must not run at the same time.
    static char block_a[1 << 16], block_b[1 << 16];
    while (same) {
        const std::size_t got = std::fread(block_a, 1, sizeof block_a, one);
        // The counts are compared first, so bytes left over from an earlier block are not looked
        // at. A file of 65,546 bytes takes reads of 65,536, 10 and 0, and the last ends the loop
        // with `same` still true.
        same = std::fread(block_b, 1, sizeof block_b, other) == got && std::equal(block_a, block_a + got, block_b);
        if (got == 0) break;
    }
    if (one) dos::fclose(one);
    if (other) dos::fclose(other);
    return same;
}
