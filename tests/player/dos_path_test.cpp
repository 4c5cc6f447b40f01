// DOS names resolved against a case-sensitive file system.
#include <gtest/gtest.h>

#include <fstream>

#include "dos_path.h"
#include "temp_dir.h"

namespace {

using vplay_test::temp_dir;

TEST(DosPath, FindsEachComponentExactlyOrByTheFirstMatchIgnoringCase) {
    temp_dir dir;
    for (const char* file : {"frogs.voc", "Frogs.Voc", "Sub/Deep.VOC", "SUB2/x.voc"}) {
        std::filesystem::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << "x";
    }
    const std::string root = dir.path().string();
    struct name_case {
        std::string given;
        std::string found;  // relative to the folder
    };
    const name_case cases[] = {
        {"frogs.voc", "frogs.voc"},           // an exact name wins over the earlier one in order
        {"FROGS.VOC", "Frogs.Voc"},           // otherwise the first in byte order
        {"SUB\\DEEP.VOC", "Sub/Deep.VOC"},    // every component, with "\" separating
        {"sub/deep.voc", "Sub/Deep.VOC"},
        {"sub2\\X.VOC", "SUB2/x.voc"},
        {"NEW.VOC", "NEW.VOC"},               // nothing matches: kept as given
        {"SUB\\NONE\\X.VOC", "Sub/NONE/X.VOC"},  // the rest after the first miss, as given
        {".\\SUB\\.\\DEEP.VOC", "Sub/Deep.VOC"},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(vplay::resolve_dos_path(root + "/" + c.given), root + "/" + c.found) << c.given;
    }

    std::string dos_root = root;
    std::replace(dos_root.begin(), dos_root.end(), '/', '\\');
    EXPECT_EQ(vplay::resolve_dos_path(dos_root + "\\FROGS.VOC"), root + "/Frogs.Voc")
        << "a leading \\ starts at the root";
}

}  // namespace
