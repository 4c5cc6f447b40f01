// Whether and how a file becomes a recording: the one set of checks behind
// start-up and Load, which take a file as the whole recording, and Paste,
// which puts one into it. Each caller tells the user in its own words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "voc/voice_structure.h"

// What the file is taken in as.
enum class taken_as {
    recording,  // start-up and Load
    paste,      // Paste
};

// The checks' outcome, in the order they are made.
enum class admission {
    editor_file,     // reaches one of the editor's own files: own_file
    unopened,        // cannot be opened for reading and writing
    not_voice_file,  // a recording: shorter than a header
    unreadable,      // could not be read through
    refused,         // cannot be converted, or a recording too large for one block: message
    as_it_is,        // taken byte for byte
    converted,       // converted: conversion; message is the note
};

struct admitted_file {
    admission verdict = admission::unopened;
    const char* own_file = nullptr;  // editor_file: the one the name reaches
    // as_it_is: the file, open, which the caller closes; nullptr otherwise.
    FILE* stream = nullptr;
    // The size of what is taken in: the file's own, or its conversion's.
    int64_t size = 0;
    std::vector<uint8_t> conversion;  // converted: the one-block file
    std::string message;              // refused: why, naming the file; converted: the note
    uint32_t rate_hz = 0;             // converted: the rate the file was made at
    std::string format;               // converted: what the file held ("5 blocks, 8-bit mono, 11,111 Hz")
    voc::voice_structure structure;   // converted as a recording: its loop, markers, text and silences
    // refused for its length alone, a sound file: the frames it holds at rate_hz.
    uint64_t frames_beyond_block = 0;
};

// The checks for the file `name`, named in messages as `shown_name`:
// - a paste refuses only the editor's private files, and before it opens
//   the file (the editor empties them); a recording refuses all of them,
//   once it is known to be a voice file, since the next command would
//   overwrite or delete it;
// - the file must open: a recording to read, so that a read-only one is
//   edited in its working copy; a paste "rb+", so that a file that could
//   not be written is not pasted;
// - a recording needs at least a header; a paste of fewer bytes inserts
//   nothing;
// - the decoders (voice/conversion.h) say whether it is converted, a paste
//   at the recording's rate; taken as it is, a recording must fit one block,
//   while a paste is measured against the recording it goes into by Paste
//   itself.
admitted_file admit_file(const std::string& name, const std::string& shown_name, taken_as purpose);

// The highest rate the time-constant byte gives at which `frames` frames
// at `rate_hz` fit one block once resampled; 0 when none does.
double fitting_byte_rate_hz(uint64_t frames, uint32_t rate_hz);

// A sound file refused as a recording for its length alone: the status
// line offers to open it at the highest rate at which it fits, and on Y it
// is admitted again, resampled to that rate. False when there is no such
// offer or the answer is N; `admitted` is as it was then.
bool admit_at_fitting_rate(admitted_file* admitted, const std::string& name, const std::string& shown_name);

// Makes `target`, the working copy or the scratch file that becomes it, from
// the file `source`, taken as it is or converted: a byte copy as
// dos::copy_file makes it, or the conversion, written as the scratch file
// and put in place the same way. False when the copy or the write did not
// succeed; nothing was made then. Closes the admitted file's stream.
bool make_editable_copy(admitted_file& admitted, const char* source, const char* target);

// Whether the file `name` opens and would be taken in byte for byte, no
// decoder converting it: a file of the editor's own layout, or one whose
// sound header is damaged.
bool file_taken_byte_for_byte(const std::string& name);

// A temporary file (deleted when closed) holding the conversion, read from
// its start; nullptr when it cannot be written.
FILE* open_conversion(const admitted_file& admitted);

// After the main screen is drawn: the note in light grey for two seconds or
// until a key, then the status line cleared. Nothing when the note is empty.
void show_conversion_note(const std::string& note);
