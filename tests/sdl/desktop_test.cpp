// Start-ups as the desktop makes them: no terminal on any standard stream,
// no key script, the window. Run on a virtual X server (xvfb-run), typed
// into with xdotool; the trace says what the screen shows, and a file
// stands in for the message box.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

const char* const usage_first_line = "+++ KELDAR +++";
// Wait prefixes are matched against the start of a trace line, so the position and colour numbers
// are part of what must agree.
const char* const load_prompt = "text 31 172 14 Enter filename [.VOC] or ENTER to abort : ";

// A file not made yet gives no lines, just as an empty one does. The text is read while the
// program may still be writing it, so the last line can be a part of one.
std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    if (!fs::exists(file)) return lines;
    std::istringstream text(read_text(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Waits until `file` holds `count` lines that begin with `prefix`.
bool wait_for_lines(const fs::path& file, const std::string& prefix, int count, child_process& child) {
    // 600 tries 50 ms apart give the program at least 30 seconds.
    for (int tries = 0; tries < 600; ++tries) {
        // The file is read anew from its start, so `count` is a total for the whole run, not the
        // number of lines since the last call.
        const std::vector<std::string> lines = lines_of(file);
        // At least `count`, not exactly: the screen may have been drawn again between two looks.
        if (std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }) >=
            count)
            return true;
        // Tested after the lines are counted, so a program that has already ended still passes
        // when its trace held enough of them at that look.
        if (!child.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Keys as xdotool names them, typed into keldar's window.
void type_into_window(const std::string& keys) {
    // The search waits for the window to appear, and the focus comes before the keys because they
    // go to whichever window has it. `keys` stands unquoted so that the shell splits it: "h e l l
    // o Return" becomes six key presses, 30 ms apart.
    const std::string command = "id=$(xdotool search --sync --class '^keldar$' | tail -n 1) && "
                                "xdotool windowfocus --sync \"$id\" && xdotool key --delay 30 " +
                                keys;
    // A failed ASSERT returns from this function only, so the caller goes on to its next step.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What the folder is like.
enum class folder_kind {
    plain,
    held_by_another_editor,  // its lock taken, as a running editor holds it
    read_only_recording,     // LOCKED.VOC without write bits
    without_write_bits,      // the folder itself
    not_writable_for_user,   // root's, and the run is an ordinary user's
};

// Steps run in order, and each waits for its line before it types, so no key is sent ahead of the
// screen it is meant for.
struct step {
    std::string wait_for;  // a trace line's beginning, seen once more than before
    std::string keys;      // then typed; empty: SIGTERM, which ends it as Q does
};

// The defaults let a case name only what sets it apart. Designated initializers must keep the
// order in which the fields are declared here.
struct desktop_case {
    const char* what;
    std::vector<std::string> args;
    folder_kind folder = folder_kind::plain;
    std::map<std::string, std::string> env{};  // over the desktop's
    std::vector<step> steps{};                 // none: it ends by itself
    // Left empty, the place of the working copy is not checked.
    std::string working_copy_in{};  // where KDSUB.VOC is at the last step, below the case's folder
    int status = 0;
    std::string box{};     // the message box's text begins so; empty: no box
    // Left empty, it is found in any output, so the case makes no demand on it.
    std::string out{};     // standard output holds this
    bool terminal = false;  // run on a terminal (script), not from the desktop
};

TEST(Desktop, StartUpsWithoutATerminal) {
    temp_dir scratch;
    // An ordinary user's run has to pass through this folder to reach the case's own, so others
    // need to read and search it.
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    // The folders' own absolute names, as the status line gives them.
    const std::string work = (scratch / "case" / "work").string();
    const std::string not_writable = "text 10 340 7 Working in ";
    // `work` is absolute and is appended whole to the state folder. With scratch at /tmp/x, the
    // working copy is expected below home in .local/state/keldar/tmp/x/case/work.
    const desktop_case cases[] = {
        {.what = "no file: the Load prompt in the home folder, Enter, then L there",
         .args = {},
         .steps = {{load_prompt, "Return"}, {"title KELDAR", "r l"}, {load_prompt, "h e l l o Return"},
                   {"text 150 25 14 HELLO.VOC", "q"}},
         .working_copy_in = "home"},
        {.what = "a read-only recording opens",
         .args = {"LOCKED.VOC"},
         .folder = folder_kind::read_only_recording,
         .steps = {{"text 150 25 14 LOCKED.VOC", ""}},
         .working_copy_in = "work"},
        {.what = "another editor in the folder",
         .args = {"HELLO.VOC"},
         .folder = folder_kind::held_by_another_editor,
         .status = 1,
         .box = "another editor is working in this folder\n"},
        {.what = "a missing file",
         .args = {"nope"},
         .status = 1,
         .box = "Could not find NOPE\nEnter the correct full name again.\n",
         .out = "\n\rCould not find NOPE\n\rEnter the correct full name again.\n\r"},
        {.what = "no display: the graphics error",
         .args = {"HELLO.VOC"},
         .env = {{"DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}},
         .status = 1,
         .box = "Graphics error: ",
         .out = "Must have EGA/VGA Graphics Card with monitor!\n\r"},
        {.what = "a folder the user cannot write: one of its own in the state folder",
         .args = {"HELLO.VOC"},
         .folder = folder_kind::not_writable_for_user,
         .steps = {{not_writable + "~/.local/state/keldar" + work + ": " + work + " cannot be written.", ""}},
         .working_copy_in = "home/.local/state/keldar" + work},
        {.what = "a folder the user cannot write, with XDG_STATE_HOME",
         .args = {"HELLO.VOC"},
         .folder = folder_kind::not_writable_for_user,
         .env = {{"XDG_STATE_HOME", (scratch / "case" / "state").string()}},
         .steps = {{not_writable + (scratch / "case" / "state").string() + "/keldar" + work + ": " + work +
                        " cannot be written.",
                    ""}},
         .working_copy_in = "state/keldar" + work},
        // Root may write it all the same.
        {.what = "root in a folder without write bits works there",
         .args = {"HELLO.VOC"},
         .folder = folder_kind::without_write_bits,
         .steps = {{"text 150 25 14 HELLO.VOC", ""}},
         .working_copy_in = "work"},
        {.what = "from a terminal: the usage text, no box",
         .args = {},
         .status = 1,
         .out = usage_first_line,
         .terminal = true},
        {.what = "a key script: no box",
         .args = {"nope"},
         .env = {{"KELDAR_KEYS", "Q"}},
         .status = 1,
         .out = "\n\rCould not find NOPE\n\rEnter the correct full name again.\n\r"},
    };
    for (const desktop_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratch / "case";
        // Every case uses the same path, since `work` and the expected lines were built from it
        // before the loop; what the case before left must go first.
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "work");
        // Set outright, because the umask may have narrowed what create_directories gave.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        // The case that names no file is expected to work in the home folder, so its recording
        // must be there for the Load prompt to find.
        fs::copy_file(sample_voc(), (c.args.empty() ? dir / "home" : dir / "work") / "HELLO.VOC");
        const fs::path trace = dir / "trace.txt";
        const fs::path box = dir / "box.txt";
        // Made beforehand so that it can be handed to the ordinary user below, who must be able to
        // write it.
        write_bytes(trace, {});

        const bool as_nobody = c.folder == folder_kind::not_writable_for_user;
        if (as_nobody) {
            // The state folder is made below home by the run itself, so home must belong to that
            // user, while the work folder stays root's.
            give_to_nobody(dir / "home");
            give_to_nobody(trace);
            // The box's stand-in may be made by that user.
            fs::permissions(dir, fs::perms::all);
        }
        if (c.folder == folder_kind::read_only_recording) {
            fs::copy_file(sample_voc(), dir / "work" / "LOCKED.VOC");
            fs::permissions(dir / "work" / "LOCKED.VOC",
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        // The write bits go only after the recordings are in place.
        if (c.folder == folder_kind::without_write_bits)
            fs::permissions(dir / "work", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
        // Opened for each case but locked for one. An flock lock belongs to this open file, so the
        // editor's own open of the folder meets it as another holder's. O_CLOEXEC keeps the child
        // from inheriting it, and it must stay open until the child has ended.
        const int held = ::open((dir / "work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        if (c.folder == folder_kind::held_by_another_editor) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }

        child_options options;
        options.dir = dir / "work";
        if (c.terminal) {
            // script runs the program on a terminal of its own, copies what it prints to standard
            // output and, with -e, returns its status. The case's arguments are appended after
            // /dev/null, where script and not the program would get them, so a terminal case must
            // have none.
            options.argv = {"/usr/bin/script", "-qec", KELDAR_EXE, "/dev/null"};
        } else if (as_nobody) {
            options.argv = keldar_as_nobody({});
        } else {
            options.argv = {KELDAR_EXE};
        }
        options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
        // A value from the tester's own environment would move the state folder away from the
        // case's home.
        options.unset = {"XDG_STATE_HOME"};
        options.env = {{"HOME", (dir / "home").string()},
                       {"KELDAR_TRACE", trace.string()},
                       {"KELDAR_MESSAGE_BOX_FILE", box.string()},
                       {"SDL_AUDIODRIVER", "dummy"}};
        // Applied last, so that a case's value replaces the one set above.
        for (const auto& [name, value] : c.env) options.env[name] = value;

        child_process child(options);
        // How often each prefix has been waited for. The first case waits for the Load prompt at
        // its first and third steps, so the third asks for two such lines and is not satisfied by
        // the old one.
        std::map<std::string, int> seen;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const step& s = c.steps[i];
            ASSERT_TRUE(wait_for_lines(trace, s.wait_for, ++seen[s.wait_for], child)) << "never saw: " << s.wait_for;
            // Looked for before the last step's keys or signal, since a clean end removes the
            // working copy.
            if (i + 1 == c.steps.size() && !c.working_copy_in.empty()) {
                EXPECT_TRUE(fs::exists(dir / c.working_copy_in / "KDSUB.VOC")) << c.working_copy_in;
            }
            if (s.keys.empty())
                ::kill(child.pid(), SIGTERM);
            else
                type_into_window(s.keys);
        }
        const child_result ended = child.wait(60);
        ::close(held);
        // A run ended by SIGTERM must also give status 0, as it does after Q.
        EXPECT_EQ(ended.status, c.status) << ended.out << ended.err;
        if (c.box.empty())
            EXPECT_FALSE(fs::exists(box)) << read_text(box);
        else
            EXPECT_TRUE(read_text(box).starts_with(c.box)) << read_text(box);
        EXPECT_NE(ended.out.find(c.out), std::string::npos) << ended.out;
        // The whole case folder is searched, so a working copy left in home or in a state folder
        // is found as well.
        if (c.status == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(dir))
                EXPECT_NE(entry.path().filename(), "KDSUB.VOC") << entry.path();
        }
        // Read again after the end, when the trace is complete.
        const std::vector<std::string> shown = lines_of(trace);
        const bool noted = std::any_of(shown.begin(), shown.end(),
                                       [&](const std::string& l) { return l.starts_with(not_writable); });
        // The notice must appear for the ordinary user and for nobody else, so root in a folder
        // without write bits must not get it.
        EXPECT_EQ(noted, as_nobody);
    }
}

}  // namespace
