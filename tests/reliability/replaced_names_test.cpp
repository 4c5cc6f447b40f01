// A save that replaces a file typed in another case than it is spelled on
// disk replaces that very file: its name stays as it was, and no second
// file appears beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step) { return make_voc(numbered_samples(count, step, 1)); }

TEST(ReplacedNames, ASaveOverAFileInAnotherCaseKeepsItsSpelling) {
    struct save_case {
        std::string label;
        std::string keys;
        bool clip;  // the clip replaces it, not the working copy
    };
    const save_case cases[] = {
        {"save", "SFROGS{ENTER}Y", false},
        {"clip save", "C  SFROGS{ENTER}Y", true},
    };
    const bytes input = recording(3000, 7);
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", input);
        write_bytes(dir / "frogs.voc", recording(500, 3));
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.keys});
        ASSERT_EQ(run.status, 3) << run.err;

        const auto names = list_dir(dir.path());
        EXPECT_EQ(std::count(names.begin(), names.end(), "frogs.voc"), 1) << testing::PrintToString(names);
        EXPECT_EQ(std::count(names.begin(), names.end(), "FROGS.VOC"), 0) << testing::PrintToString(names);
        EXPECT_EQ(read_bytes(dir / "frogs.voc"), c.clip ? clip_of(input, 40, 50) : input);
    }
}

}  // namespace
