// The program's own scratch files: the mark each gets as it is made, and
// what a start removes of those whose maker is gone.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_common.h"
#include "platform/graphics/graphics.h"

namespace {

// On a scratch file: "PID START BOOT HOST NAME", the process that made it
// and the name it made it as.
constexpr const char* MARK = "user.keldar";
// On the current folder during a save into another: "PID START BOOT HOST
// FOLDER".
constexpr const char* SAVING = "user.keldar.saving";

// A process of some host: its number, its start in clock ticks after boot
// (so that the number used again by another process is not taken for it)
// and the boot it ran in.
struct maker {
    long pid = 0;
    unsigned long long start = 0;
    std::string boot;
    std::string host;
};

std::string first_line_of(const std::string& path) {
    std::string line;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char text[256];
        if (std::fgets(text, sizeof text, file)) line = text;
        std::fclose(file);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

// A process's start, and whether it has ended and only waits to be
// reaped; a start of 0 when it cannot be read (gone, or not ours to see).
struct process_status {
    unsigned long long start = 0;
    bool ended = false;
};

process_status status_of(long pid) {
    process_status status;
    const std::string stat = first_line_of("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return status;
    // The state follows the name; the start is the 22nd field, the 20th after the name.
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    fields >> state;
    status.ended = state == "Z" || state == "X";
    std::string field;
    for (int skipped = 0; skipped < 18 && fields >> field; ++skipped) {
    }
    fields >> status.start;
    return status;
}

const maker& this_process() {
    static maker self;
    // A forked child is a maker of its own.
    if (self.pid != ::getpid()) {
        self.pid = ::getpid();
        self.start = status_of(self.pid).start;
        self.boot = first_line_of("/proc/sys/kernel/random/boot_id");
        self.host = dos::host_name();
    }
    return self;
}

std::string text_of(const maker& who) {
    return std::to_string(who.pid) + " " + std::to_string(who.start) + " " + (who.boot.empty() ? "-" : who.boot) + " " +
           who.host;
}

// The maker the text begins with, and in *rest what follows it.
std::optional<maker> maker_in(const std::string& text, std::string* rest) {
    std::istringstream fields(text);
    maker who;
    if (!(fields >> who.pid >> who.start >> who.boot >> who.host) || who.pid <= 0 || fields.get() != ' ')
        return std::nullopt;
    if (who.boot == "-") who.boot.clear();
    std::getline(fields, *rest, '\0');
    return who;
}

// Gone only when that is certain: a process of this host that no longer
// runs, or ran in an earlier boot. Another host's processes cannot be told.
bool is_gone(const maker& who) {
    const maker& self = this_process();
    if (who.host != self.host) return false;
    if (!who.boot.empty() && !self.boot.empty() && who.boot != self.boot) return true;
    if (::kill(static_cast<pid_t>(who.pid), 0) != 0 && errno == ESRCH) return true;
    const process_status status = status_of(who.pid);
    return status.start != 0 && (status.ended || (who.start != 0 && status.start != who.start));
}

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string mark_for(const std::string& path) { return text_of(this_process()) + " " + base_name(path); }

std::optional<std::string> attribute_of(const std::string& path, const char* name) {
    char value[1024];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
}

// What a window writes: a screen area of getimage's layout, its width and
// height first, exactly imagesize bytes long.
bool holds_saved_screen_area(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct ::stat info;
    uint8_t header[4];
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::read(fd, header, sizeof header) == 4;
    ::close(fd);
    if (!read) return false;
    const int width = header[0] | header[1] << 8, height = header[2] | header[3] << 8;
    if (width < 1 || height < 1 || width > getmaxx() + 1 || height > getmaxy() + 1) return false;
    return info.st_size == static_cast<off_t>(imagesize(0, 0, width - 1, height - 1));
}

// How far below the current folder leftovers are looked for: the private
// folder and its run folders.
constexpr int DEEPEST = 2;

// Removes the leftovers in `folder`: a file under a scratch name marked for
// that name by a process that is gone; in the current folder itself (`depth`
// 0) also an unmarked window's file that holds a saved screen area, which is
// what a file system without marks leaves. Goes into folders of scratch
// names, and everything in them, up to DEEPEST.
void remove_leftovers_in(const std::string& folder, int depth, bool within_scratch_folder) {
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !(within_scratch_folder || dos::is_scratch_name(name))) continue;
        const std::string path = folder == "." ? name : folder + "/" + name;
        struct ::stat info;
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth < DEEPEST) remove_leftovers_in(path, depth + 1, true);
            continue;
        }
        if (!S_ISREG(info.st_mode) || !dos::is_scratch_name(name)) continue;
        std::string made_as;
        const std::optional<std::string> mark = attribute_of(path, MARK);
        const std::optional<maker> who = mark ? maker_in(*mark, &made_as) : std::nullopt;
        if (who && made_as == name) {
            if (is_gone(*who)) ::unlink(path.c_str());
        } else if (depth == 0 && dos::is_tmpfile_name(name) && holds_saved_screen_area(path)) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(entries);
}

}  // namespace

namespace dos {

bool is_scratch_name(std::string_view name) {
    return name.size() > TEMPORARY_EXTENSION.size() && name.ends_with(TEMPORARY_EXTENSION);
}

void mark_as_own(int fd, const std::string& path) {
    if (!is_scratch_name(base_name(path))) return;
    const std::string mark = mark_for(path);
    ::fsetxattr(fd, MARK, mark.data(), mark.size(), 0);
}

void renamed_to(const std::string& path) {
    struct ::stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (!is_scratch_name(base_name(path))) {
        ::lremovexattr(path.c_str(), MARK);
        return;
    }
    const std::string mark = mark_for(path);
    ::lsetxattr(path.c_str(), MARK, mark.data(), mark.size(), 0);
}

void drop_mark(int fd) { ::fremovexattr(fd, MARK); }

void note_saving_into(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) return;
    const std::string note = text_of(this_process()) + " " + absolute.lexically_normal().string();
    ::setxattr(".", SAVING, note.data(), note.size(), 0);
}

void forget_saving_into() { ::removexattr(".", SAVING); }

void remove_own_leftovers() {
    remove_leftovers_in(".", 0, false);
    // A save into another folder that was cut short left its copy there.
    std::string folder;
    const std::optional<std::string> note = attribute_of(".", SAVING);
    const std::optional<maker> saver = note ? maker_in(*note, &folder) : std::nullopt;
    if (!saver || !is_gone(*saver)) return;
    remove_leftovers_in(folder, DEEPEST, false);
    forget_saving_into();
}

}  // namespace dos
