// Hearing while editing: Space and V on the main screen, H while marking.
// The stretches are checked against the rule on views of their own, then
// through the built program with stand-in players that note what they were
// asked for or report a position, and with the real player on SDL's disk
// driver.
#include "edit/hear.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "player/voc_fixture.h"
#include "support/child_process.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

// 20,000 samples at 8,000 Hz (time constant 131): a working copy of 20,033
// bytes, shown whole.
constexpr int64_t SAMPLES = 20000;
constexpr int64_t RATE_HZ = 8000;
constexpr size_t FILE_SIZE = SAMPLES + 33;

bytes recording(size_t count = SAMPLES) { return make_voc(numbered_samples(count), 131); }

struct stretch_case {
    const char* what;
    sound_view view;
    hearing asked;
    int marker, box_end;
    int64_t first, count;
};

TEST(HearStretch, EachKeyHearsItsStretchOfTheView) {
    const sound_view whole = whole_view(static_cast<int64_t>(FILE_SIZE), 10.0f);
    // Zoomed: 2 columns a sample from sample 5,000, so the view ends at
    // 5,319; and near the end, where it runs past the recording.
    const sound_view zoomed{.first_sample = 5000, .columns_per_step = 2.0f, .samples_per_step = 1.0f};
    const sound_view at_end{.first_sample = 19900, .columns_per_step = 2.0f, .samples_per_step = 1.0f};
    const int64_t at_40 = position_of(40, FILE_SIZE);
    const stretch_case cases[] = {
        {"Space at the first marker", whole, hearing::from_marker, 40, 0, at_40, SAMPLES - at_40},
        {"Space at column 0", whole, hearing::from_marker, 0, 0, 0, SAMPLES},
        {"Space at column 600", whole, hearing::from_marker, 600, 0, position_of(600, FILE_SIZE),
         SAMPLES - position_of(600, FILE_SIZE)},
        // The last column stands for a position past the terminator: nothing.
        {"Space at the last column", whole, hearing::from_marker, 638, 0, SAMPLES, 0},
        {"Space zoomed in", zoomed, hearing::from_marker, 100, 0, 5050, 5319 - 5050},
        {"Space zoomed in at the end", at_end, hearing::from_marker, 10, 0, 19905, SAMPLES - 19905},
        {"V", whole, hearing::view, 300, 0, 0, SAMPLES},
        {"V zoomed in", zoomed, hearing::view, 300, 0, 5000, 319},
        {"V zoomed in at the end", at_end, hearing::view, 300, 0, 19900, 100},
        // The box holds the positions of both its edges, as the clip does.
        {"the box", whole, hearing::box, 40, 50, at_40, position_of(50, FILE_SIZE) - at_40 + 1},
        {"a box of width zero", whole, hearing::box, 40, 40, at_40, 1},
        {"a box zoomed in", zoomed, hearing::box, 100, 121, 5050, 11},
        {"a box past the end", whole, hearing::box, 600, 640, position_of(600, FILE_SIZE),
         SAMPLES - position_of(600, FILE_SIZE)},
        {"a second from the marker", whole, hearing::second_from_marker, 40, 0, at_40, RATE_HZ},
        // Cut by the recording's end, not the view's.
        {"a second zoomed in", zoomed, hearing::second_from_marker, 100, 0, 5050, RATE_HZ},
        {"less than a second left", whole, hearing::second_from_marker, 600, 0, position_of(600, FILE_SIZE),
         SAMPLES - position_of(600, FILE_SIZE)},
    };
    for (const stretch_case& c : cases) {
        SCOPED_TRACE(c.what);
        const sample_stretch stretch =
            stretch_to_hear(c.view, SAMPLES, static_cast<uint32_t>(RATE_HZ), c.asked, column_position(c.view, c.marker),
                            column_position(c.view, c.box_end));
        EXPECT_EQ(stretch.first, c.first);
        EXPECT_EQ(stretch.count, c.count);
    }
}

// A player that notes its arguments, one run a line, and ends at once.
void install_noting_player(const fs::path& dir) { stand_in_player(dir / "bin", "echo \"$@\" >> ARGS.TXT\n"); }

