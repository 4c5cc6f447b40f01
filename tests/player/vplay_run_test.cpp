// The built VPLAY.EXE, run the way the editor runs it, with SDL's disk
// driver standing in for the sound card: what it writes there is exactly
// what a device would have been given.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "coded_voice.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/sound_files.h"
#include "voc_fixture.h"

namespace {

using vplay_test::le16_bytes;
using vplay_test::voc_file;
using path = fs::path;

constexpr const char* banner = "VPLAY.EXE for KELDAR";

// A player run inside `dir`, its sound going to `dir`/device.raw unless
// `env` says otherwise, and killed if it runs longer than `timeout_seconds`.
child_result run_vplay(const temp_dir& dir, const std::vector<std::string>& args,
                       std::map<std::string, std::string> env = {}, int timeout_seconds = 60) {
    env.emplace("SDL_AUDIODRIVER", "disk");
    env.emplace("SDL_DISKAUDIOFILE", (dir / "device.raw").string());
    env.emplace("SDL_DISKAUDIODELAY", "0");
    child_options child{.argv = {VPLAY_EXE}, .dir = dir.path(), .env = env};
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    return run_child(child, timeout_seconds);
}

// The player's command line run by a shell that opens `dir`/POSITIONS.TXT
// as descriptor 5 and names it in VPLAY_POSITION_FD, as the editor hands
// it a pipe.
child_options reporting_vplay(const temp_dir& dir, const std::vector<std::string>& args,
                              std::map<std::string, std::string> env = {}) {
    env.emplace("SDL_AUDIODRIVER", "disk");
    env.emplace("SDL_DISKAUDIOFILE", (dir / "device.raw").string());
    env.emplace("VPLAY_POSITION_FD", "5");
    child_options child{.argv = {"/bin/sh", "-c", "exec 5>POSITIONS.TXT; exec \"$0\" \"$@\"", VPLAY_EXE},
                        .dir = dir.path(),
                        .env = env};
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    return child;
}

// The positions reported, one a line; none before the shell has made the file.
std::vector<uint64_t> reported_positions(const temp_dir& dir) {
    std::vector<uint64_t> positions;
    if (!fs::exists(dir / "POSITIONS.TXT")) return positions;
    std::istringstream in(read_text(dir / "POSITIONS.TXT"));
    for (std::string line; std::getline(in, line);) positions.push_back(std::stoull(line));
    return positions;
}

// The player's own lines on standard error; SDL's drivers add theirs.
std::vector<std::string> player_errors(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VPLAY.EXE: ")) lines.push_back(line);
    return lines;
}

// What reached the device must be `expected`, with only silence around it:
// the device may run silent buffers before the player starts it and after
// the sound has ended.
void expect_device_got(const path& raw, const std::vector<int16_t>& expected) {
    const std::string content = read_text(raw);
    ASSERT_EQ(content.size() % 2, 0u);
    std::vector<int16_t> samples(content.size() / 2);
    std::copy(content.begin(), content.end(), reinterpret_cast<char*>(samples.data()));
    const auto first_sound = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
    const std::size_t start = static_cast<std::size_t>(first_sound - samples.begin());
    ASSERT_GE(samples.size() - start, expected.size()) << "too little reached the device";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples.begin() + start)) << "the sound differs";
    EXPECT_TRUE(std::all_of(samples.begin() + start + expected.size(), samples.end(), [](int16_t s) { return s == 0; }))
        << "more than silence after the sound";
}

