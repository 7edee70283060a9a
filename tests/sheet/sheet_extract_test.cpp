/*
 * Tests SheetExtractBuilder, which turns spreadsheet rows into the data lines of a form extract. A
 * ColumnMatch, built by MatchColumns from a header row, decides which cells become which fields.
 * Rows are then fed one at a time through AddRow, and the tests read back the extract text, the
 * map from record to sheet row, and the warnings. Amounts and dates written under the sheet's
 * regional settings come out in the extract's own form. A cell that cannot be a single extract
 * line throws SheetError, which carries its row and column. DateInSheetOrder converts an extract
 * date back into the sheet's order.
 */
#include "sheet/sheet_extract.h"

#include <gtest/gtest.h>

namespace {

// An empty text adds no cell at all, so a gap in the vector is an absent cell rather than an empty
// one. The column letters come from the position: {"Jones", "", "7"} gives cells A and C only.
ov::SheetRow Row(std::uint64_t number, const std::vector<std::string>& texts, ov::CellKind kind = ov::CellKind::Text)
{
    ov::SheetRow row;
    row.number = number;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty())
            row.cells.push_back({ov::ColumnLetters(i), texts[i], kind});
    return row;
}

// W-2: A name (4), B SSN (19), C wages (20), D zip (11); 1098: E a date.
ov::ColumnMatch W2Match()
{
    // The field numbers in the comment above can be read from the key in the first test: flags at
    // positions 4, 11, 19 and 20.
    return ov::MatchColumns(Row(1, {"Last name", "Social security number", "Wages", "Zip code"}), {"W-2", {}, true});
}

// The data lines of the extract between its markers.
std::string DataLines(ov::SheetExtractBuilder& builder)
{
    const std::string& extract = builder.Extract();
    // The 14 is the length of "{BEGIN DATA}\r\n". The slice keeps the CR LF of the last record,
    // which is why the expectations end in "\r\n".
    const std::size_t begin = extract.find("{BEGIN DATA}\r\n") + 14;
    return extract.substr(begin, extract.find("{END DATA}") - begin);
}

TEST(SheetExtract, FormKeyAndRecordsInFieldOrder)
{
    ov::SheetExtractBuilder builder(W2Match(), {}, 2022, true);
    builder.AddRow(Row(2, {"Smith", "123-45-6789", "100.00", "02134"}));
    builder.AddRow(Row(5, {"Jones", "", "7"}));
    const std::string& extract = builder.Extract();
    // The key is "063" for 63 fields, then one flag per field. Counting 3 zeros, "1", 6 zeros,
    // "1", 7 zeros, "11" and 43 zeros gives flags at fields 4, 11, 19 and 20, which add up to 63
    // positions.
    EXPECT_TRUE(extract.starts_with("FORM W-2\r\nKEY 063" + std::string(3, '0') + "1" + std::string(6, '0') + "1"
                                    + std::string(7, '0') + "11" + std::string(43, '0') + "\r\n{BEGIN DATA}\r\n"))
        << extract;
    // Each record writes one line per matched field in field order: name, zip, SSN, wages. So
    // Smith's zip comes before the SSN. Jones has no cells for zip and SSN, so two empty lines
    // stand between "Jones" and "7".
    EXPECT_EQ(DataLines(builder), "Smith\r\n02134\r\n123-45-6789\r\n100.00\r\nJones\r\n\r\n\r\n7\r\n");
    ASSERT_EQ(builder.RecordCount(), 2U);
    // RowOf takes a 1-based record number. Record 2 maps to sheet row 5 even though rows 3 and 4
    // were never fed.
    EXPECT_EQ(builder.Rows().RowOf(1), 2U);
    EXPECT_EQ(builder.Rows().RowOf(2), 5U);
}

TEST(SheetExtract, CsvAmountsAndDatesUnderTheSheetsSettings)
{
    // A decimal comma and dots for dates, in day-month-year order. The same dot also groups
    // thousands in amounts.
    const ov::RegionalSettings german{',', '.', ov::DateOrder::DayMonthYear};
    struct Case {
        const char* name;
        std::string wages;
        const char* expected; // "!" + reason start for a fault
    };
    // The amount comes out with a point and no grouping: "1.234,56" becomes "1234.56". "1.5" is
    // rejected because under these settings the point can only group thousands, and here it groups
    // a single digit.
    const Case cases[] = {
        {"grouping and decimal comma", "1.234,56", "1234.56"},
        {"decimal comma", "12,5", "12.5"},
        {"no separator", "100", "100"},
        {"a point that groups nothing", "1.5", "!\"1.5\" is not an amount such as 1.234,56"},
        {"two decimal commas", "1,2,3", "!\"1,2,3\" is not an amount such as 1.234,56"},
    };
    // Only the wages column is matched, so each record is a single line holding the converted
    // amount.
    const ov::ColumnMatch w2 = ov::MatchColumns(Row(1, {"Wages"}), {"W-2", {}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::SheetExtractBuilder builder(w2, german, 2022, true);
        // If a fault case does not throw, the comparison against the "!" text fails. If a plain
        // case throws, the first check in the handler fails. Either way no case can pass the wrong
        // way.
        try {
            builder.AddRow(Row(2, {c.wages}));
            EXPECT_EQ(DataLines(builder), std::string(c.expected) + "\r\n");
        } catch (const ov::SheetError& e) {
            EXPECT_TRUE(std::string(c.expected).starts_with("!")) << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with(std::string(c.expected).substr(1))) << e.what();
        }
    }
}

