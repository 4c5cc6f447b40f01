// Starting a program and waiting for it, as spawnlp(P_WAIT, ...) did.
//
// No command interpreter is involved: the program gets exactly the
// arguments given. A child ended by a signal (DOS had none) reports
// 128 + the signal number, as shells do, so it is never mistaken for a
// failed start.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "names/dos_path.h"
#include "platform/base/program_folder.h"
#include "platform/base/trace.h"
#include "platform/console/console.h"
#include "platform/display/display.h"
#include "platform/dos/dos.h"

extern char** environ;

namespace {

// After SIGTERM a child gets this long to end before SIGKILL.
constexpr int GRACE_MS = 500;
// How much of a child's standard error is kept for the caller.
constexpr std::size_t ERROR_OUTPUT_KEPT = 4096;
// Between looks at a child.
constexpr int POLL_MS = 10;

// The program to run: a name with a directory part is taken as given, a
// bare name is looked for along PATH and then beside this program's own
// executable, where the installed layout keeps the player. Never in the
// current folder: that is where the recordings are, and a program that came
// with them must not run because their folder was opened. Like execvp, a
// match that may not be executed is passed over, and the search fails with
// EACCES rather than ENOENT if one was seen.
bool find_program(const std::string& name, std::string* program) {
    if (name.empty()) {
        errno = ENOENT;
        return false;
    }
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        *program = dos::resolve_path(name.c_str());
        return true;
    }

    std::vector<std::string> directories;
    const char* search_path = std::getenv("PATH");
    std::string path = search_path ? search_path : "/bin:/usr/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = path.find(':', start);
        std::string directory = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty or relative entry names the current folder or one in it.
        if (directory.starts_with('/')) directories.push_back(directory);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (const std::string own = program_folder(); !own.empty()) directories.push_back(own);

    bool seen_unexecutable = false;
    for (const std::string& directory : directories) {
        // PATH holds Linux names already.
        std::string candidate = names::resolve_dos_path(directory + "/" + name);
        struct stat info;
        if (::stat(candidate.c_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode) || ::access(candidate.c_str(), X_OK) != 0) {
            seen_unexecutable = true;
            continue;
        }
        *program = candidate;
        return true;
    }
    errno = seen_unexecutable ? EACCES : ENOENT;
    return false;
}

// Reads what has arrived at the read end of a child's error pipe, without
// waiting for more, passing it on to our standard error and keeping its tail.
void drain_error_output(int read_end, std::string* kept) {
    if (read_end < 0) return;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(read_end, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), stderr);
        kept->append(buffer, static_cast<std::size_t>(got));
        if (kept->size() > ERROR_OUTPUT_KEPT) kept->erase(0, kept->size() - ERROR_OUTPUT_KEPT);
    }
}

// The read end of a pipe that stands for a child's standard error, passing
// what arrives on to ours and keeping its tail.
struct error_pipe {
    int read_end = -1;
    int write_end = -1;
    std::string* kept = nullptr;

    void drain() { drain_error_output(read_end, kept); }
    void close_write_end() {
        if (write_end >= 0) ::close(write_end);
        write_end = -1;
    }
    ~error_pipe() {
        close_write_end();
        if (read_end >= 0) ::close(read_end);
    }
};

// A pipe for the child's standard error, or none when the caller does not
// ask for it (or no pipe can be had: the child then writes to ours as ever).
void open_error_pipe(std::string* kept, error_pipe* pipe) {
    if (!kept) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    pipe->read_end = ends[0];
    pipe->write_end = ends[1];
    pipe->kept = kept;
}

// The descriptor a reporting program writes its reports to: a single digit,
// which every shell can redirect to.
constexpr int REPORT_DESCRIPTOR = 3;