// 8-bit samples s reach the device as (s - 128) * 256.
TEST(VplayRun, PlaysEachLayoutAndNamesItsRate) {
    bytes ramp;  // several device buffers long
    std::vector<int16_t> ramp_played;
    for (int i = 0; i < 3000; ++i) {
        ramp.push_back(static_cast<uint8_t>(1 + i % 254));
        ramp_played.push_back(static_cast<int16_t>((1 + i % 254 - 128) * 256));
    }
    struct play_case {
        const char* name;
        bytes file;
        std::string format;  // as the banner gives it
        std::vector<int16_t> played;
    };
    const play_case cases[] = {
        {"one block", voc_file().sound(131, {0x90, 0x70, 0xff, 0x00, 0x80, 0x81}).end(), "8000 Hz mono",
         {4096, -4096, 32512, -32768, 0, 256}},
        {"a long block", voc_file().sound(131, ramp).end(), "8000 Hz mono", ramp_played},
        {"type 1 then type 2", voc_file().sound(166, {0x90}).continuation({0x70, 0xa0}).end(), "11111 Hz mono",
         {4096, -4096, 8192}},
        {"silence between sounds", voc_file().sound(131, {0x90}).silence(3, 131).sound(131, {0x70}).end(),
         "8000 Hz mono", {4096, 0, 0, 0, -4096}},
        {"type 8 stereo", voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70, 0xa0, 0x60}).end(),
         "11025 Hz stereo", {4096, -4096, 8192, -8192}},
        {"type 9 16-bit stereo",
         voc_file().typed_sound(22050, 16, 2, 4, le16_bytes({1000, -1000, 32767, -32768})).end(), "22050 Hz stereo",
         {1000, -1000, 32767, -32768}},
        {"a block running past the end", voc_file().block_declaring(1, {131, 0, 0x90, 0x70}, 1000), "8000 Hz mono",
         {4096, -4096}},
        {"an endless repeat without its end", voc_file().block(6, {0xff, 0xff}).sound(131, {0x90, 0x70}),
         "8000 Hz mono", {4096, -4096}},
    };
    for (const play_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "SOUND.VOC", c.file);
        const child_result run = run_vplay(dir, {"SOUND.VOC"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(banner), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("SOUND.VOC: " + c.format), std::string::npos) << run.out;
        EXPECT_TRUE(player_errors(run.err).empty()) << run.err;
        expect_device_got(dir / "device.raw", c.played);
    }
}

// A loop's stretch plays as often as its Repeat block says, count + 1
// times, as a game plays it; markers and text are silent, and a silence
// block plays as silence.
TEST(VplayRun, PlaysALoopAsOftenAsItsRepeatBlockSays) {
    const bytes intro{0x90}, body{0xa0, 0x60}, tail{0x70};
    struct loop_case {
        const char* name;
        bytes file;
        std::vector<int16_t> played;
        std::string banner_end;
    };
    const loop_case cases[] = {
        {"a count of 2", voc_file().sound(131, intro).repeat(2).sound(131, body).repeat_end().sound(131, tail).end(),
         {4096, 8192, -8192, 8192, -8192, 8192, -8192, -4096}, ", its loop played 3 times"},
        {"a count of 0", voc_file().sound(131, intro).repeat(0).sound(131, body).repeat_end().sound(131, tail).end(),
         {4096, 8192, -8192, -4096}, ", its loop played once"},
        {"a loop in a loop, the outer one played",
         voc_file().repeat(1).sound(131, intro).repeat(5).sound(131, body).repeat_end().sound(131, tail).repeat_end()
             .end(),
         {4096, 8192, -8192, -4096, 4096, 8192, -8192, -4096}, ", its loop played 2 times"},
        {"markers, text and a silence", voc_file().sound(131, intro).marker(1).text("t").silence(3, 131)
                                            .sound(131, tail).end(),
         {4096, 0, 0, 0, -4096}, "0.00 seconds\n"},
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "SOUND.VOC", c.file);
        const child_result run = run_vplay(dir, {"SOUND.VOC"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.ends_with(c.banner_end + (c.banner_end.ends_with('\n') ? "" : "\n"))) << run.out;
        expect_device_got(dir / "device.raw", c.played);
    }
}

// The frames the disk device has taken in `dir` from its first sound on:
// it may take silence before the sound starts.
std::size_t frames_of_sound(const fs::path& dir) {
    if (!fs::exists(dir / "device.raw")) return 0;
    const std::string played = read_text(dir / "device.raw");
    std::size_t at = 0;
    while (at + 1 < played.size() && played[at] == 0 && played[at + 1] == 0) at += 2;
    return (played.size() - at) / 2;
}

