// Random key scripts against awkward files, run as the built program.
//
// Each run gets a seeded script of 20 to 200 keys drawn from every key the
// program knows, typed-ahead keys among them, and works in a folder of its
// own on copies of all the input files. Whatever the keys, the program
// must end by Q or by the script running out, in time, without a signal or
// a sanitizer report; the inputs change only through a save; it leaves no
// window or copy temporaries behind; and every voice file it wrote has the
// block length its size gives it, or, saved with a loop, markers, text or
// silences, blocks that end in its terminator.
//
// A failing seed is printed with its script. KELDAR_SOAK_SEED=n runs only
// that seed and prints what the run did; KELDAR_SOAK_RUNS=n runs n seeds
// instead of the usual number, for a longer soak by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

constexpr uint64_t FIRST_SEED = 1'000;
constexpr int RUNS = 1200;
constexpr double RUN_TIME_BOUND_SECONDS = 60;

struct input_file {
    std::string on_disk;  // its name in the folder
    std::string typed;    // as the command line gives it
    bytes content;
};

std::vector<input_file> make_inputs() {
    std::vector<input_file> files;
    files.push_back({"HELLO.VOC", "HELLO", read_bytes(sample_voc())});
    files.push_back({"S33.VOC", "S33", make_voc({})});
    files.push_back({"S34.VOC", "S34", make_voc({200})});

    bytes wrong = make_voc(numbered_samples(5000, 3, 1));
    wrong[27] = 0x10;  // says 16 bytes follow
    wrong[28] = 0;
    wrong[29] = 0;
    files.push_back({"BADLEN.VOC", "BADLEN", wrong});

    // Sound, a continuation, silence, a marker, more sound, the terminator.
    bytes multi = make_voc(numbered_samples(3000, 5, 1));
    multi.pop_back();
    const bytes more = numbered_samples(2000, 11, 1);
    multi.insert(multi.end(), {2, 0xd0, 0x07, 0x00});
    multi.insert(multi.end(), more.begin(), more.end());
    multi.insert(multi.end(), {3, 3, 0, 0, 0xff, 0x0f, 166});
    multi.insert(multi.end(), {4, 2, 0, 0, 7, 0});
    multi.insert(multi.end(), {1, 0x0c, 0, 0, 131, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    multi.push_back(0);
    files.push_back({"MULTI.VOC", "MULTI", multi});

    const std::string text =
        "These are notes about the recordings, not a recording.\n"
        "Line two of the notes, long enough to hold a header and more.\n";
    files.push_back({"NOTES.TXT", "NOTES.TXT", bytes(text.begin(), text.end())});
    files.push_back({"BIG.VOC", "BIG", make_voc(numbered_samples(1'000'000, 7, 1))});
    files.push_back({"lower.voc", "lower", make_voc(numbered_samples(4000, 13, 1), 131)});
    return files;
}

// The names a script types where a file name is asked for: the inputs, the
// editor's own files, and new ones.
const char* const typed_names[] = {"HELLO", "S33",    "S34",   "BADLEN",    "MULTI", "NOTES.TXT",
                                   "BIG",   "lower",  "KDSUB", "CLPKEL",    "OUT",   "CLIP.SND",
                                   "KELDAR.$$$", "*.*", "*.VOC", "NEW", "KDUNDO.$$$"};

struct script_maker {
    std::mt19937_64 rng;

    explicit script_maker(uint64_t seed) : rng(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    template <size_t N>
    std::string pick(const char* const (&choices)[N]) {
        return choices[below(static_cast<int>(N))];
    }

    // One key, or a typed name; `keys` counts the keys it holds.
    std::string token(int* keys) {
        static const char* const commands[] = {"C", "D", "F", "H", "L", "M", "P", "R", "S", "{#26}",
                                               "c", "d", "f", "h", "l", "m", "p", "r", "s", "{#25}"};
        static const char* const function_keys[] = {"{F1}", "{F1}", "{F2}", "{F3}", "{F4}",  "{F5}", "{F6}",
                                                     "{F7}", "{F8}", "{F9}", "{F10}", "{F11}", "{F12}"};
        static const char* const other_keys[] = {"{HOME}", "{END}", "{PGUP}", "{PGDN}", "{INS}", "{DEL}", "{TAB}"};
        static const char* const answers[] = {"Y", "N", "y", "n"};
        // Weights: commands, Q, Enter, Esc, Backspace, space, digits,
        // letters, left and right, up and down, function keys, other named
        // keys, raw codes, names, answers.
        static const std::vector<double> weights = {26, 1.5, 10, 4, 3, 9, 7, 7, 12, 2, 4, 2, 1, 5, 2};
        std::discrete_distribution<int> kind(weights.begin(), weights.end());
        *keys = 1;
        switch (kind(rng)) {
            case 0: return pick(commands);
            case 1: return below(2) ? "Q" : "q";
            case 2: return "{ENTER}";
            case 3: return "{ESC}";
            case 4: return "{BS}";
            case 5: return " ";
            case 6: return std::string(1, static_cast<char>('0' + below(10)));
            case 7: return std::string(1, static_cast<char>((below(2) ? 'a' : 'A') + below(26)));
            case 8: return below(2) ? "{LEFT}" : "{RIGHT}";
            case 9: return below(2) ? "{UP}" : "{DOWN}";
            case 10: return pick(function_keys);
            case 11: return pick(other_keys);
            case 12: return "{#" + std::to_string(below(256)) + "}";
            case 13: {
                std::string name = pick(typed_names);
                *keys = static_cast<int>(name.size());
                if (below(5) > 0) {
                    name += "{ENTER}";
                    ++*keys;
                }
                return name;
            }
            default: return pick(answers);
        }
    }

    std::string script() {
        const int wanted = 20 + below(181);
        std::string text;
        int keys = 0;
        while (keys < wanted) {
            int count = 0;
            std::string next = token(&count);
            if (keys + count > 200) continue;
            // Pressed together with the key before it (at the start: waiting
            // before start-up).
            if (below(20) == 0) text += "{~}";
            text += next;
            keys += count;
        }
        return text;
    }

    std::vector<std::string> switches() {
        static const char* const choices[] = {"/A1",  "/S2",  "/S.5", "/a3.5", "-s10",  "/A100",
                                              "/S0",  "/S-2", "/A1e6", "/S1e20", "/A7.25", "/X"};
        std::vector<std::string> chosen;
        while (chosen.size() < 2 && below(4) == 0) chosen.push_back(pick(choices));
        return chosen;
    }
};

struct soak_case {
    uint64_t seed;
    const input_file* input;
    std::vector<std::string> switches;
    std::string script;
};

soak_case make_case(uint64_t seed, const std::vector<input_file>& inputs) {
    script_maker maker(seed);
    soak_case c;
    c.seed = seed;
    c.input = &inputs[seed % inputs.size()];
    c.switches = maker.switches();
    c.script = maker.script();
    return c;
}

std::string describe(const soak_case& c) {
    std::ostringstream text;
    text << "seed " << c.seed << " (KELDAR_SOAK_SEED=" << c.seed << "): keldar " << c.input->typed;
    for (const std::string& s : c.switches) text << ' ' << s;
    text << "\n  script: " << c.script;
    return text.str();
}

// A key that can save over a file: S in the command loop or at the clip menu.
bool may_save(const std::string& script) {
    return script.find('S') != std::string::npos || script.find('s') != std::string::npos;
}

bool length_matches_size(const bytes& file) {
    return file.size() >= 31 && block_length(file) == ((file.size() - 31) & 0xffffff);
}

// A recording with a loop, markers, text or silences is saved as blocks:
// then they follow one another from the header to a terminator that ends
// the file.
bool blocks_end_in_terminator(const bytes& file) {
    size_t at = 26, blocks = 0;
    while (at + 4 <= file.size() && file[at] != 0) {
        at += 4 + (file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16);
        ++blocks;
    }
    return blocks > 1 && at + 1 == file.size() && file[at] == 0;
}

bool written_whole(const bytes& file) { return length_matches_size(file) || blocks_end_in_terminator(file); }

bool is_copy_of_an_input(const bytes& file, const std::vector<input_file>& inputs) {
    return std::any_of(inputs.begin(), inputs.end(), [&](const input_file& in) { return in.content == file; });
}

// A window's saved area, a copy on its way, the scratch or a pass's file: none
// outlives the command that made it. (A clip saved as "X.$$$" is the user's.)
bool is_temporary(const std::string& name) {
    const auto ends_dollars = name.size() > 4 && name.compare(name.size() - 4, 4, ".$$$") == 0;
    return ends_dollars &&
           (name.rfind("TMP", 0) == 0 || name.rfind("COPY", 0) == 0 || name == "KELDAR.$$$" || name == "CLPKEL.$$$");
}

// What went wrong in one finished run; empty when nothing did.
std::vector<std::string> problems_of(const soak_case& c, const child_result& run, const fs::path& dir,
                                     const std::vector<input_file>& inputs) {
    std::vector<std::string> problems;
    if (run.timed_out) problems.push_back("did not end within the time bound");
    if (run.signal != 0) problems.push_back("ended by signal " + std::to_string(run.signal));
    if (!run.timed_out && run.signal == 0 && run.status != 0 && run.status != 255 && run.status != 3)
        problems.push_back("exit status " + std::to_string(run.status));
    if (has_sanitizer_report(run.err)) problems.push_back("sanitizer report");
    if ((run.status == 0 || run.status == 255) && fs::exists(dir / "KDSUB.VOC"))
        problems.push_back("KDSUB.VOC left after Q");
    // Only Q discards: any other end keeps unsaved work, and what it keeps
    // is the recording the screen showed, the working copy left beside it.
    // (An end the program could not see, a crash, leaves the working copy
    // for the next start to keep.)
    if (!run.timed_out && run.signal == 0 && fs::exists(dir / "KDUNDO.$$$")) {
        const fs::path kept = dir / "KDUNDO.$$$" / "REC1" / "WORK.VOC";
        if (run.status == 0 || run.status == 255) problems.push_back("the undo history left behind after Q");
        else if (fs::exists(kept) && (!fs::exists(dir / "KDSUB.VOC") || read_bytes(kept) != read_bytes(dir / "KDSUB.VOC")))
            problems.push_back("what was kept is not the working copy");
    }

    const bool saving = may_save(c.script);
    for (const input_file& in : inputs) {
        if (!fs::exists(dir / in.on_disk)) {
            problems.push_back(in.on_disk + " is gone");
            continue;
        }
        const bytes now = read_bytes(dir / in.on_disk);
        if (now == in.content) continue;
        if (!saving) problems.push_back(in.on_disk + " changed with no save in the script");
        else if (!written_whole(now) && !is_copy_of_an_input(now, inputs))
            problems.push_back(in.on_disk + " was saved over with a block length that does not match its size");
    }

    for (const std::string& name : list_dir(dir)) {
        const bool input = std::any_of(inputs.begin(), inputs.end(), [&](const input_file& in) { return in.on_disk == name; });
        if (input) continue;
        if (is_temporary(name)) {
            problems.push_back(name + " left behind");
            continue;
        }
        if (fs::is_directory(dir / name)) continue;
        // The working copy's structure stays only as long as the working copy.
        if (name == "KDSUB.STR") {
            if (!fs::exists(dir / "KDSUB.VOC")) problems.push_back("KDSUB.STR left without KDSUB.VOC");
            continue;
        }
        const bytes content = read_bytes(dir / name);
        if (!written_whole(content) && !is_copy_of_an_input(content, inputs))
            problems.push_back(name + " (" + std::to_string(content.size()) + " bytes) has block length " +
                               std::to_string(block_length(content)));
    }
    return problems;
}

struct soak_outcome {
    child_result run;
    std::vector<std::string> problems;
};

// keldar headless in `dir`, with the keys of `script` and the stand-in
// player in `player_dir`.
child_result run_script(const fs::path& dir, const std::vector<std::string>& args, const std::string& script,
                        const fs::path& player_dir) {
    child_options options;
    options.argv = {KELDAR_EXE};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.dir = dir;
    options.env = {{"KELDAR_KEYS", script},
                   {"KELDAR_VIDEO", "headless"},
                   {"PATH", player_dir.string() + ":/usr/bin:/bin"}};
    return run_child(options, RUN_TIME_BOUND_SECONDS);
}

// Runs 0 to runs - 1 on every core; the reports of those that went wrong
// (report_of gives an empty one for a run that did not), as they came.
std::vector<std::string> reports_of_runs(int runs, const std::function<std::string(int)>& report_of) {
    std::atomic<int> next{0};
    std::mutex failures_lock;
    std::vector<std::string> failures;
    auto worker = [&] {
        for (int i; (i = next++) < runs;) {
            std::string report = report_of(i);
            if (report.empty()) continue;
            std::lock_guard<std::mutex> hold(failures_lock);
            failures.push_back(std::move(report));
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    return failures;
}

soak_outcome run_case(const soak_case& c, const std::vector<input_file>& inputs, const fs::path& player_dir) {
    temp_dir dir;
    for (const input_file& in : inputs) write_bytes(dir / in.on_disk, in.content);
    std::vector<std::string> args = {c.input->typed};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    soak_outcome outcome;
    outcome.run = run_script(dir.path(), args, c.script, player_dir);
    outcome.problems = problems_of(c, outcome.run, dir.path(), inputs);
    return outcome;
}

TEST(Soak, RandomKeyScriptsNeverCrashHangOrLoseARecording) {
    const std::vector<input_file> inputs = make_inputs();
    temp_dir bin;
    // A player that plays nothing, at once.
    const fs::path player_dir = stand_in_player(bin / "bin", "exit 0\n");

    if (const char* only = std::getenv("KELDAR_SOAK_SEED")) {
        const soak_case c = make_case(std::strtoull(only, nullptr, 10), inputs);
        const soak_outcome outcome = run_case(c, inputs, player_dir);
        std::printf("%s\n  status %d, signal %d\n  stdout: %s\n  stderr: %s\n", describe(c).c_str(),
                    outcome.run.status, outcome.run.signal, outcome.run.out.c_str(), outcome.run.err.c_str());
        for (const std::string& p : outcome.problems) ADD_FAILURE() << p;
        return;
    }

    const char* runs_text = std::getenv("KELDAR_SOAK_RUNS");
    const int runs = runs_text ? std::atoi(runs_text) : RUNS;
    const std::vector<std::string> failures = reports_of_runs(runs, [&](int i) {
        const soak_case c = make_case(FIRST_SEED + static_cast<uint64_t>(i), inputs);
        const soak_outcome outcome = run_case(c, inputs, player_dir);
        if (outcome.problems.empty()) return std::string();
        std::string report = describe(c);
        for (const std::string& p : outcome.problems) report += "\n  " + p;
        if (!outcome.run.err.empty()) report += "\n  stderr: " + outcome.run.err.substr(0, 2000);
        return report;
    });

    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " runs went wrong";
    const size_t shown = std::getenv("KELDAR_SOAK_RUNS") ? failures.size() : 10;
    for (size_t i = 0; i < failures.size() && i < shown; ++i) ADD_FAILURE() << failures[i];
}

// Sessions of whole commands, changes among aborted passes, refusals, saves
// and other commands, with undo and redo between: after at most 32 changes,
// undoing everything gives back the recording opened, as it was saved at
// the start.
struct session_maker {
    std::mt19937_64 rng;
    int saves = 0;

    explicit session_maker(uint64_t seed) : rng(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    std::string rights() {
        std::string keys;
        for (int i = below(12); i > 0; --i) keys += "{RIGHT}";
        return keys;
    }

    // One command from the command loop back to it; *change when it
    // changes the recording.
    std::string command(bool* change) {
        *change = true;
        switch (below(20)) {
            case 0: return "R";
            case 1: return "F" + std::to_string(below(40)) + "{ENTER}";
            case 2: return "M" + std::to_string(below(256)) + "{ENTER}";
            case 3: return "C" + rights() + " " + rights() + " R";
            case 4: return "P" + rights() + " OTHER{ENTER}";
            case 5: return "LOTHER{ENTER}";
            case 6: return "LHELLO{ENTER}";
            default: break;
        }
        *change = false;
        switch (below(13)) {
            case 0: return "R{~}{ESC}";
            case 1: return "F5{ENTER}{~}{ESC}";
            case 2: return "F{ENTER}";
            case 3: return "M999{ENTER}";
            case 4: return "C" + rights() + " " + rights() + " x";
            case 5: return "C  SCLIP" + std::to_string(++saves) + "{ENTER}";
            case 6: return "P NOSUCH{ENTER} ";
            case 7: return "LNOSUCH{ENTER} ";
            case 8: return "SSAVED" + std::to_string(++saves) + "{ENTER}";
            case 9: return "D{ENTER} ";
            case 10: return "{F1} ";
            case 11: return "H";
            default: return below(3) ? "{#26}" : "{#25}";
        }
    }

    std::string script() {
        std::string keys = "SOPENED{ENTER}";
        for (int changes = 0, limit = 1 + below(32); changes < limit;) {
            bool change = false;
            keys += command(&change);
            changes += change;
        }
        for (int i = 0; i < 40; ++i) keys += "{#26}";
        return keys + "SUNDONE{ENTER}Q";
    }
};

TEST(Soak, UndoingEveryChangeGivesBackTheRecordingOpened) {
    const std::vector<input_file> inputs = make_inputs();
    temp_dir bin;
    const fs::path player_dir = stand_in_player(bin / "bin", "exit 0\n");
    // Recordings the commands can edit, the paste and Load files among them.
    const std::vector<std::string> opened = {"HELLO", "BADLEN", "MULTI", "lower", "S34"};
    const char* runs_text = std::getenv("KELDAR_SOAK_RUNS");
    const int runs = runs_text ? std::max(1, std::atoi(runs_text) / 10) : 80;
    const std::vector<std::string> failures = reports_of_runs(runs, [&](int i) {
        const uint64_t seed = FIRST_SEED + static_cast<uint64_t>(i);
        session_maker maker(seed);
        const std::string typed = opened[seed % opened.size()];
        const std::string script = maker.script();
        temp_dir dir;
        for (const input_file& in : inputs) write_bytes(dir / in.on_disk, in.content);
        write_bytes(dir / "OTHER.VOC", make_voc(numbered_samples(3000, 9, 1), 140));
        const child_result run = run_script(dir.path(), {typed}, script, player_dir);
        std::string problem;
        if (run.status != 0) problem = "exit status " + std::to_string(run.status);
        else if (!fs::exists(dir / "UNDONE.VOC") || read_bytes(dir / "UNDONE.VOC") != read_bytes(dir / "OPENED.VOC"))
            problem = "undoing everything did not give back the recording opened";
        else if (fs::exists(dir / "KDUNDO.$$$")) problem = "the undo history left behind";
        if (problem.empty()) return std::string();
        return "seed " + std::to_string(seed) + ": keldar " + typed + "\n  script: " + script + "\n  " + problem +
               "\n  stderr: " + run.err.substr(0, 2000);
    });
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " sessions went wrong";
    for (size_t i = 0; i < failures.size() && i < 10; ++i) ADD_FAILURE() << failures[i];
}

}  // namespace