// In the child between fork and exec: only calls that are safe there. It
// is ended with this program, however this program ends, so that nothing
// it plays outlives the editor; started with every signal at its default
// and none blocked, whatever this program ignores (SIGPIPE, SIGXFSZ) or
// blocks. An exec that fails sends its errno through `failure`.
[[noreturn]] void become_program(const char* file, char* const* argv, char* const* environment, pid_t parent,
                                 int error_end, int report_end, int failure) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // This program may have ended before the request was made.
    if (::getppid() != parent) ::_exit(127);
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        ::sigaction(signal_number, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (error_end >= 0) ::dup2(error_end, STDERR_FILENO);
    // dup2 onto itself would keep the close-on-exec flag: cleared instead.
    if (report_end == REPORT_DESCRIPTOR)
        ::fcntl(report_end, F_SETFD, 0);
    else if (report_end >= 0)
        ::dup2(report_end, REPORT_DESCRIPTOR);
    ::execve(file, argv, environment);
    const int error = errno;
    while (::write(failure, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// `report_end`, when there is one, becomes the child's REPORT_DESCRIPTOR.
// Returns 0, or the errno of a start that failed (the exec's among them).
int start_program(const std::string& program, const std::vector<std::string>& args, error_pipe* errors, pid_t* child,
                  char* const* environment = environ, int report_end = -1) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // A script's interpreter is handed this name: "./" keeps it a path
    // rather than a bare name the interpreter might look up elsewhere.
    const std::string file = program.find('/') == std::string::npos ? "./" + program : program;

    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) return errno;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t started = ::fork();
    if (started == 0)
        become_program(file.c_str(), argv.data(), environment, parent, errors->write_end, report_end, failure[1]);
    int error = started < 0 ? errno : 0;
    ::close(failure[1]);
    errors->close_write_end();
    if (started > 0) {
        // Nothing arrives once the exec has closed the pipe.
        int exec_error = 0;
        ssize_t got;
        while ((got = ::read(failure[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof exec_error)) {
            error = exec_error;
            while (::waitpid(started, nullptr, 0) < 0 && errno == EINTR) {
            }
        } else {
            *child = started;
        }
    }
    ::close(failure[0]);
    return error;
}

int exit_status(int status) { return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status); }

void pause_briefly() { display_wait(POLL_MS); }

// Returns true with *status once the child has ended; false while it runs.
bool reaped(pid_t child, int* status) {
    for (;;) {
        pid_t result = ::waitpid(child, status, WNOHANG);
        if (result == child) return true;
        if (result == 0) return false;
        if (errno != EINTR) {
            // Reaped elsewhere: nothing more to learn about it.
            *status = 0;
            return true;
        }
    }
}

int stop_child(pid_t child) {
    ::kill(child, SIGTERM);
    int status = 0;
    for (int waited_ms = 0; waited_ms < GRACE_MS; waited_ms += POLL_MS) {
        if (reaped(child, &status)) return exit_status(status);
        timespec pause = {0, POLL_MS * 1'000'000L};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return exit_status(status);
}

// Waits for the child with the window kept live. Esc in the window, or a
// quit asked for from outside, stops it.
// What the child writes to the error pipe is read meanwhile, so that it
// never blocks on a full pipe.
int wait_for_child(pid_t child, error_pipe* errors, bool* quit) {
    int status = 0;
    for (;;) {
        errors->drain();
        if (reaped(child, &status)) {
            errors->drain();
            return exit_status(status);
        }
        display_service();
        if (console_take_escape()) return stop_child(child);
        if (console_quit_requested()) {
            *quit = true;
            return stop_child(child);
        }
        pause_briefly();
    }
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += '|';
        text += args[i];
    }
    return text;
}

// This program's environment with `name` set to `value`.
std::vector<std::string> environment_with(const char* name, const std::string& value) {
    const std::string prefix = std::string(name) + "=";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with(prefix)) environment.push_back(*entry);
    environment.push_back(prefix + value);
    return environment;
}

// A line longer than any number is no report; its pieces are dropped.
constexpr std::size_t LONGEST_REPORT = 32;

// Reads whatever the program has written and takes the last whole number.
// False once its end of the pipe is closed.
bool read_reports(reporting_program* program, int64_t* reported) {
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(program->reports, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return false;
        if (got < 0) return true;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] != '\n') {
                if (program->unread.size() <= LONGEST_REPORT) program->unread += chunk[i];
                continue;
            }
            const std::string& line = program->unread;
            if (!line.empty() && line.size() <= LONGEST_REPORT &&
                line.find_first_not_of("0123456789") == std::string::npos)
                *reported = std::stoll(line);
            program->unread.clear();
        }
    }
}