// The player started in `dir` with `args`, stopped with SIGTERM once the
// device has taken `frames` frames of sound: the samples it took from its
// first sound on.
std::vector<int16_t> sound_until_sigterm(const temp_dir& dir, const std::vector<std::string>& args, std::size_t frames) {
    child_process player(reporting_vplay(dir, args));
    for (int tries = 0; tries < 6000 && frames_of_sound(dir.path()) < frames && player.running(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(player.running());
    ::kill(player.pid(), SIGTERM);
    EXPECT_EQ(player.wait(60).signal, SIGTERM);

    const std::string content = read_text(dir / "device.raw");
    std::vector<int16_t> samples(content.size() / 2);
    std::copy(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(2 * samples.size()),
              reinterpret_cast<char*>(samples.data()));
    const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
    return {first, samples.end()};
}

// An endless loop plays until the player is stopped, the position going
// back to the loop's start each time round and never on past its end.
TEST(VplayRun, PlaysAnEndlessLoopUntilSigterm) {
    bytes body;  // 50 ms, never silent
    for (int i = 0; i < 400; ++i) body.push_back(static_cast<uint8_t>(1 + i % 127));
    temp_dir dir;
    write_bytes(dir / "SOUND.VOC",
                voc_file().sound(131, {0xff}).repeat(0xffff).sound(131, body).repeat_end().sound(131, {0}).end());
    // Until the stretch has been round ten times.
    const std::vector<int16_t> sound = sound_until_sigterm(dir, {"/Q", "SOUND.VOC"}, 1 + 10 * body.size());
    ASSERT_GE(sound.size(), 1 + 10 * body.size());
    EXPECT_EQ(sound[0], 32512);
    bool looped = true;
    for (std::size_t at = 1; at < sound.size(); ++at)
        looped = looped && sound[at] == (body[(at - 1) % body.size()] - 128) * 256;
    EXPECT_TRUE(looped) << "the device got more than the loop";
    const std::vector<uint64_t> positions = reported_positions(dir);
    int times_round = 0;
    for (std::size_t at = 1; at < positions.size(); ++at) times_round += positions[at] < positions[at - 1];
    EXPECT_GE(times_round, 4) << testing::PrintToString(positions);
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 1 + body.size());
}

// --repeat plays the stretch asked for over and over until stopped, as O
// in the editor asks for its loop: a file's own loop plays no part.
TEST(VplayRun, PlaysAStretchOverAndOverWithRepeatUntilSigterm) {
    bytes body;  // 50 ms, never silent
    for (int i = 0; i < 400; ++i) body.push_back(static_cast<uint8_t>(1 + i % 127));
    temp_dir dir;
    write_bytes(dir / "SOUND.VOC", voc_file()
                                       .sound(131, {0xff, 0xff})
                                       .repeat(1)
                                       .sound(131, body)
                                       .sound(131, {0xee})
                                       .repeat_end()
                                       .sound(131, {0})
                                       .end());
    const std::vector<int16_t> sound =
        sound_until_sigterm(dir, {"/Q", "--from=2", "--samples=400", "--repeat", "SOUND.VOC"}, 10 * body.size());
    ASSERT_GE(sound.size(), 10 * body.size());
    bool repeated = true;
    for (std::size_t at = 0; at < sound.size(); ++at)
        repeated = repeated && sound[at] == (body[at % body.size()] - 128) * 256;
    EXPECT_TRUE(repeated) << "the device got more than the stretch";
    const std::vector<uint64_t> positions = reported_positions(dir);
    int times_round = 0;
    for (std::size_t at = 1; at < positions.size(); ++at) times_round += positions[at] < positions[at - 1];
    EXPECT_GE(times_round, 4) << testing::PrintToString(positions);
    EXPECT_GE(*std::min_element(positions.begin(), positions.end()), 2u);
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 2 + body.size());
}

