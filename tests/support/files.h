// Helpers every test program shares: temporary folders, files read and
// written whole, and small voice files made to order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using bytes = std::vector<uint8_t>;

// A new empty folder, deleted with everything in it when the object goes.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A new empty folder on another file system than temp_dir's, where a rename
// from a temp_dir cannot reach: under /dev/shm when that lies on another
// one, otherwise on a tmpfs mounted for it (which needs root). Deleted, and
// unmounted, when the object goes. Throws when neither can be had.
class other_file_system_dir {
public:
    other_file_system_dir();
    ~other_file_system_dir();
    other_file_system_dir(const other_file_system_dir&) = delete;
    other_file_system_dir& operator=(const other_file_system_dir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// Runs the process inside `dir` as its current directory while alive.
class scoped_cwd {
public:
    explicit scoped_cwd(const fs::path& dir);
    ~scoped_cwd();

private:
    fs::path previous_;
};

bytes read_bytes(const fs::path& file);
void write_bytes(const fs::path& file, const bytes& content);
std::string read_text(const fs::path& file);
// Names of the files in `dir`, sorted.
std::vector<std::string> list_dir(const fs::path& dir);

// The version CMake's project() gives, read from the source, which is what
// --version prints.
std::string project_version();

// Samples i * step + offset, cut to a byte. With the defaults neighbours
// differ and zeros come among them, so any sample out of place shows.
bytes numbered_samples(size_t count, unsigned step = 7, unsigned offset = 3);

// A one-block voice file: the 26-byte file header, block type 1, the block
// length n + 2, the time-constant byte, pack byte 0, the samples and the
// terminator 0.
bytes make_voc(const bytes& samples, uint8_t time_constant = 166);
// The block length stored in bytes 27 to 29.
uint32_t block_length(const bytes& voc);
// Stores `length` there; without it, the length the file's size gives, as
// the editor sets it in every file it writes.
void set_block_length(bytes& voc, uint32_t length);
void set_block_length(bytes& voc);
// A one-block voice file with its samples in reverse order, as R leaves it.
bytes reversed(const bytes& voc);
