// The one save of S and the clip: a file put under the user's name in one
// step, through links and across file systems, keeping what the replaced
// file was, and flushed.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_common.h"

namespace {

// The file a name leads to through symbolic links: the name itself when it
// is no link, and the name a link holds when that leads nowhere. Empty, with
// errno ELOOP, for a chain of links that does not end.
std::string through_links(std::string path) {
    constexpr int MOST_LINKS = 40;  // as the kernel follows
    for (int followed = 0; followed <= MOST_LINKS; ++followed) {
        struct ::stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = (std::filesystem::path(path).parent_path() / target).string();
    }
    errno = ELOOP;
    return {};
}

// Whether a rename can take the file open as `file` into `folder`: both on
// one mount (the same file system mounted twice still refuses, EXDEV).
bool on_one_mount(int file, const std::string& folder) {
    struct ::statx file_info, folder_info;
    if (::statx(file, "", AT_EMPTY_PATH, STATX_MNT_ID, &file_info) != 0 ||
        ::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &folder_info) != 0)
        return false;
    if ((file_info.stx_mask & folder_info.stx_mask & STATX_MNT_ID) != 0)
        return file_info.stx_mnt_id == folder_info.stx_mnt_id;
    return file_info.stx_dev_major == folder_info.stx_dev_major && file_info.stx_dev_minor == folder_info.stx_dev_minor;
}

// A file's extended attributes, each name with its value: the ACLs
// (system.posix_acl_access), the user's own, and whatever else we may read.
using extended_attributes = std::vector<std::pair<std::string, std::string>>;

std::string list_of_names(ssize_t (*list)(int, const char*, char*, std::size_t), int fd, const char* path) {
    for (;;) {
        const ssize_t wanted = list(fd, path, nullptr, 0);
        if (wanted <= 0) return {};
        std::string names(static_cast<std::size_t>(wanted), '\0');
        const ssize_t got = list(fd, path, names.data(), names.size());
        if (got >= 0) return names.substr(0, static_cast<std::size_t>(got));
        if (errno != ERANGE) return {};
    }
}

extended_attributes attributes_of(int fd, const char* path) {
    // One file, reached by its descriptor or (fd < 0) by its path.
    auto list = [](int file, const char* name, char* buffer, std::size_t size) {
        return file >= 0 ? ::flistxattr(file, buffer, size) : ::listxattr(name, buffer, size);
    };
    auto get = [fd, path](const char* name, char* buffer, std::size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, name, buffer, size) : ::getxattr(path, name, buffer, size);
    };
    extended_attributes attributes;
    const std::string names = list_of_names(list, fd, path);
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        for (;;) {
            const ssize_t wanted = get(name, nullptr, 0);
            if (wanted < 0) break;
            std::string value(static_cast<std::size_t>(wanted), '\0');
            const ssize_t got = get(name, value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                attributes.emplace_back(name, std::move(value));
                break;
            }
            if (errno != ERANGE) break;
        }
    }
    return attributes;
}

// Gives the file exactly these extended attributes, as far as we may set
// them: the others it has go, these are set.
void set_attributes(int fd, const extended_attributes& wanted) {
    for (const auto& attribute : attributes_of(fd, nullptr)) {
        const std::string& name = attribute.first;
        if (std::none_of(wanted.begin(), wanted.end(), [&](const auto& kept) { return kept.first == name; }))
            ::fremovexattr(fd, name.c_str());
    }
    for (const auto& [name, value] : wanted) ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
}

// What a file is besides its bytes, as a save keeps it.
struct file_identity {
    uid_t owner;
    gid_t group;
    mode_t mode;
    extended_attributes attributes;
};

// In this order: a change of owner clears the set-id bits that the mode
// then sets again, and an ACL set last agrees with the mode's group bits.
// The owner is kept only where we may set it (root, or our own file), and
// at least the group where we belong to it.
void take_identity(int fd, const file_identity& identity) {
    if (::fchown(fd, identity.owner, identity.group) != 0) ::fchown(fd, static_cast<uid_t>(-1), identity.group);
    ::fchmod(fd, identity.mode);
    set_attributes(fd, identity.attributes);
}

file_identity identity_of(const struct ::stat& info, extended_attributes attributes) {
    return {info.st_uid, info.st_gid, info.st_mode & 07777, std::move(attributes)};
}

