// The record a run keeps beside its undo history, so that its recording can
// be brought back after the run ended any way but Q: the name the screen
// showed, when it last changed, and every step Ctrl+Z and Ctrl+Y can take.
// It is plain text, one field or step a line, so that a person looking into
// the editor's private folder can read what it holds, and it says which
// version of it it is: this one reads its own and the one before.
#pragma once

#include <array>
#include <cstddef>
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

// Where in a record a step lies.
enum class record_side { none, undo, redo };
struct step_place {
    record_side side = record_side::none;
    std::size_t index = 0;
};

struct kept_record {
    std::string name;    // shown with the working copy
    std::string folder;  // the folder it was edited in, as a Linux path; empty: not told
    int64_t time = 0;    // of the last change, in seconds since 1970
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
    // The step that holds the recording a command replaced, written before
    // its new working copy took the name: a run that died in between shows
    // which of its records holds (voice/private_folder.h).
    step_place replaced;
};

bool has_unsaved_changes(const kept_record& record);
// The step `replaced` names; nullptr for none.
const kept_step* replaced_step(const kept_record& record);
// What `steps` count against the history's bound.
int64_t bytes_of(const std::vector<kept_step>& steps);

std::string record_text(const kept_record& record);
// False when `text` is not a whole record of this version or the one
// before: cut short, changed, or of a version this one does not know.
bool parse_record(const std::string& text, kept_record* record);
