// Runs of the built keldar in a folder of their own, with a key script and
// a trace, and what such runs share.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"

struct run_options {
    std::vector<std::string> args{};          // after the program name
    std::string keys{};                       // KELDAR_KEYS; empty: none set
    bool keys_set = true;                     // false: KELDAR_KEYS left unset
    std::map<std::string, std::string> env{}; // further settings
    double timeout_seconds = 60;
    std::string program{};                    // default: the built keldar
};

struct run_result {
    int status = -1;        // exit status, or -1 when killed
    int signal = 0;         // the signal that ended it, if any
    bool timed_out = false;
    std::string out;        // standard output
    std::string err;        // standard error
    std::vector<std::string> trace;  // the KELDAR_TRACE lines
    // Trace lines that start with `prefix`.
    std::vector<std::string> trace_with(const std::string& prefix) const;
    // How many BEL bytes standard output holds.
    int bells() const;
};

// A copy of the built keldar in a folder of its own, with no VPLAY.EXE
// beside it, for runs that must find no player (as `program`).
std::string keldar_without_player();

// Runs keldar headless (unless env says otherwise) in `dir` with a trace.
// PATH begins with dir/bin, where a test puts a stand-in VPLAY.EXE: the
// editor never runs one from its current folder.
run_result run_keldar(const fs::path& dir, const run_options& options);

// The unprivileged user that permission tests run as too, where root's
// exemption from the file modes matters.
constexpr unsigned NOBODY = 65534;
// Gives `path` and everything in it (links themselves, never what they
// lead to) to NOBODY.
void give_to_nobody(const fs::path& path);
// The command line (program first) that runs a copy of the built keldar
// (with its window module) with `args` through setpriv as NOBODY.
std::vector<std::string> keldar_as_nobody(const std::vector<std::string>& args);
// run_keldar as root, or (as_root false) through setpriv as NOBODY, who is
// given `dir` and everything in it first.
run_result run_as(bool as_root, const fs::path& dir, run_options options);
// Settings that make every flock of the editor fail as on a file system
// without flock (through LD_PRELOAD), added to `env`.
std::map<std::string, std::string> with_flock_failing(std::map<std::string, std::string> env = {});
// Settings that make the editor's flush of a folder (fsync of it, syncfs)
// fail with EIO, as a failing disk's would, added to `env`.
std::map<std::string, std::string> with_folder_flush_failing(std::map<std::string, std::string> env = {});
// Settings that make every link and linkat of the editor fail as on a file
// system without hard links, added to `env`.
std::map<std::string, std::string> with_links_failing(std::map<std::string, std::string> env = {});

// The bundled sample recording.
fs::path sample_voc();

// `keys` typed `times` times over, for a key script.
std::string repeat(const std::string& keys, int times);

// The zoomed view's readout ("0.028 s - 0.478 s of 0.900 s (315-5314)") of
// the last drawing a run traced, or "" when it showed the whole recording.
std::string last_readout(const run_result& run);

// A stand-in for the player in dir/bin, found before the real one: each time
// it is run it toggles keldar's file-size limit between `limit` bytes and
// none (the soft limit only, so that it can be lifted again). Pressing H
// thus fills the disk for the commands that follow.
void install_limit_toggle(const fs::path& dir, size_t limit);
// That stand-in's script, for stand_in_player.
std::string limit_toggle_script(size_t limit);

// A stand-in for the player in dir/bin, found before the real one, that leaves
// keldar no further file descriptor (the limit becomes its lowest free
// one once the player has ended): after H no window can make its temporary
// file.
void install_descriptor_limit(const fs::path& dir);

// The sample position screen column `column` stands for, on the main screen
// drawn for a working copy of `file_size` bytes at the default accuracy: the
// view's rule, which tests/voice/view_test.cpp holds to figures of its own.
int32_t position_of(int column, size_t file_size);

// The clip file that the box from column x1 to column x2 gives, worked out
// the same way: the working copy's header and its bytes at the positions
// from x1's to x2's, zeros past its end, and a terminator.
bytes clip_of(const bytes& voc, int x1, int x2);
