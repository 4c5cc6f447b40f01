/*
 * Reads sound files through libsndfile into 16-bit samples with their loop and markers, and writes
 * 8-bit mono WAV files. Memory and streams differ only in the callbacks handed to the library:
 * both go through read_through, which opens the file, and read_opened, which checks the format
 * before samples and then structure are read. Refusals come back as text in the result, beside
 * whatever format was found. A stream stays the caller's to close, and its position is moved.
 */
#include "sound/sound_file.h"

#include "quiet/quiet_stderr.h"

#include <sndfile.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace sound {

namespace {

// The bytes libsndfile reads, through its virtual I/O: a file in memory or
// an open stream.
struct memory_source {
    // A view, not a copy: the bytes must outlive the library's handle, which read_through closes
    // before it returns.
    std::span<const uint8_t> file;
    sf_count_t position = 0;
};

sf_count_t memory_length(void* user) { return static_cast<sf_count_t>(static_cast<memory_source*>(user)->file.size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    auto& source = *static_cast<memory_source*>(user);
    const sf_count_t size = static_cast<sf_count_t>(source.file.size());
    sf_count_t base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? size : 0;
    // Both tests are arranged so that they cannot overflow, base being 0 or more. With 100 bytes,
    // -10 from SEEK_END gives 90 and -101 is refused, leaving the position alone. A position past
    // the end is allowed; memory_read then gives nothing.
    if (offset < -base || offset > INT64_MAX - base) return -1;
    source.position = base + offset;
    return source.position;
}

sf_count_t memory_read(void* into, sf_count_t count, void* user) {
    auto& source = *static_cast<memory_source*>(user);
    const sf_count_t size = static_cast<sf_count_t>(source.file.size());
    if (count <= 0 || source.position >= size) return 0;
    // At position 90 of 100, a request for 32 bytes gets 10. The test above keeps this difference
    // positive even after a seek past the end.
    const sf_count_t given = std::min(count, size - source.position);
    std::memcpy(into, source.file.data() + source.position, static_cast<std::size_t>(given));
    source.position += given;
    return given;
}

sf_count_t no_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return static_cast<memory_source*>(user)->position; }

// Measures by going to the end and back, because the library expects its read position unchanged.
// A stream that cannot seek gives -1.
sf_count_t stream_length(void* user) {
    FILE* stream = static_cast<FILE*>(user);
    const off_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    return end;
}

sf_count_t stream_seek(sf_count_t offset, int whence, void* user) {
    FILE* stream = static_cast<FILE*>(user);
    if (fseeko(stream, static_cast<off_t>(offset), whence) != 0) return -1;
    // fseeko returns 0 on success, but the library wants the new position, so it is asked for
    // separately.
    return ftello(stream);
}

sf_count_t stream_read(void* into, sf_count_t count, void* user) {
    if (count <= 0) return 0;
    return static_cast<sf_count_t>(std::fread(into, 1, static_cast<std::size_t>(count), static_cast<FILE*>(user)));
}

sf_count_t stream_tell(void* user) { return ftello(static_cast<FILE*>(user)); }

// The bytes may still sit in the stream's buffer after this, so a full disk can show up only at
// the flush that ends write_eight_bit_wav.
sf_count_t stream_write(const void* from, sf_count_t count, void* user) {
    if (count <= 0) return 0;
    return static_cast<sf_count_t>(std::fwrite(from, 1, static_cast<std::size_t>(count), static_cast<FILE*>(user)));
}

// The cue chunk's data chunk, as its four letters read little-endian.
constexpr int32_t DATA_CHUNK = 0x61746164;

// The loop and the cue points the library found, at the file's frames.
voc::voice_structure structure_of(SNDFILE* file) {
    voc::voice_structure structure;
    SF_INSTRUMENT instrument{};
    // Only the first loop is taken, and only if it has a direction and ends after it starts;
    // otherwise the structure keeps no loop.
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE && instrument.loop_count > 0 &&
        instrument.loops[0].mode != SF_LOOP_NONE && instrument.loops[0].end > instrument.loops[0].start)
        structure.loop = voc::voice_loop{instrument.loops[0].start, instrument.loops[0].end,
                                         sampler_repeat_count(instrument.loops[0].count)};
    uint32_t cues = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &cues, sizeof cues) == SF_TRUE && cues > 0) {
        // SF_CUES is declared with a fixed number of points, so the room is worked out from the
        // count instead: the part before cue_points plus one SF_CUE_POINT per cue.
        std::vector<std::byte> room(offsetof(SF_CUES, cue_points) + std::size_t{cues} * sizeof(SF_CUE_POINT));
        auto* read = reinterpret_cast<SF_CUES*>(room.data());
        if (sf_command(file, SFC_GET_CUE, read, static_cast<int>(room.size())) == SF_TRUE)
            for (uint32_t k = 0; k < std::min(read->cue_count, cues); ++k) {
                const SF_CUE_POINT& cue = read->cue_points[k];
                // An AIFF's markers give only the offset.
                const uint32_t position = cue.sample_offset != 0 ? cue.sample_offset : cue.position;
                // The cue's index becomes the marker's value. It is signed and wider than 16 bits,
                // so it is held first: -5 becomes 0 instead of wrapping to a large value.
                structure.markers.push_back(
                    {position, static_cast<uint16_t>(std::clamp<int64_t>(cue.indx, 0, voc::endless_repeat))});
            }
        // Cues may come in any order. The stable sort keeps those at one position in the order the
        // file gave them.
        std::stable_sort(
            structure.markers.begin(), structure.markers.end(),
            [](const voc::voice_marker& a, const voc::voice_marker& b) { return a.position < b.position; });
    }
    return structure;
}

