// Values quoted on a terminal: control characters escaped, everything else kept.
#include "checks/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, EscapesWhatCouldControlTheTerminal)
{
    struct Case {
        const char* name;
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"plain", "12O.00", "12O.00"},
        {"empty", "", ""},
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"tab CR LF", "a\tb\rc\nd", "a\\tb\\rc\\nd"},
        {"escape sequence", "\x1b[31mred", "\\x1b[31mred"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"UTF-8 kept", "Relev\xC3\xA9 \xE2\x82\xAC", "Relev\xC3\xA9 \xE2\x82\xAC"},
        {"UTF-8 C1 control", "a\xC2\x9B" "2J", "a\\u009b2J"},
        {"UTF-8 just past C1", "\xC2\xA0", "\xC2\xA0"},
        {"Latin-1 C1 byte", "a\x9b" "2J", "a\\x9b2J"},
        {"Latin-1 letter", "caf\xE9", "caf\xE9"},
        // A lone lead byte cannot control anything; a stray C1 byte could.
        {"cut sequence", "\xE2\x82", "\xE2\\x82"},
        {"overlong", "\xC0\x80", "\xC0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::EscapeForTerminal(c.text), c.escaped);
    }
}

// Unlike EscapeForTerminal, this leaves the line's quotes and backslashes as written and escapes
// only control codes.
TEST(TerminalText, WholeLinesKeepTheirQuotes)
{
    EXPECT_EQ(ov::EscapeControlCharacters("x.txt:3: error: \"a\\b\x1b[0m\" is not an amount"),
              "x.txt:3: error: \"a\\b\\x1b[0m\" is not an amount");
    EXPECT_EQ(ov::EscapeControlCharacters("a\xC2\x9B"), "a\\u009b");
}

// A valid sequence gives its byte count. Each text in the second row, malformed or cut short,
// gives 0.
TEST(TerminalText, Utf8SequenceLengths)
{
    struct Case {
        std::string text;
        std::size_t length;
    };
    const Case cases[] = {
        {"A", 1},           {"\xC3\xA9", 2},     {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4},
        {"\xC3", 0},        {"\x80", 0},         {"\xC1\xBF", 0},     {"\xE0\x80\x80", 0},
        {"\xED\xA0\x80", 0}, {"\xF4\x90\x80\x80", 0}, {"\xC3(", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(ov::Utf8SequenceLength(c.text, 0), c.length);
    }
}

} // namespace
