/*
 * Tests the splitting of extract text into lines. CR, LF and CR LF each end a line, and NUL ends
 * the text. LineReader is checked over several chunk sizes against a table of texts, and
 * SplitExtractLines against the same table. Random texts check the LineCursor, bulk line counting
 * and backward line walking against a plain walk and the splitter. Further tests cover where the
 * decided lines end, finding a whole "{END}" line, prefixes and heads of lines too long to hold,
 * the remainder after the first line, and reading one line of a file by its number.
 */
#include "extract/reading/line_reader.h"
#include "extract/reading/line_rules.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string Printable(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

// LineNumber must equal the count of lines returned so far, so it is checked after each Next.
Lines ReadAll(const std::string& text, std::size_t chunk)
{
    ov::TextByteSource source(text);
    ov::LineReader reader(source, chunk);
    Lines lines;
    for (std::string_view line; reader.Next(line);) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.LineNumber(), lines.size());
    }
    return lines;
}

struct SplitCase {
    std::string text;
    Lines lines;
};

// Each case states one splitting rule: a final line end adds no empty line; LF CR counts as two
// line ends; a NUL drops everything after it; lines are not trimmed; and no byte-order mark is
// removed.
const SplitCase kSplitCases[] = {
    {"", {}},
    {"A", {"A"}},
    {"A\r\nB\r\n", {"A", "B"}},
    {"A\r\nB", {"A", "B"}},
    {"A\nB\n", {"A", "B"}},
    {"A\rB\r", {"A", "B"}},
    {"A\n\rB", {"A", "", "B"}},           // LF CR: two line ends
    {"A\r\r\nB", {"A", "", "B"}},         // CR, then CR LF
    {"\r\n", {""}},                       // a line end at the end adds no empty line
    {"\n\n", {"", ""}},
    {"\r", {""}},
    {"A\r\n\r\n", {"A", ""}},
    {std::string("A\0B\nC", 5), {"A"}}, // NUL ends the text
    {std::string("A\n\0B", 4), {"A"}},
    {std::string("\0A\nB", 4), {}},
    {std::string("A\r\0\nB", 5), {"A"}},
    {"  A \t\n", {"  A \t"}},             // lines are not trimmed
    {"\xEF\xBB\xBF" "FORM\n", {"\xEF\xBB\xBF" "FORM"}}, // no byte-order mark is recognised
    {"\x80\xFF\n\x01", {"\x80\xFF", "\x01"}},
};

TEST(LineReader, SplitsByTheLineRulesWhateverTheChunkSize)
{
    for (const SplitCase& c : kSplitCases) {
        // Chunks of 1, 2 and 3 bytes split CR LF pairs and short lines across reads. Chunk 1024
        // reads each text in one piece.
        for (const std::size_t chunk : {1u, 2u, 3u, 5u, 16u, 1024u}) {
            SCOPED_TRACE("text \"" + Printable(c.text) + "\", chunk " + std::to_string(chunk));
            EXPECT_EQ(ReadAll(c.text, chunk), c.lines);
        }
    }
}

TEST(LineReader, InMemorySplitAgreesWithTheReader)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE("text \"" + Printable(c.text) + "\"");
        EXPECT_EQ(ov::SplitExtractLines(c.text), c.lines);
    }
}