// The library's own name, up to its parenthesis: "IFF (Amiga IFF/SVX8/SV16)"
// is "IFF".
std::string library_name(SNDFILE* file, int format) {
    // The library looks up a container or a coding by whichever part of the format is set, so
    // callers pass one part, already masked. This command returns 0 on success, unlike those in
    // structure_of, which return SF_TRUE.
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(file, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "sound";
    std::string name = info.name;
    if (const std::size_t open = name.find(" ("); open != std::string::npos) name.resize(open);
    return name;
}

std::string container_name(SNDFILE* file, int format) {
    const int major = format & SF_FORMAT_TYPEMASK, sub = format & SF_FORMAT_SUBMASK;
    switch (major) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: return "WAV";
        case SF_FORMAT_OGG: return sub == SF_FORMAT_VORBIS ? "Ogg Vorbis" : sub == SF_FORMAT_OPUS ? "Opus" : "Ogg";
        case SF_FORMAT_MPEG:
            return sub == SF_FORMAT_MPEG_LAYER_I ? "MP1" : sub == SF_FORMAT_MPEG_LAYER_II ? "MP2" : "MP3";
        default: return library_name(file, major);
    }
}

std::string coding_name(SNDFILE* file, int format) {
    switch (const int sub = format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_DPCM_8: return "8-bit";
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_DPCM_16: return "16-bit";
        case SF_FORMAT_PCM_24: return "24-bit";
        case SF_FORMAT_PCM_32: return "32-bit";
        case SF_FORMAT_FLOAT: return "32-bit float";
        case SF_FORMAT_DOUBLE: return "64-bit float";
        case SF_FORMAT_ULAW: return "mu-law";
        case SF_FORMAT_ALAW: return "A-law";
        case SF_FORMAT_IMA_ADPCM: return "IMA ADPCM";
        case SF_FORMAT_MS_ADPCM: return "MS ADPCM";
        case SF_FORMAT_GSM610: return "GSM 6.10";
        // A lossy codec has no sample size of its own.
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III: return "";
        default: return library_name(file, sub);
    }
}

// floor(x * 32,768), held to 16 bits; a sample that is no number is silence.
int16_t sixteen_bits(double x) {
    // A NaN fails both range tests below and would reach the conversion to int, which is undefined
    // for it.
    if (std::isnan(x)) return 0;
    const double scaled = x * 32768.0;
    // The limits are tested before the conversion, as a double outside int's range must not be
    // converted.
    if (scaled <= -32768.0) return -32768;
    if (scaled >= 32767.0) return 32767;
    // Rounded down without a call to floor: the sample lies within int's range.
    const int whole = static_cast<int>(scaled);
    // The conversion cuts towards zero, so only negative fractions need a step down: -1.6 becomes
    // -1, which is greater than -1.6, and so -2; 1.6 becomes 1 and stays.
    return static_cast<int16_t>(whole > scaled ? whole - 1 : whole);
}

// Lets read_samples use one body for both sample types; whole samples pass unchanged.
int16_t sixteen_bits(int16_t sample) { return sample; }

// Floating-point and lossy codings come as numbers. The library gives the
// others, integers all, as 16 bits at once, which are floor(x * 32,768) of
// the numbers it would give.
bool comes_as_numbers(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III: return true;
        default: return false;
    }
}

