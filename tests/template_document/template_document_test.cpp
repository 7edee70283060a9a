/*
 * Tests MakeTemplateDocument and MakeTemplateKey. The document builder turns a form name, a list
 * of labeled rows (some ticked) and a program name into the lines of an extract template. The key
 * builder encodes the row count and the ticks. One test compares a whole document line for line
 * with a golden file; the others fix the key format, the line count and how the form and program
 * texts are placed.
 */
#include "template_document/template_document.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

// 19 rows as the 1098-E list has them, rows 1, 12 and 15 ticked.
std::vector<ov::TemplateRow> Rows1098E()
{
    // The unticked rows get placeholder labels; only rows 1, 12 and 15 carry real labels and
    // ticks.
    std::vector<ov::TemplateRow> rows(19);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].label = "Field " + std::to_string(i + 1);
    rows[0] = {"Name line 1", true};
    rows[11] = {"Taxpayer id", true};
    rows[14] = {"Box 1 - Student loan interest received", true};
    return rows;
}

TEST(TemplateDocument, WorkedExampleMatchesGoldenFileLineForLine)
{
    // ReadLines drops LF or CR LF, so the golden file compares by line content, whatever its line
    // ends.
    const auto expected = ReadLines(OV_TEMPLATE_DATA_DIR "/1098-E_TEMPLATE.txt");
    const auto doc = ov::MakeTemplateDocument("1098-E", Rows1098E(), "OV2021DM");
    ASSERT_EQ(doc.size(), expected.size());
    for (size_t i = 0; i < doc.size(); ++i)
        EXPECT_EQ(doc[i], expected[i]) << "line " << i + 1;
}

TEST(TemplateDocument, KeyCountsEveryRowAndFlagsTicks)
{
    struct Case {
        size_t rows;
        std::vector<size_t> ticked;
        const char* key;
    };
    // The key is a three-digit row count followed by one digit per row, with 1 for each ticked
    // row: 6 rows with rows 1 and 6 ticked gives "006" then "100001". No rows gives just "000".
    const Case cases[] = {
        {6, {}, "006000000"},
        {6, {0, 5}, "006100001"},
        {19, {0, 11, 14}, "0191000000000010010000"},
        {0, {}, "000"},
    };
    for (const Case& c : cases) {
        std::vector<ov::TemplateRow> rows(c.rows);
        for (size_t t : c.ticked)
            rows[t].ticked = true;
        EXPECT_EQ(ov::MakeTemplateKey(rows), c.key) << "rows " << c.rows;
    }
}

TEST(TemplateDocument, LineCountIs37PlusTickedRows)
{
    std::vector<ov::TemplateRow> rows(72);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {"L" + std::to_string(i), true};
    auto doc = ov::MakeTemplateDocument("1094", rows, "OV2021DM");
    // 37 fixed lines plus one line per ticked row: 37 + 72 = 109.
    EXPECT_EQ(doc.size(), 109u);
    EXPECT_EQ(doc[1], "KEY 072" + std::string(72, '1'));

    for (auto& r : rows)
        r.ticked = false;
    doc = ov::MakeTemplateDocument("1094", rows, "OV2021DM");
    EXPECT_EQ(doc.size(), 37u);
    // With nothing ticked, "{END DATA}" follows straight after the opening lines, at index 3.
    EXPECT_EQ(doc[3], "{END DATA}");
}

TEST(TemplateDocument, FormTextAndProgramNameAreTakenAsGiven)
{
    // The form name keeps its blank both in the FORM line and in the suggested file name. The
    // program name keeps its blank and ".exe" unquoted before the quoted argument.
    const auto doc = ov::MakeTemplateDocument("1095-B CI", {{"X", true}}, "my prog.exe");
    EXPECT_EQ(doc.front(), "FORM 1095-B CI");
    EXPECT_EQ(doc[9], "   Name this file as you like (1095-B CI_EXTRACT.txt is suggested).");
    EXPECT_EQ(doc[doc.size() - 6], "   my prog.exe \"File specification\"");
}

} // namespace
