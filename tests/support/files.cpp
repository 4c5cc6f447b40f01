#include "support/files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

temp_dir::temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "keldar-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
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
    return text.substr(from, text.find_first_of(" )", from) - from);
}

bytes numbered_samples(size_t count, unsigned step, unsigned offset) {
    bytes samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint8_t>(i * step + offset);
    return samples;
}

bytes make_voc(const bytes& samples, uint8_t time_constant) {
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

void set_block_length(bytes& voc) { set_block_length(voc, static_cast<uint32_t>(voc.size() - 31)); }

bytes reversed(const bytes& voc) {
    bytes result = voc;
    std::reverse(result.begin() + 32, result.end() - 1);
    result.back() = 0;
    return result;
}