// The chunk's type picks the library call. Both count in frames, not single samples, so a chunk
// must hold frames times channels values.
sf_count_t read_frames(SNDFILE* file, double* chunk, sf_count_t frames) { return sf_readf_double(file, chunk, frames); }
sf_count_t read_frames(SNDFILE* file, int16_t* chunk, sf_count_t frames) { return sf_readf_short(file, chunk, frames); }

// Every frame into `sound`, as 16-bit samples, more channels than it keeps
// made one. 0 when they were all taken; when there are more than
// `frame_limit`, how many the file holds, read through only to count them,
// so that a lower rate at which they fit can be offered.
template <typename Sample>
std::size_t read_samples(SNDFILE* file, int channels, std::size_t frame_limit, voc::voice_sound& sound) {
    // About 8192 values at a time: 4096 frames of stereo, 1365 of six channels. The lower bound
    // keeps one frame per chunk beyond 8192 channels, where the division gives 0.
    const sf_count_t chunk_frames = std::max(1, 8192 / channels);
    std::vector<Sample> chunk(static_cast<std::size_t>(chunk_frames) * static_cast<std::size_t>(channels));
    std::vector<int16_t> frame(static_cast<std::size_t>(channels));
    std::size_t frames = 0;
    for (;;) {
        const sf_count_t got = read_frames(file, chunk.data(), chunk_frames);
        // A decoding error ends the loop just as the end of the file does; read_opened asks the
        // library which it was.
        if (got <= 0) return 0;
        // `frames` never passes the limit before this test, so the unsigned difference cannot
        // wrap. With a limit of 10,000 and chunks of 4096, 1808 are left after two; a full third
        // chunk is too many, and counting goes on from 12,288. The samples already stored are
        // dropped by read_opened.
        if (static_cast<std::size_t>(got) > frame_limit - frames) {
            frames += static_cast<std::size_t>(got);
            for (sf_count_t more; (more = read_frames(file, chunk.data(), chunk_frames)) > 0;)
                frames += static_cast<std::size_t>(more);
            return frames;
        }
        frames += static_cast<std::size_t>(got);
        for (sf_count_t f = 0; f < got; ++f) {
            const Sample* from = chunk.data() + f * channels;
            if (sound.channels == channels) {
                for (int c = 0; c < channels; ++c) sound.samples.push_back(sixteen_bits(from[c]));
            } else {
                // Each channel is brought to 16 bits before the mean is taken, so integer and
                // floating-point files go through the same mono rule.
                for (int c = 0; c < channels; ++c) frame[static_cast<std::size_t>(c)] = sixteen_bits(from[c]);
                sound.samples.push_back(mono_sample(frame.data(), channels));
            }
        }
    }
}

// The library's error, as one line without its closing full stop.
std::string library_error(SNDFILE* file) {
    // With a null file, as read_through passes after a failed open, the library gives the error of
    // that open. A text such as "Bad header.\n" comes out as "Bad header".
    std::string error = sf_strerror(file);
    for (char& c : error)
        if (c == '\n' || c == '\r') c = ' ';
    while (!error.empty() && (error.back() == '.' || error.back() == ' ')) error.pop_back();
    return error.empty() ? "the sound library cannot read it" : error;
}

// Fills in the format before anything can be refused, so a caller can still name what the file is
// when the error is set.
sound_read_result read_opened(SNDFILE* file, const SF_INFO& info, std::size_t frame_limit, int most_channels) {
    sound_read_result result;
    result.recognised = true;
    result.format = {container_name(file, info.format), coding_name(file, info.format), info.channels,
                     info.samplerate > 0 ? static_cast<uint32_t>(info.samplerate) : 0};
    // This has to come before the samples are read: read_samples and mono_sample both divide by
    // the channel count.
    if (info.channels < 1) {
        result.error = "it holds no channels";
        return result;
    }
    // The limits are made int so that a negative rate compares as too low; as unsigned it would
    // look huge.
    if (info.samplerate < static_cast<int>(voc::lowest_rate_hz) ||
        info.samplerate > static_cast<int>(voc::highest_rate_hz)) {
        result.error = "a rate of " + std::to_string(info.samplerate) + " Hz";
        return result;
    }
    if (most_channels == 0) return result;

    const int channels = info.channels;
    voc::voice_sound sound;
    sound.rate_hz = static_cast<uint32_t>(info.samplerate);
    // Too many channels become one, not the most allowed: with a limit of 2, six channels give
    // mono while stereo stays stereo.
    sound.channels = channels > most_channels ? 1 : channels;
    // Room for the frames the header counts, up to a bound a header cannot
    // make large by itself.
    const auto counted = static_cast<std::size_t>(std::clamp<sf_count_t>(info.frames, 0, sf_count_t{1} << 20));
    sound.samples.reserve(std::min(counted, frame_limit) * static_cast<std::size_t>(sound.channels));
    const std::size_t beyond = comes_as_numbers(info.format)
                                   ? read_samples<double>(file, channels, frame_limit, sound)
                                   : read_samples<int16_t>(file, channels, frame_limit, sound);
    if (beyond != 0) {
        result.too_long = true;
        result.error = "longer than the " + std::to_string(frame_limit) + " frames the reader takes";
        result.frames_counted = beyond;
        return result;
    }
    // An error matters only if nothing was decoded. A file damaged part-way keeps the frames
    // before the damage, and an empty file without an error gives an empty sound.
    if (sf_error(file) != SF_ERR_NO_ERROR && sound.samples.empty()) {
        result.error = library_error(file);
        return result;
    }
    result.structure = structure_of(file);
    // The structure is clamped to the frames really read, which may be fewer than the header
    // counts. The count must be taken before the sound is moved into the result.
    voc::clamp_structure(result.structure, sound.frames());
    result.sound = std::move(sound);
    return result;
}

