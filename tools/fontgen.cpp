// Build-time generator of the 8 x 8 font: reads a gzip-compressed PSF
// console font (version 1 or 2, with its Unicode table) and writes a C++
// source that defines font8x8[256][8] for codes 0-255 in code-page-437
// order.
//
//   fontgen <font.psf.gz> <out.cpp>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/cp437.h"

namespace {


// Look-alikes tried when a font lacks a code point: the pointers of codes
// 0x10 and 0x11 as the plain black triangles, which some console fonts have
// (and draw as arrows) where they lack the pointers.
constexpr std::pair<char32_t, char32_t> look_alikes[] = {
    {0x25BA, 0x25B6},
    {0x25C4, 0x25C0},
};

constexpr int GLYPH_ROWS = 8;
using glyph = std::array<uint8_t, GLYPH_ROWS>;

// Drawn here, in the style of the VGA font, for the code-page-437
// characters that none of Debian's 8-row console fonts has, so that the
// default font leaves no code to the box.
constexpr std::pair<char32_t, glyph> drawn_glyphs[] = {
    {0x20A7, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {0x2310, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {0x221E, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0x2229, {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00}},  // intersection
    {0x2261, {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}},  // identical to
};

// Shown for a character the font cannot draw: a hollow box that cannot be
// mistaken for a blank.
constexpr glyph missing_glyph = {0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};

struct psf_font {
    std::vector<glyph> glyphs;
    std::map<char32_t, size_t> glyph_of;  // first glyph listed for a code point
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<uint8_t> read_gzip(const char* path) {
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) fail(std::string("cannot open ") + path);
    std::vector<uint8_t> data;
    uint8_t chunk[16384];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
    const bool broken = got < 0;
    gzclose(file);
    if (broken) fail(std::string("cannot decompress ") + path);
    return data;
}

uint32_t le32(const std::vector<uint8_t>& data, size_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// Copies the glyph bitmaps, keeping the leftmost 8 pixels of each row.
void read_glyphs(psf_font& font, const std::vector<uint8_t>& data, size_t offset, size_t count,
                 size_t bytes_per_glyph, size_t height, size_t width) {
    if (height != GLYPH_ROWS) fail("the font's glyphs are " + std::to_string(height) + " rows high, not 8");
    const size_t bytes_per_row = (width + 7) / 8;
    if (bytes_per_glyph < bytes_per_row * height || offset + count * bytes_per_glyph > data.size())
        fail("the font's glyph data is truncated");
    for (size_t g = 0; g < count; ++g) {
        glyph rows{};
        for (size_t row = 0; row < height; ++row) rows[row] = data[offset + g * bytes_per_glyph + row * bytes_per_row];
        font.glyphs.push_back(rows);
    }
}

void map_code_point(psf_font& font, char32_t code_point, size_t glyph_index) {
    font.glyph_of.emplace(code_point, glyph_index);  // an earlier glyph wins
}

// PSF1: 16-bit little-endian code points per glyph, 0xFFFE starts the
// glyph's combining sequences (skipped), 0xFFFF ends its entry.
void read_psf1(psf_font& font, const std::vector<uint8_t>& data) {
    const uint8_t mode = data[2];
    const size_t height = data[3];
    const size_t count = (mode & 0x01) ? 512 : 256;
    if (!(mode & 0x06)) fail("the font has no Unicode table");
    read_glyphs(font, data, 4, count, height, height, 8);
    size_t at = 4 + count * height;
    for (size_t g = 0; g < count; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > data.size()) fail("the font's Unicode table is truncated");
            const char32_t value = data[at] | data[at + 1] << 8;
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE) in_sequence = true;
            else if (!in_sequence) map_code_point(font, value, g);
        }
    }
}

// One UTF-8 character at `at`; advances past it.
char32_t decode_utf8(const std::vector<uint8_t>& data, size_t& at) {
    const uint8_t lead = data[at++];
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t value = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    while (extra-- > 0) {
        if (at >= data.size()) fail("the font's Unicode table is truncated");
        value = value << 6 | (data[at++] & 0x3F);
    }
    return value;
}

// PSF2: UTF-8 code points per glyph, 0xFE starts the glyph's combining
// sequences (skipped), 0xFF ends its entry.
void read_psf2(psf_font& font, const std::vector<uint8_t>& data) {
    if (data.size() < 32) fail("the font's header is truncated");
    const uint32_t header_size = le32(data, 8);
    const uint32_t flags = le32(data, 12);
    const uint32_t count = le32(data, 16);
    const uint32_t bytes_per_glyph = le32(data, 20);
    const uint32_t height = le32(data, 24);
    const uint32_t width = le32(data, 28);
    if (!(flags & 0x01)) fail("the font has no Unicode table");
    read_glyphs(font, data, header_size, count, bytes_per_glyph, height, width);
    size_t at = header_size + static_cast<size_t>(count) * bytes_per_glyph;
    for (size_t g = 0; g < count; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at >= data.size()) fail("the font's Unicode table is truncated");
            if (data[at] == 0xFF) {
                ++at;
                break;
            }
            if (data[at] == 0xFE) {
                ++at;
                in_sequence = true;
                continue;
            }
            const char32_t value = decode_utf8(data, at);
            if (!in_sequence) map_code_point(font, value, g);
        }
    }
}

// The glyph index for a code point, or none.
const size_t* find_glyph(const psf_font& font, char32_t code_point) {
    auto found = font.glyph_of.find(code_point);
    if (found != font.glyph_of.end()) return &found->second;
    for (const auto& [wanted, instead] : look_alikes)
        if (wanted == code_point) return find_glyph(font, instead);
    return nullptr;
}

// The font's glyph for a code point, else one drawn here, else none.
std::optional<glyph> glyph_for(const psf_font& font, char32_t code_point) {
    if (const size_t* index = find_glyph(font, code_point)) return font.glyphs[*index];
    for (const auto& [drawn, rows] : drawn_glyphs)
        if (drawn == code_point) return rows;
    return std::nullopt;
}

psf_font read_psf(const char* path) {
    const std::vector<uint8_t> data = read_gzip(path);
    psf_font font;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04)
        read_psf1(font, data);
    else if (data.size() >= 4 && le32(data, 0) == 0x864AB572)
        read_psf2(font, data);
    else
        fail(std::string(path) + " is not a PSF font");
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen <font.psf.gz> <out.cpp>\n");
        return 2;
    }
    const psf_font font = read_psf(argv[1]);

    std::string out;
    out += "// Generated by fontgen from ";
    out += argv[1];
    out += "; do not edit.\n#include \"platform/graphics/font.h\"\n\nconst uint8_t font8x8[256][FONT_SIZE] = {\n";
    std::string substituted;
    for (int code = 0; code < 256; ++code) {
        glyph rows{};
        if (code != 0) {
            if (const std::optional<glyph> found = glyph_for(font, cp437_characters[code])) {
                rows = *found;
            } else {
                rows = missing_glyph;
                substituted += " " + std::to_string(code);
            }
        }
        char line[128];
        std::snprintf(line, sizeof line,
                      "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},  // %3d U+%04X\n",
                      rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], code,
                      static_cast<unsigned>(cp437_characters[code]));
        out += line;
    }
    out += "};\n";
    if (!substituted.empty())
        std::fprintf(stderr, "fontgen: no glyph in %s for codes%s; drawn as a box\n", argv[1], substituted.c_str());

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::remove(argv[2]);
        fail(std::string("cannot write ") + argv[2]);
    }
    return 0;
}
