// Names as the user types them: the spelling typed is found before any
// other, and names beyond ASCII are UTF-8 on disk and code page 437 on the
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step, 1)); }

// rec.voc and REC.VOC side by side: which one each command reaches.
TEST(Names, TheSpellingTypedComesBeforeTheUpperCasedOneAndAnyOther) {
    const bytes lower = recording(300, 3);
    const bytes upper = recording(400, 5);
    const bytes input = recording(200, 7);
    struct name_case {
        std::string label;
        std::string started_with;
        std::string keys;
        size_t working_copy_size;  // 0: none left
        std::string replaced;      // the file of the pair that changed, if any
        bool kept = false;         // unsaved: kept in the private folder
    };
    const name_case cases[] = {
        {"start-up, typed in lower case", "rec.voc", "x", lower.size(), ""},
        {"start-up, typed in upper case", "REC.VOC", "x", upper.size(), ""},
        {"start-up, .VOC added to the name typed", "rec", "x", lower.size(), ""},
        {"start-up, neither: the upper-cased one", "Rec.voc", "x", upper.size(), ""},
        {"load", "IN", "Lrec{ENTER}", lower.size(), ""},
        {"save", "IN", "Srec{ENTER}Y", 0, "rec.voc"},
        {"paste", "IN", "P rec{ENTER}", input.size() + 300, "", true},
        {"clip save", "IN", "C  Srec{ENTER}Y", input.size(), "rec.voc"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "rec.voc", lower);
        write_bytes(dir / "REC.VOC", upper);
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {c.started_with}, .keys = c.keys});
        ASSERT_EQ(run.status, 3) << run.err;

        if (c.working_copy_size == 0)
            EXPECT_FALSE(fs::exists(dir / "KDSUB.VOC"));
        else
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC").size(), c.working_copy_size);
        EXPECT_EQ(read_bytes(dir / "rec.voc") == lower, c.replaced != "rec.voc");
        EXPECT_EQ(read_bytes(dir / "REC.VOC"), upper);
        EXPECT_EQ(fs::exists(dir / "KDUNDO.$$$"), c.kept);
        EXPECT_EQ(list_dir(dir.path()).size(), (c.working_copy_size == 0 ? 3u : 4u) + c.kept);
    }
}

// Names with letters beyond ASCII, and one with a character that code page
// 437 lacks, through start-up, Save, Load, the clip's Save and the listing.
TEST(Names, BeyondAsciiUtf8OnDiskCodePage437OnTheScreen) {
    const bytes input = recording(200, 7);
    const bytes other = recording(300, 3);
    struct name_case {
        std::string label;
        std::string started_with;  // UTF-8, as a shell passes it
        std::string keys;          // UTF-8, typed as code page 437
        std::string shown;         // how a text drawn ends, in code page 437
        std::string made;          // a file the run makes, if any
    };
    const name_case cases[] = {
        {"start-up with ä", "käse", "x", "text 150 25 14 K\x8eSE.VOC", ""},
        {"start-up with é", "ÉTÉ", "x", "text 150 25 14 \x90T\x90.VOC", ""},
        {"start-up with ß", "straße", "x", "text 150 25 14 STRA\xe1" "E.VOC", ""},
        {"start-up with €, which code page 437 lacks", "€uro", "x", "text 150 25 14 ?URO.VOC", ""},
        {"save", "IN", "SMÄH{ENTER}", "text 150 25 14 IN.VOC", "MÄH.VOC"},
        {"load", "IN", "LkÄse{ENTER}", "text 150 25 14 K\x8eSE.VOC", ""},
        {"clip save", "IN", "C  SKLIPPÉ{ENTER}", "text 150 25 14 IN.VOC", "KLIPPÉ.VOC"},
        {"listing", "IN", "D{ENTER}", " 15 k\x84se.voc        ", ""},
        {"listing, a character the code page lacks", "IN", "D{ENTER}", " 15 ?uro.voc        ", ""},
        {"listing, a pattern with Ä", "IN", "DKÄ*.*{ENTER}", "text 61 52 15 k\x84se.voc        ", ""},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        for (const char* name : {"käse.voc", "été.voc", "straße.voc", "€uro.voc"}) write_bytes(dir / name, other);
        const run_result run = run_keldar(dir.path(), {.args = {c.started_with}, .keys = c.keys});
        ASSERT_EQ(run.status, 3) << run.err;

        const auto texts = run.trace_with("text ");
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.ends_with(c.shown); }))
            << testing::PrintToString(texts);
        // UTF-8 is never drawn as several codes.
        for (const std::string& text : texts) EXPECT_EQ(text.find('\xc3'), std::string::npos) << text;
        if (c.started_with != "IN") {
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), other);
        }
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::exists(dir / c.made)) << testing::PrintToString(list_dir(dir.path()));
        }
        if (c.label == "load") {
            EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), other);
        }
    }
}

