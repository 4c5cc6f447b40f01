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
#include <string>
#include <utility>
#include <vector>

namespace {

// What each code of code page 437 shows, as a Unicode code point. Code 0 is
// left blank on purpose (it draws nothing), so it has no entry here.
constexpr char32_t cp437[256] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Look-alikes tried when a font lacks a code point: the pointers of codes
// 0x10 and 0x11 as the plain black triangles, which some console fonts have
// (and draw as arrows) where they lack the pointers.
constexpr std::pair<char32_t, char32_t> look_alikes[] = {
    {0x25BA, 0x25B6},
    {0x25C4, 0x25C0},
};

constexpr int GLYPH_ROWS = 8;
using glyph = std::array<uint8_t, GLYPH_ROWS>;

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
    out += "; do not edit.\n#include \"platform/font.h\"\n\nconst uint8_t font8x8[256][FONT_SIZE] = {\n";
    std::string substituted;
    for (int code = 0; code < 256; ++code) {
        glyph rows{};
        if (code != 0) {
            if (const size_t* index = find_glyph(font, cp437[code])) {
                rows = font.glyphs[*index];
            } else {
                rows = missing_glyph;
                substituted += " " + std::to_string(code);
            }
        }
        char line[128];
        std::snprintf(line, sizeof line,
                      "    {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},  // %3d U+%04X\n",
                      rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], code,
                      static_cast<unsigned>(cp437[code]));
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