// The cursor over 64-byte masks gives the lines a plain walk from line end
// to line end gives, in stretches around the block size, also when a CR LF
// straddles two blocks or the stretch ends in a CR or inside a line.
TEST(LineRules, LineCursorGivesTheLinesOfAPlainWalk)
{
    // The fixed seed makes every run use the same texts. The range stops at index 8, so the
    // literal's terminating NUL is never picked; NULs come only from the line below, in every
    // seventh text.
    std::mt19937 random(47);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        const int size = std::uniform_int_distribution<int>(0, 200)(random);
        for (int c = 0; c < size; ++c)
            text += "abcdefg\r\n"[std::uniform_int_distribution<int>(0, 8)(random)];
        if (i % 7 == 0 && !text.empty())
            text[static_cast<std::size_t>(i) % text.size()] = '\0';
        SCOPED_TRACE("text \"" + Printable(text) + "\"");
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        Lines expected;
        // FindLineEnd returns the next line end, or `end` when there is none. LineEndLength then
        // steps over 1 or 2 bytes. A line end that is the last thing in the text sets p to `end`,
        // so no empty line follows it.
        for (const char* p = begin; p != end;) {
            const char* lineEnd = ov::FindLineEnd(p, end);
            expected.emplace_back(p, lineEnd);
            p = lineEnd == end ? end : lineEnd + ov::LineEndLength(lineEnd, end);
        }
        Lines given;
        ov::LineCursor cursor(begin, end);
        for (std::string_view line; cursor.Next(line);)
            given.emplace_back(line);
        EXPECT_EQ(given, expected);
        // After the last line the cursor must report that it has reached the end of its stretch.
        EXPECT_TRUE(cursor.AtEnd());
    }
}

// Counting line ends in bulk, and walking back over lines, agree with the
// splitter on every stretch of whole lines.
TEST(LineRules, BulkCountsAgreeWithTheSplitter)
{
    std::mt19937 random(46);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int size = std::uniform_int_distribution<int>(0, 80)(random);
        for (int c = 0; c < size; ++c)
            text += "ab\r\n"[std::uniform_int_distribution<int>(0, 3)(random)];
        // Whole lines only: the stretch ends with a line end, not with a CR
        // that an LF might follow.
        text += "\n";
        SCOPED_TRACE("text \"" + Printable(text) + "\"");
        const Lines lines = ov::SplitExtractLines(text);
        // The appended "\n" gives every line its own end, so the count of line ends equals the
        // count of lines. For example, "a\r\nb\n" has 2 of each.
        ASSERT_EQ(ov::CountLineEnds(text.data(), text.data() + text.size()), lines.size());
        // StartOfLastLines must point at the start of the final `last` lines. With last = 0 it
        // gives the end, whose split is empty; with last equal to the line count it gives the
        // whole text.
        for (std::size_t last = 0; last <= lines.size(); ++last) {
            const char* start = ov::StartOfLastLines(text.data(), text.data() + text.size(), last);
            EXPECT_EQ(ov::SplitExtractLines(std::string(start, text.c_str() + text.size())),
                      Lines(lines.end() - static_cast<std::ptrdiff_t>(last), lines.end()));
        }
    }
}

// wholeLinesEnd is the offset just past the last line end that later bytes cannot change.
struct DecidedCase {
    std::string text; // what was read; the stretch is all of it
    bool textEnds;
    std::size_t wholeLinesEnd;
};

// "a\nb\r" gives 2 while more may come, because the CR could still be the start of a CR LF; once
// the text ends it gives 4. In "a\r\r" the first CR is followed by another CR, so it is decided
// and the result is 2. "abc" has no line end and gives 0 either way.
const DecidedCase kDecidedCases[] = {
    {"abc", false, 0},          {"abc", true, 0},          {"a\r\nb", false, 3},  {"a\nb\r", false, 2},
    {"a\nb\r", true, 4},        {"\r", false, 0},          {"\r", true, 1},       {"a\r\n", false, 3},
    {"a\n\r", false, 2},        {"a\r\r", false, 2},       {"", false, 0},
};

TEST(LineRules, WholeLinesEndAtTheLastDecidedLineEnd)
{
    for (const DecidedCase& c : kDecidedCases) {
        SCOPED_TRACE(Printable(c.text) + (c.textEnds ? " (the text ends)" : ""));
        const char* begin = c.text.data();
        const char* end = begin + c.text.size();
        EXPECT_EQ(static_cast<std::size_t>(ov::EndOfDecidedLines(begin, end, end, c.textEnds) - begin),
                  c.wholeLinesEnd);
    }
}

struct WholeLineCase {
    std::string text; // whole lines, each followed by its line end
    long at;          // where the line "{END}" starts, ignoring case; -1 when none
};

