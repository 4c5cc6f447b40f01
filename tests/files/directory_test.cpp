// D, run as the built program: the names that match a filespec, in
// four columns and pages of 64, read back from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

// No player: a key's second code left over would show as a failed start.
const std::map<std::string, std::string> bare_path = {{"PATH", "/usr/bin:/bin"}};

// A text line of the trace, drawn at (x, y) of the window's client area,
// which starts at (51, 42) on the screen.
std::string drawn_at(int x, int y, const std::string& text) {
    return "text " + std::to_string(51 + x) + " " + std::to_string(42 + y) + " 15 " + text;
}

const std::string closing = "Done. Hit any key to continue.";
const std::string next_page = "Press any key to continue...";

// The layout the listing is to have: columns at x = 10, 138, 266 and 394,
// rows 10 apart from y = 10, 64 names to a page. The closing message
// is checked apart, against the examples worked out by hand.
std::vector<std::string> names_in_columns(const std::vector<std::string>& shown) {
    const int columns[] = {10, 138, 266, 394};
    std::vector<std::string> lines;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int on_page = static_cast<int>(i % 64);
        if (i > 0 && on_page == 0) lines.push_back(drawn_at(10, 190, next_page));
        std::string padded = shown[i];
        padded.resize(16, ' ');
        lines.push_back(drawn_at(columns[on_page % 4], 10 + 10 * (on_page / 4), padded));
    }
    return lines;
}

// Everything the listing wrote: the text after the Enter after the filespec.
std::vector<std::string> listing(const run_result& run) {
    auto enter = std::find(run.trace.begin(), run.trace.end(), "key 13");
    std::vector<std::string> lines;
    for (auto line = enter; line != run.trace.end(); ++line)
        if (line->rfind("text ", 0) == 0) lines.push_back(*line);
    return lines;
}

// Runs D with `filespec` typed and Up answering every page and the closing
// message, then Q.
run_result list(const temp_dir& dir, const std::string& filespec, int pages) {
    std::string keys = "{SHOT BEFORE.PNG}D" + filespec + "{ENTER}";
    for (int page = 0; page < pages; ++page) keys += "{UP}";
    return run_keldar(dir.path(), {.args = {"REC.SND"}, .keys = keys + "{SHOT AFTER.PNG}Q", .env = bare_path});
}

void make_recording(const temp_dir& dir) { write_bytes(dir / "REC.SND", make_voc(bytes(500, 128))); }

TEST(Directory, NamesFillFourColumnsAndPagesOf64) {
    struct count_case {
        int matches;
        int closing_y;  // of the last page
    };
    const count_case cases[] = {{3, 30}, {4, 40}, {64, 190}, {65, 30}, {129, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matches);
        temp_dir dir;
        make_recording(dir);
        std::vector<std::string> names;
        for (int i = 0; i < c.matches; ++i) {
            char name[24];  // room for any int
            std::snprintf(name, sizeof name, "N%03d.VOC", i);
            names.push_back(name);
            write_bytes(dir / name, bytes{1});
        }
        const int pages = (c.matches + 63) / 64;
        run_result run = list(dir, "N*.VOC", pages);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected = names_in_columns(names);
        expected.push_back(drawn_at(10, c.closing_y, closing));
        EXPECT_EQ(listing(run), expected);
        EXPECT_EQ(run.trace_with("spawn ").size(), 0u);
        EXPECT_EQ(read_bytes(dir / "BEFORE.PNG"), read_bytes(dir / "AFTER.PNG"));
    }
}

TEST(Directory, EnterAloneListsTheVoiceFiles) {
    temp_dir dir;
    make_recording(dir);
    for (const char* name : {"A.VOC", "b.voc", "C.TXT"}) write_bytes(dir / name, bytes{1});
    fs::create_directory(dir / "D.VOC");
    run_result run = list(dir, "", 1);
    ASSERT_EQ(run.status, 0) << run.err;
    // Every kind of entry, by its name alone; the working copy is one of them.
    std::vector<std::string> expected = names_in_columns({"A.VOC", "b.voc", "D.VOC", "KDSUB.VOC"});
    expected.push_back(drawn_at(10, 40, closing));
    EXPECT_EQ(listing(run), expected);
}

TEST(Directory, DotEntriesAreLeftOutAndLongNamesShortened) {
    temp_dir dir;
    make_recording(dir);
    fs::create_directories(dir / "SUB" / "C");
    for (const char* name : {"averylongfilename.voc", "B.VOC", ".hidden"}) write_bytes(dir / "SUB" / name, bytes{1});
    run_result run = list(dir, "SUB\\*.*", 1);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected = names_in_columns({"averylo~.voc", "B.VOC", "C"});
    expected.push_back(drawn_at(10, 30, closing));
    EXPECT_EQ(listing(run), expected);
}

TEST(Directory, NothingToListShowsOnlyTheClosingMessage) {
    for (const std::string filespec : {"NOTHING", "NODIR\\*.*"}) {
        SCOPED_TRACE(filespec);
        temp_dir dir;
        make_recording(dir);
        run_result run = list(dir, filespec, 1);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(listing(run), std::vector<std::string>{drawn_at(10, 30, closing)});
    }
}

}  // namespace