bool is_voice_file(std::span<const uint8_t> head) {
    return head.size() >= voc::identification.size() &&
           std::memcmp(head.data(), voc::identification.data(), voc::identification.size()) == 0;
}

// `most_channels` 0: the format only, no samples read.
sound_read_result read_through(SF_VIRTUAL_IO& io, void* user, std::span<const uint8_t> head, std::size_t frame_limit,
                               int most_channels) {
    sound_read_result result;
    // The editor's own reader knows voice files better than the library.
    if (is_voice_file(head)) return result;
    // The MP3 decoder writes its complaints about a damaged file to standard
    // error, which is the editor's terminal; the reader's error says enough.
    return with_stderr_silenced([&] {
        // The library requires the format to be zero when opening for reading, except for
        // headerless data.
        SF_INFO info{};
        SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, user);
        if (!file) {
            // The header separates a damaged sound file, which gets the library's error, from a
            // file of some other kind, which gets no error here.
            result.recognised = has_sound_file_header(head);
            if (result.recognised) result.error = library_error(nullptr);
            return result;
        }
        result = read_opened(file, info, frame_limit, most_channels);
        sf_close(file);
        return result;
    });
}

sound_read_result read_stream(FILE* stream, std::size_t frame_limit, int most_channels) {
    uint8_t head[32];
    std::size_t got = 0;
    if (fseeko(stream, 0, SEEK_SET) == 0) got = std::fread(head, 1, sizeof head, stream);
    // Goes back so that the library starts at the first byte and not after the head just read. A
    // stream that cannot seek ends here with the system's reason.
    if (fseeko(stream, 0, SEEK_SET) != 0) {
        sound_read_result result;
        result.error = std::strerror(errno);
        return result;
    }
    SF_VIRTUAL_IO io{stream_length, stream_seek, stream_read, no_write, stream_tell};
    return read_through(io, stream, std::span<const uint8_t>(head, got), frame_limit, most_channels);
}

}  // namespace

std::string channels_text(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + "-channel";
}

std::string sound_format::layout() const { return (coding.empty() ? "" : coding + " ") + channels_text(channels); }

std::string sound_format::contents() const { return coding.empty() ? container + " " + layout() : layout(); }

// Compares with the exact text coding_name gives to signed, unsigned and DPCM 8-bit sound, so the
// two must change together. Mu-law and A-law do not count, though they store 8 bits a sample.
bool sound_format::eight_bit() const { return coding == "8-bit"; }

bool sound_format::eight_bit_mono() const { return eight_bit() && channels == 1; }

// For RIFF and FORM files the kind stands at byte 8, after the letters and the chunk size, so
// other files of those families are not matched. An MP3 is known here only by a leading ID3 tag.
bool has_sound_file_header(std::span<const uint8_t> head) {
    auto is = [head](std::size_t at, const char* text) {
        const std::size_t length = std::strlen(text);
        return head.size() >= at + length && std::memcmp(head.data() + at, text, length) == 0;
    };
    return ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64")) && is(8, "WAVE")) ||
           (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) || is(0, "fLaC") || is(0, "OggS") || is(0, "ID3");
}

sound_read_result read_sound_file(std::span<const uint8_t> file, std::size_t frame_limit, int most_channels) {
    memory_source source{file};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, no_write, memory_tell};
    // The head is cut to the file's size because first() must not be asked for more than the span
    // holds.
    return read_through(io, &source, file.first(std::min<std::size_t>(file.size(), 32)), frame_limit, most_channels);
}

