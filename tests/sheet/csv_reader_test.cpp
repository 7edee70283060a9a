/*
 * Checks ReadCsv, which reads a byte stream into numbered rows of lettered cells and hands each
 * non-blank row to a callback. Delimiter guessing and the column-letter helpers are checked too.
 * Rows renders what the callback receives as text lines, so a whole file's outcome compares as one
 * string. Faults are SheetError values that carry the row number and the column letters where
 * reading stopped.
 */
#include "sheet/csv_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Rows as "N:cell|cell" lines, hidden rows not possible in CSV.
std::string Rows(const std::string& bytes, char delimiter, ov::SheetReadSummary* summary = nullptr)
{
    std::istringstream in(bytes);
    std::string rows;
    ov::CsvOptions options;
    options.delimiter = delimiter;
    // The summary comes back from ReadCsv after the callback has seen every row, and it is copied
    // out only when the caller passed a pointer.
    const ov::SheetReadSummary s = ov::ReadCsv(in, options, [&](const ov::SheetRow& row) {
        rows += std::to_string(row.number) + ":";
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            rows += (i == 0 ? "" : "|") + row.cells[i].column + "=" + row.cells[i].text;
        rows += "\n";
    });
    if (summary)
        *summary = s;
    return rows;
}

TEST(CsvReader, RowsAndCells)
{
    struct Case {
        const char* name;
        std::string bytes;
        char delimiter; // '\0': guessed
        std::string rows;
        std::uint64_t blankRows;
    };
    // Row numbers count records, not physical lines: a quoted line break keeps "3,4" as row 3.
    // Blank rows, those with only delimiters or blanks, are skipped yet counted and keep their
    // numbers, hence rows 1, 3 and 6. Text from UTF-8 and UTF-16 input comes out as Windows-1252
    // bytes. The UTF-16 input needs the explicit length 16 because it holds zero bytes.
    const Case cases[] = {
        {"CR LF", "a,b\r\n1,2\r\n", '\0', "1:A=a|B=b\n2:A=1|B=2\n", 0},
        {"LF, no end", "a,b\n1,2", '\0', "1:A=a|B=b\n2:A=1|B=2\n", 0},
        {"CR", "a,b\r1,2\r", '\0', "1:A=a|B=b\n2:A=1|B=2\n", 0},
        {"semicolon guessed", "a;b;c,d\r\n1;2;3,5\r\n", '\0', "1:A=a|B=b|C=c,d\n2:A=1|B=2|C=3,5\n", 0},
        {"tab guessed", "a\tb\n1\t 2 \n", '\0', "1:A=a|B=b\n2:A=1|B= 2 \n", 0},
        {"pipe guessed", "a|b\n1|2\n", '\0', "1:A=a|B=b\n2:A=1|B=2\n", 0},
        {"delimiter given", "a;b\n1;2\n", ',', "1:A=a;b\n2:A=1;2\n", 0},
        {"quotes doubled", "a,b\n\"say \"\"hi\"\"\",\"1,5\"\n", '\0', "1:A=a|B=b\n2:A=say \"hi\"|B=1,5\n", 0},
        {"line break inside quotes", "a,b\n\"x\r\ny\",2\n3,4\n", '\0', "1:A=a|B=b\n2:A=x\r\ny|B=2\n3:A=3|B=4\n", 0},
        {"blank rows counted", "a,b\r\n\r\n1,2\r\n,\r\n \r\n3,4\r\n", '\0', "1:A=a|B=b\n3:A=1|B=2\n6:A=3|B=4\n", 3},
        {"fewer cells than the header", "a,b,c\n1\n", '\0', "1:A=a|B=b|C=c\n2:A=1\n", 0},
        {"UTF-8 mark", "\xEF\xBB\xBFName\nM\xC3\xBCller\n", '\0', "1:A=Name\n2:A=M\xFCller\n", 0},
        {"Windows-1252", "Name\nM\xFCller\n", '\0', "1:A=Name\n2:A=M\xFCller\n", 0},
        {"UTF-16 mark", std::string("\xFF\xFE" "N\0;\0x\0\n\0\xFC\0;\0" "2\0", 16), '\0', "1:A=N|B=x\n2:A=\xFC|B=2\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::SheetReadSummary summary;
        EXPECT_EQ(Rows(c.bytes, c.delimiter, &summary), c.rows);
        EXPECT_EQ(summary.blankRows, c.blankRows);
    }
}

TEST(CsvReader, FaultsAreLocated)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t row;
        const char* column;
        const char* reason;
    };
    // Whole-file faults report row 0 and no column. The 1 MB limit is exceeded by one byte, (1 <<
    // 20) + 1 = 1048577. An extra cell is located at its own column, C.
    const Case cases[] = {
        {"unterminated quote", "a,b\n1,\"2\n3,4\n", 2, "", "a quoted cell has no closing quote"},
        {"text behind a closing quote", "a,b\n1,\"2\"x\n", 2, "", "a quote stands where it cannot"},
        {"more cells than the header", "a,b\n1,2\n1,2,3\n", 3, "C", "the row has 3 cells, the header row 2"},
        {"empty file", "", 0, "", "the sheet has no row that is not blank"},
        {"blank rows only", "\r\n,,\r\n", 0, "", "the sheet has no row that is not blank"},
        {"character Windows-1252 has not", "a\n\xC5\x81ukasz\n", 2, "A", "the character U+0141"},
        {"cell over 1 MB", "a\n" + std::string((1 << 20) + 1, 'x') + "\n", 2, "A", "the cell holds more than 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Rows(c.bytes, '\0');
            ADD_FAILURE() << "no fault";
        } catch (const ov::SheetError& e) {
            EXPECT_EQ(e.Row(), c.row);
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_TRUE(std::string(e.what()).starts_with(c.reason)) << e.what();
        }
    }
}

TEST(CsvReader, GuessDelimiterReadsTheFirstLineOutsideQuotes)
{
    struct Case {
        const char* head;
        char expected;
    };
    // Only the first line outside quotes counts, and a quoted line break does not end that line.
    // Semicolons inside quotes or on later lines are ignored. A tie such as "a;b,c" and a line
    // with no delimiter give ','. Two tabs beat one pipe.
    const Case cases[] = {
        {"a,b,c", ','}, {"a;b;c\n1,2,3,4,5", ';'}, {"\"a;b;c\",d", ','}, {"abc", ','},
        {"a\tb|c\td", '\t'}, {"a;b,c", ','}, {"\"x\ny;z;w\";q", ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(ov::GuessDelimiter(c.head), c.expected);
    }
}

TEST(SheetColumns, LettersAndIndexes)
{
    struct Case {
        std::size_t index;
        const char* letters;
    };
    // Letters count in bijective base 26: 25 is "Z", 26 is "AA", 701 is "ZZ" and 702 is "AAA",
    // since 26 + 26 * 26 = 702.
    const Case cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(ov::ColumnLetters(c.index), c.letters);
        EXPECT_EQ(ov::ColumnIndex(c.letters), static_cast<long>(c.index));
    }
    // ColumnIndex accepts lower case and returns -1 for empty text, text with digits and, per the
    // last case, four letters.
    EXPECT_EQ(ov::ColumnIndex("a"), 0);
    EXPECT_EQ(ov::ColumnIndex(""), -1);
    EXPECT_EQ(ov::ColumnIndex("A1"), -1);
    EXPECT_EQ(ov::ColumnIndex("ABCD"), -1);
}

} // namespace
