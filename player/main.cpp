// VPLAY.EXE: plays a voice file or another sound file (WAV, FLAC, MP3, ...),
// or a stretch of it, through SDL audio and returns once it has been heard.
// The editor runs it and waits, or watches the position it reports; anything
// that goes wrong is one line on standard error and exit status 1.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "names/dos_path.h"
#include "player_arguments.h"
#include "quiet/quiet_stderr.h"
#include "sound/sound_file.h"
#include "voc/voice_reader.h"

namespace {

constexpr const char* program_name = "VPLAY.EXE";

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    return 1;
}

// The largest file the player reads: two bytes for each sample the reader
// may decode (16-bit sound takes the most room), and as much again for the
// blocks' headers and whatever else a file holds besides its sound.
constexpr off_t largest_file_bytes = off_t{4} * voc::default_sample_limit;

// The file opened for reading, with its size, or an error text. Only a
// regular file is read: a FIFO or a device could block for ever or never
// end. Opened without blocking, so that a FIFO is refused rather than waited
// on. It is read as large as it was when it was opened.
int open_regular_file(const std::string& path, uint64_t& size, std::string& error) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (::fstat(file, &info) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (info.st_size > largest_file_bytes) {
        error = "larger than the " + std::to_string(largest_file_bytes) + " bytes the player reads";
    } else {
        size = static_cast<uint64_t>(info.st_size);
        return file;
    }
    ::close(file);
    return -1;
}

// Once the device has asked for this much silence after the last sound
// (and for at least this many buffers of it), that sound has gone through
// the device's own buffering and out.
constexpr double silent_seconds_until_heard = 0.075;
constexpr int least_silent_buffers_until_heard = 3;

// How often the position is looked at while the sound plays: well inside
// the buffer's own length, so no step of it is reported late.
constexpr int report_interval_ms = 4;

struct playback {
    const int16_t* samples = nullptr;  // the whole sound
    std::size_t channels = 1;
    uint64_t end = 0;  // the frame after the last played
    vplay::playing_order order;
    // The frame the device is handed next; the callback runs on SDL's audio
    // thread while the main thread reports it.
    std::atomic<uint64_t> next = 0;
    int silent_buffers = 0;
    int silent_buffers_until_heard = least_silent_buffers_until_heard;
    SDL_sem* heard = nullptr;
};

void SDLCALL fill_device_buffer(void* userdata, Uint8* stream, int length) {
    auto& play = *static_cast<playback*>(userdata);
    vplay::playing_order& order = play.order;
    uint64_t next = play.next.load(std::memory_order_relaxed);
    const std::size_t frame_bytes = play.channels * sizeof(int16_t);
    std::size_t room = static_cast<std::size_t>(length) / frame_bytes;
    std::size_t given = 0;
    while (room > 0) {
        // Up to the loop's end while it is still to be played again.
        const bool looping = order.loops() && next < order.loop_end && (order.endless || order.repeats > 0);
        const uint64_t stop = looping ? order.loop_end : play.end;
        if (next >= stop) break;
        const std::size_t frames = static_cast<std::size_t>(std::min<uint64_t>(room, stop - next));
        std::memcpy(stream + given * frame_bytes, play.samples + next * play.channels, frames * frame_bytes);
        given += frames;
        room -= frames;
        next += frames;
        if (looping && next == order.loop_end) {
            next = order.loop_start;
            if (!order.endless) --order.repeats;
        }
    }
    std::memset(stream + given * frame_bytes, 0, static_cast<std::size_t>(length) - given * frame_bytes);
    play.next.store(next, std::memory_order_release);
    if (given == 0 && play.silent_buffers < play.silent_buffers_until_heard &&
        ++play.silent_buffers == play.silent_buffers_until_heard)
        SDL_SemPost(play.heard);
}

// At most a sixtieth of a second per device buffer: the position handed to
// the device then runs little ahead of what is heard, and the wait after
// the last sound is brief.
Uint16 device_buffer_frames(uint32_t rate_hz) {
    Uint16 frames = 64;
    while (frames * 2u <= rate_hz / 60 && frames < 32768) frames *= 2;
    return frames;
}

// Where the position goes: the descriptor VPLAY_POSITION_FD names, -1 for
// none. A reader that has gone (the editor that started the player ended)
// ends the sound; other writes that fail end the reporting only.
struct position_report {
    int descriptor = -1;
    uint64_t last = 0;
    bool written = false;
    bool reader_gone = false;

