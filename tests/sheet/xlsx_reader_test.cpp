/*
 * Tests ReadXlsx on workbook fixtures. The reader hands each non-blank row to a callback and
 * returns a summary of the counts. The Rows helper renders each handed row as
 * "number[h]:column=text|…" on its own line, so a whole read compares as one string. The tests
 * cover cell text by type and number format, choosing a worksheet by name, the 1904 date system,
 * and SheetError with its row, column and reason for each kind of damaged or unsuitable file.
 */
#include "sheet/xlsx_reader.h"

#include <gtest/gtest.h>

namespace {

std::string Fixture(const char* name)
{
    // OV_SHEET_DATA is the fixture folder, supplied as a macro.
    return std::string(OV_SHEET_DATA) + "/" + name;
}

std::string Rows(const std::string& path, const ov::XlsxOptions& options = {}, ov::SheetReadSummary* summary = nullptr)
{
    std::string rows;
    const ov::SheetReadSummary s = ov::ReadXlsx(path, options, [&](const ov::SheetRow& row) {
        // "h" marks a hidden row, so "4h:" is hidden row 4.
        rows += std::to_string(row.number) + (row.hidden ? "h:" : ":");
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            rows += (i == 0 ? "" : "|") + row.cells[i].column + "=" + row.cells[i].text;
        rows += "\n";
    });
    if (summary)
        *summary = s;
    return rows;
}

TEST(XlsxReader, ValuesByTypeAndNumberFormat)
{
    ov::SheetReadSummary summary;
    // The number format keeps the SSN's and ZIP's leading zeros. A date cell reads as MM/DD/YYYY.
    // A double keeps its full shortest round-trip digits (0.30000000000000004). Row 3 is blank, so
    // it is counted in blankRows and not among the 3 rows handed on.
    EXPECT_EQ(Rows(Fixture("values.xlsx"), {}, &summary),
              "1:A=Social security number|B=Last name|C=Wages|D=Zip code|E=Statutory employee indicator\n"
              "2:A=012-34-5678|B=M\xFCller|C=50000.1|D=02134|E=TRUE\n"
              "4h:A=123456789|B=Smith|C=0.30000000000000004|D=12/31/2021|E=FALSE\n");
    EXPECT_EQ(summary.blankRows, 1U);
    EXPECT_EQ(summary.rows, 3U);
}

TEST(XlsxReader, AWorksheetByName)
{
    ov::XlsxOptions options;
    options.sheetName = "Other";
    // Only the named worksheet is read; without a name, the first one, Payroll, is used.
    EXPECT_EQ(Rows(Fixture("values.xlsx"), options), "1:A=Wages\n2:A=7\n");
}

TEST(XlsxReader, The1904DateSystem)
{
    EXPECT_EQ(Rows(Fixture("dates1904.xlsx")), "1:A=Date\n2:A=01/01/1904\n3:A=12/31/2021\n");
}

TEST(XlsxReader, FaultsAreLocated)
{
    struct Case {
        const char* fixture;
        const char* sheetName;
        std::uint64_t maxExpanded;
        std::uint64_t row;
        const char* column;
        const char* reason;
    };
    // A row of 0 and an empty column mean the fault has no cell location. A maxExpanded of 0
    // leaves the default limit, and 1 << 20 is the 1048576 quoted in the bomb's reason. A missing
    // file gives the same reason as a file that is not a zip.
    const Case cases[] = {
        {"formula_without_value.xlsx", "", 0, 2, "C", "the cell's formula has no value saved with it"},
        {"error_value.xlsx", "", 0, 2, "C", "the cell holds the error value #DIV/0!"},
        {"unmappable.xlsx", "", 0, 3, "B", "the character U+0141"},
        {"empty.xlsx", "", 0, 0, "", "the sheet has no row that is not blank"},
        {"rows_out_of_order.xlsx", "", 0, 3, "", "the worksheet is damaged: row 3 follows row 5"},
        {"no_workbook.xlsx", "", 0, 0, "", "the file is a zip file but no XLSX workbook"},
        {"not_a_zip.xlsx", "", 0, 0, "", "the file is no XLSX workbook"},
        {"damaged.xlsx", "", 0, 0, "", "the zip file is damaged"},
        {"bomb.xlsx", "", 1 << 20, 0, "", "the workbook expands to more than 1048576 bytes"},
        {"values.xlsx", "Missing", 0, 0, "", "the workbook has no worksheet named \"Missing\"; its worksheets are "
                                             "\"Payroll\", \"Other\""},
        {"no_such_file.xlsx", "", 0, 0, "", "the file is no XLSX workbook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ov::XlsxOptions options;
        options.sheetName = c.sheetName;
        if (c.maxExpanded != 0)
            options.maxExpandedBytes = c.maxExpanded;
        try {
            Rows(Fixture(c.fixture), options);
            ADD_FAILURE() << "no fault";
        } catch (const ov::SheetError& e) {
            EXPECT_EQ(e.Row(), c.row);
            EXPECT_EQ(e.Column(), c.column);
            // Only the start of each reason is fixed, so detail may follow it.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.reason)) << e.what();
        }
    }
}

// Once a fault stops the reading, the XML parser may still report the end
// of an element it had read; no row is handed on after the fault.
TEST(XlsxReader, NothingIsHandedOnAfterAFault)
{
    std::string handed;
    try {
        // The callback records every row it is handed, so an empty string afterwards proves that
        // row 1 was never passed on.
        ov::ReadXlsx(Fixture("row_inside_row.xlsx"), {},
                     [&](const ov::SheetRow& row) { handed += std::to_string(row.number) + " "; });
        ADD_FAILURE() << "no fault";
    } catch (const ov::SheetError& e) {
        EXPECT_EQ(e.Row(), 1U);
        EXPECT_TRUE(std::string(e.what()).starts_with("the worksheet is damaged: a row starts inside row 1"))
            << e.what();
    }
    EXPECT_EQ(handed, "");
}

} // namespace
