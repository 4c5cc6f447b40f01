// Nothing the user did is lost to a kill at any moment. Each command that
// writes is run under strace, once to record the file-system calls it makes
// and then once per call, the editor killed (SIGKILL) as it makes that one.
// After each kill the user's files are as before the command (or, for a
// save, hold the saved result), and the next start in that folder offers
// the recording as before the command or as after it, with its name and
// its history, which Ctrl+R, S and Ctrl+Z then give exactly; on a file
// system with hard links and on one without. A recorded run also shows the
// order of the flushes.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/run.h"

namespace {

constexpr const char* CALLS = "openat,write,fsync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir,mkdirat";

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step)); }

const bytes original = recording(3000, 7);
const bytes other = recording(1200, 5);
// A 16-bit file: start-up converts it.
const bytes wide = vplay_test::voc_file().typed_sound(8000, 16, 1, 4, vplay_test::le16_bytes({1000, -1000, 5000, 200, -3000})).end();

// One file-system call of a recorded run, as strace wrote it.
struct system_call {
    std::string name;
    std::string line;
    int ordinal = 0;  // among the run's calls of that name, from 1
};

bool has_strace() { return std::system("strace -V > /dev/null 2>&1") == 0; }

// The calls of a run, in order, and where each key was read (the trace
// file's "key" lines are writes too).
struct recorded_run {
    std::vector<system_call> calls;
    std::vector<size_t> key_reads;  // index into calls of each key read
    run_result run;
};

recorded_run record(const fs::path& dir, const std::vector<std::string>& args, const std::string& keys,
                    const std::map<std::string, std::string>& env = {}) {
    temp_dir logs;
    const fs::path log = logs / "calls";
    std::vector<std::string> traced = {"-f", "-qq", "-o", log.string(), "-e", std::string("trace=") + CALLS, KELDAR_EXE};
    traced.insert(traced.end(), args.begin(), args.end());
    recorded_run recorded;
    recorded.run = run_keldar(dir, {.args = traced, .keys = keys, .env = env, .program = "/usr/bin/strace"});
    std::istringstream lines(read_text(log));
    std::map<std::string, int> counts;
    for (std::string line; std::getline(lines, line);) {
        // "PID  name(arguments) = result"; resumed and signal lines are not calls.
        std::size_t at = line.find_first_not_of("0123456789");
        if (at == 0 || at == std::string::npos) continue;
        at = line.find_first_not_of(' ', at);
        const std::size_t open = line.find('(', at);
        if (at == std::string::npos || open == std::string::npos) continue;
        const std::string name = line.substr(at, open - at);
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
            continue;
        system_call call{name, line, ++counts[name]};
        if (call.name == "write" && line.find(", \"key ") != std::string::npos)
            recorded.key_reads.push_back(recorded.calls.size());
        recorded.calls.push_back(call);
    }
    return recorded;
}

// The descriptor a write or fsync is made on, or -1.
int descriptor_of(const system_call& call) {
    const std::size_t open = call.line.find('(');
    return std::atoi(call.line.c_str() + open + 1);
}

// A call that changes what is on the disk, or opens a file to change it:
// the moments worth a kill. Reads, and the trace's and the screen's own
// writes, are not.
bool changes_the_disk(const system_call& call, int trace_descriptor) {
    if (call.name == "openat")
        return call.line.find("O_CREAT") != std::string::npos || call.line.find("O_RDWR") != std::string::npos ||
               call.line.find("O_WRONLY") != std::string::npos;
    if (call.name == "write") return descriptor_of(call) > 2 && descriptor_of(call) != trace_descriptor;
    return true;
}

// A recording named by the keys that make it from IN.VOC in a plain run;
// nullptr: none.
using made_by = const char*;

struct crash_case {
    std::string label;
    std::string earlier_run;  // keys of a run on IN before, which keeps its work
    std::string started_on;
    std::string before;       // keys that lead up to the command
    std::string command;      // empty: start-up itself
    // What the next start offers, before the command and after it.
    made_by offered_before, offered_after;
    // After a Load or a save nothing is unsaved, and nothing need be
    // offered; a kill before the record says so offers the recording the
    // screen then showed.
    bool saved_after_it = false;
    // A file the command saves, and what it holds once saved.
    std::string saved_name{};
    made_by saved{};
};

// Work as the next start brings it back: the name shown with it, and the
// recording with each one Ctrl+Z goes back to, down to the first.
struct offered_work {
    std::string name;
    std::vector<bytes> history;  // the recording first
};