// A WAV of a one-block recording's samples, as S writes it.
bool is_wav_of(const bytes& file, const bytes& voc) {
    const bytes samples(voc.begin() + 32, voc.end() - 1);
    return file.size() == 44 + samples.size() && std::string(file.begin(), file.begin() + 4) == "RIFF" &&
           std::string(file.begin() + 8, file.begin() + 12) == "WAVE" &&
           std::equal(samples.begin(), samples.end(), file.begin() + 44);
}

// The commands whose line editors take a file name, as their keys begin.
struct name_editor {
    const char* name;
    const char* keys;
    bool reads;  // opens the file named; else writes it
};
const name_editor name_editors[] = {
    {"Save", "S", false}, {"ClipSave", "C  S", false}, {"Load", "L", true},
    {"Paste", "P ", true}, {"Directory", "D", true},
};

class NameField : public testing::TestWithParam<name_editor> {};

// Names longer than the twelve characters the fields show, and paths.
TEST_P(NameField, TakesLongNamesAndPaths) {
    const name_editor& editor = GetParam();
    const bytes input = recording(2000, 7);
    const bytes other = recording(300, 3);
    struct name_case {
        std::string what;
        std::string keys;    // UTF-8, typed as code page 437
        std::string path;    // from the folder the editor runs in
        std::string listed;  // as D lists it, in code page 437
    };
    const std::string forty = "forty_" + std::string(30, 'f') + ".wav";
    const std::string longest = std::string(251, 'x') + ".VOC";
    const name_case cases[] = {
        {"12 characters", "TWELVE12.VOC", "TWELVE12.VOC", "TWELVE12.VOC"},
        {"13 characters", "THIRTEEN1.VOC", "THIRTEEN1.VOC", "THIRTEE~.VOC"},
        {"a WAV of 15", "dragon_roar.wav", "dragon_roar.wav", "dragon_~.wav"},
        {"40 characters", forty, forty, "forty_f~.wav"},
        {"255 characters", longest, longest, "xxxxxxx~.VOC"},
        {"a path", "sub/deeper/take2.wav", "sub/deeper/take2.wav", "take2.wav"},
        {"up and over", "../outside/take3.voc", "../outside/take3.voc", "take3.voc"},
        {"beyond ASCII", "Grüße aus Köln.voc", "Grüße aus Köln.voc", "Gr\x81\xe1" "e a~.voc"},
        {"Backspace across the scroll edge", "ABCDEFGHIJKLMN{BS}{BS}{BS}X.VOC", "ABCDEFGHIJKX.VOC", "ABCDEFG~.VOC"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const fs::path work = dir / "work";
        fs::create_directories(work / "sub" / "deeper");
        fs::create_directories(dir / "outside");
        write_bytes(work / "My Dragon Roar (final).voc", input);
        if (editor.reads) write_bytes(work / c.path, other);
        const run_result run = run_keldar(
            work, {.args = {"My Dragon Roar (final).voc"}, .keys = editor.keys + c.keys + "{ENTER}"});
        ASSERT_EQ(run.status, 3) << run.err;

        const bytes made = read_bytes(work / c.path);
        const bool wav = c.path.ends_with(".wav");
        const std::string editor_name = editor.name;
        if (editor_name == "Save") {
            EXPECT_TRUE(wav ? is_wav_of(made, input) : made == input);
        } else if (editor_name == "ClipSave") {
            EXPECT_EQ(std::string(made.begin(), made.begin() + 4), wav ? "RIFF" : "Crea");
        } else if (editor_name == "Load") {
            EXPECT_EQ(read_bytes(work / "KDSUB.VOC"), other);
        } else if (editor_name == "Paste") {
            EXPECT_EQ(read_bytes(work / "KDSUB.VOC").size(), input.size() + 300);
        } else {
            std::string padded = c.listed;
            padded.resize(16, ' ');
            const auto texts = run.trace_with("text ");
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.ends_with(" 15 " + padded); }))
                << testing::PrintToString(texts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, NameField, testing::ValuesIn(name_editors),
                         [](const testing::TestParamInfo<name_editor>& info) { return info.param.name; });

}  // namespace