TEST(SheetExtract, CsvDatesWrittenMonthDayYear)
{
    const ov::ColumnMatch match = ov::MatchColumns(Row(1, {"Closing date"}), {"1099-S", {}, true});
    struct Case {
        ov::RegionalSettings settings;
        const char* date;
        const char* expected;
    };
    // Dates are rewritten as MM/DD with the year as the sheet gave it, including a bare run of
    // digits read in the sheet's order. Seven digits, or a day that cannot exist, are passed
    // through untouched.
    const Case cases[] = {
        {{',', '.', ov::DateOrder::DayMonthYear}, "31.12.2021", "12/31/2021"},
        // A year of fewer than four digits, or none, is left for the extract's
        // date rule to complete, so the warning that says so is given.
        {{',', '.', ov::DateOrder::DayMonthYear}, "1.2.21", "02/01/21"},
        {{',', '.', ov::DateOrder::DayMonthYear}, "31.12", "12/31"},
        {{'.', '-', ov::DateOrder::YearMonthDay}, "21-12-31", "12/31/21"},
        {{'.', '-', ov::DateOrder::YearMonthDay}, "2021-12-31", "12/31/2021"},
        {{'.', '/', ov::DateOrder::MonthDayYear}, "12/31/21", "12/31/21"}, // already the extract's form
        {{',', '.', ov::DateOrder::DayMonthYear}, "31122021", "12/31/2021"},
        {{',', '.', ov::DateOrder::DayMonthYear}, "311221", "12/31/21"},
        {{'.', '-', ov::DateOrder::YearMonthDay}, "20211231", "12/31/2021"},
        {{',', '.', ov::DateOrder::DayMonthYear}, "3112202", "3112202"}, // seven digits: the extract reads them
        {{',', '.', ov::DateOrder::DayMonthYear}, "32.12.2021", "32.12.2021"}, // no date: the extract rejects it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // A fresh builder per case, so a warning or record from one case cannot leak into the
        // next.
        ov::SheetExtractBuilder builder(match, c.settings, 2022, true);
        builder.AddRow(Row(2, {c.date}));
        EXPECT_EQ(DataLines(builder), std::string(c.expected) + "\r\n");
    }
}

TEST(SheetExtract, ACellThatCannotBeOneExtractLine)
{
    // CR LF and bare LF would split a record across lines. " {End Data} " would be taken for the
    // end marker despite its case and blanks. The NUL case needs the three-argument string
    // constructor so the byte is kept.
    const std::string cells[] = {"a\r\nb", "a\nb", " {End Data} ", std::string("a\0b", 3)};
    for (const std::string& cell : cells) {
        SCOPED_TRACE(cell);
        ov::SheetExtractBuilder builder(W2Match(), {}, 2022, true);
        try {
            builder.AddRow(Row(7, {cell}));
            // Reached only when AddRow returned normally, which counts as a failure here.
            ADD_FAILURE() << "no fault";
        } catch (const ov::SheetError& e) {
            // The fault points at the sheet's row number, 7, not at a record index.
            EXPECT_EQ(e.Row(), 7U);
            EXPECT_EQ(e.Column(), "A");
        }
    }
}

