#include "command/batch.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command/named_file.h"
#include "platform/base/message.h"
#include "platform/dos/dos.h"
#include "platform/script/batch_report.h"
#include "platform/script/keyscript.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE = "Usage: keldar --batch [-j N] [--dry-run] SCRIPT FILE...";
// Where a run finds its report's descriptor.
constexpr int REPORT_DESCRIPTOR = 3;

struct batch_options {
    int jobs = 0;  // 0: as many as there are cores
    bool dry_run = false;
    std::string script;
    std::vector<std::string> files;
};

enum class run_end { waiting, done, failed, admitted };

struct batch_file {
    std::string argument;  // as given
    fs::path folder;       // where the names it is given and its script types are taken from
    std::string base;      // its name in that folder
    std::string keys;      // the script, its names filled in
    // What tells runs that would write the same files apart; empty for a
    // script that saves nothing.
    std::string writes;
    run_end end = run_end::waiting;
    bool unsaved = false;
    std::string text;  // why it failed, or what its admission did
    std::vector<std::string> unflushed;
};

// A command line that is wrong: what is wrong, the usage and status 2.
[[nodiscard]] int usage_error(const std::string& message) {
    keldar_message("%s", message.c_str());
    std::fprintf(stderr, "%s\n", USAGE);
    return 2;
}

bool whole_number(const std::string& text, int* value) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::stoi(text);
    return true;
}

// The options, then SCRIPT and the files; "" or the message of what is wrong.
std::string read_options(const std::vector<std::string>& arguments, batch_options* options) {
    std::size_t at = 0;
    for (; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--") {
            ++at;
            break;
        }
        if (argument == "--dry-run") {
            options->dry_run = true;
        } else if (argument.starts_with("-j")) {
            const std::string number = argument.size() > 2         ? argument.substr(2)
                                       : at + 1 < arguments.size() ? arguments[++at]
                                                                   : "";
            if (!whole_number(number, &options->jobs) || options->jobs < 1)
                return "-j takes the number of files to work on at once, 1 or more";
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + argument + " (a script that begins with - follows --)";
        } else {
            break;
        }
    }
    if (at == arguments.size()) return "no key script";
    options->script = arguments[at++];
    options->files.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
    if (options->files.empty()) return "no file to work on";
    return "";
}

// The script of "@FILE" read from the file; a line end at its end is no key.
bool read_script(std::string* script, std::string* error) {
    if (!script->starts_with("@")) return true;
    const std::string path = script->substr(1);
    std::ifstream file(path, std::ios::binary);
    if (file) script->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file || file.bad()) {
        *error = "cannot read the key script " + path + ": " + std::strerror(errno);
        return false;
    }
    while (!script->empty() && (script->back() == '\n' || script->back() == '\r')) script->pop_back();
    return true;
}

// The keys of a script with letters in one case, as the names they type
// are compared: without regard to case.
std::string keys_in_one_case(const std::vector<script_step>& steps) {
    std::string keys;
    for (const script_step& step : steps) {
        if (step.kind == script_step::key && step.codes.size() == 1) {
            keys += static_cast<char>(upper_case_code(step.codes[0]));
        } else if (step.kind == script_step::key) {
            keys += "\x02" + std::to_string(step.codes[1]) + ";";
        } else if (step.kind == script_step::mouse) {
            keys += "\x01" + std::to_string(step.action.kind) + " " + std::to_string(step.action.x) + " " +
                    std::to_string(step.action.to_x) + " " + std::to_string(step.action.notches) + ";";
        }
    }
    return keys;
}

// Two runs that press the same keys in one folder write the same files.
// Only S saves, on the main screen and in the clip menu; a name that
// begins at the root (S\ or S/) or climbs out (..) may reach a folder the
// files share, so then the folder does not tell them apart.
std::string what_it_writes(const std::vector<script_step>& steps, const fs::path& folder) {
    const std::string keys = keys_in_one_case(steps);
    if (keys.find('S') == std::string::npos) return "";
    const bool may_leave_folder = keys.find("S\\") != std::string::npos || keys.find("S/") != std::string::npos ||
                                  keys.find("..") != std::string::npos;
    if (may_leave_folder) return keys;
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(folder, error);
    return keys + '\0' + (error ? folder : canonical).string();
}

