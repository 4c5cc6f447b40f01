// What the recording holds besides its samples: the loop, markers, text and
// silences of the file it was opened from (voc/voice_structure.h), at
// positions in the working copy's samples, moved by every edit as the
// samples move. A one-block file has none.
//
// While there is any, it is on the disk too, as STRUCTURE_FILE beside the
// working copy, so that work kept at an end keeps it; without any there is
// no such file, and the folder holds what the DOS program left in it. The
// undo history keeps it with each working copy it keeps, in a file of the
// same name with the extension ".STR".
#pragma once

#include <cstdint>
#include <string>

#include "voc/voice_structure.h"

const voc::voice_structure& recording_structure();

// The recording's structure from now on, cut to the working copy's samples
// (nothing pointing past them) and put on the disk, or its file removed
// when there is none. Start-up and Load give the opened file's; every change
// that moves it, through the replacement (voice/replace.h), the moved one.
void set_recording_structure(voc::voice_structure structure);

// At the end of a run, once the working copy is gone: its structure's file
// goes too.
void remove_structure_file();

// At start-up and Load: what INFO tells of the file the recording was
// opened from, for as long as the screen shows its name. `format` as the
// conversion described it ("5 blocks, 8-bit mono, 11,111 Hz"; empty for a
// file taken as it is), `note` the conversion's note.
void remember_opened_file(const std::string& format, const std::string& note);

struct opened_file {
    std::string format;
    std::string note;
};
// Nothing once the name on the screen is another (a save under a new name,
// an undo back past the opening).
const opened_file* recording_opened_file();

// The file that keeps the structure of the voice file `voice_path`: the
// same name with the extension ".STR".
std::string structure_file_of(const std::string& voice_path);

// The undo history's side, where it keeps working copies (keep_file_as in
// voice/private_folder.h) and brings them back. What is kept beside the
// voice file `from` (the working copy's is its structure on the disk) kept
// beside `to` too: by a second name, or a copy; false when there was some
// and it could not be. The structure kept beside `kept_path` made the
// recording's again as that file becomes the working copy, none when
// nothing whole is kept there; read alone, and left there; removed, with
// the file it belonged to.
bool keep_structure_file(const std::string& from, const std::string& to);
void bring_back_structure_beside(const std::string& kept_path);
voc::voice_structure structure_kept_beside(const std::string& kept_path);
void drop_structure_beside(const std::string& kept_path);