// Saves what is shown, then after each of UNDOS presses of Ctrl+Z.
constexpr int UNDOS = 3;
std::string saved_back_through_history() {
    std::string keys = "SB0{ENTER}";
    for (int i = 1; i <= UNDOS; ++i) keys += "{#26}SB" + std::to_string(i) + "{ENTER}";
    return keys;
}
std::vector<bytes> saved_history(const fs::path& dir) {
    std::vector<bytes> saved;
    for (int i = 0; i <= UNDOS; ++i) saved.push_back(read_bytes(dir / ("B" + std::to_string(i) + ".VOC")));
    return saved;
}

std::optional<offered_work> made(made_by keys) {
    if (!keys) return std::nullopt;
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    // X does nothing: when it is read, the name last drawn is the recording's.
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = std::string(keys) + "X" + saved_back_through_history() + "Q"});
    EXPECT_EQ(run.status, 0) << keys << run.err;
    offered_work work;
    for (const std::string& line : run.trace) {
        if (line == "key 88") break;
        if (line.starts_with("text 150 25 14 ")) work.name = line.substr(15);
    }
    // Up to the first Ctrl+Z that had nothing left to undo.
    for (const bytes& recording : saved_history(dir.path()))
        if (work.history.empty() || recording != work.history.back()) work.history.push_back(recording);
    return work;
}

// What the next start brought back, as made() gives it: its own history,
// then what that start showed (OTHER.VOC), once Ctrl+Z undoes the bringing back.
bool brought_back_as(const std::string& name, const std::vector<bytes>& brought,
                     const std::optional<offered_work>& work) {
    if (!work || name != work->name || work->history.size() > brought.size()) return false;
    for (size_t i = 0; i < brought.size(); ++i)
        if (brought[i] != (i < work->history.size() ? work->history[i] : other)) return false;
    return true;
}

void fill(const fs::path& dir, const crash_case& c, const std::map<std::string, std::string>& env) {
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    write_bytes(dir / "WIDE.VOC", wide);
    if (!c.earlier_run.empty()) run_keldar(dir, {.args = {"IN"}, .keys = c.earlier_run, .env = env});
}

// After a kill: the user's files, and what the next start offers.
void expect_nothing_lost(const fs::path& dir, const crash_case& c, const std::optional<offered_work>& offered_before,
                         const std::optional<offered_work>& offered_after, const std::optional<offered_work>& saved,
                         const std::map<std::string, std::string>& env) {
    EXPECT_EQ(read_bytes(dir / "IN.VOC"), original);
    EXPECT_EQ(read_bytes(dir / "OTHER.VOC"), other);
    EXPECT_EQ(read_bytes(dir / "WIDE.VOC"), wide);
    if (saved && fs::exists(dir / c.saved_name)) {
        EXPECT_EQ(read_bytes(dir / c.saved_name), saved->history.front());
    }
    // A reverse or filter cut short leaves no clip file that passes for a
    // whole one. (C writes its clip file in place.)
    if (!c.command.starts_with("C") && fs::exists(dir / "CLPKEL.VOC")) {
        const bytes clip = read_bytes(dir / "CLPKEL.VOC");
        EXPECT_EQ(block_length(clip), clip.size() - 31) << "a clip file cut short";
    }
    const run_result next =
        run_keldar(dir, {.args = {"OTHER"}, .keys = "{#18}" + saved_back_through_history() + "Q", .env = env});
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    if (next.trace_with("text 10 340 14 Unsaved ").empty()) {
        EXPECT_TRUE(!offered_before || !offered_after || c.saved_after_it) << "nothing offered";
        return;
    }
    const std::vector<std::string> said = next.trace_with("text 10 340 7 Brought back: ");
    ASSERT_EQ(said.size(), 1u);
    const std::string name = said[0].substr(28);
    EXPECT_TRUE(brought_back_as(name, saved_history(dir), offered_before) ||
                brought_back_as(name, saved_history(dir), offered_after))
        << "offered neither the work before the command nor the one after it, with its name and history: " << name;
}