    void write(uint64_t frame) {
        if (descriptor < 0 || (written && frame == last)) return;
        char line[24];
        char* end = std::to_chars(line, line + sizeof line - 1, frame).ptr;
        *end++ = '\n';
        ssize_t put;
        do put = ::write(descriptor, line, static_cast<std::size_t>(end - line));
        while (put < 0 && errno == EINTR);
        if (put < 0 && errno == EPIPE) reader_gone = true;
        if (put < 0 && errno != EAGAIN) descriptor = -1;
        last = frame;
        written = true;
    }

    // Also while the position stands still: a pipe or socket whose other
    // end has closed.
    bool still_read() {
        pollfd end = {descriptor, POLLOUT, 0};
        if (descriptor >= 0 && ::poll(&end, 1, 0) > 0 && (end.revents & (POLLERR | POLLHUP))) reader_gone = true;
        return !reader_gone;
    }
};

// The descriptor named in the environment, or an error text.
bool position_descriptor(int& descriptor, std::string& error) {
    descriptor = -1;
    const char* text = std::getenv(vplay::position_descriptor_variable);
    if (!text) return true;
    const std::string_view digits(text);
    int value = -1;
    const auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || parsed != std::errc() || end != digits.data() + digits.size() || value < 0 ||
        ::fcntl(value, F_GETFD) < 0) {
        error = std::string(vplay::position_descriptor_variable) + "=" + text + " names no open file descriptor";
        return false;
    }
    descriptor = value;
    return true;
}

// Plays `sound` in `order`, reporting the frame reached to `report`; an
// error text, empty when it was heard.
std::string play_sound(const voc::voice_sound& sound, const vplay::playing_order& order, position_report& report) {
    // Stopped with SIGTERM, the player ends at once: SDL would otherwise
    // catch the signal and go on playing.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (with_stderr_silenced([] { return SDL_Init(SDL_INIT_AUDIO); }) != 0)
        return std::string("no sound device: ") + SDL_GetError();

    playback play;
    play.samples = sound.samples.data();
    play.channels = static_cast<std::size_t>(sound.channels);
    play.order = order;
    play.next = order.range.first;
    play.end = order.range.first + order.range.count;
    play.heard = SDL_CreateSemaphore(0);
    if (!play.heard) {
        std::string error = std::string("cannot start playing: ") + SDL_GetError();
        SDL_Quit();
        return error;
    }
    const auto frame_reached = [&] { return play.next.load(std::memory_order_acquire); };
    report.write(frame_reached());

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(sound.rate_hz);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(sound.channels);
    wanted.samples = device_buffer_frames(sound.rate_hz);
    wanted.callback = fill_device_buffer;
    wanted.userdata = &play;
    play.silent_buffers_until_heard =
        std::max(least_silent_buffers_until_heard,
                 static_cast<int>(silent_seconds_until_heard * sound.rate_hz / wanted.samples) + 1);
    // No changes allowed: SDL converts to whatever the hardware takes, and
    // the disk driver then writes exactly the samples handed to it.
    const SDL_AudioDeviceID device =
        with_stderr_silenced([&] { return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0); });
    std::string error;
    if (device == 0) {
        error = std::string("cannot open the sound device: ") + SDL_GetError();
    } else {
        SDL_PauseAudioDevice(device, 0);
        // Generous, so that only a device that has stopped taking sound
        // runs into it; an endless loop plays until the player is stopped.
        const std::optional<uint64_t> frames = order.frames_heard();
        const double seconds = frames ? static_cast<double>(*frames) / sound.rate_hz : 0;
        const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(seconds * 2000) + 5000;
        bool heard = false;
        while (!heard && SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED &&
               (!frames || SDL_GetTicks64() < deadline) && report.still_read()) {
            heard = SDL_SemWaitTimeout(play.heard, report_interval_ms) == 0;
            report.write(frame_reached());
        }
        // A lost device keeps calling back, so the count alone does not
        // prove the sound was heard.
        if (report.reader_gone)
            error = "stopped: nothing reads the position any more";
        else if (!heard || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED)
            error = "the sound device stopped playing";
        SDL_CloseAudioDevice(device);
    }
    SDL_DestroySemaphore(play.heard);
    SDL_Quit();
    return error;
}

