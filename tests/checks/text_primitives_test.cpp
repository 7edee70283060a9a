/*
 * Table tests of the text primitives: repeating a character, taking left, right and middle
 * stretches by 1-based position, zero padding, trimming control codes and cutting text for
 * display. Counts are std::int32_t, and the tables include zero, negative and extreme counts. The
 * cases expect these to yield empty text or to clamp to the text instead of overflowing.
 */
#include "checks/text_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace std::string_literals;

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// Counts of zero or below, kMinInt among them, give "". '\0' is repeated like any other byte, and
// the s suffix keeps both NULs in the expected text.
TEST(TextPrimitives, RepeatChar)
{
    struct Case {
        char ch;
        std::int32_t n;
        std::string expected;
    } cases[] = {
        {'0', 0, ""},
        {'0', -3, ""},
        {' ', 4, "    "},
        {'7', 1, "7"},
        {'\0', 2, "\0\0"s},
        {'0', kMinInt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ch " << int(c.ch) << " n " << c.n);
        EXPECT_EQ(ov::RepeatChar(c.ch, c.n), c.expected);
    }
}

// Both return the whole text once n reaches its length, and "" for n of zero or below.
TEST(TextPrimitives, LeftAndRightPart)
{
    struct Case {
        std::string s;
        std::int32_t n;
        std::string left;
        std::string right;
    } cases[] = {
        {"ABCDE", 2, "AB", "DE"},
        {"AB", 5, "AB", "AB"},
        {"AB", 0, "", ""},
        {"", 3, "", ""},
        {"123456789", 4, "1234", "6789"},
        {"12", 4, "12", "12"},
        {"12", 2, "12", "12"},
        {"12", -1, "", ""},
        {"12", kMaxInt, "12", "12"},
        {"12", kMinInt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\" n " << c.n);
        EXPECT_EQ(ov::LeftPart(c.s, c.n), c.left);
        EXPECT_EQ(ov::RightPart(c.s, c.n), c.right);
    }
}

// A stretch that runs past the end gives n blanks rather than the characters that are there:
// ("123", 3, 2) gives two blanks though position 3 holds '3'. A start of 0 or below counts from
// position 1 in the cases (0, 2) and (-4, 3).
TEST(TextPrimitives, MidPart)
{
    struct Case {
        std::string s;
        std::int32_t p;
        std::int32_t n;
        std::string expected;
    } cases[] = {
        {"1234", 3, 2, "34"},
        {"123", 3, 2, "  "},
        {"AB", 2, 2, "  "},
        {"AB", 3, 0, ""},
        {"", 2, -1, ""},
        {"ABCDE", 2, 3, "BCD"},
        {"ABCDE", 1, 5, "ABCDE"},
        {"ABCDE", 0, 2, "AB"},
        {"ABCDE", -4, 3, "ABC"},
        {"A", 2, 0, ""},
        {"", 1, 3, "   "},
        {"AB", 3, 1, " "},
        {"AB", kMaxInt, 2, "  "},
        // The stretch ends at position -2, inside the text: everything from position 1.
        {"AB", kMinInt, kMaxInt, "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\" p " << c.p << " n " << c.n);
        EXPECT_EQ(ov::MidPart(c.s, c.p, c.n), c.expected);
    }
}

// A longer text keeps its last w characters, so "1234" gives "234" for w of 3. A shorter one gets
// '0' in front, even of a '-', so "-5" becomes "0000-5". A w of zero or below gives "".
TEST(TextPrimitives, ZeroPad)
{
    struct Case {
        std::int32_t w;
        std::string s;
        std::string expected;
    } cases[] = {
        {3, "7", "007"},
        {3, "45", "045"},
        {3, "1234", "234"},
        {2, "", "00"},
        {6, "-5", "0000-5"},
        {8, "123456789", "23456789"},
        {3, "123", "123"},
        {0, "12", ""},
        {-2, "12", ""},
        {4, "ab", "00ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\" w " << c.w);
        EXPECT_EQ(ov::ZeroPad(c.w, c.s), c.expected);
    }
}

// Only the ends are trimmed. DEL (127) and byte 0xA0 lie above 32, so they stay.
TEST(TextPrimitives, TrimControlsDropsCodesUpTo32AtBothEnds)
{
    struct Case {
        std::string s;
        std::string expected;
    } cases[] = {
        {"  abc  ", "abc"},
        {"\t\r\n abc\x1F", "abc"},
        {"\0\0abc\0"s, "abc"},
        {"a b", "a b"},
        {" \x7F ", "\x7F"},
        {"\xA0x\xA0", "\xA0x\xA0"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.s << "\"");
        EXPECT_EQ(ov::TrimControls(c.s), c.expected);
    }
}

// A text over the limit keeps at most longest bytes and gains "...". A UTF-8 sequence that would
// straddle the cut is dropped whole: 99 'x' followed by a two-byte sequence at bytes 100 and 101
// keeps only the 99 'x'.
TEST(TextPrimitives, CutForDisplayKeepsUtf8SequencesWhole)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t longest;
        std::string expected;
    } cases[] = {
        {"short", "12O.00", 100, "12O.00"},
        {"exactly the length", std::string(100, 'x'), 100, std::string(100, 'x')},
        {"one byte more", std::string(101, 'x'), 100, std::string(100, 'x') + "..."},
        {"a UTF-8 sequence straddles the cut and goes whole", std::string(99, 'x') + "\xC3\xA9yyy", 100,
         std::string(99, 'x') + "..."},
        {"a four-byte sequence", std::string(58, 'x') + "\xF0\x9F\x98\x80z", 60, std::string(58, 'x') + "..."},
        {"single-byte letters are cut where they stand", std::string(99, 'x') + "\xE9\xE9y", 100,
         std::string(99, 'x') + "\xE9..."},
        {"the longest quote", std::string(1500, '9') + "X", 1000, std::string(1000, '9') + "..."},
        {"empty", "", 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ov::CutForDisplay(c.text, c.longest), c.expected);
    }
}

} // namespace
