// The record kept beside a run's history: what is written is read back the
// same, names with any character included, and a record cut short or
// tampered with is no record.
#include "voice/kept_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the record the first two tests share, with separators and escape characters put into its
// names on purpose. The damaged cases below look up exact pieces of its text, such as
// "\nstate\t7\n" or "\t1.VOC\t". If a value here changes without them, find returns npos and
// replace throws instead of testing the parser.
kept_record example() {
    kept_record record;
    record.name = "..\\SOUNDS\\FROG 100%\tTAB.VOC";
    record.folder = "/home/me/sounds";
    record.time = 1798227500;
    record.state = 7;
    record.saved = 2;
    record.absorbed = "REC3";
    kept_step reverse{.change = "reverse", .name = "IN.VOC", .file = "1.VOC", .state = 0, .bytes = 6033};
    kept_step rate{.change = "sampling rate", .name = "IN.VOC", .file = "", .state = 1, .bytes = 32};
    // Neighbouring header bytes differ (1, 9, 17 and so on), so a byte lost or shifted on the way
    // through the text shows in the comparison.
    for (int i = 0; i < HEADER_SIZE; ++i) rate.header[i] = static_cast<uint8_t>(i * 8 + 1);
    // The text holds one step a line, so the line break in this name has to be escaped or it would
    // split the step in two.
    kept_step redo{.change = "paste", .name = "line\nbreak.VOC", .file = "4.VOC", .state = 9, .bytes = 100};
    record.undo = {reverse, rate};
    record.redo = {redo};
    // Index 1 is the last of the two undo steps, the highest that names a step.
    record.replaced = {.side = record_side::undo, .index = 1};
    return record;
}

void expect_same(const kept_record& a, const kept_record& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.saved, b.saved);
    EXPECT_EQ(a.absorbed, b.absorbed);
    EXPECT_EQ(a.folder, b.folder);
    EXPECT_EQ(a.replaced.side, b.replaced.side);
    EXPECT_EQ(a.replaced.index, b.replaced.index);
    // The sizes are asserted because the loop below indexes b by a's length. A failed assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.undo.size(), b.undo.size());
    ASSERT_EQ(a.redo.size(), b.redo.size());
    for (const auto& [x, y] : {std::pair{&a.undo, &b.undo}, std::pair{&a.redo, &b.redo}})
        for (size_t i = 0; i < x->size(); ++i) {
            EXPECT_EQ((*x)[i].change, (*y)[i].change);
            EXPECT_EQ((*x)[i].name, (*y)[i].name);
            EXPECT_EQ((*x)[i].file, (*y)[i].file);
            EXPECT_EQ((*x)[i].header, (*y)[i].header);
            EXPECT_EQ((*x)[i].state, (*y)[i].state);
            EXPECT_EQ((*x)[i].bytes, (*y)[i].bytes);
        }
}

TEST(KeptRecord, WhatIsWrittenIsReadBack) {
    const kept_record written = example();
    const std::string text = record_text(written);
    // One field or step a line, readable: the changes in order, for a person.
    EXPECT_NE(text.find("\nchanges\treverse, sampling rate\n"), std::string::npos) << text;
    kept_record read;
    ASSERT_TRUE(parse_record(text, &read));
    expect_same(read, written);

    kept_record empty;
    // `read` still holds the example here, so this also shows that parsing replaces the old fields
    // and step lists instead of adding to them.
    ASSERT_TRUE(parse_record(record_text(kept_record{}), &read));
    expect_same(read, empty);
}

TEST(KeptRecord, ARecordCutShortOrTamperedWithIsNone) {
    const std::string text = record_text(example());
    struct bad_case {
        const char* what;
        std::string text;
    };
    // Apart from the empty text, each case does one kind of damage to a valid record. Cutting 4
    // characters takes off "end\n"; cutting 12 past the start of "\nstep\t" leaves 6 characters of
    // separators and "revers".
    const bad_case cases[] = {
        {"empty", ""},
        {"cut short before its end line", text.substr(0, text.size() - 4)},
        {"cut inside a step", text.substr(0, text.find("\nstep\t") + 12)},
        {"another first line", "KELDAR kept recording 2" + text.substr(text.find('\n'))},
        {"a step file outside the run's folder",
         [&] {
             std::string t = text;
             t.replace(t.find("\t1.VOC\t"), 7, "\t..\\X.VOC\t");
             return t;
         }()},
        {"a count of steps that does not match",
         [&] {
             std::string t = text;
             // Two step lines still follow, so a reader trusting the count would take the redo
             // line for a third step.
             t.replace(t.find("\nundo\t2\n"), 8, "\nundo\t3\n");
             return t;
         }()},
        {"a state that is no number",
         [&] {
             std::string t = text;
             t.replace(t.find("\nstate\t7\n"), 9, "\nstate\tx\n");
             return t;
         }()},
        {"a replaced step that is not there",
         [&] {
             std::string t = text;
             // With two undo steps the valid indexes are 0 and 1, so 2 is the first one out of
             // range.
             t.replace(t.find("\nreplaced\tundo 1\n"), 17, "\nreplaced\tundo 2\n");
             return t;
         }()},
        {"an escape cut short", [&] {
             std::string t = text;
             // The name's percent sign is written as %25; without the 5, only one hex digit is
             // left.
             t.replace(t.find("%25"), 3, "%2");
             return t;
         }()},
    };
    for (const bad_case& c : cases) {
        kept_record read;
        EXPECT_FALSE(parse_record(c.text, &read)) << c.what;
    }
}

TEST(KeptRecord, TheVersionBeforesRecordIsRead) {
    // Its number in its first line, and neither the folder nor the step a
    // command replaced.
    const std::string header(64, 'A');
    // Written out by hand, since record_text now adds a replaced line. The 64 hex digits of the
    // header stand for 32 bytes, two digits each, so "AA" reads back as 0xAA.
    const std::string text = "KELDAR kept recording 1\nname\tIN.VOC\ntime\t1798227500\nchanges\treverse\n"
                             "state\t1\nsaved\t0\nabsorbed\tREC3\nundo\t1\nstep\treverse\tIN.VOC\t1.VOC\t" +
                             header + "\t0\t6033\nredo\t0\nend\n";
    kept_record read;
    ASSERT_TRUE(parse_record(text, &read));
    EXPECT_EQ(read.name, "IN.VOC");
    EXPECT_EQ(read.folder, "");
    EXPECT_EQ(read.time, 1798227500);
    EXPECT_EQ(read.state, 1u);
    EXPECT_EQ(read.saved, 0u);
    EXPECT_EQ(read.absorbed, "REC3");
    ASSERT_EQ(read.undo.size(), 1u);
    EXPECT_EQ(read.undo[0].file, "1.VOC");
    EXPECT_EQ(read.undo[0].header[0], 0xAA);
    EXPECT_EQ(read.undo[0].bytes, 6033);
    // A missing line is no error in this version: the folder stays empty and the side stays none.
    EXPECT_EQ(read.replaced.side, record_side::none);
}

}  // namespace
