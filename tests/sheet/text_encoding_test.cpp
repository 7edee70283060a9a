/*
 * Tests the text conversions the sheet readers rely on. Utf8ToWindows1252 fills its output and
 * returns the first character that has no byte, with its code point and a printable name.
 * Windows1252ToUtf8 goes the other way. Utf16Decoder decodes in pieces and keeps a split unit
 * between calls until Finish. CellDecoder in Utf8OrWindows1252 mode settles on one encoding for a
 * file from the first cell that can tell them apart.
 */
#include "sheet/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, Utf8TextBecomesItsSingleBytes)
{
    struct Case {
        const char* utf8;
        const char* expected; // Windows-1252 bytes
    };
    // Each case must also convert back to exactly its UTF-8 text, which rules out any lossy
    // mapping.
    const Case cases[] = {
        {"Müller", "M\xFCller"},
        {"\xE2\x82\xAC 5", "\x80 5"},     // euro sign
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, // curly quotes
        {"\xC5\xA0koda", "\x8Akoda"},     // S with caron
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        // An empty optional means every character had a byte.
        EXPECT_FALSE(ov::Utf8ToWindows1252(c.utf8, out).has_value());
        EXPECT_EQ(out, c.expected);
        // and back, as the mapping file writes a header
        EXPECT_EQ(ov::Windows1252ToUtf8(out), c.utf8);
    }
    // a byte Windows-1252 leaves unassigned has no character to go back to
    EXPECT_EQ(ov::Windows1252ToUtf8("a\x81"), "a\xEF\xBF\xBD");
}

TEST(Windows1252, ACharacterItHasNotIsNamed)
{
    struct Case {
        const char* utf8;
        char32_t code;
        const char* name;
    };
    // The reported character is the first one without a byte: in the second case the trade mark
    // sign converts, and the infinity sign after it is named. The last case shows that U+0081 is
    // not mapped onto byte 81.
    const Case cases[] = {
        {"\xC5\x81ukasz", 0x141, "U+0141 (\xC5\x81)"},
        {"a\xE2\x84\xA2\xE2\x88\x9E", 0x221E, "U+221E (\xE2\x88\x9E)"}, // the trade mark sign is in it, infinity not
        {"\xF0\x9F\x98\x80", 0x1F600, "U+1F600 (\xF0\x9F\x98\x80)"},
        {"\xC2\x81", 0x81, "U+0081 (\xC2\x81)"}, // a C1 control Windows-1252 has no byte for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        const auto bad = ov::Utf8ToWindows1252(c.utf8, out);
        ASSERT_TRUE(bad.has_value());
        EXPECT_EQ(bad->code, c.code);
        EXPECT_EQ(bad->name, c.name);
    }
}

TEST(Utf16Decoder, UnitsAcrossCallsAndSurrogatePairs)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool bigEndian;
        std::string utf8;
    };
    // A lone low surrogate, or an odd byte left over at Finish, becomes U+FFFD, whose UTF-8 is EF
    // BF BD. The surrogate pair D83D DE00 decodes to the single code point U+1F600.
    const Case cases[] = {
        {"little endian", std::string("M\0\xFC\0", 4), false, "M\xC3\xBC"},
        {"big endian", std::string("\0M\0\xFC", 4), true, "M\xC3\xBC"},
        {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},
        {"lone low surrogate", std::string("\x00\xDE", 2), false, "\xEF\xBF\xBD"},
        {"odd byte at the end", std::string("A\0B", 3), false, "A\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fed one byte at a time, so every unit is split across calls.
        ov::Utf16Decoder decoder(c.bigEndian);
        std::string out;
        for (const char b : c.bytes)
            decoder.Decode(std::string_view(&b, 1), out);
        // Finish is needed to emit the replacement for the trailing odd byte, which Decode alone
        // holds back.
        decoder.Finish(out);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(CellDecoder, AFileWithoutMarkSettlesOnItsFirstTellingCell)
{
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::vector<std::string> expected; // "!" + reason start for a fault
    };
    // Pure ASCII settles nothing, so a later UTF-8 cell decides and is converted to Windows-1252.
    // A first cell that is invalid UTF-8 settles on Windows-1252, and later UTF-8 pairs pass
    // through as two bytes. Once UTF-8 is settled, an invalid byte is a fault, as is byte 81 under
    // Windows-1252.
    const std::vector<Case> cases = {
        {"ASCII then UTF-8", {"Name", "M\xC3\xBCller"}, {"Name", "M\xFCller"}},
        {"Windows-1252", {"M\xFCller", "\xC3\xBC"}, {"M\xFCller", "\xC3\xBC"}},
        {"UTF-8 then a byte that is not", {"M\xC3\xBCller", "M\xFCller"}, {"M\xFCller", "!the text is not UTF-8"}},
        {"a byte Windows-1252 has no character for", {"a\x81"}, {"!the byte 81"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One decoder per case, reused across that case's cells, so the settled encoding carries
        // from cell to cell.
        ov::CellDecoder decoder(ov::TextEncoding::Utf8OrWindows1252);
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            std::string out;
            const auto fault = decoder.Decode(c.cells[i], out);
            if (c.expected[i].starts_with("!")) {
                ASSERT_TRUE(fault.has_value());
                EXPECT_TRUE(fault->starts_with(c.expected[i].substr(1))) << *fault;
            } else {
                EXPECT_FALSE(fault.has_value());
                EXPECT_EQ(out, c.expected[i]);
            }
        }
    }
}

} // namespace
