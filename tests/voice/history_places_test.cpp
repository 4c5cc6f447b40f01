// Where the folder's private folder KDUNDO.$$$ cannot take the work, it is
// kept in the state folder's KDKEPT.$$$ and the status line says so; where
// neither can, the status line says that too and the next start leaves the
// dead editor's working copy alone. A kept recording whose record this
// version cannot read is never deleted.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run.h"

namespace {

// Relative to the case's own folder. The cases spoil it, or snapshot it with contents_of, to show
// that a run left it as it was.
constexpr const char* FOLDER = "KDUNDO.$$$";

// The two recordings differ in content and length, so a saved file tells which of them it came
// from.
const bytes original = make_voc(numbered_samples(3000, 7));
const bytes other = make_voc(numbered_samples(1200, 5), 131);

// The expected bytes come from the program itself: the same keys in a fresh folder that holds
// IN.VOC alone, then a save. Keys that load another file have nothing to find here.
bytes made(const std::string& keys) {
    temp_dir dir;
    write_bytes(dir / "IN.VOC", original);
    run_keldar(dir.path(), {.args = {"IN"}, .keys = keys + "SOUT{ENTER}Q"});
    return read_bytes(dir / "OUT.VOC");
}

// Every file under `folder` with what it holds.
std::map<std::string, bytes> contents_of(const fs::path& folder) {
    // Keyed by the path relative to `folder`, so two snapshots are equal when the same files hold
    // the same bytes. Empty folders, owners and permissions do not show in it.
    std::map<std::string, bytes> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) contents[fs::relative(entry.path(), folder).string()] = read_bytes(entry.path());
    return contents;
}

// A private folder KDUNDO.$$$ in `dir`, marked, with one kept recording (a
// reverse of IN.VOC).
void make_private_folder_with_kept_work(const fs::path& dir) {
    write_bytes(dir / "IN.VOC", original);
    write_bytes(dir / "OTHER.VOC", other);
    // The key script ends after the R without a Q, hence status 3. That end leaves the change
    // unsaved, and it is kept as REC1.
    ASSERT_EQ(run_keldar(dir, {.args = {"IN"}, .keys = "R"}).status, 3);
    ASSERT_TRUE(fs::exists(dir / FOLDER / "REC1" / "WORK.VOC"));
    // Kept there: it is no dead editor's any more.
    fs::remove(dir / "KDSUB.VOC");
}