const WholeLineCase kWholeLineCases[] = {
    {"{END}\r\n", 0},  {"x{END}\n", -1},       {"{end}\n", 0},     {"a\r{END}\r\n", 2},
    {"{ENDX}\n", -1},   {"{END}x\n{END}\n", 7}, {"\n\n{End}\r", 2}, {"{EN}\n", -1},
};

TEST(LineRules, FindsAWholeLineOnlyWhereALineStartsAndEnds)
{
    // Compares a line with "{END}" ignoring case, by upper-casing a copy of it.
    const auto same = [](std::string_view line) {
        std::string upper(line);
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper == "{END}";
    };
    for (const WholeLineCase& c : kWholeLineCases) {
        SCOPED_TRACE(Printable(c.text));
        const char* begin = c.text.data();
        // The first byte and the length of "{END}" are passed with the predicate. The cases show
        // that "x{END}", "{END}x" and "{ENDX}" are rejected, and that in "{END}x\n{END}\n" the
        // second line, at offset 7, is found.
        const char* found = ov::FindWholeLine(begin, begin + c.text.size(), '{', 5, same);
        EXPECT_EQ(found ? found - begin : -1, c.at);
    }
}

TEST(LineReader, LongLinesComeWholeFromNextAndAsAPrefixFromNextPrefix)
{
    const std::string longLine(100000, 'x');
    const std::string text = "A\r\n" + longLine + "\r\nB";
    ov::TextByteSource source(text);
    // 64-byte chunks are far smaller than the 100000-byte line, so the reader has to get through
    // it across many reads.
    ov::LineReader reader(source, 64);
    std::string_view line;
    std::uint64_t length = 0;
    ASSERT_TRUE(reader.NextPrefix(line, length));
    EXPECT_EQ(line, "A");
    EXPECT_EQ(length, 1u);
    ASSERT_TRUE(reader.NextPrefix(line, length));
    EXPECT_EQ(length, longLine.size());
    // NextPrefix gives only the first kPrefixLength bytes, while `length` reports the full 100000.
    EXPECT_EQ(line, longLine.substr(0, ov::LineReader::kPrefixLength));
    ASSERT_TRUE(reader.NextPrefix(line, length));
    EXPECT_EQ(line, "B");
    EXPECT_EQ(reader.LineNumber(), 3u);
    EXPECT_FALSE(reader.NextPrefix(line, length));

    reader.Rewind();
    ASSERT_TRUE(reader.Next(line));
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, longLine);
}

// The start and the trimmed length of a line, however long, in bounded memory.
TEST(LineReader, HeadsKeepTheStartAndTheTrimmedLength)
{
    // visibleEnd is the length once trailing bytes are trimmed. In the cases, spaces, tabs and
    // 0x01 are trimmed but 0xA0 is not. A space run followed by 'y' is kept: 3000 + 3000 + 1 gives
    // 6001.
    struct Case {
        std::string line;
        std::uint64_t visibleEnd;
    };
    const Case cases[] = {
        {"FORM W-2", 8},
        {"FORM W-2 \t\x01", 8},
        {"FORM W-2" + std::string(5000, ' '), 8},
        {std::string(5000, 'x') + "  ", 5000},
        {std::string(3000, 'x') + std::string(3000, ' ') + "y" + std::string(4000, '\t'), 6001},
        {" \t ", 0},
        {"", 0},
        {"\xA0", 1}, // high characters are not trimmed
    };
    for (const Case& c : cases) {
        // Chunk 3 splits everything, 64 falls inside the long lines, and 1 << 20 reads each text
        // at once.
        for (const std::size_t chunk : {3u, 64u, 1u << 20}) {
            SCOPED_TRACE("line of " + std::to_string(c.line.size()) + " bytes, chunk " + std::to_string(chunk));
            ov::TextByteSource source(c.line + "\r\nnext");
            ov::LineReader reader(source, chunk);
            ov::LineReader::LineHead head;
            ASSERT_TRUE(reader.NextHead(head));
            EXPECT_EQ(head.length, c.line.size());
            EXPECT_EQ(head.visibleEnd, c.visibleEnd);
            EXPECT_EQ(head.start, c.line.substr(0, head.start.size()));
            // The start is a true prefix of the line and holds at least min(line size,
            // kPrefixLength) bytes, so it may hold more.
            EXPECT_GE(head.start.size(), std::min<std::size_t>(c.line.size(), ov::LineReader::kPrefixLength));
            ASSERT_TRUE(reader.NextHead(head));
            EXPECT_EQ(head.start, "next");
        }
    }
}

