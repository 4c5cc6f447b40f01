/*
 * Gives tests scratch folders that clean up after themselves, whole-file reading and writing, and
 * voice files with predictable bytes. Folders are made in constructors, which throw on failure,
 * and deleted in destructors, which swallow errors. The voice helpers share one layout: block type
 * at byte 26, length at 27 to 29, samples from byte 32, and a final 0. Static initialisation also
 * redirects XDG_STATE_HOME for the whole process.
 */
#include "support/files.h"

#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

temp_dir::temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "keldar-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Owner permissions come back first: a test may have made the folder read-only, and an ordinary
// user could then not delete its entries. Folders below it are not changed.
temp_dir::~temp_dir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

namespace {

// What the editor keeps in its state folder (what Q discarded, work its
// private folder could not take) goes to one of each test program's own,
// never to that of the user who runs the tests; its children inherit it.
const temp_dir state_folder_of_tests;
// Must stay below the folder's definition: objects in one source file are initialised in order,
// and the path is needed here.
const bool state_folder_set = ::setenv("XDG_STATE_HOME", state_folder_of_tests.path().c_str(), 1) == 0;

dev_t device_of(const fs::path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    return info.st_dev;
}

fs::path new_folder_in(const fs::path& parent) {
    std::string pattern = (parent / "keldar-other-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
    return pattern;
}

}  // namespace

other_file_system_dir::other_file_system_dir() {
    const dev_t tests = device_of(fs::temp_directory_path());
    if (fs::is_directory("/dev/shm") && device_of("/dev/shm") != tests) {
        path_ = new_folder_in("/dev/shm");
        return;
    }
    path_ = new_folder_in(fs::temp_directory_path());
    if (::mount("keldar-test", path_.c_str(), "tmpfs", 0, "size=64m") != 0) {
        fs::remove(path_);
        throw std::runtime_error("no other file system: /dev/shm is on the tests' own and a tmpfs cannot be mounted");
    }
    mounted_ = true;
}

other_file_system_dir::~other_file_system_dir() {
    std::error_code ignored;
    // The files go with the tmpfs, so only the empty mount point is left to remove. A detached
    // unmount works even while the mount is busy.
    if (mounted_) {
        ::umount2(path_.c_str(), MNT_DETACH);
        fs::remove(path_, ignored);
        return;
    }
    fs::remove_all(path_, ignored);
}

scoped_cwd::scoped_cwd(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
scoped_cwd::~scoped_cwd() { fs::current_path(previous_); }

bytes read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& file, const bytes& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_text(const fs::path& file) {
    bytes b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

std::vector<std::string> list_dir(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string project_version() {
    const std::string text = read_text(fs::path(KELDAR_SOURCE_DIR) / "CMakeLists.txt");
    const std::string marker = "project(keldar VERSION ";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    const size_t from = at + marker.size();
    // The version ends at a space or a closing parenthesis: "VERSION 1.2 LANGUAGES" gives 1.2.
    // With neither, substr runs to the end of the text.
    return text.substr(from, text.find_first_of(" )", from) - from);
}

bytes numbered_samples(size_t count, unsigned step, unsigned offset) {
    bytes samples(count);
    // With the defaults the samples run 3, 10, 17; sample 37 is 262, cut to 6, and sample 219 is
    // 1536, cut to 0.
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint8_t>(i * step + offset);
    return samples;
}

bytes make_voc(const bytes& samples, uint8_t time_constant) {
    // The time-constant and pack bytes count too. Stored low byte first in 24 bits, 300 samples
    // give 302, or 2E 01 00.
    const uint32_t length = static_cast<uint32_t>(samples.size()) + 2;
    const std::string ident = "Creative Voice File\x1a";
    bytes voc(ident.begin(), ident.end());
    for (uint8_t header_byte : {26, 0, 0x0a, 0x01, 0x29, 0x11, 1}) voc.push_back(header_byte);
    voc.push_back(length & 0xff);
    voc.push_back((length >> 8) & 0xff);
    voc.push_back((length >> 16) & 0xff);
    voc.push_back(time_constant);
    voc.push_back(0);
    voc.insert(voc.end(), samples.begin(), samples.end());
    voc.push_back(0);
    return voc;
}

uint32_t block_length(const bytes& voc) {
    if (voc.size() < 30) return 0;
    return voc[27] | (voc[28] << 8) | (voc[29] << 16);
}

void set_block_length(bytes& voc, uint32_t length) {
    voc[27] = length & 0xff;
    voc[28] = (length >> 8) & 0xff;
    voc[29] = (length >> 16) & 0xff;
}

// A file of n samples has n + 33 bytes and a length of n + 2, hence 31: 133 bytes give 102.
void set_block_length(bytes& voc) { set_block_length(voc, static_cast<uint32_t>(voc.size() - 31)); }

bytes reversed(const bytes& voc) {
    bytes result = voc;
    // The first 32 bytes and the terminator stay in place, so the file needs at least 33 bytes.
    std::reverse(result.begin() + 32, result.end() - 1);
    result.back() = 0;
    return result;
}
