// The DOS directory search over a Linux directory.
//
// Attributes as DOS would see them: a directory is FA_DIREC, a name that
// starts with "." is FA_HIDDEN, a file we may not write is FA_RDONLY, a
// device, pipe or socket is FA_SYSTEM, and every regular file carries
// FA_ARCH. There are no volume labels.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"

namespace {

// One part (name or extension) against its pattern part. "*" accepts the
// rest of the part whatever follows it; "?" takes one character, or none
// once the name has run out (DOS padded names with blanks that "?" matched).
bool part_matches(const std::string& pattern, const std::string& text) {
    std::size_t at = 0;
    for (char wanted : pattern) {
        if (wanted == '*') return true;
        if (wanted == '?') {
            if (at < text.size()) ++at;
            continue;
        }
        if (at >= text.size() ||
            upper_case_code(static_cast<uint8_t>(text[at])) != upper_case_code(static_cast<uint8_t>(wanted)))
            return false;
        ++at;
    }
    return at == text.size();
}

// Splits at the last "." into name and extension. "." and ".." are names
// without an extension.
void split_extension(const std::string& whole, std::string* name, std::string* extension) {
    std::size_t dot = whole.rfind('.');
    if (whole == "." || whole == ".." || dot == std::string::npos) {
        *name = whole;
        extension->clear();
        return;
    }
    *name = whole.substr(0, dot);
    *extension = whole.substr(dot + 1);
}

int attributes_of(const std::string& name, const struct stat& info) {
    int attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FA_DIREC;
    else if (S_ISREG(info.st_mode))
        attributes |= FA_ARCH;
    else
        attributes |= FA_SYSTEM;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FA_HIDDEN;

    if (mode_is_read_only(info)) attributes |= FA_RDONLY;
    return attributes;
}

// DOS returns hidden, system and directory entries only when asked for;
// read-only and archive never keep an entry out.
bool admitted(int attributes, int mask) {
    const int exclusive = FA_HIDDEN | FA_SYSTEM | FA_DIREC;
    return (attributes & exclusive & ~mask) == 0;
}

bool listed_before(const ffblk& a, const ffblk& b) {
    bool a_dots = a.ff_name == "." || a.ff_name == "..";
    bool b_dots = b.ff_name == "." || b.ff_name == "..";
    if (a_dots != b_dots) return a_dots;
    int folded = ::strcasecmp(a.ff_name.c_str(), b.ff_name.c_str());
    if (folded != 0) return folded < 0;
    return a.ff_name < b.ff_name;
}

}  // namespace

bool dos_wildcard_match(const char* pattern, const char* name) {
    std::string pattern_name, pattern_extension, file_name, file_extension;
    split_extension(pattern, &pattern_name, &pattern_extension);
    split_extension(name, &file_name, &file_extension);
    return part_matches(pattern_name, file_name) && part_matches(pattern_extension, file_extension);
}

int findfirst(const char* pathname, ffblk* block, int attrib) {
    std::string search_path = pathname;
    std::replace(search_path.begin(), search_path.end(), '\\', '/');
    std::size_t slash = search_path.rfind('/');
    std::string directory = ".";
    std::string pattern = search_path;
    if (slash != std::string::npos) {
        directory = slash == 0 ? "/" : dos::resolve_path(search_path.substr(0, slash).c_str());
        pattern = search_path.substr(slash + 1);
    }

    block->pending.clear();
    block->next = 0;
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return -1;
    // A mask of the label bit alone asks for the volume label only.
    if (attrib != FA_LABEL) {
        int descriptor = ::dirfd(listing);
        while (const dirent* entry = ::readdir(listing)) {
            ffblk found;
            // Matched and listed as the screen shows it, one code a character.
            found.ff_name = dos::shown_name(entry->d_name);
            if (!dos_wildcard_match(pattern.c_str(), found.ff_name.c_str())) continue;
            struct stat info;
            // A dangling link is listed as the link itself.
            if (::fstatat(descriptor, entry->d_name, &info, 0) != 0 &&
                ::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            found.ff_attrib = attributes_of(found.ff_name, info);
            if (!admitted(found.ff_attrib, attrib)) continue;
            // Sizes saturate at the largest 32-bit value.
            found.ff_fsize = !S_ISREG(info.st_mode)                               ? 0
                             : info.st_size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                                  : static_cast<int32_t>(info.st_size);
            block->pending.push_back(std::move(found));
        }
    }
    ::closedir(listing);
    std::sort(block->pending.begin(), block->pending.end(), listed_before);
    return findnext(block);
}

int findnext(ffblk* block) {
    if (block->next >= block->pending.size()) {
        errno = ENOENT;
        return -1;
    }
    const ffblk& found = block->pending[block->next++];
    block->ff_name = found.ff_name;
    block->ff_attrib = found.ff_attrib;
    block->ff_fsize = found.ff_fsize;
    return 0;
}