// Other sound files reach the device as the sound library decodes them, in
// 16 bits; more than two channels as their average, rounded down. (Each
// starts away from silence, where the device's sound is found.)
TEST(VplayRun, PlaysOtherSoundFilesAsTheLibraryDecodesThem) {
    struct file_case {
        const char* name;
        const char* sox;  // the format, for sox
        std::string banner;
        bool made_mono;
    };
    const file_case cases[] = {
        {"S16.WAV", "-r 44100 -b 16 -c 2", "S16.WAV: 44100 Hz stereo, 0.20 seconds", false},
        {"U8.WAV", "-r 11025 -b 8 -e unsigned -c 1", "U8.WAV: 11025 Hz mono, 0.20 seconds", false},
        {"S.FLAC", "-r 48000 -b 24 -c 2", "S.FLAC: 48000 Hz stereo, 0.20 seconds", false},
        {"C6.WAV", "-r 8000 -b 16 -c 6", "C6.WAV: 8000 Hz mono, 0.20 seconds", true},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        ASSERT_TRUE(run_sox(dir.path(), std::string(c.sox) + " -n " + c.name +
                                            " synth 0.2 sine 300 square 450 sine 2000 sawtooth 700 sine 90 sine 1200 dcshift 0.05"));
        const library_decoding decoding = decode_with_libsndfile(dir / c.name);
        std::vector<int16_t> expected = decoding.samples;
        if (c.made_mono) {
            expected.clear();
            for (size_t at = 0; at < decoding.samples.size(); at += 6) {
                int sum = 0;
                for (size_t k = 0; k < 6; ++k) sum += decoding.samples[at + k];
                expected.push_back(static_cast<int16_t>(std::floor(sum / 6.0)));
            }
        }
        const child_result run = run_vplay(dir, {c.name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.banner), std::string::npos) << run.out;
        expect_device_got(dir / "device.raw", expected);
    }
}

// Packed and companded sound reaches the device as ffmpeg decodes it.
TEST(VplayRun, PlaysPackedAndCompandedSoundAsFfmpegDecodesIt) {
    for (const vplay_test::coded_case& c : vplay_test::coded_cases()) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "CODED.VOC", vplay_test::coded_voice_file(c, 3000));
        std::vector<int16_t> expected = vplay_test::ffmpeg_decoding((dir / "CODED.VOC").string());
        ASSERT_FALSE(expected.empty()) << "ffmpeg decoded nothing";
        for (int16_t& s : expected) s = static_cast<int16_t>(s * c.ffmpeg_scale_down);
        // The device's output is found by its first sound.
        expected.erase(expected.begin(), std::find_if(expected.begin(), expected.end(), [](int16_t s) { return s; }));
        const child_result run = run_vplay(dir, {"/Q > NUL", "CODED.VOC"});
        EXPECT_EQ(run.status, 0) << run.err;
        expect_device_got(dir / "device.raw", expected);
    }
}

TEST(VplayRun, TakesTheCommandTailAsTheEditorPassesIt) {
    struct tail_case {
        std::vector<std::string> args;
        bool quiet;
    };
    temp_dir dir;
    write_bytes(dir / "kdsub.voc", voc_file().sound(131, {0x90, 0x70}).end());
    std::string dos_folder = dir.path().string();
    std::replace(dos_folder.begin(), dos_folder.end(), '/', '\\');
    const tail_case cases[] = {
        {{"/Q > NUL", "KDSUB.VOC"}, true},
        {{"/q", "kdsub.voc"}, true},
        {{"KDSUB.VOC"}, false},
        {{"MISSING.VOC", "/Q", "KDSUB.VOC"}, true},  // the last name is the file
        {{"/X", "KDSUB.VOC"}, false},                 // a switch it does not know is ignored
        {{"/Q > NUL", dos_folder + "\\KDSUB.VOC"}, true},
        {{"/Q", (dir / "kdsub.voc").string()}, true},  // a Linux path is no switch
        {{(dir / "kdsub.voc").string()}, false},
        // A name without a dot gets .VOC, as the editor's do.
        {{"/Q", "kdsub"}, true},
        {{"/Q", (dir / "kdsub").string()}, true},
    };
    for (const tail_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const child_result run = run_vplay(dir, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find(banner) == std::string::npos, c.quiet) << run.out;
        if (c.quiet) {
            EXPECT_EQ(run.out, "");
        }
        expect_device_got(dir / "device.raw", {4096, -4096});
    }
}

