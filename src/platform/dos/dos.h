// DOS file, directory and process services on a Linux file system.
//
// The program speaks DOS names: upper case, "\" as separator, code page 437.
// Opening, testing, deleting, renaming or copying an existing file resolves
// each path component case-insensitively against its directory, by the
// rules of names::resolve_dos_path; a name that matches nothing is used as
// given, so a new file gets the spelling the program or the user gave.
//
// Calls whose names clash with the C library live in namespace dos; the
// others carry their DOS names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The Linux path a DOS name stands for: its linux_name, resolved as
// described above.
std::string resolve_path(const char* dos_name);

// Names cross to Linux here: the program's names are code page 437, as
// typed and shown, and Linux names are UTF-8.
// The Linux spelling of a DOS name: each code as the character it shows.
std::string linux_name(std::string_view dos_name);
// A Linux name as the screen can show it: each character as its code, and
// "?" for one that code page 437 lacks or a byte that is not UTF-8.
std::string shown_name(std::string_view linux_name);
// shown_name, for a name the program goes on to use (the command line's):
// where the two differ, the DOS name is remembered as standing for this
// Linux name, so that it finds that file again.
std::string name_from_linux(std::string_view linux_name);

// The folder the names the user gives are taken from when it is not the
// current one, where the editor keeps its own files: a batch's run works in
// a scratch folder of its own. A Linux path; empty for the current folder.
void take_users_names_from(const std::string& folder);
// A name the user gave, the command line's or one typed, as the program
// opens it: a relative one is taken from that folder.
std::string users_name(const std::string& name);

// fopen through name resolution. Modes as in C ("rb+", "wb+", ...). A
// read-only file is not opened for writing or update (errno EACCES).
FILE* fopen(const char* name, const char* mode);
// What create_own_file does with a read-only file of the name it is given.
enum class read_only_file { replaced, kept };
// A new file of the program's own (the clip or the scratch file), opened
// "wb+". Whatever had that name is removed first, so that a link of either
// kind is replaced and never written through, and the file gets the
// permissions of a new one (0666 less the umask). With read_only_file::kept
// a read-only file of that name stays, and the result is nullptr with
// errno EACCES; nullptr too when the name cannot be made (a directory).
// A scratch name ("*.$$$") marks the file as this process's, for
// remove_own_leftovers.
FILE* create_own_file(const char* name, read_only_file read_only);
// True when `name` is a regular file (not a link) that is read-only: the
// file create_own_file keeps with read_only_file::kept.
bool is_read_only(const char* name);
// True when `name` is a folder.
bool is_folder(const char* name);
// fclose; also deletes a file made by dos::tmpfile.
int fclose(FILE* stream);

// The file-status record: only the size is used.
struct file_status {
    int32_t st_size;
};
// 0 and *status filled, or -1.
int stat(const char* name, file_status* status);

// 0 or -1.
int unlink(const char* name);
// The renames, copies and moves below give a file under a scratch name the
// mark of this process's scratch files, and take it from a file under any
// other name.
// As on DOS: fails (-1) when the target exists, 0 on success.
int rename(const char* from, const char* to);
// Renames over an existing target in one atomic step; 0 or -1.
int replace_file(const char* from, const char* to);
// Whether save_file may replace a file that already has the name.
enum class existing_file { replaced, refused };
enum class save_result {
    saved,            // `to` holds the recording, on the disk; `from` is gone
    failed,           // nothing changed: `to` and `from` are as they were
    saved_unflushed,  // saved, but the folder's new entry could not be flushed
};
// Saves the file `from` (the working copy, the clip) under the user's name
// `to`, in one step: until the rename that puts the new file under the name
// nothing of an old file there changes, and both the new file (before that
// rename) and its folder (after it) are flushed to the disk.
// - A name that is a symbolic link is saved through: the link stays and the
//   file it leads to receives the recording, also when it does not exist yet.
// - A replaced file keeps its mode, its owner and group where the process
//   may set them, and its extended attributes (ACLs among them); other hard
//   links of it keep what they had. A new file gets 0666 less the umask.
// - Where `from` cannot be renamed to the name (another file system), its
//   bytes are first copied beside the name under a private one, a marked
//   scratch file that remove_own_leftovers finds if the save is cut short.
// - The saved file carries no mark of ours, whatever its name.
// A read-only file of the name is refused (EACCES), as is a folder (EISDIR)
// and, with existing_file::refused, any file there (EEXIST).
save_result save_file(const char* from, const char* to, existing_file existing);
// A byte copy of `from` written under a temporary name beside `to` and then
// renamed over it, so `to` is never half-written, a link named `to` is
// replaced rather than written through, and `to` gets the permissions of a
// new file (0666 less the umask) whatever it had. The copy stops at the
// size `from` had when it was opened. No command interpreter is involved.
// 0 or -1 (and then `to` is as it was).
int copy_file(const char* from, const char* to);
// True when both names reach the same file: the same existing file, or the
// same path for names that do not exist yet.
bool same_file(const char* a, const char* b);
// The first of `others` that same_file finds `name` reaches, or -1; `name`
// is looked up once.
int same_file_among(const char* name, const std::vector<const char*>& others);
// Renames a regular file that dos::unlink would delete (not read-only) to a
// new name, as rename does: keeping what would otherwise go. 0 or -1.
int move_file(const char* from, const char* to);