// The shown name without its extension: up to its last dot.
std::string stem_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Why a run that wrote no report ended: KELDAR's own message on standard
// error, or else the DOS program's on standard output.
std::string said_at_end(const std::string& out, const std::string& err) {
    std::string reason;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("keldar: ")) reason = line.substr(8);
    if (!reason.empty()) return reason;
    std::string word;
    for (const char c : out) {
        if (c == '\n' || c == '\r') {
            if (!word.empty()) reason += (reason.empty() ? "" : " ") + word;
            word.clear();
        } else if (c != '\a') {
            word += c;
        }
    }
    if (!word.empty()) reason += (reason.empty() ? "" : " ") + word;
    return reason;
}

// A run under way: its file, the folder it works in, and the files in
// memory that take its report and what it writes.
struct run_under_way {
    std::size_t index;
    fs::path folder;
    int report, out, err;
};

// What a run wrote into one of its files in memory, which is closed.
std::string read_and_close(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    for (off_t at = 0; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got) text.append(buffer, got);
    ::close(fd);
    return text;
}

// The child: `keldar FILE` in the run's folder, headless, keyed by the
// script. It is a fork of the batch, which has not started an editor of
// its own, so it starts as a new program would.
[[noreturn]] void run_in_child(const batch_file& file, const run_under_way& run, bool dry_run,
                               int (*edit_file)(const std::string&)) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
    // A batch that is killed takes its runs with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::chdir(run.folder.c_str()) != 0) std::_Exit(125);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(run.out, STDOUT_FILENO) < 0 ||
        ::dup2(run.err, STDERR_FILENO) < 0 || ::dup2(run.report, REPORT_DESCRIPTOR) < 0)
        std::_Exit(125);
    // Nothing of the other runs', and nothing for the programs it starts.
    ::close_range(REPORT_DESCRIPTOR + 1, ~0U, 0);
    ::fcntl(REPORT_DESCRIPTOR, F_SETFD, FD_CLOEXEC);
    // A run is short: memory it frees stays its own for what it takes next.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::setenv("KELDAR_VIDEO", "headless", 1);
    ::setenv("KELDAR_KEYS", file.keys.c_str(), 1);
    dos::take_users_names_from(file.folder.string());
    // The run's folder goes with the batch; what it saves, the batch flushes.
    dos::defer_flushes();
    batch_report_to(REPORT_DESCRIPTOR, dry_run);
    const int status = edit_file(file.base);
    // The session has ended as keldar ends; the libraries' clean-up at exit
    // would only free what goes with the process.
    std::fflush(nullptr);
    std::_Exit(status);
}

// What the run's report says, or why it wrote none.
void take_report(batch_file& file, const run_under_way& run, int status) {
    std::istringstream report(read_and_close(run.report));
    const std::string out = read_and_close(run.out), err = read_and_close(run.err);
    std::string end, unsaved, text;
    if (std::getline(report, end) && std::getline(report, unsaved) && std::getline(report, text)) {
        file.end = end == "done" ? run_end::done : end == "admitted" ? run_end::admitted : run_end::failed;
        file.unsaved = unsaved == "unsaved";
        file.text = text;
        for (std::string line; std::getline(report, line);)
            if (line.starts_with("flush ")) file.unflushed.push_back(line.substr(6));
        return;
    }
    file.end = run_end::failed;
    file.text = said_at_end(out, err);
    if (WIFSIGNALED(status))
        file.text = std::string("ended by the signal ") + strsignal(WTERMSIG(status));
    else if (file.text.empty())
        file.text = "ended with the status " + std::to_string(WEXITSTATUS(status));
}

int cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

const char* end_word(const batch_file& file) {
    switch (file.end) {
        case run_end::done: return file.unsaved ? "done, with changes not saved" : "done";
        case run_end::admitted: return "admitted";
        case run_end::failed: return "failed";
        case run_end::waiting: break;
    }
    return "";
}

// One line a file, or on a terminal one line that each file's end updates.
class progress {
public:
    explicit progress(std::size_t total)
        : total_(total), width_(static_cast<int>(std::to_string(total).size())), terminal_(::isatty(STDERR_FILENO)) {}
    void file_ended(const batch_file& file) {
        ++ended_;
        std::fprintf(stderr, "%s[%*zu/%zu] %s … %s%s", terminal_ ? "\r" : "", width_, ended_, total_,
                     file.argument.c_str(), end_word(file), terminal_ ? "\x1b[K" : "\n");
        std::fflush(stderr);
    }
    void finish() {
        if (terminal_ && ended_ > 0) std::fputc('\n', stderr);
    }

private:
    std::size_t total_, ended_ = 0;
    int width_;
    bool terminal_;
};

volatile sig_atomic_t stop_signal = 0;

void note_stop(int signal_number) { stop_signal = signal_number; }

