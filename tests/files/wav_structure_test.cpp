// A sound file's loop and cue points: the smpl chunk's first loop and the
// cue chunk of a WAV, an AIFF's sustain loop, taken in as the recording's
// loop and markers and written back into a saved WAV, all read back by
// libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "sound/sound_file.h"
#include "support/run.h"
#include "support/sound_files.h"

namespace {

using vplay_test::block_layout;
using vplay_test::voc_file;

// A repeat block stores how often the sound is played again, so 3 plays become a count of 2. Zero
// plays means endless and maps to 0xffff. 65535 plays still fit as 0xfffe, but 65536 would need
// 0xffff itself, so from there on every case gives the endless count.
TEST(SamplerLoop, ItsPlayCountIsARepeatBlocksCountPlusOne) {
    const std::pair<uint32_t, uint16_t> cases[] = {
        {1, 0}, {3, 2}, {65535, 0xfffe}, {0, 0xffff}, {65536, 0xffff}, {4'000'000'000u, 0xffff},
    };
    for (const auto& [plays, count] : cases) {
        EXPECT_EQ(sound::sampler_repeat_count(plays), count) << plays;
        // Above 65535 plays the way back is lossy: 65536 turned into 0xffff, which reads back as 0
        // plays, so only smaller counts are checked in both directions.
        if (plays <= 65535) {
            EXPECT_EQ(sound::sampler_play_count(count), plays) << plays;
        }
    }
}

// The number is the cue's own identity, and the position is counted in frames from the start of
// the sound. The two are unrelated: cue 7 may lie before cue 2.
struct cue {
    int32_t number;
    uint32_t position;
    bool operator==(const cue&) const = default;
};

struct sampler_data {
    // An empty optional means no loop at all, while a play count of 0 means a loop without end.
    std::optional<std::array<uint32_t, 3>> loop;  // start, end (the frame after the last), play count
    std::vector<cue> cues;
    // Cues compare in vector order, so the same cues listed in another order are unequal.
    bool operator==(const sampler_data&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it in failure messages. A loop of
// 200 to 600 played 3 times with cue 7 at 100 prints as "loop 200-600 x3 cue 7@100".
void PrintTo(const sampler_data& data, std::ostream* out) {
    if (data.loop) *out << "loop " << (*data.loop)[0] << "-" << (*data.loop)[1] << " x" << (*data.loop)[2];
    for (const cue& c : data.cues) *out << " cue " << c.number << "@" << c.position;
}

// 8-bit WAV of `samples`, with `data` written by libsndfile.
void write_wav_with(const fs::path& file, const bytes& samples, const sampler_data& data) {
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    // The loop and the cues are set before the first sample is written, while the header can still
    // take them.
    if (data.loop) {
        SF_INSTRUMENT instrument{};
        instrument.loop_count = 1;
        instrument.loops[0].mode = SF_LOOP_FORWARD;
        instrument.loops[0].start = (*data.loop)[0];
        instrument.loops[0].end = (*data.loop)[1];
        instrument.loops[0].count = (*data.loop)[2];
        ASSERT_EQ(sf_command(out, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    }
    if (!data.cues.empty()) {
        // SF_CUES has a fixed array of points, so the buffer is made only as long as the count and
        // the points in use: for two cues, the offset of the array plus two points. The same size
        // goes to sf_command below.
        std::vector<std::byte> room(offsetof(SF_CUES, cue_points) + data.cues.size() * sizeof(SF_CUE_POINT));
        auto* cues = reinterpret_cast<SF_CUES*>(room.data());
        cues->cue_count = static_cast<uint32_t>(data.cues.size());
        for (size_t k = 0; k < data.cues.size(); ++k) {
            cues->cue_points[k] = SF_CUE_POINT{};
            cues->cue_points[k].indx = data.cues[k].number;
            // Both fields get the frame, but read_with_libsndfile looks only at sample_offset.
            cues->cue_points[k].position = cues->cue_points[k].sample_offset = data.cues[k].position;
            cues->cue_points[k].fcc_chunk = 0x61746164;
        }
        ASSERT_EQ(sf_command(out, SFC_SET_CUE, cues, static_cast<int>(room.size())), SF_TRUE);
    }
    // A raw write stores the unsigned bytes unconverted. With one channel of 8 bits, the byte
    // count is also the frame count.
    ASSERT_EQ(sf_write_raw(out, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    // The file must be closed before the program under test opens it, as closing completes the
    // header and the data.
    sf_close(out);
}

sampler_data read_with_libsndfile(const fs::path& file) {
    sampler_data data;
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    // A fatal assertion needs a function returning void, so a file that cannot be opened is
    // recorded as a failure here and an empty result is returned.
    EXPECT_NE(in, nullptr) << file;
    if (!in) return data;
    SF_INSTRUMENT instrument{};
    // A file can carry instrument data without loops, so the loop count is checked too. Only the
    // first loop is taken.
    if (sf_command(in, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE && instrument.loop_count > 0)
        data.loop = {instrument.loops[0].start, instrument.loops[0].end, instrument.loops[0].count};
    // The plain structure is enough for reading, as the tests here write two cues at most.
    SF_CUES cues{};
    if (sf_command(in, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE)
        for (uint32_t k = 0; k < cues.cue_count; ++k)
            data.cues.push_back({cues.cue_points[k].indx, cues.cue_points[k].sample_offset});
    sf_close(in);
    return data;
}

// The range is half open, so neighbouring slices such as 0 to 100 and 100 to 200 join without a
// gap or a repeated sample.
bytes slice(const bytes& samples, size_t from, size_t to) {
    return bytes(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to));
}

// All positions in the tests below are measured against these 1000 samples, so a change of length
// moves the expected blocks.
const bytes samples = numbered_samples(1000);

TEST(WavStructure, ALoopAndCuesComeInAndGoBackOutAsTheyWere) {
    // Each case gives the expected voice file, cut wherever a cue or a loop edge falls. The first
    // case is cut at 100, 200, 600 and 900, and its 3 plays become a repeat of 2. A loop over the
    // whole sound leaves no empty block at either end. Time constant 165 stands for 1,000,000 /
    // (256 - 165), or 10,989 Hz, the nearest to 11,025.
    const struct {
        const char* name;
        sampler_data data;
        bytes as_voice;  // OUT.VOC
        std::string kept;
    } cases[] = {
        {"a loop played 3 times and two cues",
         {std::array<uint32_t, 3>{200, 600, 3}, {{7, 100}, {2, 900}}},
         voc_file()
             .sound(165, slice(samples, 0, 100))
             .marker(7)
             .sound(165, slice(samples, 100, 200))
             .repeat(2)
             .sound(165, slice(samples, 200, 600))
             .repeat_end()
             .sound(165, slice(samples, 600, 900))
             .marker(2)
             .sound(165, slice(samples, 900, 1000))
             .end(),
         "loop, 2 markers"},
        {"an endless loop of the whole", {std::array<uint32_t, 3>{0, 1000, 0}, {}},
         voc_file().repeat(0xffff).sound(165, samples).repeat_end().end(), "loop"},
        {"cues only, out of order", {{}, {{9, 500}, {8, 10}}},
         voc_file().sound(165, slice(samples, 0, 10)).marker(8).sound(165, slice(samples, 10, 500)).marker(9)
             .sound(165, slice(samples, 500, 1000)).end(),
         "2 markers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the saved files of one case from being met by the next.
        temp_dir dir;
        write_wav_with(dir / "IN.WAV", samples, c.data);
        // One session saves the recording twice, first as a voice file and then as a WAV, so both
        // outputs come from the same loaded state.
        const run_result run =
            run_keldar(dir.path(), {.args = {"IN.WAV"}, .keys = "SOUT.VOC{ENTER}SOUT.WAV{ENTER}Q"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The format gives way to what was kept.
        EXPECT_EQ(run.trace_with("text 10 340 7 IN.WAV"),
                  std::vector<std::string>{"text 10 340 7 IN.WAV: WAV -> 8-bit mono, 10,989 Hz (-0.3 %); kept: " +
                                           c.kept});
        const bytes voice = read_bytes(dir / "OUT.VOC");
        // The layouts are compared first because a list of blocks is easier to read in a failure
        // than the differing bytes of the next check.
        EXPECT_EQ(block_layout(voice), block_layout(c.as_voice));
        EXPECT_EQ(voice, c.as_voice);
        // The saved WAV has its cues in order of position, whatever order they came in: 9 at 500
        // and 8 at 10 come back as 8, then 9.
        sampler_data back = c.data;
        std::sort(back.cues.begin(), back.cues.end(), [](const cue& a, const cue& b) { return a.position < b.position; });
        EXPECT_EQ(read_with_libsndfile(dir / "OUT.WAV"), back);
        // The WAV keeps the exact rate of the input, although the voice file had to settle for
        // 10,989 Hz.
        EXPECT_EQ(decode_with_libsndfile(dir / "OUT.WAV").rate_hz, 11025);
    }
}

TEST(WavStructure, AVoiceFilesLoopAndMarkersGoIntoAWavAndAPasteTakesNone) {
    // The marker sits inside the loop at its first sample, so it and the loop start must both come
    // out at frame 200. The text block has no counterpart in the expected WAV.
    const bytes looped = voc_file()
                             .sound(166, slice(samples, 0, 200))
                             .repeat(0xffff)
                             .marker(7)
                             .sound(166, slice(samples, 200, 600))
                             .repeat_end()
                             .text("not in a WAV")
                             .sound(166, slice(samples, 600, 1000))
                             .end();
    temp_dir dir;
    write_bytes(dir / "IN.VOC", looped);
    write_wav_with(dir / "CUED.WAV", numbered_samples(50), {std::array<uint32_t, 3>{0, 10, 1}, {{1, 5}}});
    // OUT.WAV is saved before the paste, so it shows the untouched recording, and PASTED.VOC shows
    // the result afterwards.
    run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "SOUT.WAV{ENTER}P CUED.WAV{ENTER}SPASTED{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_with_libsndfile(dir / "OUT.WAV"), (sampler_data{std::array<uint32_t, 3>{200, 600, 0}, {{7, 200}}}));
    EXPECT_EQ(run.trace_with("text 10 340 7 CUED.WAV"),
              std::vector<std::string>{
                  "text 10 340 7 CUED.WAV: WAV -> 8-bit mono, resampled to 11,111 Hz; dropped: loop, 1 marker"});
    // The paste went in before the loop, which moved on with the samples.
    const std::vector<std::string> layout = block_layout(read_bytes(dir / "PASTED.VOC"));
    // Eight is the number of blocks in the input: the pasted samples join the first sound block,
    // and the loop and marker of CUED.WAV add none. The check is fatal because the next line
    // indexes the list.
    ASSERT_EQ(layout.size(), 8u);
    EXPECT_EQ(layout[1], "repeat 65535");
}

// An AIFF's loop lies between two of its markers; the library gives it as
// the instrument's loop. A sustain loop has no count: it plays while held.
TEST(WavStructure, AnAiffsSustainLoopComesInEndless) {
    // AIFF numbers are big-endian, so the high byte goes first.
    const auto be16 = [](bytes& to, unsigned v) { to.insert(to.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    const auto be32 = [&](bytes& to, uint32_t v) {
        be16(to, v >> 16);
        be16(to, v & 0xffff);
    };
    // The size field counts the body alone. An odd body is followed by a zero byte that the size
    // leaves out, since chunks start at even offsets.
    const auto chunk = [&](bytes& to, const char* id, const bytes& body) {
        to.insert(to.end(), id, id + 4);
        be32(to, static_cast<uint32_t>(body.size()));
        to.insert(to.end(), body.begin(), body.end());
        if (body.size() % 2) to.push_back(0);
    };
    // One channel, 1000 frames and 8 bits, then the rate. Its exponent 0x400b less the bias 16383
    // is 12, and 0xfa / 128 is 1.953125, which times 4096 gives 8,000.
    bytes comm;
    be16(comm, 1);
    be32(comm, 1000);
    be16(comm, 8);
    // 8,000 Hz as an 80-bit extended number.
    comm.insert(comm.end(), {0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0});
    bytes mark;
    be16(mark, 2);
    for (const auto& [id, position] : {std::pair{1, 300}, std::pair{2, 700}}) {
        be16(mark, id);
        be32(mark, position);
        mark.insert(mark.end(), {0, 0});  // an empty name, padded
    }
    // Eight single bytes come before six 16-bit fields, three for each loop. The release loop's
    // mode of 0 means it is not used.
    bytes inst = {60, 0, 0, 127, 0, 127, 0, 0};
    for (unsigned field : {1u, 1u, 2u, 0u, 0u, 0u}) be16(inst, field);  // sustain: forward, markers 1 and 2
    // Sample data in an AIFF follows two 32-bit fields, offset and block size, both zero here.
    bytes ssnd(8, 0);
    for (uint8_t s : samples) ssnd.push_back(static_cast<uint8_t>(s - 128));  // signed
    bytes body = {'A', 'I', 'F', 'F'};
    chunk(body, "COMM", comm);
    chunk(body, "MARK", mark);
    chunk(body, "INST", inst);
    chunk(body, "SSND", ssnd);
    bytes aiff;
    // The outer chunk is built last, because its size covers the form type and all the chunks in
    // it.
    chunk(aiff, "FORM", body);

    temp_dir dir;
    write_bytes(dir / "IN.AIFF", aiff);
    const run_result run = run_keldar(dir.path(), {.args = {"IN.AIFF"}, .keys = "SOUT{ENTER}Q"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The markers at 300 and 700 only bound the loop and do not appear as marker blocks. The three
    // sounds add up to the 1000 frames.
    EXPECT_EQ(block_layout(read_bytes(dir / "OUT.VOC")),
              (std::vector<std::string>{"sound 300", "repeat 65535", "sound 400", "end-repeat", "sound 300",
                                        "terminator"}));
}

}  // namespace