std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    if (!fs::exists(file)) return lines;
    std::istringstream in(read_text(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string range_args(int64_t first, int64_t count) {
    return "/Q --from=" + std::to_string(first) + " --samples=" + std::to_string(count) + " KDSUB.VOC";
}

std::string play_line(int64_t first, int64_t count) {
    return "play KDSUB.VOC " + std::to_string(first) + " " + std::to_string(count);
}

TEST(Hear, EachKeyGivesThePlayerItsStretch) {
    struct request_case {
        const char* what;
        std::string keys;  // before the final Q
        int64_t first, count;
    };
    const int64_t at_40 = position_of(40, FILE_SIZE);
    const int64_t at_44 = position_of(44, FILE_SIZE);
    const int64_t at_140 = position_of(140, FILE_SIZE);
    const request_case cases[] = {
        {"Space at the first marker", " ", at_40, SAMPLES - at_40},
        // C's marker moved and left with Q in the end phase.
        {"Space after C moved the marker", "C{RIGHT}{RIGHT} Q ", at_44, SAMPLES - at_44},
        {"Space after C marked a clip", "CR" + repeat("{RIGHT}", 10) + "  Q ", at_140, SAMPLES - at_140},
        {"V", "V", 0, SAMPLES},
        {"V after C moved the marker", "C{RIGHT}{RIGHT}QV", 0, SAMPLES},
        {"H in C's start phase", "C{RIGHT}{RIGHT}HQ", at_44, RATE_HZ},
        {"H in C's end phase", "C{RIGHT}{RIGHT} {RIGHT}HQ", at_44, position_of(56, FILE_SIZE) - at_44 + 1},
        {"H in P's marking", "P{LEFT}HQ", position_of(38, FILE_SIZE), RATE_HZ},
    };
    for (const request_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording());
        install_noting_player(dir.path());
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lines_of(dir / "ARGS.TXT"), std::vector<std::string>{range_args(c.first, c.count)});
        EXPECT_EQ(run.trace_with("play KDSUB"), std::vector<std::string>{play_line(c.first, c.count)});
        EXPECT_EQ(run.trace_with("spawn "), std::vector<std::string>{"spawn 0 VPLAY.EXE|/Q|--from=" +
                                                                      std::to_string(c.first) + "|--samples=" +
                                                                      std::to_string(c.count) + "|KDSUB.VOC"});
        EXPECT_EQ(run.bells(), 0);
    }
}

// H on the main screen and in the clip menu is the DOS program's: its
// argument list, no stretch, nothing on the status line.
TEST(Hear, HOnTheMainScreenStaysAsItWas) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording());
    install_noting_player(dir.path());
    const run_result run =
        run_keldar(dir.path(), {.args = {"IN"}, .keys = "{SHOT BEFORE.PNG}H{SHOT AFTER.PNG}C  HQQ"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(dir / "ARGS.TXT"), (std::vector<std::string>{"/Q > NUL KDSUB.VOC", "/Q > NUL CLPKEL.VOC"}));
    EXPECT_TRUE(run.trace_with("play KDSUB").empty());
    EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
}

// The column a position is drawn at on the whole view of FILE_SIZE bytes.
int column_of(int64_t position) {
    return static_cast<int>(static_cast<double>(position) *
                            static_cast<double>(whole_view(static_cast<int64_t>(FILE_SIZE), 10.0f).columns_per_step) /
                            10.0);
}

