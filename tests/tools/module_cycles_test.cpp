// tools/check-module-cycles, run on small source trees.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

struct planted_file {
    const char* path;
    const char* text;
};

// One tree and the verdict expected of it; `what` appears in the failure messages to tell the
// cases apart.
struct graph_case {
    const char* what;
    std::vector<planted_file> files;
    // The modules a failing check names; none for a tree that passes.
    std::vector<std::string> named;
};

// Plants just the given files, with no good tree beneath them, so a case must list each file its
// cycle needs. The folder lives until the child has ended, because the result is made before `dir`
// is destroyed.
child_result check(const std::vector<planted_file>& files) {
    temp_dir dir;
    for (const planted_file& file : files) {
        fs::create_directories((dir.path() / file.path).parent_path());
        std::ofstream(dir.path() / file.path) << file.text;
    }
    return run_child(
        {.argv = {KELDAR_SOURCE_DIR "/tools/check-module-cycles", dir.path().string()}, .dir = dir.path()}, 60);
}

TEST(ModuleCycles, ModulesThatIncludeEachOtherAreNamed) {
    // A module is a .cpp and a .h with the same path and stem, named without the ending. The first
    // case would be a cycle from replace through working_copy and dos_path back to replace if the
    // commented include counted. In the second, edit and files include each other as folders, yet
    // no module does. In the pair of sources neither header includes anything, so the cycle
    // appears only once each source is joined with its header. The names beside the file have no
    // folder and must be found from the including file's own.
    const graph_case cases[] = {
        {"a chain, a diamond, own headers and headers from outside",
         {{"src/voice/replace.cpp", "#include \"voice/replace.h\"\n#include \"voice/history.h\"\n"},
          {"src/voice/replace.h", "#include \"voice/working_copy.h\"\n#include <string>\n"},
          {"src/voice/history.cpp", "#include \"voice/history.h\"\n#include \"voice/working_copy.h\"\n"},
          {"src/voice/history.h", ""},
          {"src/voice/working_copy.h", "#include \"names/dos_path.h\"\n#include \"generated/font8x8.h\"\n"},
          {"lib/names/dos_path.cpp", "#include \"names/dos_path.h\"\n"},
          {"lib/names/dos_path.h", "// #include \"voice/replace.h\" is only a comment\n"}},
         {}},
        {"one stem in two folders is two modules",
         {{"src/edit/clip.cpp", "#include \"files/clip.h\"\n"},
          {"src/files/clip.cpp", "#include \"edit/marker.h\"\n"},
          {"src/files/clip.h", ""},
          {"src/edit/marker.h", ""}},
         {}},
        {"a pair, each source with the other's header",
         {{"src/voice/replace.cpp", "#include \"voice/history.h\"\n"},
          {"src/voice/replace.h", ""},
          {"src/voice/history.cpp", "#include \"voice/replace.h\"\n"},
          {"src/voice/history.h", ""}},
         {"src/voice/replace", "src/voice/history"}},
        {"a pair of headers",
         {{"src/edit/marker.h", "#include \"edit/hear.h\"\n"}, {"src/edit/hear.h", "  #  include \"edit/marker.h\"\n"}},
         {"src/edit/marker", "src/edit/hear"}},
        {"a pair by names beside the file",
         {{"src/edit/marker.cpp", "#include \"hear.h\"\n"},
          {"src/edit/hear.cpp", "#include \"marker.h\"\n"},
          {"src/edit/marker.h", ""},
          {"src/edit/hear.h", ""}},
         {"src/edit/marker", "src/edit/hear"}},
        {"three rooms round a cycle",
         {{"src/platform/console/console.cpp", "#include \"platform/display/display.h\"\n"},
          {"src/platform/display/display.cpp", "#include \"platform/dos/dos.h\"\n"},
          {"src/platform/dos/dos.cpp", "#include \"platform/console/console.h\"\n"},
          {"src/platform/console/console.h", ""},
          {"src/platform/display/display.h", ""},
          {"src/platform/dos/dos.h", ""}},
         {"src/platform/console/console", "src/platform/display/display", "src/platform/dos/dos"}},
        {"a cycle of three in a library beside a clean module",
         {{"lib/voc/voice_reader.cpp", "#include \"voc/block_lengths.h\"\n"},
          {"lib/voc/block_lengths.cpp", "#include \"voc/byte_source.h\"\n"},
          {"lib/voc/byte_source.h", "#include \"voc/voice_reader.h\"\n"},
          {"lib/voc/voice_reader.h", ""},
          {"lib/voc/block_lengths.h", ""},
          {"src/voice/conversion.cpp", "#include \"voc/voice_reader.h\"\n"}},
         {"lib/voc/voice_reader", "lib/voc/block_lengths", "lib/voc/byte_source"}},
    };
    for (const graph_case& c : cases) {
        const child_result result = check(c.files);
        // A case that names no modules is one that must pass, so the expected status follows from
        // the list alone.
        EXPECT_EQ(result.status, c.named.empty() ? 0 : 1) << c.what << "\n" << result.out << result.err;
        // The arrow after the name asks for the module as the start of an include in the report.
        // It also keeps a longer name with the same beginning from matching.
        for (const std::string& module : c.named)
            EXPECT_NE(result.out.find(module + " ->"), std::string::npos) << c.what << ": " << module << "\n"
                                                                          << result.out;
        // conversion includes a module of the library's cycle, but nothing includes conversion, so
        // it is not on the cycle and must stay out of the report. Only that case plants it; for
        // the other failing ones this holds by itself.
        if (!c.named.empty()) {
            EXPECT_EQ(result.out.find("src/voice/conversion"), std::string::npos) << c.what << "\n" << result.out;
        }
    }
}

// Each include that closes the cycle is named where it is.
TEST(ModuleCycles, TheIncludesRoundTheCycleAreNamedByFileAndLine) {
    // The cycle runs from replace.cpp to history.h and back to replace.h, which is the same module
    // as replace.cpp. Each include stands on the second line behind a line of another kind, so a
    // count that starts at 0, or that skips lines without a quoted include, gives a wrong number.
    const child_result result = check({{"src/voice/replace.cpp", "#include <cstdio>\n#include \"voice/history.h\"\n"},
                                       {"src/voice/history.h", "#pragma once\n#include \"voice/replace.h\"\n"},
                                       {"src/voice/replace.h", ""}});
    EXPECT_EQ(result.status, 1) << result.out;
    // The included file is expected with its full path in the tree, not as the shorter name
    // written in the include.
    EXPECT_NE(result.out.find("src/voice/replace.cpp:2 includes src/voice/history.h"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("src/voice/history.h:2 includes src/voice/replace.h"), std::string::npos) << result.out;
}

}  // namespace
