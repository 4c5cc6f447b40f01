/*
 * Copies ranges of a file from memory or an open descriptor, and refills the buffer that a window
 * serves its reads from; a read gives the whole range or fails.
 */
#include "voc/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace voc {

bool memory_source::read(uint64_t offset, uint8_t* into, std::size_t count) {
    // Subtracting, where offset + count could wrap round; the first test keeps the difference from
    // going below zero.
    if (offset > file_.size() || count > file_.size() - offset) return false;
    std::memcpy(into, file_.data() + offset, count);
    return true;
}

bool descriptor_source::read(uint64_t offset, uint8_t* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::pread(descriptor_, into, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file has shrunk since it was opened
        into += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::span<const uint8_t> byte_window::refilled(uint64_t offset, std::size_t count) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<uint64_t>(std::max(count, buffer_size_), size_ - offset));
    buffer_.resize(length);
    if (!source_.read(offset, buffer_.data(), length)) {
        // An emptied buffer keeps later calls of `at` from finding bytes of the failed read in it.
        buffer_.clear();
        failed = true;
        return {};
    }
    buffer_offset_ = offset;
    return buffer_;
}

}  // namespace voc