// The pixels where two screens differ, above the status line.
std::vector<std::pair<int, int>> differences_above_status_line(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<std::pair<int, int>> differ;
    for (int y = 0; y < 336; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (a[y * SCREEN_WIDTH + x] != b[y * SCREEN_WIDTH + x]) differ.emplace_back(x, y);
    return differ;
}

// While a stretch plays, the playhead stands where the player says it is:
// a line from row 80 to row 320 drawn in exclusive-or mode, nothing else
// changed above the status line, which says what plays. Space or Esc stops
// the player, and the screen is as it was before.
TEST(Hear, ThePlayheadStandsAtTheReportedPositionAndGoesWithTheSound) {
    struct playhead_case {
        const char* what;
        std::string before, during_keys, after;  // keys around the shots
        std::string playing;
        std::string stop;
    };
    const playhead_case cases[] = {
        {"Space, stopped with Space", "", " ", "Q", "Playing from the marker to the end of the view.  Esc stops.",
         " "},
        {"V, stopped with Esc", "", "V", "Q", "Playing the view.  Esc stops.", "{ESC}"},
        // The marking goes on afterwards: its line and its prompt are back.
        {"H in C's start phase", "C", "H", "QQ", "Playing one second from the marker.  Esc stops.", "{ESC}"},
        {"H in C's end phase", "C ", "H", "QQ", "Playing the marked stretch.  Esc stops.", " "},
    };
    constexpr int64_t reported = 7000;
    for (const playhead_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording());
        // It says where it is, then plays on until it is stopped.
        stand_in_player(dir / "bin", "echo " + std::to_string(reported) + " >&$VPLAY_POSITION_FD\nexec sleep 60\n");
        // The wait lets the editor read the report before the shot.
        const run_result run = run_keldar(
            dir.path(), {.args = {"IN"},
                         .keys = c.before + "{SHOT BEFORE.PNG}" + c.during_keys + "{WAIT 1000}{SHOT DURING.PNG}" +
                                 c.stop + "{SHOT AFTER.PNG}" + c.after});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<int> before = read_shot(dir / "BEFORE.PNG");
        const std::vector<int> during = read_shot(dir / "DURING.PNG");
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(during.empty());
        const int column = column_of(reported);
        std::vector<std::pair<int, int>> line;
        for (int y = 80; y <= 320; ++y) line.emplace_back(column, y);
        EXPECT_EQ(differences_above_status_line(before, during), line);
        for (int y = 80; y <= 320; ++y)
            EXPECT_EQ(during[y * SCREEN_WIDTH + column], before[y * SCREEN_WIDTH + column] ^ 13) << y;
        EXPECT_EQ(run.trace_with("text 10 340 14 Playing"), std::vector<std::string>{"text 10 340 14 " + c.playing});
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
        EXPECT_EQ(run.trace_with("play stopped "), std::vector<std::string>{"play stopped 7000"});
        // Ended by the SIGTERM that stopped it.
        const std::vector<std::string> spawns = run.trace_with("spawn ");
        ASSERT_EQ(spawns.size(), 1u);
        EXPECT_TRUE(spawns[0].starts_with("spawn 143 VPLAY.EXE|/Q|--from=")) << spawns[0];
    }
}

// O plays the loop's stretch over and over until Space or Esc, the playhead
// where the player says it is; without a loop it rings the bell.
TEST(Hear, OPlaysTheLoopOverAndOverUntilStopped) {
    const bytes samples = numbered_samples(static_cast<size_t>(SAMPLES));
    const auto part = [&](long from, long to) { return bytes(samples.begin() + from, samples.begin() + to); };
    // The loop from sample 5,000 to 9,000.
    const bytes looped = vplay_test::voc_file()
                             .sound(131, part(0, 5000))
                             .repeat(0xffff)
                             .sound(131, part(5000, 9000))
                             .repeat_end()
                             .sound(131, part(9000, SAMPLES))
                             .end();

    for (const char* stop : {" ", "{ESC}"}) {
        SCOPED_TRACE(stop);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", looped);
        stand_in_player(dir / "bin", "echo \"$@\" >> ARGS.TXT\necho 6000 >&$VPLAY_POSITION_FD\nexec sleep 60\n");
        const run_result run = run_keldar(
            dir.path(), {.args = {"IN"}, .keys = "{SHOT BEFORE.PNG}O{WAIT 1000}{SHOT DURING.PNG}" + std::string(stop) +
                                                 "{SHOT AFTER.PNG}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lines_of(dir / "ARGS.TXT"), std::vector<std::string>{"/Q --from=5000 --samples=4000 --repeat KDSUB.VOC"});
        EXPECT_EQ(run.trace_with("play KDSUB"), std::vector<std::string>{"play KDSUB.VOC 5000 4000 repeated"});
        EXPECT_EQ(run.trace_with("text 10 340 14 Playing"),
                  std::vector<std::string>{"text 10 340 14 Playing the loop over and over.  Space or Esc stops."});
        EXPECT_EQ(run.trace_with("play stopped "), std::vector<std::string>{"play stopped 6000"});
        const std::vector<int> before = read_shot(dir / "BEFORE.PNG"), during = read_shot(dir / "DURING.PNG");
        ASSERT_FALSE(during.empty());
        const int column = column_of(6000);
        for (int y = 80; y <= 320; ++y)
            EXPECT_EQ(during[y * SCREEN_WIDTH + column], before[y * SCREEN_WIDTH + column] ^ 13) << y;
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
    }

    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording());
    install_noting_player(dir.path());
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "OQ"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.bells(), 1);
    EXPECT_FALSE(fs::exists(dir / "ARGS.TXT"));
}

