// SIGTERM, SIGINT and SIGHUP end the program cleanly, whatever it is
// doing: drawing a long recording, reversing it, waiting for a key, or
// waiting for the player, which is stopped too. At these moments nothing
// is unsaved yet (a reverse cut short is no change), so, as after Q,
// nothing is kept; at random moments of an edit, what is kept is the
// recording the screen showed. The
// program is stopped (SIGSTOP) at the moment wanted, found from the files
// it has open, then given the signal and let go on, so the signal arrives
// exactly there; when the moment has already passed, that run is ended
// and made again until the moment is caught, and only the run that caught
// it is checked.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

// Long enough that drawing it at accuracy 1, or reversing it, takes a while.
const bytes& long_recording() {
    static const bytes voc = make_voc(numbered_samples(8u << 20));
    return voc;
}

// The offset of the program's descriptor open on a file called `name`, or
// -1 when it has none.
long offset_in(pid_t pid, const std::string& name) {
    const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fd_dir.c_str());
    if (!dir) return -1;
    long offset = -1;
    while (dirent* entry = readdir(dir)) {
        char target[4096];
        const std::string link = fd_dir + "/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string path(target, static_cast<size_t>(length));
        if (!path.ends_with("/" + name)) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
        for (std::string word; info >> word;)
            if (word == "pos:" && info >> offset) break;
        break;
    }
    closedir(dir);
    return offset;
}

// The process's state letter: T when stopped, Z once it has ended.
char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 'Z';
}

