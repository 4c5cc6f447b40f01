// The one set of checks that tells start-up and Load (a file as the whole
// recording) and Paste (a file put into one) whether and how a file is
// taken in; each caller's own words for the outcomes are tested with it.
#include "voice/admission.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "state/globals.h"
#include "voice/voice_file.h"
#include "player/voc_fixture.h"
#include "support/files.h"

namespace {

using vplay_test::voc_file;

const bytes one_block = make_voc(bytes(100, 0x90));
const bytes two_blocks = voc_file().sound(131, {0x90}).continuation({0x70}).end();
const bytes unknown_codec = voc_file().typed_sound(8000, 8, 1, 0x300, {0x90}).end();

struct outcome {
    admission verdict;
    int64_t size = 0;  // when taken in
    std::string message = "";
    const char* own_file = nullptr;
};

struct admission_case {
    const char* what;
    const char* name;  // made in the folder, as a file or (dir) a folder
    bytes content;
    bool folder;
    outcome as_recording, as_paste;
};

const admission_case cases[] = {
    {"missing", "", {}, false, {admission::unopened}, {admission::unopened}},
    {"a folder", "SUB.VOC", {}, true, {admission::unopened}, {admission::unopened}},
    // A paste of it inserts nothing.
    {"shorter than a header", "IN.VOC", bytes(10, 1), false, {admission::not_voice_file, 10},
     {admission::as_it_is, 10}},
    {"the one-block layout", "IN.VOC", one_block, false, {admission::as_it_is, 133}, {admission::as_it_is, 133}},
    {"two blocks", "IN.VOC", two_blocks, false,
     {admission::converted, 35, "IN.VOC: 2 blocks, 8-bit mono, 8,000 Hz -> one 8-bit mono block"},
     {admission::converted, 35, "IN.VOC: 2 blocks, 8-bit mono, 8,000 Hz -> one 8-bit mono block"}},
    {"an unknown codec", "IN.VOC", unknown_codec, false,
     {admission::refused, 0, "IN.VOC cannot be converted: block at byte 26: unknown codec 768"},
     {admission::refused, 0, "IN.VOC cannot be converted: block at byte 26: unknown codec 768"}},
    // Only a recording is kept from the editor's working copy and clip.
    {"the working copy", "KDSUB.VOC", one_block, false, {admission::editor_file, 0, "", "KDSUB.VOC"},
     {admission::as_it_is, 133}},
    {"the scratch file", "KELDAR.$$$", one_block, false, {admission::editor_file, 0, "", "KELDAR.$$$"},
     {admission::editor_file, 0, "", "KELDAR.$$$"}},
    // A paste refuses the private files before it would open them.
    {"the undo history", "KDUNDO.$$$", {}, true, {admission::unopened}, {admission::editor_file, 0, "", "KDUNDO.$$$"}},
};

TEST(Admission, OneSetOfChecksForARecordingAndForAPaste) {
    for (const admission_case& c : cases) {
        for (const taken_as purpose : {taken_as::recording, taken_as::paste}) {
            const bool recording = purpose == taken_as::recording;
            SCOPED_TRACE(std::string(c.what) + (recording ? " as a recording" : " as a paste"));
            const outcome& expected = recording ? c.as_recording : c.as_paste;
            temp_dir dir;
            scoped_cwd in(dir.path());
            const std::string name = *c.name ? c.name : "NOPE.VOC";
            if (c.folder)
                fs::create_directory(name);
            else if (*c.name)
                write_bytes(name, c.content);

            // A paste goes into a recording at the files' own 8,000 Hz, so
            // that none is resampled.
            sound_header[TIME_CONSTANT_AT] = 131;
            admitted_file admitted = admit_file(name, name, purpose);
            EXPECT_EQ(admitted.verdict, expected.verdict);
            EXPECT_EQ(admitted.message, expected.message);
            if (expected.own_file) {
                ASSERT_NE(admitted.own_file, nullptr);
                EXPECT_STREQ(admitted.own_file, expected.own_file);
            }
            const bool taken = expected.verdict == admission::as_it_is || expected.verdict == admission::converted;
            if (taken) {
                EXPECT_EQ(admitted.size, expected.size);
            }
            // Only a file taken as it is stays open for its reader.
            EXPECT_EQ(admitted.stream != nullptr, expected.verdict == admission::as_it_is);
            if (expected.verdict == admission::converted) {
                EXPECT_EQ(admitted.conversion.size(), static_cast<size_t>(expected.size));
            }

            // What start-up and Load make of it.
            if (recording) {
                EXPECT_EQ(make_editable_copy(admitted, name.c_str(), "KDSUB.VOC"), taken);
                EXPECT_EQ(fs::exists("KDSUB.VOC"), taken || name == "KDSUB.VOC");
                if (expected.verdict == admission::as_it_is) {
                    EXPECT_EQ(read_bytes("KDSUB.VOC"), c.content);
                } else if (expected.verdict == admission::converted) {
                    EXPECT_EQ(read_bytes("KDSUB.VOC"), admitted.conversion);
                }
            } else if (admitted.stream) {
                dos::fclose(admitted.stream);
            }
        }
    }
}

}  // namespace
