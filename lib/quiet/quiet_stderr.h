// Quiet set-up of the audio library, for the editor's bell and the player,
// and quiet decoding of sound files. Without a sound card the library, and
// the MP3 decoder on a damaged file, write lines of their own to standard
// error, where they would land on the editor's terminal or the player's
// caller; each program says what it needs to in its own words instead.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Runs `open` with standard error sent nowhere, and gives back its result.
template <typename Open>
auto with_stderr_silenced(Open open) {
    std::fflush(stderr);
    int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) ::close(nowhere);
    auto result = open();
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    return result;
}
