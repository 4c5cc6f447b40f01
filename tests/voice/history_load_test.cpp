// A Load over unsaved work keeps that work, with its name and its history,
// for Ctrl+R in the same run or after any end; Ctrl+Z across the Load works
// as before.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

const bytes original = make_voc(numbered_samples(3000, 7));
const bytes other = make_voc(numbered_samples(1200, 5), 131);

// What a plain run of `keys` on IN.VOC saves.
bytes made(const std::string& keys) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
    return read_bytes(dir / "OUT.VOC");
}

TEST(LoadKeeps, WhatALoadReplacedComesBackInThisRunOrTheNext) {
    struct load_case {
        std::string label;
        std::string first_run;  // on IN
        int status;
        std::string next_run;   // on OTHER, empty: none
        std::string saved;      // OUT.VOC of the last run; each U<n>.VOC the step back from it
        std::vector<std::string> undone;
    };
    const load_case cases[] = {
        // Ctrl+R first, then Ctrl+Z walks its history back, then to what
        // the Load brought.
        {"in the same run", "RF40{ENTER}LOTHER{ENTER}{#18}SOUT{ENTER}{#26}SU1{ENTER}{#26}SU2{ENTER}{#26}SU3{ENTER}Q",
         0, "", "RF40{ENTER}", {"R", "", "LOTHER{ENTER}"}},
        {"after the key script ran out", "RF40{ENTER}LOTHER{ENTER}", 3,
         "{#18}SOUT{ENTER}{#26}SU1{ENTER}{#26}SU2{ENTER}{#26}SU3{ENTER}Q", "RF40{ENTER}", {"R", "", "LOTHER{ENTER}"}},
        // The Load itself is undone as before: back to the work it replaced.
        {"Ctrl+Z across the Load", "RLOTHER{ENTER}{#26}SOUT{ENTER}Q", 0, "", "R", {}},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        write_bytes(dir / "OTHER.VOC", other);
        const run_result first = run_keldar(dir.path(), {.args = {"IN"}, .keys = c.first_run});
        ASSERT_EQ(first.status, c.status) << first.err;
        if (!c.next_run.empty()) {
            const run_result next = run_keldar(dir.path(), {.args = {"OTHER"}, .keys = c.next_run});
            ASSERT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.trace_with("text 10 340 14 Unsaved IN.VOC of ").size(), 1u);
            EXPECT_EQ(next.trace_with("text 10 340 7 Brought back: IN.VOC").size(), 1u);
        }
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), made(c.saved));
        for (size_t i = 0; i < c.undone.size(); ++i)
            EXPECT_EQ(read_bytes(dir / ("U" + std::to_string(i + 1) + ".VOC")),
                      c.undone[i].empty() ? original : made(c.undone[i]))
                << i;
        EXPECT_FALSE(fs::exists(dir / "KDUNDO.$$$"));
    }
}

}  // namespace
