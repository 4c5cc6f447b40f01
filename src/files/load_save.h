// L and S: another recording loaded as the working copy, and the working
// copy saved under a name of the user's.
#pragma once

#include <string>

#include "platform/dos/dos.h"
#include "voc/voice_structure.h"

// Asks in a window for a voice file, copies it over the working copy and
// draws it. A file that cannot be opened or copied changes nothing.
void loadfile();

// Asks on the status line for a name and saves the working copy under it
// (save_recording), which takes the working copy away unless it was saved
// as a WAV: after a successful save no working copy exists until one is
// needed.
void savefile();

// The question before a save replaces a file, S's and the clip's Save's:
// when `name` opens as a file that may be written, "That file already
// exists. Continue to save (Y/N)" on the status line, in the colour current,
// and keys until Y or N in either case; every other key, a function or
// cursor key too (read whole), is ignored without a sound. A sound file of
// more channels or bits than 8-bit mono is asked about as "NAME holds
// 16-bit stereo: save it as 8-bit mono (Y/N)" instead, and a voice file of
// blocks whose sound or loops cannot all be written back as "NAME holds
// 16-bit stereo in 3 blocks: save it as 8-bit mono (Y/N)".
enum class replace_answer { no_file, yes, no };
replace_answer ask_before_replacing(const std::string& name);

// Saves the one-block file `from` (the working copy, the clip) with
// `structure` under `name`, replacing a file there only after the answer
// yes: when saved_as_wav, as a WAV (files/wav_file.h) at the recording's
// rate, its loop and markers in it; otherwise `from` itself, moved there by
// dos::save_file, or, with a structure, the voice file of its blocks
// (voice/block_writer.h). What is written from `from` leaves it as it was.
dos::save_result save_recording(const char* from, const std::string& name, replace_answer answer,
                                const voc::voice_structure& structure);
// Whether save_recording moves `from` to `name`.
bool save_moves_file(const char* from, const std::string& name, const voc::voice_structure& structure);

// Whether `from` saved under `name` becomes a WAV: a name ending in .WAV,
// except the working copy going back to its own file (the recording's name)
// when that file is one the editor takes byte for byte.
bool saved_as_wav(const char* from, const std::string& name);

// Makes the working copy again from the file the last save moved it to, if
// a save has done so, and opens it as main_fptr. Every command that reads,
// replaces or renames the working copy calls it first and runs only when it
// returns true; a copy that fails is shown on the status line. False, and
// nothing shown, while no recording has been loaded at all.
bool ensure_working_copy();