// Durability. A change survives a power cut only once it is on the disk:
// flush_file flushes a file's contents and size (fsync), flush_folder_of the
// folder that holds `name`, so that the names made, renamed or removed in it
// since are there too. 0 or -1.
int flush_file(const char* name);
int flush_folder_of(const char* name);
// For a run whose own files go with its folder (a batch's): from here on
// nothing is flushed as it is made and every flush succeeds at once, while
// save_file notes each file it saves, for whoever flushes them and their
// folders later.
void defer_flushes();
// Those files, absolute, each once, in the order of their first save.
const std::vector<std::string>& deferred_flushes();
// A second name for an existing regular file (a hard link), so that keeping
// a file under another name never leaves a moment without the first. Fails
// (-1) when `to` exists or the file system has no hard links.
int link_file(const char* from, const char* to);
// `contents` as the whole of the file `name`, all or nothing even across a
// power cut: written under a temporary name beside it, flushed, renamed
// over it, and the folder flushed. 0 or -1 (and then `name` is as it was).
int write_whole_file(const char* name, const std::string& contents);

// A new folder that only the user may enter. 0, or -1 when it cannot be
// made (a file or folder of that name exists, among other reasons).
int mkdir(const char* name);
// Removes the folder and everything in it, or the file or link of that
// name, never what a link inside points to. 0, or -1 when something of it
// is left.
int remove_folder(const char* name);

// A new file "TMP<n>.$$$" in the current directory, created exclusively,
// marked as this process's, opened "wb+", and deleted by dos::fclose.
// nullptr when none can be made.
FILE* tmpfile();

// The lock file of a folder that cannot be locked itself.
constexpr const char* FOLDER_LOCK_FILE = "KDLOCK.$$$";
enum class folder_lock {
    held,            // this process holds the folder until it ends
    held_elsewhere,  // another editor works in it
    impossible,      // neither lock can be had (errno says why)
};
// Takes this process's hold on the current folder, kept until the process
// ends and not passed on to the programs it starts. The folder itself is
// locked (flock), which the kernel lets go of even after SIGKILL. Where that
// cannot be done for any reason but another editor (a folder we may not
// read, a file system without flock), FOLDER_LOCK_FILE is made in it with
// O_EXCL, holding our process id and host; it goes when the process ends,
// and a lock file whose process is gone from this host is taken over. Each
// kind of holder also looks for the other, so two editors never both work
// in one folder. When another editor's lock file is what keeps us out,
// *holder says whose it is ("process 123 on HOST, by its lock file
// KDLOCK.$$$"); otherwise it is left empty.
folder_lock lock_current_folder(std::string* holder);
// Deletes what runs that ended too early (a kill, a crash) left under the
// program's scratch names ("*.$$$": the scratch file, the pass file, the
// windows' "TMP<n>.$$$", the copies' "COPYxxxxxx.$$$"), in the current
// folder and in its private folders: each file marked as made under that
// name by a process that is gone, and, where the file system keeps no
// marks, a window's file that holds a screen area in getimage's layout and
// nothing else. A copy that a save into another folder left there goes
// too, once the run that saved is gone. Any other file of such a name is
// the user's and stays, and so does a live process's. Only for a process
// that holds the folder's lock.
void remove_own_leftovers();

