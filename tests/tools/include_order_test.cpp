// tools/check-include-order, run on small source trees.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/child_process.h"
#include "support/run.h"

namespace {

// A source tree whose includes all point down.
class source_tree {
public:
    // The files go from the top layer to the bottom: command, edit, files, voice, state, window,
    // platform, then the platform's rooms from sdl and script down to base, and a library last.
    // Many of the headers named are not planted, so the tree passes only if the check does not ask
    // that they exist.
    source_tree() {
        add("src/main.cpp", "#include \"command/keldar.h\"\n#include \"platform/sdl/sdl_display.h\"\n");
        add("src/command/keldar.cpp", "#include \"command/help.h\"\n#include \"edit/cut.h\"\n");
        add("src/edit/clip.cpp", "#include \"files/play.h\"\n#include \"voice/replace.h\"\n");
        add("src/files/play.cpp", "#include \"voice/voice_file.h\"\n");
        add("src/voice/replace.cpp", "#include \"state/globals.h\"\n#include \"window/status_line.h\"\n");
        add("src/state/globals.h", "#include \"window/grwindow.h\"\n#include <cstdio>\n");
        // The spaces round the # are legal in C++, so this is an include like the others, and it
        // too points down.
        add("src/window/popup.cpp", "  #  include \"platform/graphics/graphics.h\"\n");
        add("src/platform/sdl/sdl_display.cpp", "#include \"platform/display/display.h\"\n#include <vector>\n");
        add("src/platform/script/keyscript.cpp", "#include \"platform/dos/dos.h\"\n#include \"platform/console/keys.h\"\n");
        add("src/platform/dos/dos_names.cpp", "#include \"names/dos_path.h\"\n#include \"platform/console/console.h\"\n");
        add("src/platform/console/console.cpp", "#include \"platform/graphics/graphics.h\"\n");
        add("src/platform/graphics/graphics.cpp", "#include \"platform/display/display.h\"\n");
        add("src/platform/display/display.cpp", "#include \"platform/base/framebuffer.h\"\n");
        // The lowest room names the highest layer, but in a comment; taken for an include, it
        // would fail the whole tree.
        add("src/platform/base/numeric.h", "// Not a \"command/ include\".\n");
        add("lib/names/dos_path.cpp", "#include \"names/dos_path.h\"\n");
    }

    // Writing to a path that is already planted replaces its text, which lets a case turn a file
    // of the good tree into an offender. The stream is a temporary, closed at the end of its
    // statement, so the text is on disk before check runs.
    void add(const std::string& path, const std::string& text) {
        fs::create_directories((dir_ / path).parent_path());
        std::ofstream(dir_ / path) << text;
    }

    child_result check() {
        // KELDAR_SOURCE_DIR has to be a string literal, since it is joined to the tool's path by
        // standing next to it. The tool comes from the real sources, but the tree it judges is the
        // planted one.
        return run_child({.argv = {KELDAR_SOURCE_DIR "/tools/check-include-order", dir_.path().string()},
                          .dir = dir_.path()},
                         60);
    }

private:
    temp_dir dir_;
};

// The other tests lean on this one: they add to the same tree, and a failure there points to the
// added file only while the tree itself passes.
TEST(IncludeOrder, ATreeWhoseIncludesPointDownPasses) {
    source_tree tree;
    const child_result result = tree.check();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST(IncludeOrder, AnIncludeUpwardsOrOutsideTheLayersIsNamed) {
    struct offender_case {
        const char* path;
        const char* text;
    };
    // The first seven point upwards, from voice to edit for instance. Then come a folder that is
    // no layer, an include that leads into such a folder, and a library that reaches into the
    // platform.
    const offender_case cases[] = {
        {"src/voice/draw_sound.cpp", "#include \"edit/marker.h\"\n"},
        {"src/files/load_save.cpp", "#include \"edit/clip.h\"\n"},
        {"src/state/globals.cpp", "#include \"voice/voice_file.h\"\n"},
        {"src/window/popup.h", "#include \"state/globals.h\"\n"},
        {"src/platform/console/fatal.cpp", "#include \"window/grwindow.h\"\n"},
        {"src/platform/sdl/sdl_keys.cpp", "#include \"command/keldar.h\"\n"},
        {"src/edit/undo.cpp", "#include \"command/keldar.h\"\n"},
        {"src/sound/mixer.cpp", "#include \"platform/dos/dos.h\"\n"},
        {"src/edit/paste.cpp", "#include \"sound/mixer.h\"\n"},
        {"lib/names/dos_path.h", "#include \"platform/dos/dos.h\"\n"},
        // The platform's rooms: one below includes none above it, and a file
        // of the platform is in a room, whatever it includes.
        {"src/platform/display/display.cpp", "#include \"platform/dos/dos.h\"\n"},
        {"src/platform/base/png_shot.cpp", "#include \"platform/graphics/graphics.h\"\n"},
        {"src/platform/dos/dos.cpp", "#include \"platform/script/keyscript.h\"\n"},
        {"src/platform/keys.h", ""},
        {"src/platform/trace.cpp", "#include \"platform/base/trace.h\"\n"},
        {"src/platform/mixer/mixer.cpp", "#include \"platform/base/trace.h\"\n"},
        {"src/window/popup.cpp", "#include \"platform/graphics.h\"\n"},
    };
    for (const offender_case& c : cases) {
        // A new tree for each case, so that the only offender in it is the file just added.
        source_tree tree;
        tree.add(c.path, c.text);
        const child_result result = tree.check();
        EXPECT_EQ(result.status, 1) << c.path;
        // The status says only that something is wrong; the path in the output shows that the
        // check blames the right file.
        EXPECT_NE(result.out.find(c.path), std::string::npos) << result.out;
    }
}

// Each library has a floor of its own: sound stands on voc and quiet, voc
// above names.
TEST(IncludeOrder, TheLibrariesStandOnFloorsOfTheirOwn) {
    struct floor_case {
        const char* path;
        const char* text;
        bool passes;
    };
    // A library may include one below it, as sound does voc and quiet, and voc does names. The
    // last two turn such an include round.
    const floor_case cases[] = {
        {"lib/sound/sound_file.cpp", "#include \"voc/voice_reader.h\"\n#include \"quiet/quiet_stderr.h\"\n", true},
        {"lib/voc/voice_reader.cpp", "#include \"names/utf8.h\"\n", true},
        {"lib/names/utf8.cpp", "#include \"voc/voice_reader.h\"\n", false},
        {"lib/voc/voice_reader.h", "#include \"sound/sound_file.h\"\n", false},
    };
    for (const floor_case& c : cases) {
        source_tree tree;
        // The good tree has only names under lib, so the other libraries are planted here, as
        // empty headers. They must come before the case's own file: the last case puts its text in
        // lib/voc/voice_reader.h, and an empty one written later would wipe it out.
        tree.add("lib/sound/sound_file.h", "");
        tree.add("lib/voc/voice_reader.h", "");
        tree.add("lib/quiet/quiet_stderr.h", "");
        tree.add(c.path, c.text);
        const child_result result = tree.check();
        EXPECT_EQ(result.status, c.passes ? 0 : 1) << c.path << result.out;
        // A passing case has no offender whose path could be looked for.
        if (!c.passes) {
            EXPECT_NE(result.out.find(c.path), std::string::npos) << result.out;
        }
    }
}

}  // namespace
