#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

temp_dir::temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "keldar-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

scoped_cwd::scoped_cwd(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
scoped_cwd::~scoped_cwd() { fs::current_path(previous_); }

bytes read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& file, const bytes& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_text(const fs::path& file) {
    bytes b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

std::vector<std::string> list_dir(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bytes make_voc(const bytes& samples, uint8_t time_constant) {
    static const char ident[] = "Creative Voice File\x1a";
    bytes voc(ident, ident + 20);
    voc.insert(voc.end(), {26, 0, 0x0a, 0x01, 0x29, 0x11});
    uint32_t length = static_cast<uint32_t>(samples.size()) + 2;
    voc.push_back(1);
    voc.push_back(length & 0xff);
    voc.push_back((length >> 8) & 0xff);
    voc.push_back((length >> 16) & 0xff);
    voc.push_back(time_constant);
    voc.push_back(0);
    voc.insert(voc.end(), samples.begin(), samples.end());
    voc.push_back(0);
    return voc;
}

uint32_t block_length(const bytes& voc) {
    if (voc.size() < 30) return 0;
    return voc[27] | (voc[28] << 8) | (voc[29] << 16);
}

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

namespace {

std::string drain(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

}  // namespace

run_result run_keldar(const fs::path& dir, const run_options& options) {
    // The run's own files lie outside its folder, where the program cannot see them.
    static int run_counter = 0;
    std::string stem = (fs::temp_directory_path() / ("keldar-run-" + std::to_string(getpid()) + "-" +
                                                     std::to_string(++run_counter))).string();
    fs::path trace_file = stem + ".trace";
    std::error_code ignored;
    fs::remove(trace_file, ignored);

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env.erase("KELDAR_KEYS");
    env.erase("KELDAR_VIDEO");
    env["KELDAR_TRACE"] = trace_file.string();
    env["PATH"] = std::string(KELDAR_BUILD_DIR) + ":" + (env.count("PATH") ? env["PATH"] : "/usr/bin:/bin");
    if (options.keys_set) {
        env["KELDAR_KEYS"] = options.keys;
        env["KELDAR_VIDEO"] = "headless";
    }
    for (const auto& [k, v] : options.env) {
        if (v.empty() && k.rfind("UNSET:", 0) == 0) env.erase(k.substr(6));
        else env[k] = v;
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string program = options.program.empty() ? std::string(KELDAR_EXE) : options.program;
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Standard output and error go to files, so a chatty child never blocks.
    fs::path out_file = stem + ".out", err_file = stem + ".err", in_file = stem + ".in";
    write_bytes(in_file, bytes(options.stdin_text.begin(), options.stdin_text.end()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);

    run_result result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeout_seconds);
    int wstatus = 0;
    for (;;) {
        pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    result.out = read_text(out_file);
    result.err = read_text(err_file);
    fs::remove(out_file, ignored);
    fs::remove(err_file, ignored);
    fs::remove(in_file, ignored);
    if (fs::exists(trace_file)) {
        std::istringstream lines(read_text(trace_file));
        for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
        fs::remove(trace_file, ignored);
    }
    return result;
}

void install_limit_toggle(const fs::path& dir, size_t limit) {
    const std::string script =
        "#!/bin/sh\n"
        "if [ \"$(prlimit --pid $PPID --fsize --noheadings --raw -o SOFT)\" = unlimited ]; then\n"
        "  exec prlimit --pid $PPID --fsize=" + std::to_string(limit) + ":\n"
        "fi\n"
        "exec prlimit --pid $PPID --fsize=unlimited:\n";
    write_bytes(dir / "VPLAY.EXE", bytes(script.begin(), script.end()));
    fs::permissions(dir / "VPLAY.EXE", fs::perms::owner_all);
}

int32_t position_of(int column, size_t file_size) {
    const float accuracy = 10.0f;
    const float time_scale = static_cast<float>(639.0 / static_cast<double>(file_size) * accuracy);
    return static_cast<int32_t>(column / static_cast<double>(time_scale) * accuracy);
}