// A tmpfs mounted on `folder` while alive, filled to the last byte after
// `before` put its files there.
class full_disk_on {
public:
    // Mounting needs root. Where it fails the constructor throws, and the destructor, which then
    // does not run, has no mount to take off.
    explicit full_disk_on(const fs::path& folder) : folder_(folder) {
        if (::mount("keldar-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            throw std::runtime_error("cannot mount a tmpfs on " + folder.string());
    }
    // MNT_DETACH takes the mount out of the tree at once, even if some process still has a file
    // open on it; a plain unmount would fail as busy.
    ~full_disk_on() { ::umount2(folder_.c_str(), MNT_DETACH); }
    void fill() {
        // The loop has no bound of its own: it ends when write_bytes throws for want of room. At
        // 64k that comes after at most sixteen files of 4096 bytes, fewer by what the mark takes.
        for (int i = 0;; ++i) {
            try {
                write_bytes(folder_ / ("FILL" + std::to_string(i)), bytes(4096, 0));
            } catch (const std::runtime_error&) {
                return;
            }
        }
    }

private:
    fs::path folder_;
};

// keldar as NOBODY in `dir`, with a state folder of NOBODY's own, leaving
// the owners in `dir` as the case set them.
run_result run_as_nobody(const fs::path& dir, const fs::path& state, run_options options) {
    // The command that switches user becomes the program, and the rest of it, with keldar's own
    // arguments, becomes the argument list.
    const std::vector<std::string> command = keldar_as_nobody(options.args);
    options.program = command.front();
    options.args.assign(command.begin() + 1, command.end());
    // try_emplace leaves a value that the case has already set, which the cases about the note's
    // wording rely on.
    options.env.try_emplace("XDG_STATE_HOME", state.string());
    return run_keldar(dir, options);
}

TEST(WorkKeptElsewhere, WhereKDUNDOCannotBeWrittenTheStateFolderKeepsItAndSaysSo) {
    struct unusable_case {
        std::string label;
        // Permissions and owners do not stop root, so those cases run as NOBODY. A full disk
        // refuses root as well.
        bool as_root;
        // Makes the marked KDUNDO.$$$ unusable; the kept recording inside stays.
        void (*spoil)(const fs::path& dir);
    };
    const unusable_case cases[] = {
        {"read-only", false, [](const fs::path& dir) { fs::permissions(dir / FOLDER, fs::perms::owner_read | fs::perms::owner_exec); }},
        {"another user's", false,
         [](const fs::path& dir) {
             // lchown changes a link itself, not what it points to. The folder follows its
             // contents, so everything in it ends as root's.
             for (const auto& entry : fs::recursive_directory_iterator(dir / FOLDER))
                 ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
             ASSERT_EQ(::lchown((dir / FOLDER).c_str(), 0, 0), 0);
         }},
        {"full", true, nullptr},
    };
    for (const unusable_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir, state;
        make_private_folder_with_kept_work(dir.path());
        // The player writes its process number under another name and renames the file, so PLAYING
        // never exists without the number in it. exec keeps that number for the sleep, so killing
        // it ends the sleep itself.
        const fs::path player = stand_in_player(dir / "bin", "echo $$ > PLAYING.NEW; mv PLAYING.NEW PLAYING\nexec sleep 60\n");
        // Declared after `dir` and so destroyed before it: the mount is gone by the time the
        // folder under it is cleared.
        std::unique_ptr<full_disk_on> disk;
        if (!c.as_root) {
            give_to_nobody(dir.path());
            give_to_nobody(state.path());
            c.spoil(dir.path());
        } else {
            // The kept work moves aside; the mark goes onto the full disk.
            fs::rename(dir / FOLDER, dir / "ASIDE");
            fs::create_directory(dir / FOLDER);
            disk = std::make_unique<full_disk_on>(dir / FOLDER);
            // This must come before fill(), which leaves no room for the mark.
            fs::copy_file(dir / "ASIDE" / "KELDAR.MRK", dir / FOLDER / "KELDAR.MRK");
            disk->fill();
        }
        // Taken once the folder is spoilt and before the editor starts; both the killed run and
        // the one after it are held against this.
        const std::map<std::string, bytes> untouched = contents_of(dir / FOLDER);

        // Two changes, then killed while it plays.
        const fs::path trace = state / "TRACE";
        child_options options{.argv = c.as_root ? std::vector<std::string>{KELDAR_EXE, "OTHER"} : keldar_as_nobody({"OTHER"}),
                              .dir = dir.path()};
        // F40 and R are the two changes and H starts the player, which is found first on PATH.
        // PLAYING therefore appears only after both changes are made.
        options.env = {{"KELDAR_VIDEO", "headless"},
                       {"KELDAR_KEYS", "F40{ENTER}RH"},
                       {"KELDAR_TRACE", trace.string()},
                       {"PATH", player.string() + ":/usr/bin:/bin"},
                       {"XDG_STATE_HOME", state.path().string()}};
        {
            child_process editor(options);
            ASSERT_TRUE(wait_for_file(dir / "PLAYING", editor));
            ::kill(editor.pid(), SIGKILL);
            // SIGKILL gives the editor no chance to tidy up or keep anything at its end, so
            // whatever the next run finds was written while it still ran.
            EXPECT_EQ(editor.wait(60).signal, SIGKILL);
            ::kill(std::stoi(read_text(dir / "PLAYING")), SIGKILL);
            fs::remove(dir / "PLAYING");
        }
        // Two changes were made, but the note is expected once, and no line may say that undo was
        // lost.
        int notes = 0, losses = 0;
        std::istringstream lines(read_text(trace));
        for (std::string line; std::getline(lines, line);) {
            notes += line.starts_with("text 10 340 7 Work kept in ") && line.ends_with(": KDUNDO.$$$ cannot be written.");
            losses += line.starts_with("text 10 340 7 Undo lost");
        }
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(losses, 0);
        EXPECT_EQ(contents_of(dir / FOLDER), untouched);

        // Both kinds of run get the same state folder as the killed editor, since that is where
        // the next start has to find the work.
        const auto run = [&](const std::string& file, const std::string& keys) {
            run_options options{.args = {file}, .keys = keys, .env = {{"XDG_STATE_HOME", state.path().string()}}};
            return c.as_root ? run_keldar(dir.path(), options) : run_as_nobody(dir.path(), state.path(), options);
        };
        // Ctrl+R brings the work back and saves it as OUT.VOC; Ctrl+Z takes one step back, saved
        // as U.VOC.
        const run_result next = run("OTHER", "{#18}SOUT{ENTER}{#26}SU{ENTER}Q");
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.trace_with("text 10 340 14 Unsaved OTHER.VOC of ").size(), 1u);
        // R was the last change before the kill, so the work is the reverse of the step before it.
        // This holds only if the history was kept along with the work.
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), reversed(read_bytes(dir / "U.VOC")));
        EXPECT_EQ(contents_of(dir / FOLDER), untouched);
    }
}