TEST(LineReader, RemainderStartsAtTheNextLineAndResolvesASplitCrLf)
{
    struct Case {
        std::string text;
        std::size_t chunk;
        std::string rest; // what the remainder and the source give after line 1
    };
    // With chunk 2, "A\r\nB" is first read as "A\r". The LF in the next read must be taken as the
    // second half of that CR LF, so the rest is "B". In "A\n\rB" the CR starts a line of its own
    // and stays in the rest.
    const Case cases[] = {
        {"A\r\nB\r\nC", 1024, "B\r\nC"},
        {"A\r\nB", 2, "B"}, // the CR ends the first read; its LF is not a line of its own
        {"A\n\rB", 2, "\rB"},
        {std::string("A\n\0B", 4), 1024, std::string("\0B", 2)}, // the NUL is for the caller to find
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + Printable(c.text) + "\", chunk " + std::to_string(c.chunk));
        ov::TextByteSource source(c.text);
        ov::LineReader reader(source, c.chunk);
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        const ov::LineReader::Remainder rest = reader.TakeRemainder();
        std::string bytes(rest.bytes);
        // When the text has not ended, the remainder's bytes and whatever the source still holds
        // must together give the rest. After TakeRemainder, Next returns nothing more.
        if (!rest.textEnded) {
            char buffer[64];
            for (std::size_t n; (n = source.Read(buffer, sizeof buffer)) != 0;)
                bytes.append(buffer, n);
        }
        EXPECT_EQ(Printable(bytes), Printable(c.rest));
        EXPECT_FALSE(reader.Next(line));
    }
}

TEST(LineReader, MissingFileGivesTheSystemsReason)
{
    try {
        ov::FileByteSource source("/nonexistent-folder/extract.txt");
        FAIL() << "opened a missing file";
    } catch (const ov::ReadFailure& e) {
        // The failure carries the system's text for a missing path as it stands, with nothing
        // added around it.
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
}

TEST(LineReader, ALineOfAFileReadAgain)
{
    TestFolder folder;
    const std::string path = folder / "extract.txt";
    // 3 << 20 is 3145728 bytes. The cases call this line over 1 MB, so only its start comes back,
    // with the full length.
    const std::string longLine(std::size_t(3) << 20, '9');
    WriteFile(path, "FORM W-2\r\nsecond\rthird\n" + std::string(1500, '9') + "X\r\n" + longLine + "\r\nlast");
    struct Case {
        std::uint64_t number;
        std::optional<std::string> bytes;
        std::uint64_t length;
    };
    // Lines end with CR LF, CR and LF in turn. A number past the last line gives no line, while a
    // missing file throws ReadFailure.
    const Case cases[] = {
        {1, "FORM W-2", 8},
        {2, "second", 6},
        {3, "third", 5},
        {4, std::string(1500, '9') + "X", 1501},
        {5, longLine.substr(0, ov::LineReader::kPrefixLength), longLine.size()}, // over 1 MB: its start
        {6, "last", 4},
        {7, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::optional<ov::FileLine> line = ov::ReadLineOfFile(path, c.number);
        ASSERT_EQ(line.has_value(), c.bytes.has_value());
        if (line) {
            EXPECT_EQ(line->bytes, *c.bytes);
            EXPECT_EQ(line->length, c.length);
        }
    }
    EXPECT_THROW((void)ov::ReadLineOfFile(folder / "missing.txt", 1), ov::ReadFailure);
}

} // namespace