// Stops the program as soon as it has `name` open; false if it ended first.
bool stop_once_open(child_process& child, const std::string& name) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child.running() && std::chrono::steady_clock::now() < give_up) {
        // Briefly, so that on a machine of few cores the program runs meanwhile.
        if (offset_in(child.pid(), name) < 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        kill(child.pid(), SIGSTOP);
        for (char state; (state = state_of(child.pid())) != 'T';) {
            if (state == 'Z') return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    return false;
}

enum class moment { drawing, reversing, waiting_for_a_key, playing };

struct signal_case {
    int signal;
    moment when;
};

std::string name_of(const signal_case& c) {
    const char* when[] = {"drawing", "reversing", "waiting for a key", "playing"};
    return std::string(strsignal(c.signal)) + " while " + when[static_cast<int>(c.when)];
}

// How a run given the signal ended: the run, the input file and what else
// it left in its folder, and whether the player outlived it.
struct signal_end {
    child_result run;
    bytes input_after;
    std::vector<std::string> left;  // the names, IN.VOC aside
    std::optional<bytes> clip;      // CLPKEL.VOC, when it was left
    bool player_still_runs = false;
};

// One run given the signal at the case's moment, or later when the moment
// has passed before it could be caught. Its end when the signal arrived at
// that moment; nothing when it did not, since such a run may rightly end
// another way (a reverse that finished first runs out of keys).
std::optional<signal_end> signal_once(const signal_case& c, const bytes& input) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", input);
    child_options options{.argv = {KELDAR_EXE, "IN", "/A1"}, .dir = dir.path()};
    // Without a key script a window that shows nothing waits for keys as
    // long as it takes; R is the one command of the reversing case.
    options.env["KELDAR_VIDEO"] = "sdl";
    options.env["SDL_VIDEODRIVER"] = "dummy";
    options.env["SDL_AUDIODRIVER"] = "dummy";
    if (c.when == moment::reversing) options.env["KELDAR_KEYS"] = "R";
    // A player that notes its process and then plays for a long time.
    temp_dir bin;
    const fs::path played = bin / "PLAYING";
    if (c.when == moment::playing) {
        options.env["KELDAR_KEYS"] = "H";
        const fs::path player = stand_in_player(bin / "bin", "echo $$ > '" + played.string() + ".new'\nmv '" +
                                                                 played.string() + ".new' '" + played.string() +
                                                                 "'\nexec sleep 60\n");
        options.env["PATH"] = player.string() + ":/usr/bin:/bin";
    }
    child_process child(options);
    pid_t player_pid = 0;

    bool during = false;
    if (c.when == moment::drawing && stop_once_open(child, "KDSUB.VOC")) {
        const long read = offset_in(child.pid(), "KDSUB.VOC");
        during = read >= 0 && read < static_cast<long>(input.size());
    } else if (c.when == moment::reversing && stop_once_open(child, "CLPKEL.$$$")) {
        // The pass writes through a 64 KiB buffer, so the file's offset may
        // lag the pass by that much: a pass stopped within a buffer of the
        // end may already have taken its last block, and then ends as a change.
        const long written = offset_in(child.pid(), "CLPKEL.$$$");
        during = written >= 0 && written < static_cast<long>(input.size()) - 2 * 64 * 1024;
    } else if (c.when == moment::waiting_for_a_key && stop_once_open(child, "KDSUB.VOC")) {
        // Drawn to the end: the whole working copy has been read.
        kill(child.pid(), SIGCONT);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (child.running() && offset_in(child.pid(), "KDSUB.VOC") != static_cast<long>(input.size()) &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        during = child.running();
    } else if (c.when == moment::playing) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (child.running() && !fs::exists(played) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fs::exists(played)) player_pid = std::stoi(read_text(played));
        during = player_pid > 0 && child.running();
    }
    // A missed moment is ended the same way, so that nothing outlives it.
    kill(child.pid(), c.signal);
    kill(child.pid(), SIGCONT);
    signal_end end;
    end.run = child.wait(60);
    if (!during) return std::nullopt;
    // The signal is acted on where the program next looks for keys; a pass
    // that reached its end first is a reverse done, rightly kept as unsaved.
    const fs::path kept = dir / "KDUNDO.$$$" / "REC1" / "WORK.VOC";
    if (c.when == moment::reversing && fs::exists(kept) && read_bytes(kept) == reversed(input)) return std::nullopt;

    end.input_after = read_bytes(dir / "IN.VOC");
    end.player_still_runs = player_pid > 0 && kill(player_pid, 0) == 0;
    for (const std::string& name : list_dir(dir.path()))
        if (name != "IN.VOC") end.left.push_back(name);
    if (fs::is_regular_file(dir / "CLPKEL.VOC")) end.clip = read_bytes(dir / "CLPKEL.VOC");
    return end;
}

// A clean end with nothing unsaved: status 0, the input untouched, the
// player stopped, and nothing left but a clip file, and that only whole.
void expect_ended_cleanly(const signal_end& end, const bytes& input) {
    EXPECT_FALSE(end.run.timed_out);
    EXPECT_EQ(end.run.signal, 0);
    EXPECT_EQ(end.run.status, 0) << end.run.out << end.run.err;
    EXPECT_FALSE(has_sanitizer_report(end.run.err)) << end.run.err;
    EXPECT_EQ(end.input_after, input);
    EXPECT_FALSE(end.player_still_runs) << "the player still runs";
    for (const std::string& name : end.left) EXPECT_EQ(name, "CLPKEL.VOC") << name << " left behind";
    // A clip file left behind is a whole one, never a pass cut short.
    if (end.clip) {
        EXPECT_EQ(block_length(*end.clip), end.clip->size() - 31);
    }
}

TEST(Signals, EndTheProgramCleanlyWhileItDrawsReversesOrWaits) {
    const signal_case cases[] = {
        {SIGTERM, moment::drawing},           {SIGINT, moment::drawing},           {SIGHUP, moment::drawing},
        {SIGTERM, moment::reversing},         {SIGINT, moment::reversing},         {SIGHUP, moment::reversing},
        {SIGTERM, moment::waiting_for_a_key}, {SIGINT, moment::waiting_for_a_key}, {SIGHUP, moment::waiting_for_a_key},
        {SIGTERM, moment::playing},           {SIGINT, moment::playing},           {SIGHUP, moment::playing},
    };
    // The moment is caught by watching from outside, which a busy machine
    // can miss (two suites side by side missed the drawing five times in a
    // row); a few runs catch it, and only a miss costs more.
    constexpr int RUNS = 12;
    const bytes& input = long_recording();
    for (const signal_case& c : cases) {
        SCOPED_TRACE(name_of(c));
        int runs = 0;
        std::optional<signal_end> caught;
        while (runs < RUNS && !caught) {
            ++runs;
            caught = signal_once(c, input);
        }
        RecordProperty(name_of(c), runs);
        if (!caught) {
            ADD_FAILURE() << "in " << RUNS << " runs the signal never arrived at that moment";
            continue;
        }
        expect_ended_cleanly(*caught, input);
    }
}

TEST(Signals, WhatIsKeptIsTheRecordingTheScreenShowed) {
    // Reverse and filter in turn, the player (a short pause) between them;
    // the signal comes at a moment drawn at random, and the trace tells how
    // many changes the screen had shown by then.
    const bytes input = make_voc(numbered_samples(200000, 7));
    const std::string keys = "RHF40{ENTER}HRHF90{ENTER}HRH";
    std::vector<bytes> shown = {input};
    {
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        const run_result run =
            run_keldar(dir.path(), {.args = {"IN"}, .keys = "RSA1{ENTER}F40{ENTER}SA2{ENTER}RSA3{ENTER}F90{ENTER}SA4{ENTER}RSA5{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        for (int k = 1; k <= 5; ++k) shown.push_back(read_bytes(dir / ("A" + std::to_string(k) + ".VOC")));
    }
    std::mt19937 random(21);
    for (int run = 0; run < 12; ++run) {
        const int signal_number = std::array{SIGTERM, SIGINT, SIGHUP}[run % 3];
        const int delay_ms = std::uniform_int_distribution<int>(0, 300)(random);
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay_ms) + " ms");
        temp_dir dir, traces;
        write_bytes(dir / "IN.VOC", input);
        const fs::path player = stand_in_player(dir / "bin", "sleep 0.05\n");
        child_options options{.argv = {KELDAR_EXE, "IN"}, .dir = dir.path()};
        options.env = {{"KELDAR_VIDEO", "headless"},
                       {"KELDAR_KEYS", keys},
                       {"KELDAR_TRACE", (traces / "TRACE").string()},
                       {"PATH", player.string() + ":/usr/bin:/bin"}};
        child_process child(options);
        // The moment is counted from the editor's start, once it traces:
        // loading its libraries takes a time of its own first.
        ASSERT_TRUE(wait_for_file(traces / "TRACE", child));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child.pid(), signal_number);
        const child_result ended = child.wait(60);
        ASSERT_FALSE(ended.timed_out);
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
        // The main screen is drawn at the start and after each change, its
        // name first.
        std::istringstream trace(read_text(traces / "TRACE"));
        size_t drawn = 0;
        for (std::string line; std::getline(trace, line);) drawn += line == "text 150 25 14 IN.VOC";
        const size_t done = drawn > 0 ? drawn - 1 : 0;
        ASSERT_LT(done, shown.size());
        const fs::path kept = dir / "KDUNDO.$$$" / "REC1" / "WORK.VOC";
        if (done == 0) {
            EXPECT_FALSE(fs::exists(dir / "KDUNDO.$$$"));
            continue;
        }
        ASSERT_TRUE(fs::exists(kept)) << done << " changes shown";
        EXPECT_EQ(read_bytes(kept), shown[done]) << done << " changes shown";
    }
}

}  // namespace