void finish_reporting(reporting_program* program, int status) {
    drain_error_output(program->errors, &program->said);
    ::close(program->reports);
    if (program->errors >= 0) ::close(program->errors);
    program->reports = -1;
    program->errors = -1;
    trace_line("spawn %d %s", status, joined(program->args).c_str());
}

}  // namespace

int spawn_reporting(const char* path, const std::vector<std::string>& args, const char* descriptor_variable,
                    reporting_program* program) {
    program->args = args;
    program->unread.clear();
    program->said.clear();
    std::string found;
    int error = 0;
    int ends[2] = {-1, -1};
    if (!find_program(path ? path : "", &found)) {
        error = errno;
    } else if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
    } else {
        // The write end alone passes to the program.
        std::vector<std::string> environment = environment_with(descriptor_variable, std::to_string(REPORT_DESCRIPTOR));
        std::vector<char*> entries;
        for (std::string& entry : environment) entries.push_back(entry.data());
        entries.push_back(nullptr);
        error_pipe errors;
        open_error_pipe(&program->said, &errors);
        pid_t child = 0;
        error = start_program(found, args, &errors, &child, entries.data(), ends[1]);
        ::close(ends[1]);
        if (error == 0) {
            ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
            program->pid = child;
            program->reports = ends[0];
            // The error pipe's read end stays open with the program.
            program->errors = errors.read_end;
            errors.read_end = -1;
            return 0;
        }
        ::close(ends[0]);
    }
    trace_line("spawn -1 %s", joined(args).c_str());
    errno = error;
    return -1;
}

bool reporting_program_runs(reporting_program* program, int timeout_ms, int64_t* reported, int* status) {
    display_service();
    pollfd ready = {program->reports, POLLIN, 0};
    while (::poll(&ready, 1, timeout_ms) < 0 && errno == EINTR) {
    }
    // Once the program has closed its end, poll no longer waits.
    if (!read_reports(program, reported)) {
        timespec pause = {0, timeout_ms * 1'000'000L};
        ::nanosleep(&pause, nullptr);
    }
    // Read as it comes, so that the program never blocks on a full pipe.
    drain_error_output(program->errors, &program->said);
    int wait_status = 0;
    if (!reaped(program->pid, &wait_status)) return true;
    read_reports(program, reported);
    *status = exit_status(wait_status);
    finish_reporting(program, *status);
    return false;
}

int stop_reporting_program(reporting_program* program) {
    const int status = stop_child(program->pid);
    finish_reporting(program, status);
    return status;
}

int spawnvp(int mode, const char* path, const std::vector<std::string>& args, std::string* error_output) {
    int result = -1;
    int error = 0;
    bool quit = false;
    std::string program;
    pid_t child = 0;
    if (mode != P_WAIT) {
        error = EINVAL;
    } else if (!find_program(path ? path : "", &program)) {
        error = errno;
    } else {
        error_pipe errors;
        open_error_pipe(error_output, &errors);
        if ((error = start_program(program, args, &errors, &child)) == 0)
            result = wait_for_child(child, &errors, &quit);
    }

    trace_line("spawn %d %s", result, joined(args).c_str());
    if (quit) console_check_quit();
    if (result < 0) errno = error;
    return result;
}

int spawnlp(int mode, const char* path, const char* arg0, ...) {
    std::vector<std::string> args;
    va_list list;
    va_start(list, arg0);
    for (const char* arg = arg0; arg; arg = va_arg(list, const char*)) args.push_back(arg);
    va_end(list);
    return spawnvp(mode, path, args);
}
