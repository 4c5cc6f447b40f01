/*
 * Checks the text helpers with tables of inputs and expected results: number formatting by
 * dos::gcvt and itoa, upper-casing in code page 437 by strupr, and fitting a name into a given
 * width by shortened_name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/dos/dos.h"

namespace {

TEST(DosStrings, GcvtFormatsLikePercentG) {
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    // The exponent form starts when the exponent reaches the digit count: 99999.5 rounds to
    // 100000, exponent 5, hence "1e+05". The tie 2.5 at one digit goes to the even 2.
    const Case cases[] = {
        {1, 5, "1"},
        {10, 5, "10"},
        {0.5, 5, "0.5"},
        {2.5, 5, "2.5"},
        {0.00001, 5, "1e-05"},
        {1e20, 5, "1e+20"},
        {0, 5, "0"},
        {-3.25, 5, "-3.25"},
        {1.0 / 3, 5, "0.33333"},
        {123456, 5, "1.2346e+05"},
        {99999.5, 5, "1e+05"},
        {2.5, 1, "2"},
        {-1.234567890123e-300, 12, "-1.23456789012e-300"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        EXPECT_STREQ(dos::gcvt(c.value, c.digits, buffer), c.expected) << c.value;
    }
}

TEST(DosStrings, ItoaWritesDigitsInTheRadix) {
    struct Case {
        int value;
        int radix;
        const char* expected;
    };
    // Only radix 10 writes a minus sign; other radixes show the 32-bit pattern, so -1 in 16 is
    // ffffffff. A radix outside 2 to 36 gives an empty string.
    const Case cases[] = {
        {0, 10, "0"},
        {131, 10, "131"},
        {-123, 10, "-123"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MAX, 10, "2147483647"},
        {255, 16, "ff"},
        {-1, 16, "ffffffff"},
        {5, 2, "101"},
        {INT_MIN, 2, "10000000000000000000000000000000"},
        {35, 36, "z"},
        {7, 1, ""},
        {7, 37, ""},
    };
    for (const Case& c : cases) {
        // INT_MIN in radix 2 needs 32 digits and the closing zero, 33 bytes.
        char buffer[34];
        EXPECT_STREQ(itoa(c.value, buffer, c.radix), c.expected) << c.value << " radix " << c.radix;
    }
}

// Code page 437: a letter whose capital the code page holds too.
TEST(DosStrings, StruprUpperCasesLettersWhoseCapitalTheCodePageHolds) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"frogs.voc", "FROGS.VOC"},
        {"Sounds\\a-1_z.$$$", "SOUNDS\\A-1_Z.$$$"},
        {"k\x84se", "K\x8eSE"},                // ä
        {"\x82t\x82", "\x90T\x90"},           // é
        {"\x87\x91\xa4\x94\x81\x86", "\x80\x92\xa5\x99\x9a\x8f"},  // ç æ ñ ö ü å
        {"\xe5\xed", "\xe4\xe8"},             // σ φ
        {"\xe1\x85\xe0\xe6", "\xe1\x85\xe0\xe6"},  // ß à α µ: no capital in the code page
        {"\xe4X\x8e", "\xe4X\x8e"},           // capitals stay
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The text is changed in place and the same pointer returned, so each case works on a
        // writable copy.
        EXPECT_EQ(strupr(text.data()), text.data());
        EXPECT_EQ(text, c.expected);
    }
}

}  // namespace

TEST(DosStrings, ShortenedNamesKeepTheirStartAndExtension) {
    struct Case {
        const char* name;
        std::size_t room;
        const char* expected;
    };
    // With room 12, ".VOC" and "~" take 5 and leave 7 for "MY DRAG". Where "~" and the extension
    // do not fit, as with room 4, the name is simply cut: "ABC~". Dots in a folder part do not
    // start an extension.
    const Case cases[] = {
        {"FROGS.VOC", 12, "FROGS.VOC"},
        {"ABCDEFGH.VOC", 12, "ABCDEFGH.VOC"},
        {"MY DRAGON ROAR (FINAL).VOC", 12, "MY DRAG~.VOC"},
        {"averylongfilename", 12, "averylongfi~"},
        {"A.VERYLONGEXTENSION", 12, "A.VERYLONGE~"},
        {"..\\SOUNDS\\BIGFROG", 12, "..\\SOUNDS\\B~"},
        {"ABCDEFGHIJ.WAV", 5, "~.WAV"},
        {"ABCDEFGHIJ.WAV", 4, "ABC~"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortened_name(c.name, c.room), c.expected) << c.name << " in " << c.room;
}
