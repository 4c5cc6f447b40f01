// Where runs keep their work, as it lies on the disk. The folder's own
// private folder HISTORY_FOLDER carries a mark that makes it the editor's: a
// folder of that name without it is the user's and is never touched. Where
// it cannot be written, a folder of the editor's state stands in for it
// (fallback_private_folder). Inside either, one folder per run that made a
// change ("REC1", "REC2", ...) holds the files of its steps, its RECORD and,
// once kept, its working copy. Folders are named as the DOS services take
// them, a run folder with its private folder in front.
#pragma once

#include <string>
#include <vector>

#include "voice/kept_record.h"

constexpr const char* MARK_NAME = "KELDAR.MRK";
constexpr const char* RECORD_NAME = "RECORD";
// The record a command replaces, kept until its new working copy is in place.
constexpr const char* REPLACED_RECORD_NAME = "RECORD.OLD";
constexpr const char* KEPT_WORKING_COPY = "WORK.VOC";

// A run's folder and what its record says.
struct kept_run {
    std::string folder;  // "KDUNDO.$$$\REC3"
    kept_record record;
};

// Newest first: by the time each record gives, then (runs of one second,
// in two private folders) by when each kept working copy was written, then
// by their numbers.
void sort_newest_first(std::vector<kept_run>* runs);

std::string in_folder(const std::string& folder, const std::string& name);
// The folder the editor works in, as a Linux path: what a record names.
std::string working_folder();
bool file_exists(const std::string& name);

// HISTORY_FOLDER here, as the editor finds it.
enum class own_private_folder { absent, editors, not_editors, unreadable };
own_private_folder own_private_folder_state();
// Where this folder's work is kept when HISTORY_FOLDER cannot be written:
// $XDG_STATE_HOME/keldar/KDKEPT.$$$/ followed by this folder's own path. The
// name of that state folder as the user knows it ("~/.local/state/keldar/KDKEPT.$$$/").
std::string fallback_private_folder();
std::string fallback_folder_shown();
// Whether this folder's work could be kept now: HISTORY_FOLDER, or the
// fallback, can be written.
bool work_can_be_kept();
// The private folders this folder's kept work may lie in, HISTORY_FOLDER
// first, each only when it can be read.
std::vector<std::string> readable_private_folders();

// The mark goes, and the folder with it, once no run folder is left; the
// fallback goes with its empty parents.
void remove_private_folder_if_empty(const std::string& private_folder);

// The run folders, by their numbers, and what the status line calls one
// ("KDUNDO.$$$/REC3").
std::vector<std::string> run_folders(const std::string& private_folder);
unsigned run_number(const std::string& folder);
std::string run_folder_shown(const std::string& folder);
// Whether the folder holds files only: a folder in it is not a run's.
bool holds_only_files(const std::string& folder);
// A folder numbered after every other in `folder`; empty, with errno set,
// when none can be made.
std::string make_numbered_folder(const std::string& folder);
// A run folder in `private_folder`, made first when there is none; empty
// when either cannot be made.
std::string make_run_folder_in(const std::string& private_folder);

bool read_record(const std::string& folder, kept_record* record);
// False when it could not be written.
bool write_record(const std::string& folder, const kept_record& record);
// A run folder worth offering: a record with unsaved changes, and the
// working copy kept beside it.
bool is_kept(const std::string& folder, kept_record* record);

// A command writes its record before its new working copy takes the name,
// the record it replaces set aside as REPLACED_RECORD_NAME until then (an
// empty one where there was none). A run that died in between left both:
// the working copy on the disk says which holds, and the other goes. At
// start-up, with the folder's lock held, or at a fatal end.
void settle_interrupted_command(const std::string& folder);
// The record set aside holds again, and the one written after it goes.
void restore_replaced_record(const std::string& folder);

// `to` as a second name of the file `from` (a hard link), or where the file
// systems allow none, a copy of it, flushed. 0 or -1.
int keep_file_as(const char* from, const char* to);
// Whether two files hold the same bytes.
bool same_contents(const std::string& a, const std::string& b);
