// The ASCII helpers: only the 128 ASCII codes have a class or a case; every
// other byte, negative as a char, is none of them and keeps its case.
#include "checks/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows step across the edge of every ASCII range: '/' and ':' around the digits, '@' and '['
// around 'A' to 'Z', '`' and '{' around 'a' to 'z', and 'F' and 'G' at the end of the hex letters.
// A range test that is off by one fails on one of these neighbours.
TEST(Ascii, CharacterClassesAtTheirBoundaries)
{
    // One row per character: the expected class flags, the hex digit value or -1 where the
    // character is no hex digit, and the result expected from ToUpperAscii.
    struct Case {
        char c;
        bool digit, lower, letter, punctuation, controlOrBlank;
        int hex;
        char upper;
    } cases[] = {
        {'\0', false, false, false, false, true, -1, '\0'},
        {'\t', false, false, false, false, true, -1, '\t'},
        {' ', false, false, false, false, true, -1, ' '},
        {'!', false, false, false, true, false, -1, '!'},
        {'/', false, false, false, true, false, -1, '/'},
        {'0', true, false, false, false, false, 0, '0'},
        {'9', true, false, false, false, false, 9, '9'},
        {':', false, false, false, true, false, -1, ':'},
        {'@', false, false, false, true, false, -1, '@'},
        {'A', false, false, true, false, false, 10, 'A'},
        {'F', false, false, true, false, false, 15, 'F'},
        {'G', false, false, true, false, false, -1, 'G'},
        {'Z', false, false, true, false, false, -1, 'Z'},
        {'[', false, false, false, true, false, -1, '['},
        {'`', false, false, false, true, false, -1, '`'},
        {'a', false, true, true, false, false, 10, 'A'},
        {'f', false, true, true, false, false, 15, 'F'},
        {'g', false, true, true, false, false, -1, 'G'},
        {'z', false, true, true, false, false, -1, 'Z'},
        {'{', false, false, false, true, false, -1, '{'},
        {'~', false, false, false, true, false, -1, '~'},
        {'\x7F', false, false, false, false, false, -1, '\x7F'},
        {'\x80', false, false, false, false, false, -1, '\x80'},
        {'\xE9', false, false, false, false, false, -1, '\xE9'},
        {'\xFF', false, false, false, false, false, -1, '\xFF'},
    };
    for (const Case& c : cases) {
        // The code goes through unsigned char first, so a failing high byte is traced as 128 to
        // 255 and not as a negative number.
        SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(ov::IsAsciiDigit(c.c), c.digit);
        EXPECT_EQ(ov::IsAsciiLower(c.c), c.lower);
        EXPECT_EQ(ov::IsAsciiLetter(c.c), c.letter);
        EXPECT_EQ(ov::IsAsciiPunctuation(c.c), c.punctuation);
        EXPECT_EQ(ov::IsControlOrBlank(c.c), c.controlOrBlank);
        EXPECT_EQ(ov::HexDigitValue(c.c), c.hex);
        EXPECT_EQ(ov::ToUpperAscii(c.c), c.upper);
    }
}

TEST(Ascii, UpperCaseAndCaseInsensitiveEquality)
{
    EXPECT_EQ(ov::UpperCaseAscii("abc-XYZ 09 z{"), "ABC-XYZ 09 Z{");
    EXPECT_EQ(ov::UpperCaseAscii("\xE9\xFF"), "\xE9\xFF");

    // The pairs "[" and "{", and "@" and "`", differ only in the bit that separates 'A' from 'a'.
    // They must stay unequal, so case may be folded for letters alone. "ab" against "abc" shows
    // that a prefix is not an equal text.
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"Form", "FORM", true},
        {"key", "KeY", true},
        {"", "", true},
        {"ab", "abc", false},
        {"\xE9", "\xC9", false},
        {"[", "{", false},
        {"@", "`", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.a << "\" vs \"" << c.b << "\"");
        EXPECT_EQ(ov::EqualsIgnoringCase(c.a, c.b), c.equal);
    }
}

} // namespace