// Output to standard output, like printf; BEL bytes count as bells.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whole seconds; real with a window, recorded and instant headless.
void sleep(unsigned seconds);

// gcvt as DOS had it: `digits` significant digits, %g style (trailing zeros
// and a trailing point dropped: 1, 10, 0.5, 2.5, 1e-05).
char* gcvt(double value, int digits, char* buffer);

}  // namespace dos

// --- Directory search ---

constexpr int FA_RDONLY = 0x01;
constexpr int FA_HIDDEN = 0x02;
constexpr int FA_SYSTEM = 0x04;
constexpr int FA_LABEL = 0x08;
constexpr int FA_DIREC = 0x10;
constexpr int FA_ARCH = 0x20;

struct ffblk {
    std::string ff_name;  // as stored on disk, in code page 437 (see shown_name); may be longer than 8.3
    int ff_attrib = 0;
    int32_t ff_fsize = 0;
    // Search state: the sorted matches and the next one to hand out.
    std::vector<ffblk> pending;
    std::size_t next = 0;
};
// DOS wildcard rules: name and extension matched separately, "*" fills the
// rest of its part, "?" matches one character or none at the end;
// case-insensitive; entries whose attributes the mask does not admit are
// left out (ordinary files always match); names sorted. "." and ".." are
// delivered like DOS did for a subdirectory. 0 on a match, -1 when none.
int findfirst(const char* pathname, ffblk* block, int attrib);
int findnext(ffblk* block);
// The DOS wildcard match of one name against one pattern (no directory part).
bool dos_wildcard_match(const char* pattern, const char* name);

// --- Processes ---

constexpr int P_WAIT = 0;
// Starts `path` found along PATH, then in program_folder() (never in the
// current directory), with exactly the arguments given (arg0 first, ending
// in nullptr), and waits.
// Returns its exit status, or -1 with errno set: ENOMEM, ENOENT, ENOEXEC,
// or whatever else the start failed with. While it waits the display stays
// responsive; Esc pressed in the window stops the child. A child, of this
// call or spawn_reporting, is killed when this program ends in any way.
int spawnlp(int mode, const char* path, const char* arg0, ...);
// The same with the arguments in a vector. With `error_output` the child's
// standard error also comes back there (its last 4 KiB), as well as going
// on to ours as before.
int spawnvp(int mode, const char* path, const std::vector<std::string>& args, std::string* error_output = nullptr);

// A program run while this one goes on, telling it how far it has come: it
// inherits the write end of a pipe as descriptor 3 and finds that number in
// the environment variable the caller names; it writes decimal numbers
// there, one a line. Found and started as spawnlp does; the player plays this way
// while the screen shows where it is.
struct reporting_program {
    int pid = -1;
    int reports = -1;               // the pipe's read end
    std::string unread;             // the start of a line not yet whole
    int errors = -1;                // the read end of its standard error's pipe, -1 for none
    std::string said;               // what it wrote there (the last 4 KiB), as spawnvp keeps it
    std::vector<std::string> args;  // for the trace
};
// Starts it: 0, or -1 with errno as spawnlp sets it.
int spawn_reporting(const char* path, const std::vector<std::string>& args, const char* descriptor_variable,
                    reporting_program* program);
// Waits up to `timeout_ms` for a report or for the program's end, the window
// kept live, and reads what it has reported: the last whole number into
// `*reported`, left as it was when none came. True while it runs; false once
// it has ended, with `*status` its exit status.
bool reporting_program_runs(reporting_program* program, int timeout_ms, int64_t* reported, int* status);
// Stops it (SIGTERM, SIGKILL should it linger) and returns its exit status.
int stop_reporting_program(reporting_program* program);

// --- Strings ---

// Letters whose capital code page 437 also holds are upper-cased ("käse"
// becomes "KÄSE"); the others stay.
char* strupr(char* text);
// The capital of one code-page-437 letter, as strupr makes it.
uint8_t upper_case_code(uint8_t code);
char* itoa(int value, char* buffer, int radix);
// `name` in at most `room` characters: its start, "~" and its extension (of
// up to three letters), as "MY DRAG~.VOC"; a name that fits is as it is.
std::string shortened_name(std::string_view name, std::size_t room);