// The commands that write, each with what the next start may offer.
const crash_case cases[] = {
    {"reverse", "", "IN", "", "R", nullptr, "R"},
    {"filter", "", "IN", "R", "F40{ENTER}", "R", "RF40{ENTER}"},
    {"sampling rate", "", "IN", "R", "M200{ENTER}", "R", "RM200{ENTER}"},
    {"clip removed", "", "IN", "R", "C  R", "R", "RC  R"},
    {"paste", "", "IN", "R", "P OTHER{ENTER}", "R", "RP OTHER{ENTER}"},
    {"load", "", "IN", "R", "LOTHER{ENTER}", "R", "LOTHER{ENTER}", true},
    {"undo", "", "IN", "RF40{ENTER}", "{#26}", "RF40{ENTER}", "R"},
    {"redo", "", "IN", "RF40{ENTER}{#26}", "{#25}", "R", "RF40{ENTER}"},
    {"bringing back", "R", "OTHER", "", "{#18}", "R", "R"},
    {"start-up with a conversion", "R", "WIDE", "", "", "R", "R"},
    {"save", "", "IN", "R", "SSAVED{ENTER}", "R", "R", true, "SAVED.VOC", "R"},
    {"the clip's save", "", "IN", "R", "C  SCLIP{ENTER}", "R", "R", false, "CLIP.VOC", "RC  SCLIP{ENTER}LCLIP{ENTER}"},
    {"resample", "", "IN", "R", "N22050{ENTER}", "R", "RN22050{ENTER}"},
    {"an effect", "", "IN", "R", "ED", "R", "RED"},
};

// The quoted paths of a call's line, in order.
std::vector<std::string> paths_of(const system_call& call) {
    std::vector<std::string> paths;
    const std::string& line = call.line;
    for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
        std::string path;
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size()) ++at;
            path += line[at];
        }
        paths.push_back(path);
    }
    return paths;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

TEST(FlushOrder, EveryNewFileIsOnTheDiskBeforeItsNameAndItsFolderAfter) {
    if (!has_strace()) GTEST_FAIL() << "strace is not installed (tools/install-packages test)";
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    run_keldar(dir.path(), {.args = {"IN"}, .keys = "R"});
    // Every command that writes, Ctrl+R first.
    const recorded_run recorded =
        record(dir.path(), {"OTHER"},
               "{#18}RF40{ENTER}M200{ENTER}C  RP OTHER{ENTER}{#26}{#25}C  SCLIP{ENTER}SSAVED{ENTER}RSSAVED{ENTER}Y"
               "LIN{ENTER}RQ");
    ASSERT_EQ(recorded.run.status, 0) << recorded.run.err;
    ASSERT_FALSE(recorded.key_reads.empty());

    std::map<int, std::string> opened;  // descriptor -> path
    std::set<std::string> flushed;      // paths flushed since they were last opened
    size_t checked = 0;
    for (size_t i = 0; i < recorded.calls.size(); ++i) {
        const system_call& call = recorded.calls[i];
        const std::vector<std::string> paths = paths_of(call);
        const std::size_t equals = call.line.rfind(" = ");
        const int result = equals == std::string::npos ? -1 : std::atoi(call.line.c_str() + equals + 3);
        if (call.name == "openat" && result >= 0 && !paths.empty()) opened[result] = paths[0];
        if (call.name == "fsync" && opened.count(descriptor_of(call))) flushed.insert(opened[descriptor_of(call)]);
        if (call.name == "write" && opened.count(descriptor_of(call))) flushed.erase(opened[descriptor_of(call)]);
        const bool renames = call.name == "rename" || call.name == "renameat2" || call.name == "link" ||
                             call.name == "linkat";
        if (!renames || paths.size() < 2 || result != 0) continue;
        // A file flushed under one name is on the disk under any other.
        const bool was_flushed = flushed.count(paths[0]) > 0;
        if (was_flushed) flushed.insert(paths[1]);
        // The copies made of a file that stays (the user's at start-up and
        // Load, the saved one after a save) need none: the file they copy
        // holds the recording, and each is flushed before a change keeps it.
        if (i < recorded.key_reads.front() || paths[0].starts_with("./COPY") || paths[1] == "KELDAR.$$$") continue;
        SCOPED_TRACE(call.line);
        ++checked;
        EXPECT_TRUE(was_flushed) << "not flushed before it took its name";
        // Its folder, flushed before the next key is read (or, after Q, before the end).
        const auto next_read = std::upper_bound(recorded.key_reads.begin(), recorded.key_reads.end(), i);
        const size_t next_key = next_read == recorded.key_reads.end() ? recorded.calls.size() : *next_read;
        bool folder_flushed = false;
        std::map<int, std::string> later = opened;
        for (size_t j = i + 1; j < next_key && !folder_flushed; ++j) {
            const system_call& after = recorded.calls[j];
            const std::vector<std::string> after_paths = paths_of(after);
            const std::size_t at = after.line.rfind(" = ");
            const int fd = at == std::string::npos ? -1 : std::atoi(after.line.c_str() + at + 3);
            if (after.name == "openat" && fd >= 0 && !after_paths.empty()) later[fd] = after_paths[0];
            if (after.name == "fsync" && later.count(descriptor_of(after)))
                folder_flushed = later[descriptor_of(after)] == folder_of(paths[1]);
        }
        EXPECT_TRUE(folder_flushed) << "its folder " << folder_of(paths[1]) << " not flushed before the next key";
    }
    EXPECT_GT(checked, 20u);
}

