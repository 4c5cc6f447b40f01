/*
 * Spawns a program with a rebuilt environment and its output sent to temporary files, then polls
 * until it ends or its time is up. The constructor leaves the child's id in pid_; running() and
 * wait() share reaped_, wstatus_ and max_rss_kb_, filled in by whichever collects the child first.
 * Once reaped_ is set, nothing here signals or waits for that pid again, since the system may
 * reuse it. The capture files last as long as the object, so wait() reads them before the
 * destructor removes them.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// A new empty file for one stream of the child, outside its folder.
fs::path new_capture_file(const char* stream) {
    std::string pattern = (fs::temp_directory_path() / (std::string("keldar-child-") + stream + "-XXXXXX")).string();
    // mkstemp writes the real name over the X's, so `pattern` is the path from here on, and
    // creating the file keeps parallel children apart.
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return pattern;
}

}  // namespace

child_process::child_process(const child_options& options) : out_(new_capture_file("out")), err_(new_capture_file("err")) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        // rfind at position 0 tests only the prefix. Splitting at the first '=' keeps later ones
        // in the value: A=b=c gives A and b=c.
        if (eq == std::string::npos || entry.rfind("KELDAR_", 0) == 0) continue;
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Removal comes before the additions, so a name in both `unset` and `env` ends up set.
    for (const std::string& name : options.unset) env.erase(name);
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> env_text;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    // These pointers reach into env_text and args, which must stay unchanged until posix_spawn
    // returns; hence a second loop once env_text is complete.
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // No O_CREAT: the file exists already. Actions run in the order added, so these paths are
    // opened before the change of folder.
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
    // Its signals as a shell's foreground job would have them, whatever the
    // test runner ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn ignores both signal sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int error = posix_spawn(&pid_, args.at(0).c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // A constructor that throws gets no destructor call, so the capture files are removed here.
    if (error != 0) {
        std::error_code ignored;
        fs::remove(out_, ignored);
        fs::remove(err_, ignored);
        throw std::runtime_error("cannot start " + args[0]);
    }
}

child_process::~child_process() {
    if (!reaped_) {
        kill(pid_, SIGKILL);
        // Collects the killed child so that no zombie stays behind; a signal arriving meanwhile
        // only restarts the wait.
        while (waitpid(pid_, &wstatus_, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    fs::remove(out_, ignored);
    fs::remove(err_, ignored);
}

bool child_process::running() {
    if (reaped_) return false;
    rusage usage{};
    // WNOHANG returns 0 while the child runs. The call that returns its pid also reaps it, so
    // status and usage must be kept now.
    if (wait4(pid_, &wstatus_, WNOHANG, &usage) == pid_) {
        reaped_ = true;
        max_rss_kb_ = usage.ru_maxrss;
    }
    return !reaped_;
}

child_result child_process::wait(double timeout_seconds) {
    child_result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    auto pause = std::chrono::microseconds(200);
    while (running()) {
        // Tested only after running() found the child alive, so one that has already ended is not
        // marked as timed out.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            rusage usage{};
            while (wait4(pid_, &wstatus_, 0, &usage) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            max_rss_kb_ = usage.ru_maxrss;
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(pause);
        // Doubles from 200 microseconds to 6400, the first value past 5 ms, so short runs are
        // noticed quickly and long ones cost few wake-ups.
        if (pause < std::chrono::milliseconds(5)) pause *= 2;
    }
    if (WIFEXITED(wstatus_)) result.status = WEXITSTATUS(wstatus_);
    if (WIFSIGNALED(wstatus_)) result.signal = WTERMSIG(wstatus_);
    result.max_rss_kb = max_rss_kb_;
    result.out = read_text(out_);
    result.err = read_text(err_);
    return result;
}

child_result run_child(const child_options& options, double timeout_seconds) {
    child_process child(options);
    return child.wait(timeout_seconds);
}

bool wait_for_file(const fs::path& file, child_process& child) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // running() may reap the child here; a later wait() then uses the saved status.
    while (!fs::exists(file) && child.running() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Looks again, since the child may have made the file and ended between the two checks above.
    return fs::exists(file);
}

fs::path stand_in_player(const fs::path& folder, const std::string& script) {
    fs::create_directories(folder);
    const std::string text = "#!/bin/sh\n" + script;
    write_bytes(folder / "VPLAY.EXE", bytes(text.begin(), text.end()));
    // Sets the execute bit, without which the script could not be started.
    fs::permissions(folder / "VPLAY.EXE", fs::perms::owner_all);
    return folder;
}

bool has_sanitizer_report(const std::string& err) {
    for (const char* mark : {"runtime error", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer"})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}