// However many descriptors the editor holds, the player finds its position
// on one that a plain sh can write to (dash takes a single digit).
TEST(Hear, ThePositionGoesToADescriptorEveryShellCanWriteTo) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording());
    stand_in_player(dir / "bin", "echo 5000 >&$VPLAY_POSITION_FD\n");
    // Inherited by the editor, these push its own descriptors past 9.
    std::vector<int> held;
    for (int i = 0; i < 12; ++i) held.push_back(::open("/dev/null", O_RDONLY));
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = " Q"});
    for (int descriptor : held) ::close(descriptor);
    ASSERT_EQ(run.status, 0) << run.err;
    const int64_t first = position_of(40, FILE_SIZE);
    EXPECT_EQ(run.trace_with("spawn "), std::vector<std::string>{"spawn 0 VPLAY.EXE|/Q|--from=" +
                                                                  std::to_string(first) + "|--samples=" +
                                                                  std::to_string(SAMPLES - first) + "|KDSUB.VOC"});
}

// Keys other than Space and Esc wait until the sound has been heard.
TEST(Hear, OtherKeysWaitUntilThePlayerEnds) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", recording());
    stand_in_player(dir / "bin", "sleep 0.2\n");
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "V{RIGHT}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.trace_with("play stopped").empty());
    EXPECT_EQ(run.trace_with("spawn "),
              std::vector<std::string>{"spawn 0 VPLAY.EXE|/Q|--from=0|--samples=20000|KDSUB.VOC"});
    EXPECT_EQ(run.trace_with("key "), (std::vector<std::string>{"key 86", "key 0", "key 77", "key 81"}));
}

TEST(Hear, APlayerThatFailsIsReportedAsHsIs) {
    struct failure_case {
        const char* what;
        std::string player;  // empty: none at all
        std::string keys;
        std::vector<std::string> status_texts;
        int bells;
    };
    const failure_case cases[] = {
        {"no player", "", " {UP}Q",
         {"text 10 340 14 Error running VPLAY.EXE.  File not found. Hit any key to continue."}, 3},
        // Its last line on standard error, for a moment; the prompt is back after it.
        {"a player that cannot play", "echo 'VPLAY.EXE: no sound device: none' >&2\nexit 1\n", "CHQ",
         {"text 10 340 14 Move to BEG.  Hit spacebar when done or Q to quit. R changes Keyboard rate.",
          "text 10 340 14 Playing one second from the marker.  Esc stops.",
          "text 10 340 14 VPLAY.EXE: no sound device: none"},
         0},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording());
        run_options options{.args = {"IN"}, .keys = c.keys + "Q", .env = {{"PATH", "/usr/bin:/bin"}}};
        if (c.player.empty())
            options.program = keldar_without_player();
        else
            stand_in_player(dir / "bin", c.player);
        const run_result run = run_keldar(dir.path(), options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 14 "), c.status_texts);
        EXPECT_EQ(run.bells(), c.bells);
    }
}

// The real player on SDL's disk driver.
std::map<std::string, std::string> disk_audio(const temp_dir& dir, bool at_once) {
    std::map<std::string, std::string> env = {{"SDL_AUDIODRIVER", "disk"},
                                              {"SDL_DISKAUDIOFILE", (dir / "DEVICE.RAW").string()}};
    if (at_once) env["SDL_DISKAUDIODELAY"] = "0";
    return env;
}

// The device gets the samples of the stretch and silence around them.
TEST(Hear, TheDeviceGetsTheStretchAskedFor) {
    struct device_case {
        const char* what;
        std::string keys;
        int64_t first, count;
    };
    const int64_t at_40 = position_of(40, FILE_SIZE);
    const device_case cases[] = {
        {"Space", " ", at_40, SAMPLES - at_40},
        {"H on a box", "C {RIGHT}{RIGHT}HQ", at_40, position_of(54, FILE_SIZE) - at_40 + 1},
    };
    const bytes samples = numbered_samples(static_cast<size_t>(SAMPLES));
    for (const device_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", make_voc(samples, 131));
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys + "Q", .env = disk_audio(dir, true)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with("play KDSUB"), std::vector<std::string>{play_line(c.first, c.count)});
        const std::string device = read_text(dir / "DEVICE.RAW");
        std::vector<int16_t> played(device.size() / 2);
        std::copy(device.begin(), device.begin() + static_cast<long>(played.size() * 2),
                  reinterpret_cast<char*>(played.data()));
        std::vector<int16_t> expected;
        for (int64_t p = c.first; p < c.first + c.count; ++p)
            expected.push_back(static_cast<int16_t>((samples[static_cast<size_t>(p)] - 128) * 256));
        const auto sound = std::search(played.begin(), played.end(), expected.begin(), expected.end());
        ASSERT_NE(sound, played.end()) << "the stretch did not reach the device";
        EXPECT_TRUE(std::all_of(played.begin(), sound, [](int16_t s) { return s == 0; }));
        EXPECT_TRUE(std::all_of(sound + static_cast<long>(expected.size()), played.end(),
                                [](int16_t s) { return s == 0; }));
    }
}

