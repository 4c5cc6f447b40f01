// A run that ends while a pop-up window is open (the key script running
// out, like a fatal error, ends the program there) takes the window's
// temporary file with it, as the C library's temporary files go at exit.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace {

TEST(Leftovers, NoWindowFileOutlivesTheProgram) {
    for (const std::string keys : {"F", "F12", "L", "LNAME", "D", "D*.*{ENTER}", "{F1}"}) {
        SCOPED_TRACE(keys);
        temp_dir dir;
        const bytes input = make_voc(bytes(2000, 0x90));
        write_bytes(dir / "IN.VOC", input);
        const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = keys});
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.VOC", "KDSUB.VOC"}));
        EXPECT_EQ(read_bytes(dir / "IN.VOC"), input);
    }
}

}  // namespace
