// The DOS read-only attribute on a Linux file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

// The write bit that applies to us is off. Root's exemption is left aside,
// so the attribute says what the file's mode says: for root, whose access
// the mode does not decide, the owner's bit.
inline bool mode_is_read_only(const struct stat& info) {
    mode_t write_bit = S_IWOTH;
    if (info.st_uid == ::geteuid() || ::geteuid() == 0)
        write_bit = S_IWUSR;
    else if (info.st_gid == ::getegid())
        write_bit = S_IWGRP;
    return !(info.st_mode & write_bit);
}
