// The editor's private folder HISTORY_FOLDER as it lies on the disk. A mark
// makes it the editor's: a folder of that name without it is the user's
// and is never touched. Inside, one folder per run that made a change
// ("REC1", "REC2", ...) holds the files of its steps, its RECORD and, once
// kept, its working copy.
#pragma once

#include <string>
#include <vector>

#include "voice/kept_record.h"

constexpr const char* MARK_NAME = "KELDAR.MRK";
constexpr const char* RECORD_NAME = "RECORD";
constexpr const char* KEPT_WORKING_COPY = "WORK.VOC";

std::string in_private(const std::string& name);
std::string in_run(const std::string& folder, const std::string& name);

bool file_exists(const std::string& name);

bool is_marked_private_folder();
// The mark goes, and the folder with it, once no run folder is left.
void remove_private_folder_if_empty();

// The run folders, by their numbers.
std::vector<std::string> run_folders();
unsigned run_number(const std::string& folder);
// A folder numbered after every other, in the private folder, made first
// when there is none; empty when either cannot be made.
std::string make_run_folder_after_others();

bool read_record(const std::string& folder, kept_record* record);
// False when it could not be written.
bool write_record(const std::string& folder, const kept_record& record);
// A run folder worth offering: a record with unsaved changes, and the
// working copy kept beside it.
bool is_kept(const std::string& folder, kept_record* record);
