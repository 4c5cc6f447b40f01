/*
 * Runs the editor as a child process and turns what it leaves behind, its output and a trace file,
 * into a run_result for tests to query. Everything passes through run_keldar, which builds the
 * environment, waits through run_child and reads the trace; run_as only rewrites the options
 * before calling it. Other helpers prepare such a run, with preloaded libraries or shell scripts
 * in the folder's bin, or compute the bytes a test expects. Copies of the program are made once
 * per process and shared between threads.
 */
#include "support/run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "support/child_process.h"
#include "voice/view.h"

std::vector<std::string> run_result::trace_with(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : trace)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

int run_result::bells() const {
    return static_cast<int>(std::count(out.begin(), out.end(), '\a'));
}

fs::path sample_voc() { return fs::path(KELDAR_SOURCE_DIR) / "samples" / "HELLO.VOC"; }

std::string repeat(const std::string& keys, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += keys;
    return all;
}

std::string last_readout(const run_result& run) {
    std::string readout;
    for (const std::string& line : run.trace) {
        // A clear wipes the readout, so the result is what still stood at the end, or empty. The
        // prefix below is 15 characters long, which is where substr starts.
        if (line.rfind("clear", 0) == 0) readout.clear();
        if (line.rfind("text 270 40 14 ", 0) == 0) readout = line.substr(15);
    }
    return readout;
}

std::string keldar_without_player() {
    static temp_dir folder;
    static std::once_flag copied;
    std::call_once(copied, [] { fs::copy_file(KELDAR_EXE, folder / "keldar"); });
    return (folder / "keldar").string();
}

run_result run_keldar(const fs::path& dir, const run_options& options) {
    // The trace lies outside the run's folder, where the program cannot see it.
    static std::atomic<int> run_counter = 0;
    // The process id keeps parallel test programs apart, the counter parallel threads. A leftover
    // of the same name is removed, so a trace found after the run is this run's own.
    const fs::path trace_file = fs::temp_directory_path() / ("keldar-run-" + std::to_string(getpid()) + "-" +
                                                             std::to_string(++run_counter) + ".trace");
    std::error_code ignored;
    fs::remove(trace_file, ignored);

    child_options child;
    child.dir = dir;
    child.argv = {options.program.empty() ? std::string(KELDAR_EXE) : options.program};
    child.argv.insert(child.argv.end(), options.args.begin(), options.args.end());
    const char* inherited_path = std::getenv("PATH");
    child.env["PATH"] = std::string(KELDAR_BUILD_DIR) + ":" + (inherited_path ? inherited_path : "/usr/bin:/bin");
    child.env["KELDAR_TRACE"] = trace_file.string();
    if (options.keys_set) {
        child.env["KELDAR_KEYS"] = options.keys;
        child.env["KELDAR_VIDEO"] = "headless";
    }
    for (const auto& [name, value] : options.env) child.env[name] = value;
    child.env["PATH"] = (dir / "bin").string() + ":" + child.env["PATH"];

    const child_result ended = run_child(child, options.timeout_seconds);
    run_result result;
    result.status = ended.status;
    result.signal = ended.signal;
    result.timed_out = ended.timed_out;
    result.out = ended.out;
    result.err = ended.err;
    if (fs::exists(trace_file)) {
        std::istringstream lines(read_text(trace_file));
        for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
        fs::remove(trace_file, ignored);
    }
    return result;
}

namespace {

// A copy of the program that the unprivileged user can run, wherever the
// build folder lies.
fs::path keldar_for_anyone() {
    static temp_dir bin;
    static std::once_flag copied;
    const fs::perms for_anyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
    std::call_once(copied, [&] {
        fs::copy_file(KELDAR_EXE, bin / "keldar");
        // The window module, where it is built, goes beside it.
        const fs::path module = fs::path(KELDAR_EXE).parent_path() / "keldar-sdl.so";
        if (fs::exists(module)) fs::copy_file(module, bin / "keldar-sdl.so");
        for (const auto& entry : fs::directory_iterator(bin.path())) fs::permissions(entry.path(), for_anyone);
        // The temporary folder starts out open to its owner alone; without this another user could
        // not reach the files in it.
        fs::permissions(bin.path(), for_anyone);
    });
    return bin / "keldar";
}

}  // namespace

// Changes links themselves, not their targets, and does not descend through a link, so nothing
// outside the tree changes owner. Needs the right to chown.
void give_to_nobody(const fs::path& path) {
    if (::lchown(path.c_str(), NOBODY, NOBODY) != 0) throw std::runtime_error("cannot chown " + path.string());
    if (!fs::is_directory(fs::symlink_status(path))) return;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (::lchown(entry.path().c_str(), NOBODY, NOBODY) != 0)
            throw std::runtime_error("cannot chown " + entry.path().string());
}