// A signal stops the batch: the runs are stopped too, and nothing of theirs
// is left.
void install_stop_handlers() {
    struct sigaction action = {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait for a run returns to look at it.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

// The runs under way stopped and waited for, the scratch folders removed,
// and the batch ended by the signal that stopped it.
[[noreturn]] void stop(const std::map<pid_t, run_under_way>& running, const fs::path& scratch) {
    for (const auto& [pid, run] : running) ::kill(pid, SIGTERM);
    for (std::size_t left = running.size(); left > 0;)
        if (::waitpid(-1, nullptr, 0) > 0 || errno == ECHILD) --left;
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    const int signal_number = stop_signal;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

// Where the file system places folders by where they sit (ext4's Orlov
// allocator), the folders made in `folder` are spread over the disk as if
// each stood at its root: the runs then make and delete their files in
// parts of the disk of their own rather than all in one.
void spread_folders_made_in(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_TOPDIR_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

// A file in memory, for what a run writes.
int memory_file(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

// Empties a run's folder for the next: a run that ended by Q left nothing.
void empty_folder(const fs::path& folder) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove_all(entry.path(), ignored);
}

// Starts the run of files[index] in `folder`; false, with the file failed,
// when it cannot be started.
bool start_run(std::vector<batch_file>& files, std::size_t index, const fs::path& folder, bool dry_run,
               int (*edit_file)(const std::string&), std::map<pid_t, run_under_way>& running) {
    batch_file& file = files[index];
    run_under_way run{index, folder, memory_file("report"), memory_file("out"), memory_file("err")};
    pid_t pid = -1;
    if (run.report >= 0 && run.out >= 0 && run.err >= 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        pid = ::fork();
        if (pid == 0) run_in_child(file, run, dry_run, edit_file);
    }
    if (pid < 0) {
        file.end = run_end::failed;
        file.text = std::string("cannot start its run: ") + std::strerror(errno);
        for (const int fd : {run.report, run.out, run.err})
            if (fd >= 0) ::close(fd);
        return false;
    }
    running[pid] = run;
    return true;
}

// Runs every file not refused already, `jobs` at once, each in a folder of
// its own: one of `jobs` folders, each emptied for the next run.
void run_all(std::vector<batch_file>& files, int jobs, bool dry_run, const fs::path& scratch,
             int (*edit_file)(const std::string&)) {
    progress shown(files.size());
    std::vector<fs::path> free_folders;
    for (int slot = jobs; slot > 0; --slot) {
        const fs::path folder = scratch / std::to_string(slot);
        std::error_code error;
        if (fs::create_directory(folder, error)) free_folders.push_back(folder);
    }
    std::map<pid_t, run_under_way> running;
    std::size_t next = 0;
    install_stop_handlers();
    while (next < files.size() || !running.empty()) {
        if (stop_signal) stop(running, scratch);
        while (next < files.size() && (files[next].end != run_end::waiting || !free_folders.empty())) {
            const std::size_t index = next++;
            if (files[index].end != run_end::waiting ||
                !start_run(files, index, free_folders.back(), dry_run, edit_file, running)) {
                shown.file_ended(files[index]);
                continue;
            }
            free_folders.pop_back();
        }
        if (running.empty()) {
            // No folder could be made for a run.
            for (; next < files.size(); ++next) {
                files[next].end = run_end::failed;
                files[next].text = "no scratch folder could be made for it in " + scratch.string();
                shown.file_ended(files[next]);
            }
            continue;
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        const auto found = running.find(ended);
        if (found == running.end()) continue;
        const run_under_way run = found->second;
        running.erase(found);
        take_report(files[run.index], run, status);
        empty_folder(run.folder);
        free_folders.push_back(run.folder);
        shown.file_ended(files[run.index]);
    }
    shown.finish();
}

// One file or folder to flush, and the runs whose saves it holds.
struct pending_flush {
    std::string path;
    bool folder;
    std::vector<std::size_t> runs;
    int error = 0;
};

// fsync of the file or folder, or the error. Some file systems cannot flush
// a folder: then the whole file system is.
int flush_one(const pending_flush& flush) {
    const int fd = ::open(flush.path.c_str(), O_RDONLY | O_CLOEXEC | (flush.folder ? O_DIRECTORY : 0));
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (error == EINVAL && flush.folder) error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Each of `flushes` flushed, many at once: the disk then takes them in a few
// commits rather than one after another.
void flush_all(std::vector<pending_flush>& flushes) {
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> flushers;
    const std::size_t count = std::min<std::size_t>(flushes.size(), 32);
    for (std::size_t i = 0; i < count; ++i)
        flushers.emplace_back([&] {
            for (std::size_t at; (at = next++) < flushes.size();) flushes[at].error = flush_one(flushes[at]);
        });
    for (std::thread& flusher : flushers) flusher.join();
}

// What the runs saved reaches the disk here, each file and then each folder
// a file was saved in, as every save flushes its own elsewhere; a run whose
// saves could not be flushed did not succeed.
void flush_saves(std::vector<batch_file>& files) {
    std::vector<pending_flush> saved, folders;
    std::map<std::string, std::size_t> folder_at;
    for (std::size_t run = 0; run < files.size(); ++run) {
        for (const std::string& path : files[run].unflushed) {
            saved.push_back({path, false, {run}});
            const std::string folder = fs::path(path).parent_path().string();
            const auto [known, first] = folder_at.try_emplace(folder, folders.size());
            if (first) folders.push_back({folder, true, {}});
            folders[known->second].runs.push_back(run);
        }
    }
    flush_all(saved);
    flush_all(folders);
    for (const std::vector<pending_flush>* flushes : {&saved, &folders}) {
        for (const pending_flush& flush : *flushes) {
            if (flush.error == 0) continue;
            for (const std::size_t run : flush.runs) {
                if (files[run].end != run_end::done) continue;
                files[run].end = run_end::failed;
                files[run].text = "what it saved " + std::string(flush.folder ? "in " : "as ") + flush.path +
                                  " could not be flushed to the disk: " + std::strerror(flush.error);
            }
        }
    }
}

// How many were done, each failure with its reason, and the files whose
// changes were not saved; the listing of --dry-run on standard output.
int summarise(const std::vector<batch_file>& files, bool dry_run) {
    const run_end wanted = dry_run ? run_end::admitted : run_end::done;
    std::size_t succeeded = 0;
    for (const batch_file& file : files) succeeded += file.end == wanted;
    if (dry_run) {
        for (const batch_file& file : files)
            std::printf("%s: %s%s\n", file.argument.c_str(),
                        file.end == wanted ? "" : "not admitted: ", file.text.c_str());
        std::fflush(stdout);
    }
    keldar_message("%zu of %zu files %s", succeeded, files.size(), dry_run ? "admitted" : "done");
    for (const batch_file& file : files)
        if (file.end != wanted) keldar_message("%s failed: %s", file.argument.c_str(), file.text.c_str());
    for (const batch_file& file : files)
        if (file.unsaved)
            keldar_message("%s ended with changes that were not saved, and they were not kept", file.argument.c_str());
    return succeeded == files.size() ? 0 : 1;
}

}  // namespace

int batch_main(const std::vector<std::string>& arguments, int (*edit_file)(const std::string& name)) {
    batch_options options;
    if (const std::string wrong = read_options(arguments, &options); !wrong.empty()) return usage_error(wrong);
    std::string error;
    if (!read_script(&options.script, &error)) return usage_error(error);

    std::vector<batch_file> files;
    std::map<std::string, std::size_t> first_writer;
    for (const std::string& argument : options.files) {
        batch_file file;
        file.argument = argument;
        const fs::path path = fs::absolute(argument);
        file.folder = path.parent_path();
        file.base = path.filename().string();
        const std::string name = names_of(file.base).shown;
        file.keys = with_file_names(options.script, name, stem_of(name));
        std::vector<script_step> steps;
        if (!parse_key_script(file.keys, &steps, &error)) return usage_error(error);
        file.writes = what_it_writes(steps, file.folder);
        // Decided before any run starts, so that the order the runs end in
        // changes nothing: the first file in the arguments writes them.
        if (!file.writes.empty()) {
            const auto [writer, first] = first_writer.try_emplace(file.writes, files.size());
            if (!first) {
                file.end = run_end::failed;
                file.text = "it would save what " + files[writer->second].argument +
                            " saves (its script presses the same keys in the same folder)";
            }
        }
        files.push_back(std::move(file));
    }

    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/keldar-batch-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        keldar_message("cannot make a scratch folder in %s: %s", fs::path(pattern).parent_path().c_str(),
                       std::strerror(errno));
        return 1;
    }
    const fs::path scratch = pattern;
    spread_folders_made_in(scratch);
    const int jobs = std::min<int>(options.jobs > 0 ? options.jobs : cores(), static_cast<int>(files.size()));
    run_all(files, jobs, options.dry_run, scratch, edit_file);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    flush_saves(files);
    return summarise(files, options.dry_run);
}
