// The 8 x 8 font: the generated table, and the generator on small fonts of
// both PSF versions.
#include "platform/graphics/font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/run.h"

namespace {

using glyph = std::array<uint8_t, 8>;

glyph glyph_of(int code) {
    glyph rows;
    for (int row = 0; row < 8; ++row) rows[row] = font8x8[code][row];
    return rows;
}

// What the generator draws for a character its font cannot draw.
const glyph hollow_box = {0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};

bool blank(const glyph& rows) {
    for (uint8_t row : rows)
        if (row != 0) return false;
    return true;
}

TEST(Font, BlankCodesAreBlankAndEveryOtherCodeHasPixels) {
    for (int code = 0; code < 256; ++code) {
        const bool should_be_blank = code == 0 || code == 32 || code == 255;
        EXPECT_EQ(blank(glyph_of(code)), should_be_blank) << code;
        EXPECT_NE(glyph_of(code), hollow_box) << code << " is drawn as the box for a missing glyph";
    }
}

// Shapes that pin down the code-page-437 order and the bit order (bit 7 is
// the leftmost pixel).
TEST(Font, BlockAndLineGlyphsHaveTheirShapes) {
    struct shape_case {
        int code;
        glyph rows;
    };
    const shape_case cases[] = {
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
        {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // upper half
        {0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // lower half
        {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // left half
        {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // right half
    };
    for (const shape_case& c : cases) EXPECT_EQ(glyph_of(c.code), c.rows) << c.code;

    // The horizontal box line is one full row; the vertical one the same
    // narrow column in every row.
    int full_rows = 0;
    for (uint8_t row : glyph_of(0xC4)) full_rows += row == 0xFF;
    EXPECT_EQ(full_rows, 1);
    for (uint8_t row : glyph_of(0xB3)) EXPECT_EQ(row, font8x8[0xB3][0]);
    EXPECT_NE(font8x8[0xB3][0], 0);
}

TEST(Font, LettersAndDigitsAreAllDifferent) {
    std::map<glyph, int> code_of;
    for (const char* range : {"AZ", "az", "09"})
        for (int code = range[0]; code <= range[1]; ++code)
            EXPECT_TRUE(code_of.emplace(glyph_of(code), code).second) << char(code) << " looks like " << char(code_of[glyph_of(code)]);
}

// --- The generator ---

void write_gzip(const fs::path& path, const bytes& content) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, content.data(), static_cast<unsigned>(content.size())), static_cast<int>(content.size()));
    gzclose(file);
}

void append32(bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void append16(bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

const glyph smile = {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
const glyph letter = {0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00};
const glyph sequence_only = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

// Three glyphs: the smiling face (U+263A), a letter for 'A' and U+00C4, and
// one reachable only through a combining sequence, which must be skipped.
bytes psf2_font() {
    bytes font;
    append32(font, 0x864AB572);
    append32(font, 0);   // version
    append32(font, 32);  // header size
    append32(font, 1);   // has a Unicode table
    append32(font, 3);   // glyphs
    append32(font, 8);   // bytes per glyph
    append32(font, 8);   // height
    append32(font, 8);   // width
    for (const glyph& g : {smile, letter, sequence_only}) font.insert(font.end(), g.begin(), g.end());
    font.insert(font.end(), {0xE2, 0x98, 0xBA, 0xFF});              // U+263A
    font.insert(font.end(), {0x41, 0xC3, 0x84, 0xFF});              // U+0041, U+00C4
    font.insert(font.end(), {0xFE, 0x42, 0xCC, 0x88, 0xFF});        // only the sequence B + U+0308
    return font;
}

bytes psf1_font() {
    bytes font = {0x36, 0x04, 0x02, 0x08};  // 256 glyphs with a Unicode table
    for (int g = 0; g < 256; ++g) {
        const glyph& rows = g == 1 ? smile : g == 'A' ? letter : g == 'B' ? sequence_only : glyph{};
        font.insert(font.end(), rows.begin(), rows.end());
    }
    for (int g = 0; g < 256; ++g) {
        if (g == 1) append16(font, 0x263A);
        if (g == 'A') {
            append16(font, 0x0041);
            append16(font, 0x00C4);
        }
        if (g == 'B') {
            append16(font, 0xFFFE);
            append16(font, 0x0042);
            append16(font, 0x0308);
        }
        append16(font, 0xFFFF);
    }
    return font;
}

// Runs the generator and reads back the rows it wrote for each code; what
// it says on standard error goes to `err` when one is given.
std::map<int, glyph> generate(const fs::path& font_file, const fs::path& out, int* status,
                              const fs::path& err = "/dev/null") {
    const std::string command = std::string(KELDAR_BUILD_DIR) + "/tools/fontgen " + font_file.string() + " " +
                                out.string() + " 2>" + err.string();
    *status = std::system(command.c_str());
    std::map<int, glyph> rows_of;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        unsigned r[8];
        int code;
        if (std::sscanf(line.c_str(), " {0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x}, // %d", &r[0], &r[1], &r[2],
                        &r[3], &r[4], &r[5], &r[6], &r[7], &code) == 9) {
            for (int i = 0; i < 8; ++i) rows_of[code][i] = static_cast<uint8_t>(r[i]);
        }
    }
    return rows_of;
}

TEST(FontGenerator, MapsBothPsfVersionsThroughTheirUnicodeTables) {
    for (const auto& [name, font] : {std::pair{"v1", psf1_font()}, std::pair{"v2", psf2_font()}}) {
        SCOPED_TRACE(name);
        temp_dir dir;
        write_gzip(dir / "font.psf.gz", font);
        int status = -1;
        const auto rows_of = generate(dir / "font.psf.gz", dir / "font.cpp", &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(rows_of.size(), 256u);
        EXPECT_EQ(rows_of.at(0), glyph{});
        EXPECT_EQ(rows_of.at(1), smile);
        EXPECT_EQ(rows_of.at('A'), letter);
        EXPECT_EQ(rows_of.at(0x8E), letter) << "code 0x8E is U+00C4";
        EXPECT_EQ(rows_of.at('B'), hollow_box) << "a code point only in a sequence is missing";
        EXPECT_EQ(rows_of.at(0xDB), hollow_box);
    }
}

TEST(FontGenerator, DrawsWhatNoConsoleFontHasAndNamesOnlyTheCodesLeftToTheBox) {
    temp_dir dir;
    write_gzip(dir / "font.psf.gz", psf2_font());
    int status = -1;
    const auto rows_of = generate(dir / "font.psf.gz", dir / "font.cpp", &status, dir / "err.txt");
    EXPECT_EQ(status, 0);
    const std::string said = read_text(dir / "err.txt");
    EXPECT_TRUE(said.starts_with("fontgen: no glyph in ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(" 66 "), std::string::npos) << "B is left to the box: " << said;
    // The peseta sign, the reversed not sign, infinity, intersection and
    // identical-to are in none of Debian's console fonts.
    for (int code : {158, 169, 236, 239, 240}) {
        EXPECT_NE(rows_of.at(code), hollow_box) << code;
        EXPECT_NE(rows_of.at(code), glyph{}) << code;
        EXPECT_EQ(said.find(" " + std::to_string(code) + " "), std::string::npos) << code << ": " << said;
    }
}

TEST(FontGenerator, RefusesWhatIsNotAFont) {
    temp_dir dir;
    write_gzip(dir / "not.psf.gz", bytes(100, 0x20));
    int status = 0;
    generate(dir / "not.psf.gz", dir / "font.cpp", &status);
    EXPECT_NE(status, 0);
    generate(dir / "missing.psf.gz", dir / "font.cpp", &status);
    EXPECT_NE(status, 0);
}

}  // namespace
