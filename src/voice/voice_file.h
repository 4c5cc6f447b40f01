// Voice files as the editor reads and writes them: a 26-byte file header,
// one block of 8-bit unsigned mono samples, and a terminator byte.
//
//   0  20  identification text ending in 0x1A     carried unchanged
//  20   2  offset of the first block (26)          carried unchanged
//  22   2  format version                          carried unchanged
//  24   2  check word of the version               carried unchanged
//  26   1  block type, 1 = sound data              carried unchanged
//  27   3  block length, file size - 31            rewritten by adjust_header
//  30   1  time-constant byte                      shown and set raw
//  31   1  pack byte, 0 = unpacked                 carried unchanged
//  32   n  samples
//  32+n 1  terminator 0
#pragma once

#include <cstdint>
#include <string>

#include "names/dos_path.h"
#include "voc/voice_reader.h"

// The files the editor keeps in the current directory.
constexpr const char* WORKING_COPY = "KDSUB.VOC";
constexpr const char* CLIP_FILE = "CLPKEL.VOC";
constexpr const char* SCRATCH_FILE = "KELDAR.$$$";
// What a pass of reverse or filter writes, until it is finished and takes
// the clip file's name.
constexpr const char* PASS_FILE = "CLPKEL.$$$";
// The folder of the session's undo history, made beside the working copy
// so that keeping a replaced working copy is a rename.
constexpr const char* HISTORY_FOLDER = "KDUNDO.$$$";
// The recording's loop, markers, text and silences, beside the working copy
// while it has any (voice/recording_structure.h).
constexpr const char* STRUCTURE_FILE = "KDSUB.STR";

// The one of the editor's own files and folders that `name` reaches, in any
// spelling or path, links included, or nullptr; a file inside the history
// folder reaches the folder. A recording loaded, kept, saved or clipped
// under one of them would be deleted or overwritten by the editor's own work.
const char* editor_file_reached_by(const char* name);
// The same for the editor's private files only: those it empties or
// rewrites while it may be reading them, so that not even a paste may take
// them. The working copy and the clip file are not among them.
const char* private_file_reached_by(const char* name);

// The editor and the player add ".VOC" alike.
using names::with_default_extension;

// The header's fields, by their offsets: the format's file header, then the
// head of its one block, as sound_header holds them.
constexpr int FIRST_BLOCK_OFFSET_AT = 20;  // 2 bytes
constexpr int BLOCK_TYPE_AT = static_cast<int>(voc::file_header_size);
constexpr int BLOCK_LENGTH_AT = BLOCK_TYPE_AT + 1;  // 3 bytes
constexpr int TIME_CONSTANT_AT = BLOCK_TYPE_AT + static_cast<int>(voc::block_header_size);
constexpr int PACK_AT = TIME_CONSTANT_AT + 1;
// The samples begin after the header.
constexpr int HEADER_SIZE = PACK_AT + 1;
// The smallest voice file: a header, and no samples.
constexpr int32_t SMALLEST_VOICE_FILE = HEADER_SIZE;
// The block length is 24 bits and counts the time-constant and pack bytes
// as well as the samples.
constexpr int32_t MOST_SAMPLES = 0xffffff - 2;
// A header, the most samples and the terminator.
constexpr int32_t LARGEST_VOICE_FILE = HEADER_SIZE + MOST_SAMPLES + 1;

// The samples a one-block file of `size` bytes holds: all after the header
// but its last byte, the terminator. -1 for a header alone.
constexpr int64_t samples_in(int64_t size) { return size - HEADER_SIZE - 1; }

// Writes sound_header over the first 32 bytes of the closed, complete file
// at `path`, with the block length set from the file's size. Fatal when the
// file cannot be opened or the header cannot be written.
void adjust_header(const char* path);

// Writes `header` as it is over the first 32 bytes of the closed file at
// `path`, fatal as adjust_header is.
void write_header(const char* path, const uint8_t* header);

// The bytes the last header write wrote, for the tests.
int32_t header_bytes_written();