// For --help and -h.
const char* const help_text =
    "Usage: VPLAY.EXE [/Q] [--from=SAMPLE] [--samples=COUNT] FILE\n"
    "       VPLAY.EXE --help | -h | --version\n"
    "\n"
    "Plays the Creative Voice recording FILE, or a stretch of it, and returns\n"
    "once it has been heard; keldar runs it for H, and with --from and\n"
    "--samples while it edits. Other sound files (WAV, AIFF, FLAC, Ogg Vorbis,\n"
    "Opus, MP3, ...) play through libsndfile, more than two channels as one.\n"
    "FILE gets .VOC when it holds no dot and is looked up as typed, then in\n"
    "any case.\n"
    "\n"
    "  /Q               quiet: print nothing about the file\n"
    "  --from=SAMPLE    start at this sample, counted from 0\n"
    "  --samples=COUNT  play at most this many samples\n"
    "  --repeat         play them over and over until stopped\n"
    "\n"
    "A voice file's loop (a Repeat block and its End-repeat) plays as often as\n"
    "its count says, for ever when it says so, unless a stretch is asked for:\n"
    "that plays once, or with --repeat until stopped.\n"
    "\n"
    "VPLAY_POSITION_FD=N has it write the position it has handed to the sound\n"
    "device, a decimal line at each step, to the inherited descriptor N; once\n"
    "nothing reads it any more, the sound stops.\n"
    "SDL_AUDIODRIVER=disk writes the samples to the file SDL_DISKAUDIOFILE\n"
    "names instead of playing them. SIGTERM stops the sound at once.\n";

// `file`, of `size` bytes, read where it stands, never whole: a voice file
// through the voice reader, with its loop; any other sound file through the
// sound library, a file of more than two channels made mono.
std::optional<voc::voice_sound> read_sound(int file, uint64_t size, std::string& error,
                                           std::optional<voc::voice_loop>& loop) {
    if (FILE* stream = ::fdopen(::dup(file), "rb")) {
        sound::sound_read_result other = sound::read_sound_file(stream, voc::default_sample_limit / 2, 2);
        std::fclose(stream);
        if (other.recognised) {
            error = other.error;
            return std::move(other.sound);
        }
    }
    voc::descriptor_source source(file, size);
    voc::voice_read_result read = voc::read_voice(source);
    error = read.error;
    loop = read.structure.loop;
    return std::move(read.sound);
}

int run(int argc, char** argv) {
    std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const vplay::player_arguments arguments = vplay::parse_player_arguments(args);
    if (arguments.help) {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("%s %s\n", program_name, KELDAR_VERSION);
        return 0;
    }
    if (!arguments.error.empty()) return fail(arguments.error);
    if (!arguments.file) return fail("no file named (usage: VPLAY.EXE [/Q] [--from=N] [--samples=N] file)");
    const std::string& name = *arguments.file;
    position_report report;
    if (std::string error; !position_descriptor(report.descriptor, error)) return fail(error);
    // A reader of the position that has gone is noticed, not a signal's end.
    ::signal(SIGPIPE, SIG_IGN);

    uint64_t size = 0;
    std::string error;
    const int file = open_regular_file(names::resolve_dos_path(name), size, error);
    if (file < 0) return fail(name + ": " + error);
    std::string read_error;
    std::optional<voc::voice_loop> loop;
    const std::optional<voc::voice_sound> read = read_sound(file, size, read_error, loop);
    ::close(file);
    if (!read) return fail(name + ": " + read_error);
    const voc::voice_sound& sound = *read;
    const vplay::playing_order order = vplay::order_to_play(arguments, sound.frames(), loop);

    if (!arguments.quiet) {
        std::string looped;
        if (order.loops())
            looped = order.endless        ? ", its loop played until stopped"
                     : order.repeats == 0 ? ", its loop played once"
                                          : ", its loop played " + std::to_string(order.repeats + 1) + " times";
        std::printf("%s for KELDAR\n%s: %u Hz %s, %.2f seconds%s\n", program_name, name.c_str(),
                    static_cast<unsigned>(sound.rate_hz), sound.channels == 2 ? "stereo" : "mono", sound.seconds(),
                    looped.c_str());
        std::fflush(stdout);
    }
    if (std::string play_error = play_sound(sound, order, report); !play_error.empty()) return fail(play_error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
