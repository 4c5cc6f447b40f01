// The one DOS-name lookup that the editor and the player share.
#include <gtest/gtest.h>

#include <algorithm>

#include "names/dos_path.h"
#include "support/run.h"

namespace {

class DosPath : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"frogs.voc", "Mixed.Voc", "abc.voc", "ABC.VOC", "Abc.voc", "Sub/Deep.VOC", "SUB2/x.voc",
                                 "Sounds/Deep/bell.voc"}) {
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

}  // namespace
