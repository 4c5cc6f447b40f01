// A program run in a folder of its own, watched from outside: started,
// signalled while it runs, waited for with a time bound, and measured.
// Any number may run at once, from several threads; run_keldar is built on it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/files.h"

struct child_options {
    std::vector<std::string> argv{};           // argv[0] is the program's path
    fs::path dir{};                            // its current directory
    std::map<std::string, std::string> env{};  // over the inherited one, KELDAR_* dropped
    // Inherited settings to drop as well.
    std::vector<std::string> unset{};
};

struct child_result {
    int status = -1;        // exit status, or -1 when a signal ended it
    int signal = 0;         // that signal
    bool timed_out = false; // killed at the time bound
    long max_rss_kb = 0;    // its peak resident memory
    std::string out;        // standard output
    std::string err;        // standard error
};

class child_process {
public:
    explicit child_process(const child_options& options);
    ~child_process();  // kills it if it still runs
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the end, killing it after `timeout_seconds`.
    child_result wait(double timeout_seconds);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int wstatus_ = 0;
    long max_rss_kb_ = 0;
    fs::path out_, err_;
};

// Waits for `file` to exist while `child` runs, at most a minute; whether it does.
bool wait_for_file(const fs::path& file, child_process& child);

// Runs to the end: start, wait.
child_result run_child(const child_options& options, double timeout_seconds);

// The folder that holds a stand-in VPLAY.EXE made of `script` (a shell
// script without its first line), for a PATH that finds it first.
fs::path stand_in_player(const fs::path& folder, const std::string& script);

// The sanitizers' reports, which a run must never produce.
bool has_sanitizer_report(const std::string& err);
