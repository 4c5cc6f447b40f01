// The editor's own files typed where a name is asked for: Load, Save and
// the clip's Save refuse every name that reaches one of them, in any
// spelling, through a linked folder, a symbolic or a hard link; Paste
// refuses only the scratch file, which it empties before it would read it.
// A refusal changes no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

bytes recording(size_t count, unsigned step, uint8_t time_constant = 166) {
    return make_voc(numbered_samples(count, step, 1), time_constant);
}

const bytes original = recording(3000, 7);
const bytes kept_clip = recording(400, 3, 100);
const bytes left_over = recording(50, 11, 50);

// A folder with the user's recording, a clip kept from an earlier run, a
// scratch file left by one, and ways round to the editor's files: D is a
// link to the folder itself, LINK.VOC a link to the working copy. The player
// stand-in that H starts adds HARD.VOC, a hard link to the working copy.
struct editor_folder {
    temp_dir root;
    fs::path work = root / "work";
    fs::path player;

    editor_folder() {
        fs::create_directory(work);
        write_bytes(work / "IN.VOC", original);
        write_bytes(work / "CLPKEL.VOC", kept_clip);
        write_bytes(work / "KELDAR.$$$", left_over);
        fs::create_directory_symlink(".", work / "D");
        fs::create_symlink("KDSUB.VOC", work / "LINK.VOC");
        player = stand_in_player(root / "bin", "ln KDSUB.VOC HARD.VOC\nexit 0\n");
    }

    run_result run(const std::string& keys) const {
        return run_keldar(work, {.args = {"IN"}, .keys = "H" + keys, .env = {{"PATH", player.string() + ":/usr/bin:/bin"}}});
    }
};

struct name_case {
    std::string typed;
    std::string reached;
};

const name_case names[] = {
    {"kdsub", "KDSUB.VOC"},        {"D\\KDSUB", "KDSUB.VOC"},   {"LINK", "KDSUB.VOC"},
    {"HARD", "KDSUB.VOC"},         {"Clpkel", "CLPKEL.VOC"},    {"D\\clpkel.voc", "CLPKEL.VOC"},
    {"keldar.$$$", "KELDAR.$$$"},  {"D\\KELDAR.$$$", "KELDAR.$$$"},
};

TEST(EditorNames, LoadSaveAndTheClipsSaveRefuseThemAndChangeNothing) {
    struct command_case {
        const char* command;
        std::string keys;  // the name follows
        std::string refusal_before, refusal_after;
        bool clip_made;
    };
    const command_case commands[] = {
        {"load", "L", "text 36 182 14 Error: ", " is the editor's own file.  Hit any key to continue.", false},
        {"save", "S", "text 10 340 14 Cannot save as ", ": the editor uses that file. Hit any key to continue.",
         false},
        {"clip save", "C  S", "text 10 340 14 ", " is in use by the editor. Clip not saved. Hit any key to continue.",
         true},
    };
    for (const command_case& command : commands) {
        for (const name_case& name : names) {
            SCOPED_TRACE(std::string(command.command) + " " + name.typed);
            editor_folder folder;
            const run_result run = folder.run(command.keys + name.typed + "{ENTER}{UP}");
            ASSERT_EQ(run.status, 3) << run.err;
            EXPECT_EQ(run.bells(), 3);
            EXPECT_EQ(run.trace_with(command.refusal_before + name.reached + command.refusal_after).size(), 1u);
            // The working copy is as it was, and open: the script ran out
            // while the command loop waited, and no new screen was drawn.
            EXPECT_TRUE(run.trace_with("clear").empty());
            EXPECT_EQ(read_bytes(folder.work / "KDSUB.VOC"), original);
            EXPECT_EQ(read_bytes(folder.work / "IN.VOC"), original);
            EXPECT_EQ(read_bytes(folder.work / "KELDAR.$$$"), left_over);
            if (command.clip_made)
                EXPECT_NE(read_bytes(folder.work / "CLPKEL.VOC"), kept_clip);
            else
                EXPECT_EQ(read_bytes(folder.work / "CLPKEL.VOC"), kept_clip);
            EXPECT_EQ(list_dir(folder.work), (std::vector<std::string>{"CLPKEL.VOC", "D", "HARD.VOC", "IN.VOC",
                                                                        "KDSUB.VOC", "KELDAR.$$$", "LINK.VOC"}));
        }
    }
}

// The working copy and the kept clip may be pasted; the scratch file may not.
TEST(EditorNames, PasteRefusesOnlyTheScratchFile) {
    const int32_t position = position_of(40, original.size());
    auto pasted = [&](const bytes& paste) {
        bytes result(original.begin(), original.begin() + 32 + position);
        result.insert(result.end(), paste.begin() + 32, paste.end() - 1);
        result.insert(result.end(), original.begin() + 32 + position, original.end());
        set_block_length(result);
        return result;
    };
    for (const name_case& name : names) {
        SCOPED_TRACE(name.typed);
        editor_folder folder;
        const run_result run = folder.run("P " + name.typed + "{ENTER}{UP}");
        ASSERT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(read_bytes(folder.work / "IN.VOC"), original);
        EXPECT_EQ(read_bytes(folder.work / "CLPKEL.VOC"), kept_clip);
        if (name.reached == "KELDAR.$$$") {
            EXPECT_EQ(run.bells(), 3);
            EXPECT_EQ(
                run.trace_with("text 10 340 14 Cannot paste KELDAR.$$$: the editor uses that file. Hit any key to continue.")
                    .size(),
                1u);
            EXPECT_EQ(read_bytes(folder.work / "KDSUB.VOC"), original);
            EXPECT_EQ(read_bytes(folder.work / "KELDAR.$$$"), left_over);
        } else {
            EXPECT_EQ(run.bells(), 0);
            EXPECT_EQ(read_bytes(folder.work / "KDSUB.VOC"),
                      pasted(name.reached == "KDSUB.VOC" ? original : kept_clip));
            // The paste went through the scratch file.
            EXPECT_FALSE(fs::exists(folder.work / "KELDAR.$$$"));
        }
    }
}

// The undo history's files are the editor's private ones too: U is a link
// to the history folder, in which the reverse keeps the recording before it.
TEST(EditorNames, PasteRefusesTheUndoHistory) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    fs::create_directory_symlink("KDUNDO.$$$", dir / "U");
    const run_result run = run_keldar(dir.path(), {.args = {"IN"}, .keys = "RP U\\1{ENTER}{UP}"});
    ASSERT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.bells(), 3);
    EXPECT_EQ(
        run.trace_with("text 10 340 14 Cannot paste KDUNDO.$$$: the editor uses that file. Hit any key to continue.")
            .size(),
        1u);
    const bytes reversed = read_bytes(dir / "KDSUB.VOC");
    EXPECT_EQ(reversed.size(), original.size());
    EXPECT_NE(reversed, original);
}

}  // namespace
