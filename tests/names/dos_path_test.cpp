// The one DOS-name lookup that the editor and the player share.
#include <gtest/gtest.h>

#include <algorithm>

#include "names/dos_path.h"
#include "names/letter_case.h"
#include "support/run.h"

namespace {

class DosPath : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"frogs.voc", "Mixed.Voc", "abc.voc", "ABC.VOC", "Abc.voc", "Sub/Deep.VOC", "SUB2/x.voc",
                                 "Sounds/Deep/bell.voc", "rec.voc", "REC.VOC", "käse.voc", "été.voc", "straße.voc",
                                 "дом.voc", "k\xe4se.voc", "€uro.voc"}) {
            fs::create_directories((dir / name).parent_path());
            write_bytes(dir / name, {1});
        }
    }

    temp_dir dir;
    scoped_cwd cwd{dir.path()};
};

TEST_F(DosPath, ResolvesEachComponentExactlyOrByTheFirstMatchIgnoringCase) {
    struct Case {
        const char* dos_name;
        const char* expected;
    };
    const Case cases[] = {
        {"frogs.voc", "frogs.voc"},
        {"FROGS.VOC", "frogs.voc"},
        {"mixed.VOC", "Mixed.Voc"},
        {"abc.voc", "abc.voc"},  // an exact match wins over the others
        {"aBc.VoC", "ABC.VOC"},  // otherwise the first in byte order
        {"SUB\\DEEP.VOC", "Sub/Deep.VOC"},
        {"sub2\\X.VOC", "SUB2/x.voc"},
        {"SOUNDS\\DEEP\\BELL.VOC", "Sounds/Deep/bell.voc"},
        {"sounds/deep\\Bell.voc", "Sounds/Deep/bell.voc"},
        {"SUB\\", "Sub/"},  // a trailing separator still says "a directory"
        {"SOUNDS\\", "Sounds/"},
        {"NEW.VOC", "NEW.VOC"},  // nothing matches: kept as given
        {"SOUNDS\\NEW.VOC", "Sounds/NEW.VOC"},
        {"NOWHERE\\DEEP\\BELL.VOC", "NOWHERE/DEEP/BELL.VOC"},  // the rest after the first miss, as given
        {"SUB\\NONE\\X.VOC", "Sub/NONE/X.VOC"},
        {"SOUNDS\\NOWHERE\\..\\BELL.VOC", "Sounds/NOWHERE/../BELL.VOC"},
        {"SOUNDS\\DEEP\\..\\..\\FROGS.VOC", "Sounds/Deep/../../frogs.voc"},
        {".\\FROGS.VOC", "frogs.voc"},
        {".\\SUB\\.\\DEEP.VOC", "Sub/Deep.VOC"},
        {"SOUNDS\\\\.\\DEEP", "Sounds/Deep"},
        {"C:\\FROGS.VOC", "C:/FROGS.VOC"},  // no drives: an ordinary, absent component
        // Two names that differ only in case: the spelling typed, then the
        // name part typed (".VOC" may be the program's), then upper case.
        {"rec.voc", "rec.voc"},
        {"REC.VOC", "REC.VOC"},
        {"rec.VOC", "rec.voc"},
        {"Rec.voc", "REC.VOC"},
        {"rEC.vOC", "REC.VOC"},
        // Letters beyond ASCII, in UTF-8.
        {"KÄSE.VOC", "käse.voc"},
        {"käse.VOC", "käse.voc"},
        {"ÉTÉ.VOC", "été.voc"},
        {"STRAßE.VOC", "straße.voc"},
        {"ДОМ.VOC", "дом.voc"},
        {"€URO.VOC", "€uro.voc"},
        {"K\xc4SE.VOC", "K\xc4SE.VOC"},  // a byte that is not UTF-8 equals only itself
        {"k\xe4se.VOC", "k\xe4se.voc"},
        {".", "."},
        {".\\", "./"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(names::resolve_dos_path(c.dos_name), c.expected) << c.dos_name;
}

TEST_F(DosPath, ALeadingSeparatorStartsAtTheRoot) {
    const std::string root = dir.path().string();
    EXPECT_EQ(names::resolve_dos_path(root + "/SOUNDS/DEEP/BELL.VOC"), root + "/Sounds/Deep/bell.voc");
    std::string dos_root = root;
    std::replace(dos_root.begin(), dos_root.end(), '/', '\\');
    EXPECT_EQ(names::resolve_dos_path(dos_root + "\\FROGS.VOC"), root + "/frogs.voc");
    EXPECT_EQ(names::resolve_dos_path("/"), "/");
}

TEST(LetterCase, CapitalsOfLatinGreekAndCyrillicLetters) {
    struct Case {
        char32_t small;
        char32_t capital;
    };
    const Case cases[] = {
        {U'a', U'A'}, {U'z', U'Z'}, {U'A', U'A'}, {U'1', U'1'}, {U'ä', U'Ä'}, {U'é', U'É'}, {U'þ', U'Þ'},
        {U'ÿ', U'Ÿ'}, {U'÷', U'÷'}, {U'ß', U'ß'}, {U'µ', U'µ'}, {U'ā', U'Ā'}, {U'ł', U'Ł'}, {U'ň', U'Ň'},
        {U'ž', U'Ž'}, {U'ı', U'ı'}, {U'α', U'Α'}, {U'ς', U'Σ'}, {U'ω', U'Ω'}, {U'д', U'Д'}, {U'ё', U'Ё'},
        {U'€', U'€'},
    };
    for (const Case& c : cases) EXPECT_EQ(upper_case(c.small), c.capital) << "U+" << std::hex << uint32_t(c.small);
    EXPECT_EQ(upper_case_utf8("käse, été, дом, \xe4"), "KÄSE, ÉTÉ, ДОМ, \xe4");
    EXPECT_TRUE(same_ignoring_case("Straße.voc", "STRAßE.VOC"));
    EXPECT_FALSE(same_ignoring_case("käse", "kase"));
    EXPECT_FALSE(same_ignoring_case("k\xe4se", "KÄSE"));
}

}  // namespace