// Each command of `c` run once recorded, then killed at each call that
// changes the disk, every run with `env`.
void kill_at_every_call(const crash_case& c, const std::map<std::string, std::string>& env) {
    const std::optional<offered_work> offered_before = made(c.offered_before), offered_after = made(c.offered_after);
    const std::optional<offered_work> saved = made(c.saved);
    temp_dir plain;
    fill(plain.path(), c, env);
    const size_t keys_before =
        run_keldar(plain.path(), {.args = {c.started_on}, .keys = c.before, .env = env}).trace_with("key ").size();
    temp_dir recorded_dir;
    fill(recorded_dir.path(), c, env);
    const std::string keys = c.before + c.command + "Q";
    const recorded_run recorded = record(recorded_dir.path(), {c.started_on}, keys, env);
    ASSERT_EQ(recorded.run.status, 0) << recorded.run.err;
    // From the command's first key up to the key after it (Q); for
    // start-up, everything before the first key.
    const size_t command_keys =
        run_keldar(plain.path(), {.args = {c.started_on}, .keys = c.command, .env = env}).trace_with("key ").size();
    const size_t first = c.command.empty() ? 0 : recorded.key_reads.at(keys_before);
    const size_t last = recorded.key_reads.at(c.command.empty() ? 0 : keys_before + command_keys);
    int kills = 0;
    const int trace_descriptor = descriptor_of(recorded.calls.at(recorded.key_reads.at(0)));
    for (size_t i = first; i < last; ++i) {
        const system_call& call = recorded.calls[i];
        if (!changes_the_disk(call, trace_descriptor)) continue;
        SCOPED_TRACE(call.line);
        temp_dir dir;
        fill(dir.path(), c, env);
        const std::string inject = call.name + ":signal=KILL:when=" + std::to_string(call.ordinal);
        const run_result killed =
            run_keldar(dir.path(), {.args = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                                             "inject=" + inject, KELDAR_EXE, c.started_on},
                                    .keys = keys,
                                    .env = env,
                                    .program = "/usr/bin/strace"});
        EXPECT_EQ(killed.signal, SIGKILL) << "not killed there";
        ++kills;
        expect_nothing_lost(dir.path(), c, offered_before, offered_after, saved, env);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(kills, 0);
}

class CrashPoints : public testing::TestWithParam<size_t> {};

TEST_P(CrashPoints, AKillAtAnyFileSystemCallLosesNothing) {
    if (!has_strace()) GTEST_FAIL() << "strace is not installed (tools/install-packages test)";
    kill_at_every_call(cases[GetParam()], {});
}

// Where the file system has no hard links, a replaced working copy is kept
// by a copy, and KDSUB.VOC still never goes missing.
class CrashPointsWithoutLinks : public CrashPoints {};

TEST_P(CrashPointsWithoutLinks, AKillAtAnyFileSystemCallLosesNothing) {
    if (!has_strace()) GTEST_FAIL() << "strace is not installed (tools/install-packages test)";
    kill_at_every_call(cases[GetParam()], with_links_failing());
}

std::string name_of(const testing::TestParamInfo<size_t>& info) {
    const char* names[] = {"Reverse", "Filter", "SamplingRate", "ClipRemoved", "Paste", "Load",
                           "Undo", "Redo", "BringingBack", "StartUpWithAConversion", "Save", "ClipSave",
                           "Resample", "Effect"};
    static_assert(std::size(names) == std::size(cases));
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachCommand, CrashPoints, testing::Range<size_t>(0, std::size(cases)), name_of);
INSTANTIATE_TEST_SUITE_P(EachCommand, CrashPointsWithoutLinks, testing::Range<size_t>(0, std::size(cases)), name_of);

}  // namespace