TEST(VplayRun, HelpAndVersionAnswerAsTheEditorsDoWithoutPlaying) {
    struct option_case {
        std::vector<std::string> args;
        std::string out_begins;
    };
    const option_case cases[] = {
        {{"--help"}, "Usage: VPLAY.EXE [/Q] [--from=SAMPLE] [--samples=COUNT] FILE\n"},
        {{"-h"}, "Usage: VPLAY.EXE [/Q] [--from=SAMPLE] [--samples=COUNT] FILE\n"},
        // Recognised before anything else: the file named after it is not played.
        {{"--help", "SOUND.VOC"}, "Usage: VPLAY.EXE [/Q] [--from=SAMPLE] [--samples=COUNT] FILE\n"},
        {{"--version"}, "VPLAY.EXE " + project_version() + "\n"},
    };
    ASSERT_NE(project_version(), "");
    for (const option_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        temp_dir dir;
        write_bytes(dir / "SOUND.VOC", voc_file().sound(131, {0x90}).end());
        const child_result run = run_vplay(dir, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(c.out_begins)) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::exists(dir / "device.raw"));
    }
    // Only as the first argument: after a switch it is a name like any other.
    temp_dir dir;
    const child_result run = run_vplay(dir, {"/Q", "--help"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(player_errors(run.err), std::vector<std::string>{"VPLAY.EXE: --help.VOC: No such file or directory"});
}

// A stretch asked for in sample frames, cut to the sound; the position
// reported starts at its first frame, only grows, and ends at its end.
TEST(VplayRun, PlaysTheStretchAskedForAndReportsThePositionReached) {
    bytes ramp;
    for (int i = 0; i < 3000; ++i) ramp.push_back(static_cast<uint8_t>(1 + i % 254));
    const auto ramp_played = [&](std::size_t first, std::size_t count) {
        std::vector<int16_t> played;
        for (std::size_t i = first; i < first + count; ++i) played.push_back(static_cast<int16_t>((ramp[i] - 128) * 256));
        return played;
    };
    struct range_case {
        const char* name;
        bytes file;
        std::vector<std::string> options;
        std::vector<int16_t> played;
        uint64_t first, end;  // the first and last position reported
    };
    const range_case cases[] = {
        {"the whole sound", voc_file().sound(131, ramp).end(), {}, ramp_played(0, 3000), 0, 3000},
        {"from a sample to the end", voc_file().sound(131, ramp).end(), {"--from=1000"}, ramp_played(1000, 2000), 1000,
         3000},
        {"a stretch in the middle", voc_file().sound(131, ramp).end(), {"--from=700", "--samples=1500"},
         ramp_played(700, 1500), 700, 2200},
        {"a count from the start", voc_file().sound(131, ramp).end(), {"--samples=5"}, ramp_played(0, 5), 0, 5},
        {"a count past the end", voc_file().sound(131, ramp).end(), {"--from=2990", "--samples=100"},
         ramp_played(2990, 10), 2990, 3000},
        {"a start past the end", voc_file().sound(131, ramp).end(), {"--from=5000", "--samples=10"}, {}, 3000, 3000},
        {"no samples", voc_file().sound(131, ramp).end(), {"--from=10", "--samples=0"}, {}, 10, 10},
        // A stretch asked for plays once, loop or no loop.
        {"a looped file's stretch",
         voc_file().sound(131, {0x90}).repeat(2).sound(131, {0xa0, 0x60}).repeat_end().sound(131, {0x70}).end(),
         {"--from=0"}, {4096, 8192, -8192, -4096}, 0, 4},
        // Frames, not single samples, in stereo.
        {"stereo frames", voc_file().extended(53926, 0, 1).sound(0, {0x90, 0x70, 0xa0, 0x60, 0xb0, 0x50}).end(),
         {"--from=1", "--samples=1"}, {8192, -8192}, 1, 2},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_bytes(dir / "SOUND.VOC", c.file);
        std::vector<std::string> args{"/Q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("SOUND.VOC");
        const child_result run = run_child(reporting_vplay(dir, args, {{"SDL_DISKAUDIODELAY", "0"}}), 60);
        EXPECT_EQ(run.status, 0) << run.err;
        expect_device_got(dir / "device.raw", c.played);
        const std::vector<uint64_t> positions = reported_positions(dir);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.front(), c.first);
        EXPECT_EQ(positions.back(), c.end);
        EXPECT_TRUE(std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<>()) == positions.end())
            << testing::PrintToString(positions);
    }
}

