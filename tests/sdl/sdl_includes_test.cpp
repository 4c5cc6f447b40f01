// tools/check-sdl-includes, run on small source trees.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The include lines below are split into two literals ("#" "include") so
// that the project's own include check does not take this file for one that
// includes SDL.

// A source tree that follows the rule, deleted afterwards.
class source_tree {
public:
    source_tree() {
        char name[] = "/tmp/keldar-includes-XXXXXX";
        root_ = mkdtemp(name);
        add("src/platform/sdl/sdl_display.cpp", "#" "include <SDL.h>\n");
        add("player/main.cpp", "#" "include \"SDL.h\"\n");
        add("tests/sdl/sdl_keys_test.cpp", "#" "include <SDL2/SDL_events.h>\n");
        add("src/main.cpp", "#" "include \"platform/sdl/sdl_display.h\"\n");
        add("src/platform/display.h", "// The window backend uses SDL.\n#include <string>\n");
        add("build-sdl/generated/x.cpp", "#" "include <SDL.h>\n");
    }
    ~source_tree() { fs::remove_all(root_); }

    void add(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }

    // The checker's exit status and what it printed.
    int check(std::string* output) {
        std::string command = std::string(KELDAR_SOURCE_DIR "/tools/check-sdl-includes ") + root_.string();
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) *output += buffer;
        int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    fs::path root_;
};

TEST(SdlIncludes, ATreeThatKeepsSdlInItsPlacePasses) {
    source_tree tree;
    std::string output;
    EXPECT_EQ(tree.check(&output), 0) << output;
}

TEST(SdlIncludes, AnIncludeElsewhereIsNamed) {
    struct offender_case {
        const char* path;
        const char* text;
    };
    const offender_case cases[] = {
        {"src/voice/draw_sound.cpp", "#" "include <SDL.h>\n"},
        {"src/platform/graphics.cpp", "int x;\n  #  include \"SDL_audio.h\"\n"},
        {"src/platform/console.h", "#" "include<SDL2/SDL_keyboard.h>\n"},
        {"tests/platform/console_test.cpp", "#" "include <SDL.h>\n"},
        {"bench/draw_bench.cc", "#" "include <SDL2/SDL.h>\n"},
    };
    for (const offender_case& c : cases) {
        source_tree tree;
        tree.add(c.path, c.text);
        std::string output;
        EXPECT_EQ(tree.check(&output), 1) << c.path;
        EXPECT_NE(output.find(c.path), std::string::npos) << output;
    }
}

}  // namespace