sound_read_result read_sound_file(FILE* stream, std::size_t frame_limit, int most_channels) {
    return read_stream(stream, frame_limit, most_channels);
}

// Zero channels makes read_opened return before it reads samples, so the frame limit of 0 is never
// applied.
sound_read_result read_sound_format(FILE* stream) { return read_stream(stream, 0, 0); }

// A sampler counts every pass and uses 0 for endless; a voice loop counts the passes after the
// first. So 1 play is 0 repeats and 3 plays are 2. Counts above endless_repeat become endless, as
// they do not fit.
uint16_t sampler_repeat_count(uint32_t plays) {
    if (plays == 0 || plays > voc::endless_repeat) return voc::endless_repeat;
    return static_cast<uint16_t>(plays - 1);
}

// The inverse: 2 repeats are 3 plays, and endless goes back to 0.
uint32_t sampler_play_count(uint16_t repeat_count) {
    return repeat_count == voc::endless_repeat ? 0 : uint32_t{repeat_count} + 1;
}

// Takes unsigned 8-bit samples of one channel and returns true only if every step succeeded, the
// final flush included.
bool write_eight_bit_wav(FILE* stream, std::span<const uint8_t> samples, uint32_t rate_hz,
                         const voc::voice_structure& structure) {
    if (fseeko(stream, 0, SEEK_SET) != 0) return false;
    // Writing needs the seek callback too: the library returns to the header to fill in the sizes
    // once the length is known.
    SF_VIRTUAL_IO io{stream_length, stream_seek, stream_read, stream_write, stream_tell};
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate_hz);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, stream);
    if (!file) return false;
    bool taken = true;
    // Both go in the header, before any sample.
    if (structure.loop) {
        SF_INSTRUMENT instrument{};
        instrument.basenote = 60;  // the smpl chunk's unity note, middle C, as samplers expect
        instrument.velocity_hi = instrument.key_hi = 127;
        instrument.loop_count = 1;
        instrument.loops[0].mode = SF_LOOP_FORWARD;
        instrument.loops[0].start = static_cast<uint32_t>(structure.loop->start);
        instrument.loops[0].end = static_cast<uint32_t>(structure.loop->end);
        instrument.loops[0].count = sampler_play_count(structure.loop->count);
        // A refusal here skips the markers and samples, but the file is still closed below.
        taken = sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE;
    }
    if (taken && !structure.markers.empty()) {
        const std::size_t count = structure.markers.size();
        std::vector<std::byte> room(offsetof(SF_CUES, cue_points) + count * sizeof(SF_CUE_POINT));
        auto* cues = reinterpret_cast<SF_CUES*>(room.data());
        cues->cue_count = static_cast<uint32_t>(count);
        for (std::size_t k = 0; k < count; ++k) {
            SF_CUE_POINT& cue = cues->cue_points[k];
            cue = SF_CUE_POINT{};
            cue.indx = structure.markers[k].value;
            // Both fields get the frame, because readers differ in which one they use;
            // structure_of prefers sample_offset and turns to position when that is 0.
            cue.position = cue.sample_offset = static_cast<uint32_t>(structure.markers[k].position);
            cue.fcc_chunk = DATA_CHUNK;
        }
        taken = sf_command(file, SFC_SET_CUE, cues, static_cast<int>(room.size())) == SF_TRUE;
    }
    // The samples already have the form an 8-bit WAV stores, so they go out unconverted, and with
    // one channel the bytes equal the frames. An empty sound skips the call and still gives a file
    // with a header.
    taken = taken && (samples.empty() || sf_write_raw(file, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                                             static_cast<sf_count_t>(samples.size()));
    // The close comes first so that it runs even after a failure: it frees the handle and
    // completes the header. Only then can the flush push everything out, and ferror catches a
    // write that failed earlier.
    return sf_close(file) == 0 && taken && std::fflush(stream) == 0 && !std::ferror(stream);
}

int16_t mono_sample(const int16_t* frame, int channels) {
    int64_t sum = 0;
    for (int c = 0; c < channels; ++c) sum += frame[c];
    // Rounded down, also below zero, where division would round up.
    int64_t mean = sum / channels;
    // For -3 and 0 the sum is -3, division gives -1 and this makes it -2; for 3 and 0 the mean is
    // 1. This matches the rounding of sixteen_bits, and a mean of 16-bit values always fits 16
    // bits.
    if (sum % channels != 0 && sum < 0) --mean;
    return static_cast<int16_t>(mean);
}

}  // namespace sound