TEST(WorkKeptElsewhere, TheNoteNamesTheStateFolderAsTheUserKnowsItAndFitsTheLine) {
    temp_dir home, long_state;
    // One component of 60 characters makes the path too long for the status line.
    const fs::path deep = long_state / std::string(60, 's');
    fs::create_directories(deep);
    give_to_nobody(home.path());
    give_to_nobody(long_state.path());
    struct note_case {
        std::map<std::string, std::string> env;
        std::string said;
    };
    // The first note has 13 characters before the path, 33 of path and 31 after it, 77 in all, and
    // fits whole. The second keeps 33 characters of its path and adds the ~, which makes 13 + 33 +
    // 1 + 31 = 78.
    const note_case cases[] = {
        {{{"HOME", home.path().string()}, {"XDG_STATE_HOME", ""}},
         "Work kept in ~/.local/state/keldar/KDKEPT.$$$/: KDUNDO.$$$ cannot be written."},
        // Shortened as a long name is, to the status line's 78 columns.
        {{{"XDG_STATE_HOME", deep.string()}},
         "Work kept in " + deep.string().substr(0, 33) + "~: KDUNDO.$$$ cannot be written."},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.said);
        temp_dir dir;
        write_bytes(dir / "IN.VOC", original);
        // Another user's, which NOBODY cannot even read.
        fs::create_directory(dir / FOLDER);
        fs::permissions(dir / FOLDER, fs::perms::owner_all);
        give_to_nobody(dir.path());
        // Done after give_to_nobody, so that the folder ends as root's whatever that call did to
        // it.
        ASSERT_EQ(::lchown((dir / FOLDER).c_str(), 0, 0), 0);
        const run_result run = run_as_nobody(dir.path(), long_state.path(), {.args = {"IN"}, .keys = "RQ", .env = c.env});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.trace_with("text 10 340 7 " + c.said).size(), 1u);
    }
}