// Stopped in the middle, the real player ends on the SIGTERM at once
// rather than being killed after the grace the editor allows.
TEST(Hear, SpaceStopsTheRealPlayerInTheMiddle) {
    temp_dir dir;
    const size_t ten_seconds = 80000;
    write_bytes(dir / "IN.VOC", recording(ten_seconds));
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = " {WAIT 300} Q", .env = disk_audio(dir, false)});
    ASSERT_EQ(run.status, 0) << run.err;
    const int64_t first = position_of(40, ten_seconds + 33);
    ASSERT_EQ(run.trace_with("play KDSUB"), std::vector<std::string>{play_line(first, ten_seconds - first)});
    const std::vector<std::string> stopped = run.trace_with("play stopped ");
    ASSERT_EQ(stopped.size(), 1u);
    const int64_t at = std::stoll(stopped[0].substr(13));
    // Wherever the player had got to, it was not the end.
    EXPECT_GE(at, first);
    EXPECT_LT(at, static_cast<int64_t>(ten_seconds));
    EXPECT_EQ(run.trace_with("spawn "), std::vector<std::string>{"spawn 143 VPLAY.EXE|/Q|--from=" +
                                                                  std::to_string(first) + "|--samples=" +
                                                                  std::to_string(ten_seconds - first) + "|KDSUB.VOC"});
}

// "pid (name) state parent ..." of /proc/PID/stat; false once it is gone.
bool process_status(pid_t pid, std::string* name, char* state, pid_t* parent) {
    // Read in one call: a process may go while it is read.
    const int file = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    char buffer[512];
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    ::close(file);
    const std::string text(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    *name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    return static_cast<bool>(rest >> *state >> *parent);
}

// The player the editor runs; 0 while there is none.
pid_t player_of(pid_t editor) {
    pid_t found = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        std::string name;
        char state;
        pid_t parent;
        if (pid > 0 && process_status(pid, &name, &state, &parent) && parent == editor && name == "VPLAY.EXE")
            found = pid;
    }
    if (proc) ::closedir(proc);
    return found;
}

// Gone, or ended and not yet reaped by whoever took it over.
bool has_ended(pid_t pid) {
    std::string name;
    char state = 0;
    pid_t parent;
    return !process_status(pid, &name, &state, &parent) || state == 'Z' || state == 'X';
}

// However the editor dies, the player it started stops with it and does not
// play the rest of its stretch alone.
TEST(Hear, ThePlayerEndsWithTheEditor) {
    struct kill_case {
        const char* what;
        std::string keys;
    };
    const kill_case cases[] = {
        {"Space", " "},
        {"V", "V"},
        {"H on the main screen", "H"},
        {"H on a marked box", "C " + repeat("{RIGHT}", 300) + "H"},
    };
    const size_t ten_seconds = 80000;
    for (const kill_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", recording(ten_seconds));
        child_options options{.argv = {KELDAR_EXE, "IN"}, .dir = dir.path(), .env = disk_audio(dir, false)};
        options.env["KELDAR_KEYS"] = c.keys + "{WAIT 60000}Q";
        options.env["KELDAR_VIDEO"] = "headless";
        const char* path = std::getenv("PATH");
        options.env["PATH"] = std::string(KELDAR_BUILD_DIR) + ":" + (path ? path : "/usr/bin:/bin");
        child_process editor(options);
        // Playing once the device has been given some of the sound.
        pid_t player = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (editor.running() && std::chrono::steady_clock::now() < give_up) {
            if (!player) player = player_of(editor.pid());
            std::error_code unknown;
            if (player && fs::file_size(dir / "DEVICE.RAW", unknown) > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_NE(player, 0) << "the player never started";
        ASSERT_FALSE(has_ended(player)) << "the player ended before the editor was killed";

        ::kill(editor.pid(), SIGKILL);
        EXPECT_EQ(editor.wait(60).signal, SIGKILL);
        const auto died = std::chrono::steady_clock::now();
        while (!has_ended(player) && std::chrono::steady_clock::now() - died < std::chrono::milliseconds(100))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(has_ended(player)) << "VPLAY.EXE plays on 100 ms after the editor died";
        if (!has_ended(player)) ::kill(player, SIGKILL);
    }
}

}  // namespace
