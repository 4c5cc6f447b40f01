// What Q discarded, kept outside the folder so that Ctrl+R can still bring
// it back: in $XDG_STATE_HOME/keldar/KDQUIT.$$$/, a folder an entry ("REC1",
// "REC2", ...) with the recording (WORK.VOC) and its record, which names
// the folder it came from. Only the newest few stay.
#pragma once

#include <cstdint>
#include <string>

#include "voice/private_folder.h"

struct discarded_bounds {
    int entries;
    int64_t bytes;
};
constexpr discarded_bounds DISCARDED_BOUNDS = {8, int64_t{512} << 20};

// `recording` kept as the newest entry, by a second name where the file
// systems allow, else as a copy, with `record` (its name, folder, time and
// numbers); the oldest entries beyond the bounds go. False, with errno
// set, when it cannot be kept.
bool keep_discarded(const char* recording, const kept_record& record);
// The newest entry Q discarded from this folder, if any.
bool newest_discarded_here(kept_run* entry);
// An entry brought back goes once the record of the run that took it in
// names it; anything else of that name is left alone.
void remove_discarded(const std::string& entry);