// SIGTERM, which the editor sends to stop the sound, ends the player at
// once rather than being caught while the sound plays on.
TEST(VplayRun, EndsOnSigtermInTheMiddleOfTheSound) {
    temp_dir dir;
    write_bytes(dir / "SOUND.VOC", voc_file().sound(131, bytes(80000, 0x90)).end());  // ten seconds
    child_process player(reporting_vplay(dir, {"/Q", "SOUND.VOC"}));
    // Playing once the position has moved on from its start.
    for (int tries = 0; tries < 6000 && reported_positions(dir).size() < 2 && player.running(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(reported_positions(dir).size(), 2u);
    ::kill(player.pid(), SIGTERM);
    const child_result run = player.wait(60);
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_LT(reported_positions(dir).back(), 80000u);
}

// The editor reads the position from a pipe; once nothing reads it (the
// editor has died), the sound stops rather than playing on to its end.
TEST(VplayRun, StopsOnceNothingReadsThePosition) {
    temp_dir dir;
    write_bytes(dir / "SOUND.VOC", voc_file().sound(131, bytes(80000, 0x90)).end());  // ten seconds
    ASSERT_EQ(mkfifo((dir / "POSITIONS").c_str(), 0600), 0);
    child_process player({.argv = {"/bin/sh", "-c", "exec 5>POSITIONS; exec \"$0\" /Q SOUND.VOC", VPLAY_EXE},
                          .dir = dir.path(),
                          .env = {{"SDL_AUDIODRIVER", "disk"},
                                  {"SDL_DISKAUDIOFILE", (dir / "device.raw").string()},
                                  {"VPLAY_POSITION_FD", "5"}}});
    // Open without waiting for the writer, then read until it has moved on.
    const int reader = ::open((dir / "POSITIONS").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string read;
    for (int tries = 0; tries < 6000 && std::count(read.begin(), read.end(), '\n') < 2 && player.running(); ++tries) {
        char chunk[64];
        const ssize_t got = ::read(reader, chunk, sizeof chunk);
        if (got > 0) read.append(chunk, static_cast<size_t>(got));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(std::count(read.begin(), read.end(), '\n'), 2) << read;
    ::close(reader);
    const child_result run = player.wait(60);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(player_errors(run.err), std::vector<std::string>{"VPLAY.EXE: stopped: nothing reads the position any more"});
    // Far from all of the sound reached the device.
    EXPECT_LT(fs::file_size(dir / "device.raw"), 80000u * 2);
}

TEST(VplayRun, ReportsWhatItCannotPlayOnOneLineAndExitsWithStatus1) {
    struct failure_case {
        const char* name;
        bytes file;                // written as SOUND.VOC unless empty
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string reason;  // a part of the message
    };
    const std::vector<std::string> play_sound{"/Q > NUL", "SOUND.VOC"};
    const bytes playable = voc_file().sound(131, {0x90}).end();
    const bytes header = voc_file();
    const failure_case cases[] = {
        {"a missing file", {}, {"/Q > NUL", "NONE.VOC"}, {}, "NONE.VOC: No such file or directory"},
        {"no file named", {}, {"/Q > NUL"}, {}, "no file named"},
        {"a missing name without a dot", {}, {"/Q > NUL", "NONE"}, {}, "NONE.VOC: No such file or directory"},
        {"a folder for a file", {}, {"/Q > NUL", "."}, {}, ".: Is a directory"},
        {"not a voice file", {'h', 'e', 'l', 'l', 'o'}, play_sound, {}, "SOUND.VOC: not a voice file"},
        {"a header cut short", bytes(header.begin(), header.begin() + 24), play_sound, {},
         "cut short"},
        {"a WAV cut inside its header", {'R', 'I', 'F', 'F', 200, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '},
         play_sound, {}, "SOUND.VOC: Error in WAV file"},
        {"an unknown pack byte", voc_file().sound(131, {1, 2}, 4).end(), play_sound, {}, "pack byte 4"},
        {"a time constant giving no playable rate", voc_file().extended(65535, 0, 0).sound(131, {0x90}).end(),
         play_sound, {}, "Hz"},
        {"type 9 with no channels", voc_file().typed_sound(8000, 8, 0, 0, {0x90}).end(), play_sound, {},
         "0 channels"},
        {"type 9 at an absurd rate", voc_file().typed_sound(2'000'000, 8, 1, 0, {0x90}).end(), play_sound, {},
         "2000000 Hz"},
        {"no such sound driver", playable, play_sound, {{"SDL_AUDIODRIVER", "no-such-driver"}}, "no sound device"},
        {"a device that cannot be opened", playable, play_sound,
         {{"SDL_DISKAUDIOFILE", "/nonexistent-folder/device.raw"}}, "cannot open the sound device"},
        {"a start that is no number", playable, {"/Q", "--from=ten", "SOUND.VOC"}, {},
         "--from wants a whole number of samples, not \"ten\""},
        {"a negative count", playable, {"/Q", "--samples=-1", "SOUND.VOC"}, {}, "--samples wants a whole number"},
        {"an empty start", playable, {"/Q", "--from=", "SOUND.VOC"}, {}, "--from wants a whole number"},
        {"a position descriptor that is not open", playable, play_sound, {{"VPLAY_POSITION_FD", "97"}},
         "VPLAY_POSITION_FD=97 names no open file descriptor"},
        {"a position descriptor that is no number", playable, play_sound, {{"VPLAY_POSITION_FD", "out"}},
         "VPLAY_POSITION_FD=out names no open file descriptor"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        if (!c.file.empty()) write_bytes(dir / "SOUND.VOC", c.file);
        const child_result run = run_vplay(dir, c.args, c.env);
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> errors = player_errors(run.err);
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_EQ(run.out, "");
    }
}

TEST(VplayRun, ReadsOnlyRegularFilesAndNoMoreThanItsSampleLimitAllows) {
    struct unreadable_case {
        const char* name;
        void (*make)(const path& sound);  // makes SOUND.VOC
        std::string reason;
    };
    const unreadable_case cases[] = {
        // Nobody writes to it: opened as it was, the player would wait for ever.
        {"a FIFO", [](const path& sound) { ASSERT_EQ(mkfifo(sound.c_str(), 0644), 0); }, "not a regular file"},
        // Read as it was, it would grow without end.
        {"a link to /dev/zero", [](const path& sound) { fs::create_symlink("/dev/zero", sound); },
         "not a regular file"},
        // Sparse: larger than any sound the reader would take, yet no room on disk.
        {"a file beyond the limit",
         [](const path& sound) {
             write_bytes(sound, voc_file().sound(131, {0x90}).end());
             fs::resize_file(sound, std::uintmax_t{4} << 27 | 1);
         },
         "larger than the 536870912 bytes the player reads"},
    };
    // A player that reads without end fills memory at gigabytes a second, so
    // it is stopped early.
    constexpr int bound_seconds = 10;
    for (const unreadable_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        c.make(dir / "SOUND.VOC");
        const child_result run = run_vplay(dir, {"/Q > NUL", "SOUND.VOC"}, {}, bound_seconds);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> errors = player_errors(run.err);
        ASSERT_EQ(errors.size(), 1u) << run.err;
        EXPECT_EQ(errors[0], "VPLAY.EXE: SOUND.VOC: " + c.reason) << errors[0];
        EXPECT_EQ(run.out, "");
    }
    // The device itself, named by a relative path (one beginning with "/"
    // would be a switch).
    temp_dir dir;
    const std::string zero = fs::relative("/dev/zero", dir.path()).string();
    const child_result run = run_vplay(dir, {"/Q > NUL", zero}, {}, bound_seconds);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(player_errors(run.err), std::vector<std::string>{"VPLAY.EXE: " + zero + ": not a regular file"});
}

}  // namespace