// The new file has been renamed to `target` in `folder`: its entry reaches
// the disk too. A folder that may not be read cannot be opened to be
// flushed, and some file systems cannot flush one; then the whole file
// system is. While flushes are deferred, the file is only noted.
bool flush_folder(const std::string& target, const std::string& folder, int new_file) {
    if (dos::flushes_deferred) {
        const std::string absolute = dos::lexical_absolute(target);
        if (std::find(dos::unflushed_files.begin(), dos::unflushed_files.end(), absolute) == dos::unflushed_files.end())
            dos::unflushed_files.push_back(absolute);
        return true;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        const int flushed = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (flushed == 0) return true;
        if (error != EINVAL) return false;
    }
    return ::syncfs(new_file) == 0;
}

// A save into another folder, noted on the current one while it lasts.
struct saving_note {
    explicit saving_note(const std::string& folder) { dos::note_saving_into(folder); }
    ~saving_note() { dos::forget_saving_into(); }
    saving_note(const saving_note&) = delete;
    saving_note& operator=(const saving_note&) = delete;
};

}  // namespace

namespace dos {

save_result save_file(const char* from, const char* to, existing_file existing) {
    const std::string source = resolve_path(from);
    const std::string target = through_links(resolve_path(to));
    if (target.empty()) return save_result::failed;
    const std::string folder = folder_of(target);

    struct ::stat old_info;
    std::optional<file_identity> kept;
    if (::stat(target.c_str(), &old_info) == 0) {
        if (S_ISDIR(old_info.st_mode)) {
            errno = EISDIR;
            return save_result::failed;
        }
        if (existing == existing_file::refused) {
            errno = EEXIST;
            return save_result::failed;
        }
        if (refused_as_read_only(old_info)) return save_result::failed;
        kept = identity_of(old_info, attributes_of(-1, target.c_str()));
    }
    // What the file under the name will be: the old one's, or a new file's.
    // A scratch file keeps its mark until it has the name.
    auto give_identity = [&kept](int fd, const std::string& path) {
        if (kept)
            take_identity(fd, *kept);
        else
            ::fchmod(fd, new_file_mode());
        mark_as_own(fd, path);
    };
    // In place of the old file, or where no file may appear in between; the
    // user's file then carries no mark of ours.
    auto move_into_place = [&](const std::string& new_file, int fd) {
        if ((kept ? ::rename(new_file.c_str(), target.c_str()) : rename_resolved(new_file, target)) != 0) return -1;
        drop_mark(fd);
        return 0;
    };

    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return save_result::failed;
    struct ::stat source_info;
    if (::fstat(in, &source_info) != 0 || !S_ISREG(source_info.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return save_result::failed;
    }

    // Within one file system the file itself is renamed; when that fails it
    // is given back what it was. A file with another name too (in the undo
    // history, say) is copied instead: the saved file must be the user's
    // alone, and what is kept under that other name stays as it was.
    if (source_info.st_nlink == 1 && on_one_mount(in, folder)) {
        const file_identity own = identity_of(source_info, attributes_of(in, nullptr));
        give_identity(in, source);
        if (flush_descriptor(in) == 0 && move_into_place(source, in) == 0) {
            const bool flushed = flush_folder(target, folder, in);
            ::close(in);
            return flushed ? save_result::saved : save_result::saved_unflushed;
        }
        const int error = errno;
        take_identity(in, own);
        if (error != EXDEV) {
            ::close(in);
            errno = error;
            return save_result::failed;
        }
    }

    // Across file systems a copy is made beside the name and renamed over it.
    const saving_note noted(folder);
    std::string temporary;
    const int out = create_copy_temporary(folder, &temporary);
    if (out < 0) {
        ::close(in);
        return save_result::failed;
    }
    bool copied = copy_within_file_size_limit(in, out, source_info.st_size);
    ::close(in);
    if (copied) {
        give_identity(out, temporary);
        copied = flush_descriptor(out) == 0 && move_into_place(temporary, out) == 0;
    }
    if (!copied) {
        const int error = errno;
        ::close(out);
        ::unlink(temporary.c_str());
        errno = error;
        return save_result::failed;
    }
    const bool flushed = flush_folder(target, folder, out);
    ::close(out);
    ::unlink(source.c_str());
    return flushed ? save_result::saved : save_result::saved_unflushed;
}

}  // namespace dos