TEST(SheetExtract, WarningsWhereASpreadsheetChangedAValue)
{
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        ov::CellKind kind;
        const char* fault; // "" for none
        const char* column;
    };
    // A Number cell shorter than its field allows (an 8-digit SSN, a 4-digit ZIP) is flagged as
    // having lost leading zeros. The same ZIP held as Text is not. A first cell of "Total" flags
    // the row as a whole, with an empty column.
    const std::vector<Case> cases = {
        {"SSN lost its zeros", {"", "12345678"}, ov::CellKind::Number, "LeadingZerosLost", "B"},
        {"ZIP lost its zeros", {"", "", "", "2134"}, ov::CellKind::Number, "LeadingZerosLost", "D"},
        {"ZIP as text keeps them", {"", "", "", "02134"}, ov::CellKind::Text, "", ""},
        {"amount in scientific notation", {"", "", "1.23E+05"}, ov::CellKind::Text, "ScientificNotation", "C"},
        {"SSN in scientific notation", {"", "1.23457E+08"}, ov::CellKind::Text, "ScientificNotation", "B"},
        {"total row", {"Total", "", "500"}, ov::CellKind::Text, "TotalRow", ""},
        {"plain row", {"Smith", "123456789", "500"}, ov::CellKind::Text, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last constructor argument follows the cell kind here: true for the Text cases and
        // false for the Number cases.
        ov::SheetExtractBuilder builder(W2Match(), {}, 2022, c.kind == ov::CellKind::Text);
        builder.AddRow(Row(3, c.cells, c.kind));
        if (std::string(c.fault).empty()) {
            EXPECT_TRUE(builder.Warnings().empty());
            continue;
        }
        // Exactly one warning per faulty case; any extra warning fails the test.
        ASSERT_EQ(builder.Warnings().size(), 1U);
        EXPECT_EQ(builder.Warnings()[0].fault, c.fault);
        EXPECT_EQ(builder.Warnings()[0].column, c.column);
        EXPECT_EQ(builder.Warnings()[0].row, 3U);
    }
}

TEST(SheetExtract, ADateTurnedIntoANumber)
{
    const ov::ColumnMatch match = ov::MatchColumns(Row(1, {"Closing date"}), {"1099-S", {}, true});
    // The last argument is false for this builder, named xlsx. The Number 44561 in a date column
    // warns on row 2, while the Date-kind cell on row 3 adds nothing, so the count stays at one.
    ov::SheetExtractBuilder xlsx(match, {}, 2022, false);
    xlsx.AddRow(Row(2, {"44561"}, ov::CellKind::Number));
    xlsx.AddRow(Row(3, {"12/31/2021"}, ov::CellKind::Date));
    ASSERT_EQ(xlsx.Warnings().size(), 1U);
    EXPECT_EQ(xlsx.Warnings()[0].fault, "DateTurnedNumber");
    EXPECT_EQ(xlsx.Warnings()[0].row, 2U);
}

TEST(SheetExtract, AHiddenRowWarns)
{
    ov::SheetExtractBuilder builder(W2Match(), {}, 2022, false);
    ov::SheetRow row = Row(4, {"Smith"});
    // Hiding the row is the only change, and it alone produces the single HiddenRow warning.
    row.hidden = true;
    builder.AddRow(row);
    ASSERT_EQ(builder.Warnings().size(), 1U);
    EXPECT_EQ(builder.Warnings()[0].fault, "HiddenRow");
}

} // namespace

TEST(SheetExtract, EachRecordKnowsItsRowAcrossBlankRows)
{
    // The gaps between rows stand for blank rows the builder never sees. Records stay numbered 1
    // to 7 in feed order.
    const std::uint64_t rows[] = {2, 3, 4, 7, 8, 12, 13};
    ov::SheetExtractBuilder builder(W2Match(), {}, 2022, true);
    for (const std::uint64_t row : rows)
        builder.AddRow(Row(row, {"Smith"}));
    ASSERT_EQ(builder.RecordCount(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(builder.Rows().RowOf(i + 1), rows[i]) << "record " << i + 1;
    // Numbers outside 1 to RecordCount map to row 0: both record 0 and the record one past the
    // end.
    EXPECT_EQ(builder.Rows().RowOf(0), 0U);
    EXPECT_EQ(builder.Rows().RowOf(std::size(rows) + 1), 0U);
}

TEST(SheetExtract, ADateOfTheExtractInTheSheetsOrder)
{
    const ov::RegionalSettings german{',', '.', ov::DateOrder::DayMonthYear};
    const ov::RegionalSettings iso{'.', '-', ov::DateOrder::YearMonthDay};
    struct Case {
        const char* fixed;
        const ov::RegionalSettings& sheet;
        const char* expected;
    };
    // Only the exact two-digit forms MM/DD, MM/DD/YY and MM/DD/YYYY are rearranged. "03/15" under
    // year-month-day stays month-day with the sheet's separator, because there is no year to put
    // in front. "3/15/19", with a one-digit month, and the empty string are returned as given.
    const Case cases[] = {
        {"03/15/19", german, "15.03.19"},
        {"03/15/2019", german, "15.03.2019"},
        {"03/15", german, "15.03"},
        {"03/15/2019", iso, "2019-03-15"},
        {"03/15", iso, "03-15"},
        {"15.03.", german, "15.03."}, // not of the extract's form: as it is
        {"3/15/19", german, "3/15/19"},
        {"", german, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(ov::DateInSheetOrder(c.fixed, c.sheet), c.expected);
    }
}