// Numeric ids need no account entry, and clearing the groups drops those inherited from root.
// setpriv then executes the program in its own place, so the exit status and signals are the
// program's.
std::vector<std::string> keldar_as_nobody(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(NOBODY),
                                        "--regid=" + std::to_string(NOBODY), "--clear-groups",
                                        keldar_for_anyone().string()};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

run_result run_as(bool as_root, const fs::path& dir, run_options options) {
    if (as_root) return run_keldar(dir, options);
    // A state folder of the user's own, as every user has.
    static temp_dir state;
    static std::once_flag given;
    std::call_once(given, [] { give_to_nobody(state.path()); });
    // A state folder the caller chose is kept. A program the caller chose is not: setpriv takes
    // its place below, with the copy of keldar as its argument.
    options.env.try_emplace("XDG_STATE_HOME", state.path().string());
    give_to_nobody(dir);
    const std::vector<std::string> command = keldar_as_nobody(options.args);
    options.program = command.front();
    options.args.assign(command.begin() + 1, command.end());
    return run_keldar(dir, options);
}

namespace {

std::map<std::string, std::string> with_preloaded(const char* stand_in, std::map<std::string, std::string> env) {
    env["LD_PRELOAD"] = stand_in;
    // A sanitized build wants its own runtime loaded first.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Appended after the inherited options, because the last setting of a name wins. An
    // ASAN_OPTIONS already in env is replaced.
    env["ASAN_OPTIONS"] = (sanitizer ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";
    return env;
}

}  // namespace

std::map<std::string, std::string> with_flock_failing(std::map<std::string, std::string> env) {
    return with_preloaded(KELDAR_FLOCK_FAILS, std::move(env));
}

std::map<std::string, std::string> with_folder_flush_failing(std::map<std::string, std::string> env) {
    return with_preloaded(KELDAR_FOLDER_FLUSH_FAILS, std::move(env));
}

std::map<std::string, std::string> with_links_failing(std::map<std::string, std::string> env) {
    return with_preloaded(KELDAR_LINK_FAILS, std::move(env));
}

// The script acts on the process that started it: the first play sets its file size limit, the
// next lifts it. The colon after the value changes the soft limit only; lowering the hard one as
// well would keep an ordinary user from lifting it again.
std::string limit_toggle_script(size_t limit) {
    return "if [ \"$(prlimit --pid $PPID --fsize --noheadings --raw -o SOFT)\" = unlimited ]; then\n"
           "  exec prlimit --pid $PPID --fsize=" + std::to_string(limit) + ":\n"
           "fi\n"
           "exec prlimit --pid $PPID --fsize=unlimited:\n";
}

void install_limit_toggle(const fs::path& dir, size_t limit) {
    stand_in_player(dir / "bin", limit_toggle_script(limit));
}

// Sets the limit to the lowest descriptor number that is free or held by that pipe, so every
// number below it is taken and the next open fails. With 0 to 2 open and the pipe at 3, the limit
// is 3.
void install_descriptor_limit(const fs::path& dir) {
    stand_in_player(dir / "bin",
                    // keldar reads this player's standard error while it
                    // runs and closes that pipe afterwards: its end counts as free.
                    "errors=$(readlink /proc/self/fd/2)\n"
                    "free=0\n"
                    "while [ -e /proc/$PPID/fd/$free ] && [ \"$(readlink /proc/$PPID/fd/$free)\" != \"$errors\" ]; do\n"
                    "  free=$((free + 1))\n"
                    "done\n"
                    "exec prlimit --pid $PPID --nofile=$free:\n");
}

int32_t position_of(int column, size_t file_size) {
    return column_position(whole_view(static_cast<int64_t>(file_size), 10.0f), column);
}

// Both end columns are included, and positions beyond the file become 0. Positions 10 to 14 give 5
// samples, so 38 bytes and a block length of 7. The length is set last because it is derived from
// the finished size.
bytes clip_of(const bytes& voc, int x1, int x2) {
    bytes clip(voc.begin(), voc.begin() + 32);
    for (int32_t p = position_of(x1, voc.size()); p <= position_of(x2, voc.size()); ++p)
        clip.push_back(32u + p < voc.size() ? voc[32 + p] : 0);
    clip.push_back(0);
    set_block_length(clip);
    return clip;
}
