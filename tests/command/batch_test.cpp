// keldar --batch, run as the user runs it: a key script over many files,
// each file's run held against an interactive session of the same keys.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "player/voc_fixture.h"
#include "support/files.h"
#include "support/run.h"
#include "support/sound_files.h"
#include "voice/voice_file.h"

namespace {

// A batch in `dir`, its scratch folders under `scratch`.
run_result run_batch(const fs::path& dir, const fs::path& scratch, std::vector<std::string> args,
                     std::map<std::string, std::string> env = {}) {
    // The option goes in front, so a test's own list starts with what follows --batch on the
    // command line.
    args.insert(args.begin(), "--batch");
    // Temporary files go to a folder the test owns and can search afterwards. This replaces a
    // TMPDIR the caller may have put in `env`.
    env["TMPDIR"] = scratch.string();
    return run_keldar(dir, {.args = args, .keys_set = false, .env = env});
}

// An interactive session: the file given to keldar in `dir`, the keys typed.
run_result run_session(const fs::path& dir, const std::string& file, const std::string& keys) {
    return run_keldar(dir, {.args = {file}, .keys = keys});
}

// `length` is in seconds. The name goes unquoted into the argument string, so it must hold no
// space. A failed assertion returns from this helper alone; the calling test goes on.
void make_wav(const fs::path& dir, const std::string& name, const std::string& length = "0.2") {
    ASSERT_TRUE(run_sox(dir, "-r 44100 -n -b 16 -c 2 " + name + " synth " + length + " sine 300 pinknoise vol 0.4"));
}

// The files of a folder and all below it, by their paths inside it.
std::vector<std::string> tree_of(const fs::path& dir) {
    std::vector<std::string> paths;
    // The walk yields folders too, so OUT is listed beside OUT/TONE.VOC. Relative paths let trees
    // under different temporary folders be compared.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) paths.push_back(fs::relative(entry, dir).string());
    // A directory walk has no fixed order; without the sort, two equal trees could compare as
    // different.
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How each kind of input fares under the fix-pack script; the reason is
// part of the summary's line for a file that fails.
struct input_case {
    const char* name;
    // Matched as a part of the error output, so a text may stop early: for CUT.WAV it ends at the
    // colon and leaves the detail open.
    const char* reason;  // nullptr: done
};

// Three of the nine entries have a reason, which gives the "6 of 9" the test expects. A new entry
// changes that count and needs its own branch in make_input.
const input_case inputs[] = {
    {"TONE.WAV", nullptr},
    {"SONG.FLAC", nullptr},
    {"VOX.MP3", nullptr},
    {"ONE.VOC", nullptr},
    {"MANY.VOC", nullptr},
    {"JUNK.BIN", nullptr},
    {"GONE.WAV", "GONE.WAV failed: Could not find GONE.WAV"},
    {"CUT.WAV", "CUT.WAV failed: CUT.WAV cannot be converted: "},
    {"LONG.VOC", "LONG.VOC failed: LONG.VOC holds 16,777,214 samples, more than the 16,777,213 of one block"},
};

// The name alone selects the content. A name without a branch here writes nothing, and the test
// would then see a file that cannot be found.
void make_input(const fs::path& dir, const std::string& name) {
    if (name == "TONE.WAV") make_wav(dir, name);
    if (name == "SONG.FLAC")
        write_with_libsndfile(dir / name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, test_tones(4000, 1));
    if (name == "VOX.MP3")
        write_with_libsndfile(dir / name, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, test_tones(8000, 2));
    if (name == "ONE.VOC") write_bytes(dir / name, make_voc(numbered_samples(5000), 156));
    // Two sound blocks of different rates with a silence between them: the three blocks, one of
    // them silence, that the dry run reports for this file.
    if (name == "MANY.VOC")
        write_bytes(dir / name, vplay_test::voc_file()
                                    .sound(166, numbered_samples(3000))
                                    .silence(500, 166)
                                    .sound(156, numbered_samples(2000, 3))
                                    .end());
    if (name == "JUNK.BIN") write_bytes(dir / name, numbered_samples(3000, 13, 5));
    if (name == "CUT.WAV") {
        make_wav(dir, name);
        // At least 44 bytes of RIFF headers come before the first sample of a WAV file, so at 40
        // bytes the cut falls inside them.
        fs::resize_file(dir / name, 40);
    }
    if (name == "LONG.VOC") {
        // Just the header is kept from a real voice file; resize_file then grows it with zero
        // bytes, one past the limit. A block's length has three bytes, at most 16,777,215, and two
        // of the bytes it counts are the rate and the codec, which leaves 16,777,213 for samples.
        const bytes empty = make_voc({});
        write_bytes(dir / name, bytes(empty.begin(), empty.begin() + HEADER_SIZE));
        fs::resize_file(dir / name, static_cast<uintmax_t>(LARGEST_VOICE_FILE) + 1);
    }
}

// For TONE.WAV the save goes to OUT/TONE.VOC. The session in the test below types the same keys
// with the stem written out, so a change here has to be made there too.
const std::string FIX_PACK = "N11025{ENTER}EN95{ENTER}SOUT/{STEM}.VOC{ENTER}Q";

// One batch runs over the nine inputs, then each file it reports as done is processed again in a
// session of its own, and the two saved files must match byte for byte. The exit status is 1
// although six files succeed, because three do not.
TEST(Batch, EachFileSavesWhatASessionOfTheSameKeysSavesAndTheFailuresAreNamed) {
    temp_dir dir, scratch, reference;
    fs::create_directory(dir / "OUT");
    std::vector<std::string> args = {FIX_PACK};
    for (const input_case& c : inputs) {
        // GONE.WAV is named on the command line but not created, which is what makes it fail.
        if (std::string(c.name) != "GONE.WAV") make_input(dir.path(), c.name);
        args.push_back(c.name);
    }
    // Taken once the inputs and OUT exist and before the run, so that what the batch adds is the
    // sole difference later.
    const std::vector<std::string> before = tree_of(dir.path());
    const run_result batch = run_batch(dir.path(), scratch.path(), args);
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_TRUE(holds(batch.err, "keldar: 6 of 9 files done\n")) << batch.err;

    std::vector<std::string> written;
    for (const input_case& c : inputs) {
        SCOPED_TRACE(c.name);
        const std::string stem = fs::path(c.name).stem().string();
        if (c.reason) {
            EXPECT_TRUE(holds(batch.err, std::string("keldar: ") + c.reason)) << batch.err;
            // A failure must not leave a partial or empty output behind.
            EXPECT_FALSE(fs::exists(dir / "OUT" / (stem + ".VOC")));
            continue;
        }
        EXPECT_FALSE(holds(batch.err, std::string(c.name) + " failed")) << batch.err;
        written.push_back("OUT/" + stem + ".VOC");
        // The same keys, typed into keldar started on a copy of the file.
        const fs::path session = reference / stem;
        fs::create_directories(session / "OUT");
        fs::copy_file(dir / c.name, session / c.name);
        // Outside a batch {STEM} is refused, so the stem is spelled out here.
        const run_result typed = run_session(session, c.name, "N11025{ENTER}EN95{ENTER}SOUT/" + stem + ".VOC{ENTER}Q");
        ASSERT_EQ(typed.status, 0) << typed.err;
        const bytes saved = read_bytes(dir / "OUT" / (stem + ".VOC"));
        EXPECT_EQ(saved, read_bytes(session / "OUT" / (stem + ".VOC")));
        // Stops the test before the index below could reach past the end of a short file.
        ASSERT_GT(saved.size(), 30u);
        // Offset 30 follows the 26-byte header, the block's type byte and its three length bytes.
        // The rate byte is 256 - 1,000,000 / rate: 1,000,000 / 11,025 is 90.7, and 256 - 90.7
        // gives 165.
        EXPECT_EQ(saved[30], 165);  // the time-constant byte N11025 sets
    }
    // The files are only read; nothing of the editor's is left anywhere.
    std::vector<std::string> after = before;
    // The expected tree is the old one plus a voice file for each input that was done. It is
    // sorted again because tree_of returns its paths sorted.
    after.insert(after.end(), written.begin(), written.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(tree_of(dir.path()), after);
    EXPECT_EQ(tree_of(scratch.path()), std::vector<std::string>{});
}

// A line of the progress for a file: its number, the name as given, the end.
std::vector<std::string> progress_of(const run_result& run) {
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    // The text up to the bracket and the space after it is cut off, so "[1] bell.flac … failed" is
    // kept as "bell.flac … failed".
    for (std::string line; std::getline(err, line);)
        if (line.starts_with("[")) lines.push_back(line.substr(line.find(']') + 2));
    // Files worked on at the same time may end in any order, so the lines are sorted before they
    // are looked at.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same fourteen files go through the batch twice, with -j 1 and with -j 8, each time in fresh
// folders. Results may depend on the order of the arguments but not on which run happens to finish
// first.
TEST(Batch, OneRunAtATimeOrEightAtOnceWriteTheSameFilesAndTheLaterOfTwoThatWouldCollideFails) {
    temp_dir made;
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i) {
        const std::string name = "T" + std::to_string(i) + ".WAV";
        make_wav(made.path(), name, "0.1");
        names.push_back(name);
    }
    // Both save BELL.VOC, the second in the arguments' order is refused.
    make_wav(made.path(), "BELL.WAV", "0.1");
    write_with_libsndfile(made / "bell.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 11025, 1, test_tones(900, 1));
    // BELL.WAV becomes the fourth name and bell.flac the last, with nine others between them. Both
    // stems are typed as BELL, so the two saves meet in one name.
    names.insert(names.begin() + 3, "BELL.WAV");
    names.push_back("bell.flac");

    std::vector<std::map<std::string, bytes>> written;
    for (const std::string jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        temp_dir dir, scratch;
        // Both rounds copy the same originals, so a difference in the output cannot come from the
        // inputs.
        for (const std::string& name : names) fs::copy_file(made / name, dir / name);
        std::vector<std::string> args = {"-j", jobs, "N11025{ENTER}S{STEM}.VOC{ENTER}Q"};
        args.insert(args.end(), names.begin(), names.end());
        const run_result batch = run_batch(dir.path(), scratch.path(), args);
        EXPECT_EQ(batch.status, 1) << batch.err;
        EXPECT_TRUE(holds(batch.err, "keldar: 13 of 14 files done\n")) << batch.err;
        EXPECT_TRUE(holds(batch.err, "keldar: bell.flac failed: it would save what BELL.WAV saves")) << batch.err;
        const std::vector<std::string> ended = progress_of(batch);
        // The refused file has its progress line too, so there are fourteen lines and not
        // thirteen.
        EXPECT_EQ(ended.size(), names.size()) << batch.err;
        EXPECT_EQ(std::count(ended.begin(), ended.end(), "bell.flac … failed"), 1) << batch.err;
        written.emplace_back();
        // Inputs are recorded along with outputs, so the comparison below also shows an input that
        // was changed in one round.
        for (const std::string& path : tree_of(dir.path())) written.back()[path] = read_bytes(dir / path);
    }
    EXPECT_EQ(written[0], written[1]);
    // Fourteen inputs and thirteen saved files make 27, which is 2 * 14 - 1.
    EXPECT_EQ(written[0].size(), 2 * names.size() - 1);
    EXPECT_EQ(written[0].count("BELL.VOC"), 1u);
}

// Each file is saved twice, once under its {NAME} and once under its {STEM}, and the names found
// on disk show what was typed.
TEST(Batch, NameAndStemTypeTheNameAsTheScreenShowsIt) {
    struct name_case {
        const char* file;
        const char* name_saved;  // what SN/{NAME} writes
        const char* stem_saved;  // what SS/{STEM}.VOC writes
    };
    // Small letters come out as capitals, é included. The braces in x{1}.wav must arrive as
    // characters and not be read as the name of a key. For tone the extension is added by the
    // look-up, so {NAME} types TONE.VOC.
    const name_case cases[] = {
        {"é b.wav", "N/É B.WAV", "S/É B.VOC"},
        {"x{1}.wav", "N/X{1}.WAV", "S/X{1}.VOC"},
        {"tone", "N/TONE.VOC", "S/TONE.VOC"},  // looked up as TONE.VOC, as at start-up
    };
    temp_dir dir, scratch;
    // Separate folders keep the two saves of one file apart: for tone both are called TONE.VOC.
    fs::create_directory(dir / "N");
    fs::create_directory(dir / "S");
    std::vector<std::string> args = {"SN/{NAME}{ENTER}SS/{STEM}.VOC{ENTER}Q"};
    for (const name_case& c : cases) {
        if (std::string(c.file) == "tone")
            write_bytes(dir / "tone.voc", make_voc(numbered_samples(800)));
        else {
            // Made under a plain name and then renamed, since the space in "é b.wav" would split
            // the arguments make_wav puts together.
            make_wav(dir.path(), "MADE.WAV", "0.05");
            fs::rename(dir / "MADE.WAV", dir / c.file);
        }
        args.push_back(c.file);
    }
    const run_result batch = run_batch(dir.path(), scratch.path(), args);
    EXPECT_EQ(batch.status, 0) << batch.err;
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(fs::exists(dir / c.name_saved));
        EXPECT_TRUE(fs::exists(dir / c.stem_saved));
    }
}

TEST(Batch, ARunEndsAtOnceAtAnErrorAnUnansweredQuestionOrTheScriptsEnd) {
    struct end_case {
        const char* script;
        int status;
        const char* said;  // in the summary
        bool saved_first;  // FIRST.VOC written before the end
        bool replaced;     // OLD.VOC saved over
        bool unsaved;      // named as ending with changes not saved
    };
    // The Q in the first script meets the question about OLD.VOC and is no answer to it. In the
    // third, the failed load ends the run, so FIRST.VOC stays saved and the later YQ does not
    // replace OLD.VOC. The last two differ by their Q: with it the run counts as done, though the
    // change is still reported as unsaved.
    const end_case cases[] = {
        {"SOLD.VOC{ENTER}Q", 1, "TONE.WAV failed: That file already exists. Continue to save (Y/N)", false, false,
         false},
        {"SOLD.VOC{ENTER}YQ", 0, "1 of 1 files done", false, true, false},
        {"SFIRST.VOC{ENTER}LNOPE{ENTER}SOLD.VOC{ENTER}YQ", 1, "TONE.WAV failed: Error opening ", true, false, false},
        {"N11025{ENTER}", 1, "TONE.WAV failed: the key script has run out", false, false, true},
        {"N11025{ENTER}Q", 0, "1 of 1 files done", false, false, true},
    };
    const bytes old = make_voc(numbered_samples(100));
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.script);
        temp_dir dir, scratch;
        make_wav(dir.path(), "TONE.WAV", "0.05");
        write_bytes(dir / "OLD.VOC", old);
        const run_result batch = run_batch(dir.path(), scratch.path(), {c.script, "TONE.WAV"});
        EXPECT_EQ(batch.status, c.status) << batch.err;
        EXPECT_TRUE(holds(batch.err, std::string("keldar: ") + c.said)) << batch.err;
        EXPECT_EQ(fs::exists(dir / "FIRST.VOC"), c.saved_first);
        // OLD.VOC exists from the start, so its content and not its presence tells whether it was
        // saved over.
        EXPECT_EQ(read_bytes(dir / "OLD.VOC") != old, c.replaced);
        // Compared with the flag and not just expected, so the notice must also be absent where
        // nothing was left unsaved.
        EXPECT_EQ(holds(batch.err, "keldar: TONE.WAV ended with changes that were not saved, and they were not kept"),
                  c.unsaved)
            << batch.err;
        // The whole folder is compared, so a temporary file left beside the input would show.
        // FIRST.VOC goes in front to keep the names in order.
        std::vector<std::string> left = {"OLD.VOC", "TONE.WAV"};
        if (c.saved_first) left.insert(left.begin(), "FIRST.VOC");
        EXPECT_EQ(list_dir(dir.path()), left);
        EXPECT_EQ(tree_of(scratch.path()), std::vector<std::string>{});
    }
}

// The script itself runs through to its Q; the failure comes from flushing the folder that was
// saved into. The message must name that folder and the system's reason.
TEST(Batch, SavesThatCannotBeFlushedAreFailures) {
    temp_dir dir, scratch;
    make_wav(dir.path(), "TONE.WAV", "0.05");
    const run_result batch =
        run_batch(dir.path(), scratch.path(), {"SOUT.VOC{ENTER}Q", "TONE.WAV"}, with_folder_flush_failing());
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_TRUE(holds(batch.err, "keldar: TONE.WAV failed: what it saved in " + dir.path().string() +
                                     " could not be flushed to the disk: Input/output error"))
        << batch.err;
}

// The first four files are admitted, and CUT.WAV, GONE.WAV and tone.wav are not. The last is
// refused for the name it would save, which is the one TONE.WAV takes.
TEST(Batch, ADryRunSaysHowEachFileIsTakenInAndWritesNothing) {
    temp_dir dir, scratch;
    for (const char* name : {"TONE.WAV", "ONE.VOC", "MANY.VOC", "JUNK.BIN", "CUT.WAV"}) make_input(dir.path(), name);
    const std::vector<std::string> before = tree_of(dir.path());
    const run_result dry = run_batch(dir.path(), scratch.path(),
                                     {"--dry-run", "S{STEM}.VOC{ENTER}Q", "TONE.WAV", "ONE.VOC", "MANY.VOC", "JUNK.BIN",
                                      "CUT.WAV", "GONE.WAV", "tone.wav"});
    EXPECT_EQ(dry.status, 1) << dry.err;
    // The rate byte holds whole steps: 1,000,000 / 23 is 43,478 Hz, 622 below 44,100, hence -1.4
    // %. Matching from the start of the output also fixes the order of the lines.
    EXPECT_TRUE(
        dry.out.starts_with("TONE.WAV: WAV, 16-bit stereo, 44,100 Hz -> 8-bit mono, 43,478 Hz (-1.4 %)\n"
                            "ONE.VOC: a voice file of one block, taken as it is\n"
                            "MANY.VOC: 3 blocks -> one block; kept: 1 silence\n"))
        << dry.out;
    // The match stops after "cannot be converted: " to leave the detail open. The next ones begin
    // with a line end, so each must start a line of its own.
    EXPECT_TRUE(holds(dry.out,
                      "\nJUNK.BIN: no sound file the editor knows, taken byte for byte\n"
                      "CUT.WAV: not admitted: CUT.WAV cannot be converted: "))
        << dry.out;
    EXPECT_TRUE(holds(dry.out, "\nGONE.WAV: not admitted: Could not find GONE.WAV"));
    EXPECT_TRUE(holds(dry.out, "\ntone.wav: not admitted: it would save what TONE.WAV saves")) << dry.out;
    EXPECT_TRUE(holds(dry.err, "keldar: 4 of 7 files admitted\n")) << dry.err;
    EXPECT_EQ(tree_of(dir.path()), before);
    EXPECT_EQ(tree_of(scratch.path()), std::vector<std::string>{});
}

TEST(Batch, AScriptCanComeFromAFile) {
    temp_dir dir, scratch;
    make_wav(dir.path(), "TONE.WAV", "0.05");
    // Its last line end is no key: the Q ends the run.
    write_bytes(dir / "fix.keys",
                {'S', '{', 'S', 'T', 'E', 'M', '}', '.', 'V', 'O', 'C', '{', 'E', 'N', 'T', 'E', 'R', '}', 'Q', '\n'});
    // The @ marks the rest as a file name, here relative to the folder the batch runs in. {STEM}
    // is filled in just as in a script given directly.
    const run_result batch = run_batch(dir.path(), scratch.path(), {"@fix.keys", "TONE.WAV"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(fs::exists(dir / "TONE.VOC"));
}

// Status 2 sets a wrong command line apart from the 1 of a batch in which a file failed.
TEST(Batch, AWrongCommandLineIsAUsageError) {
    struct usage_case {
        std::vector<std::string> args;
        const char* said;
    };
    // A.WAV does not exist in these cases, yet the message is about the command line: that is
    // checked before the files are looked for.
    const usage_case cases[] = {
        {{}, "keldar: no key script\n"},
        {{"Q"}, "keldar: no file to work on\n"},
        {{"-j", "0", "Q", "A.WAV"}, "keldar: -j takes the number of files to work on at once, 1 or more\n"},
        {{"-jx", "Q", "A.WAV"}, "keldar: -j takes the number of files to work on at once, 1 or more\n"},
        {{"--quick", "Q", "A.WAV"}, "keldar: unknown option --quick (a script that begins with - follows --)\n"},
        {{"{F13}Q", "A.WAV"}, "keldar: the key script names an unknown key {F13}\n"},
        {{"@none.keys", "A.WAV"}, "keldar: cannot read the key script none.keys: No such file or directory\n"},
    };
    for (const usage_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        temp_dir dir, scratch;
        const run_result batch = run_batch(dir.path(), scratch.path(), c.args);
        EXPECT_EQ(batch.status, 2);
        // The whole error output is compared, so there must be one complaint followed by the usage
        // line and nothing more.
        EXPECT_EQ(batch.err, std::string(c.said) + "Usage: keldar --batch [-j N] [--dry-run] SCRIPT FILE...\n");
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(list_dir(scratch.path()), std::vector<std::string>{});
    }
    // A script that begins with - follows --.
    temp_dir dir, scratch;
    make_wav(dir.path(), "TONE.WAV", "0.05");
    // After -- the leading - is typed as a key and the Q ends the run, so the file counts as done.
    EXPECT_EQ(run_batch(dir.path(), scratch.path(), {"--", "-Q", "TONE.WAV"}).status, 0);
}

TEST(Batch, OutsideABatchNameAndStemAreNoKeys) {
    temp_dir dir;
    write_bytes(dir / "FROGS.VOC", make_voc(numbered_samples(100)));
    // The refusal comes from checking the script, with the status of a usage error, so the
    // placeholder is not typed as a file name.
    const run_result run = run_keldar(dir.path(), {.args = {"FROGS"}, .keys = "S{STEM}.VOC{ENTER}Q"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "keldar: the key script has {STEM}, which only a batch (--batch) fills in\n");
}

}  // namespace

namespace {

// What a run leaves unsaved goes with it: nothing in the user's folder, and
// nothing among what Q keeps for Ctrl+R.
TEST(Batch, UnsavedWorkIsKeptNowhere) {
    temp_dir dir, scratch, state;
    write_bytes(dir / "ONE.VOC", make_voc(numbered_samples(800)));
    const std::vector<std::string> before = tree_of(dir.path());
    // The two ways a run can end with unsaved work: by Q, and by the script running out. Their
    // exit statuses differ, so the status is left unchecked here.
    for (const char* script : {"RQ", "R"}) {
        SCOPED_TRACE(script);
        // Kept work would go below XDG_STATE_HOME. Pointing it at a temporary folder lets the test
        // look there and leaves the state of whoever runs the tests alone.
        const run_result batch =
            run_batch(dir.path(), scratch.path(), {script, "ONE.VOC"}, {{"XDG_STATE_HOME", state.path().string()}});
        EXPECT_TRUE(holds(batch.err, "ONE.VOC ended with changes that were not saved, and they were not kept"))
            << batch.err;
        EXPECT_EQ(tree_of(dir.path()), before);
        EXPECT_EQ(tree_of(state.path()), std::vector<std::string>{});
    }
}

}  // namespace
