// A voice file's bytes, read where they are wanted, so that reading a file
// never needs the whole of it in memory: the reader walks the chain of
// blocks, and decodes the sound, a window at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace voc {

class byte_source {
public:
    virtual ~byte_source() = default;
    virtual uint64_t size() const = 0;
    // Copies `count` bytes from `offset`, all inside the file; false when
    // they could not all be read.
    virtual bool read(uint64_t offset, uint8_t* into, std::size_t count) = 0;
    // The whole file when it is in memory already, so that it is not copied;
    // empty otherwise.
    virtual std::span<const uint8_t> in_memory() const { return {}; }
};

// A file held in memory.
class memory_source final : public byte_source {
public:
    explicit memory_source(std::span<const uint8_t> file) : file_(file) {}
    uint64_t size() const override { return file_.size(); }
    bool read(uint64_t offset, uint8_t* into, std::size_t count) override;
    std::span<const uint8_t> in_memory() const override { return file_; }

private:
    std::span<const uint8_t> file_;
};

// An open file, read with pread at the offsets asked for; `size` is its size
// when it was opened.
class descriptor_source final : public byte_source {
public:
    descriptor_source(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, uint8_t* into, std::size_t count) override;

private:
    int descriptor_;
    uint64_t size_;
};

// A window onto a source: `at` gives the bytes from an offset on, read a
// buffer at a time, or straight from memory.
class byte_window {
public:
    byte_window(byte_source& source, std::size_t buffer_size)
        : source_(source), size_(source.size()), memory_(source.in_memory()), buffer_size_(buffer_size) {}

    // At least `count` bytes from `offset` (fewer only where the file ends),
    // valid until the next call. Empty, and `failed` set, when the source
    // could not give them.
    std::span<const uint8_t> at(uint64_t offset, std::size_t count) {
        if (offset >= size_) return {};
        if (!memory_.empty()) return memory_.subspan(static_cast<std::size_t>(offset));
        const uint64_t wanted = count < size_ - offset ? count : size_ - offset;
        if (offset >= buffer_offset_ && offset - buffer_offset_ + wanted <= buffer_.size())
            return std::span<const uint8_t>(buffer_).subspan(static_cast<std::size_t>(offset - buffer_offset_));
        return refilled(offset, count);
    }
    uint64_t size() const { return size_; }
    bool failed = false;

private:
    std::span<const uint8_t> refilled(uint64_t offset, std::size_t count);

    byte_source& source_;
    uint64_t size_;
    std::span<const uint8_t> memory_;
    std::size_t buffer_size_;
    std::vector<uint8_t> buffer_;
    uint64_t buffer_offset_ = 0;
};

}  // namespace voc
