// The record a run keeps beside its undo history, so that its recording can
// be brought back after the run ended any way but Q: the name the screen
// showed, when it last changed, and every step Ctrl+Z and Ctrl+Y can take.
// It is plain text, one field or step a line, so that a person looking into
// the editor's private folder can read what it holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "voice/voice_file.h"

// One recording the working copy can be set back to.
struct kept_step {
    std::string change;  // the change it stands before (undo) or after (redo)
    std::string name;    // the file name the screen showed with it
    std::string file;    // the kept working copy, in the run's folder; empty when only the header is kept
    std::array<uint8_t, HEADER_SIZE> header{};
    uint64_t state = 0;  // which recording it holds
    int64_t bytes = 0;   // counted against the history's bound
};

struct kept_record {
    std::string name;  // shown with the working copy
    int64_t time = 0;  // of the last change, in seconds since 1970
    // Each recording the run showed has a number of its own: the one shown
    // now, and the one last opened, loaded or saved. The run has unsaved
    // changes while the two differ.
    uint64_t state = 0;
    uint64_t saved = 0;
    // The folder of an earlier run's recording brought back by Ctrl+R:
    // what is left of it goes once this record is on the disk.
    std::string absorbed;
    std::vector<kept_step> undo;  // oldest first
    std::vector<kept_step> redo;  // farthest first
};

bool has_unsaved_changes(const kept_record& record);
// What `steps` count against the history's bound.
int64_t bytes_of(const std::vector<kept_step>& steps);

std::string record_text(const kept_record& record);
// False when `text` is not a whole record.
bool parse_record(const std::string& text, kept_record* record);