TEST(WorkKeptElsewhere, WhereNeitherCanBeWrittenTheNextStartLeavesTheWorkingCopyAlone) {
    temp_dir dir, state;
    write_bytes(dir / "IN.VOC", original);
    make_private_folder_with_kept_work(dir.path());
    give_to_nobody(dir.path());
    // NOBODY can still list and enter the folder but cannot create anything in it.
    fs::permissions(dir / FOLDER, fs::perms::owner_read | fs::perms::owner_exec);
    // A state folder NOBODY may not write.
    const run_result changed =
        run_as_nobody(dir.path(), state.path(), {.args = {"IN"}, .keys = "RF40{ENTER}"});
    EXPECT_EQ(changed.status, 3) << changed.err;
    EXPECT_EQ(changed.trace_with("text 10 340 7 Unsaved work cannot be kept: save it with S").size(), 1u);
    // With nowhere to keep the work, the working copy is all that holds it, and it must have both
    // changes in it.
    const bytes left = read_bytes(dir / "KDSUB.VOC");
    EXPECT_EQ(left, made("RF40{ENTER}"));

    const run_result next = run_as_nobody(dir.path(), state.path(), {.args = {"IN"}, .keys = "Q"});
    // The start is refused, since going on would mean making a new working copy over the one left
    // behind.
    EXPECT_EQ(next.status, 1);
    EXPECT_NE(next.err.find("KDSUB.VOC may hold unsaved work of an editor that ended"), std::string::npos) << next.err;
    EXPECT_EQ(read_bytes(dir / "KDSUB.VOC"), left);
}

TEST(KeptRecords, ARecordThisVersionCannotReadKeepsItsFolderAndSaysSo) {
    struct record_case {
        std::string label;
        // Takes the record by value, changes that copy and returns it; the test writes the result
        // back.
        std::string (*changed)(std::string record);
        bool read;  // brought back as this version's
    };
    // Each case alters RECORD alone. The recording beside it stays whole, so the outcome depends
    // on how the record is read.
    const record_case cases[] = {
        {"of the version before", [](std::string r) {
             // Its first line gave the version; it had no folder or replaced step.
             r.replace(0, r.find("\nname\t"), "KELDAR kept recording 1");
             for (const char* field : {"\nfolder\t", "\nreplaced\t"}) {
                 const std::size_t at = r.find(field);
                 // `at` is the line end before the field, so the search for the next one starts a
                 // character later. In "a\nfolder\tX\nb" `at` is 1 and the next line end is at 10:
                 // nine characters go, leaving "a\nb".
                 r.erase(at, r.find('\n', at + 1) - at);
             }
             return r;
         }, true},
        {"of a later version", [](std::string r) { return r.replace(r.find("version\t2"), 9, "version\t3"); }, false},
        {"cut short", [](std::string r) { return r.substr(0, r.size() - 4); }, false},
        {"with CRLF line ends", [](std::string r) {
             std::string crlf;
             for (char ch : r) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
             return crlf;
         }, false},
    };
    for (const record_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        make_private_folder_with_kept_work(dir.path());
        const fs::path record = dir / FOLDER / "REC1" / "RECORD";
        const std::string text = c.changed(read_text(record));
        write_bytes(record, bytes(text.begin(), text.end()));
        // Taken after the record was altered, so the comparison below shows that the altered
        // record itself was left alone.
        const std::map<std::string, bytes> kept = contents_of(dir / FOLDER);

        // The R after the save gives this run a change of its own, so the comparison also shows
        // that its history leaves nothing behind in the folder.
        const run_result run = run_keldar(dir.path(), {.args = {"OTHER"}, .keys = "{#18}SOUT{ENTER}RQ"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string note = "text 10 340 14 kept work of another version in KDUNDO.$$$/REC1: left as it is";
        EXPECT_EQ(run.trace_with(note).size(), c.read ? 0u : 1u);
        EXPECT_EQ(run.bells(), c.read ? 0 : 1);
        if (c.read) {
            EXPECT_EQ(read_bytes(dir / "OUT.VOC"), made("R"));
            // REC1 was all that the folder kept, so once it is brought back and the run quits, the
            // folder goes too.
            EXPECT_FALSE(fs::exists(dir / FOLDER));
            continue;
        }
        // Ctrl+R had nothing it could bring back, so what was saved is the recording the run
        // opened.
        EXPECT_EQ(read_bytes(dir / "OUT.VOC"), other);
        EXPECT_EQ(contents_of(dir / FOLDER), kept);
        // Still there at the start after.
        EXPECT_EQ(run_keldar(dir.path(), {.args = {"OTHER"}, .keys = "Q"}).trace_with(note).size(), 1u);
    }
}

}  // namespace
