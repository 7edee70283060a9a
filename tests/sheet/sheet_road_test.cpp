/*
 * Runs the whole sheet road on CSV files written into a TestFolder. ReadSheetHeading returns the
 * header row, the column match and a few sample rows. MappingFileText writes the match to a file,
 * and ReadMappingFile with MatchColumns reads it back. SheetExtract checks every row, hands each
 * problem to a SheetProblemSink, and counts records, blank rows and errors. WriteExtract may only
 * follow a check that passed.
 */
#include "sheet/mapping_file.h"
#include "sheet/sheet_extract.h"
#include "sheet/sheet_road.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

// Keeps every reported problem in arrival order, so a test can look at the first one and search
// the rest for the error.
class Problems final : public ov::SheetProblemSink {
public:
    void AddSheetProblem(const ov::SheetProblem& p) override { list.push_back(p); }
    std::vector<ov::SheetProblem> list;
};

ov::VerifySettings UsSettings()
{
    ov::VerifySettings settings;
    settings.regional = ov::ExtractRegionalSettings();
    // The year is pinned so that year-dependent checks see the same value on every run.
    settings.currentYear = 2022;
    return settings;
}

// Row 3 is blank. Row 4 has a letter O inside the wage, the sheet's one error, and a name byte
// beyond ASCII. The Notes column matches no field.
const char* const kW2Sheet = "Last name,Social security number,Wages,Notes\r\n"
                             "Smith,123-45-6789,100.00,x\r\n"
                             ",,,\r\n"
                             "J\xFCrgens,987-65-4321,12O.00,y\r\n"
                             "Lee,111-22-3333,5,z\r\n";

} // namespace

TEST(SheetRoad, TheHeadingGivesTheMatchAndTheFirstRows)
{
    TestFolder folder;
    const std::string sheet = folder / "w2.csv";
    WriteFile(sheet, kW2Sheet);
    struct Case {
        bool header;
        std::size_t sampleRows;
        std::vector<std::uint64_t> sampleNumbers; // rows; the blank row is skipped
    };
    // Samples skip the blank row 3, so asking for 2 gives rows 2 and 4, and asking for 10 stops at
    // the 3 data rows. Without a header, row 1 counts as data, and the mapping names column A
    // directly instead of a header text.
    const Case cases[] = {
        {true, 0, {}},
        {true, 2, {2, 4}},
        {true, 10, {2, 4, 5}},
        {false, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sampleRows) + (c.header ? " with header" : " without header"));
        ov::SheetRoadRequest request;
        request.sheet = sheet;
        request.mapping.form = "W-2";
        request.mapping.header = c.header;
        if (!c.header)
            request.mapping.entries = {{"A", 4}};
        const ov::SheetHeading heading = ov::ReadSheetHeading(request, c.sampleRows);
        EXPECT_TRUE(heading.csv);
        // The header row is row 1 in every case, even when that row is also handed back as a
        // sample.
        EXPECT_EQ(heading.header.number, 1U);
        std::vector<std::uint64_t> numbers;
        for (const ov::SheetRow& row : heading.samples)
            numbers.push_back(row.number);
        EXPECT_EQ(numbers, c.sampleNumbers);
    }
}

// The file one program writes, the other reads: the same columns go to the
// same fields, a header beyond ASCII included.
TEST(SheetRoad, AMappingFileReadsBackAsTheMatchItWasWrittenFrom)
{
    TestFolder folder;
    const std::string sheet = folder / "w2.csv";
    // The second header holds a single Windows-1252 byte beyond ASCII, so the round trip must
    // carry it through the mapping file's text and back.
    WriteFile(sheet, "Nachname,Geb\xFChr,Wages\r\nSmith,1,2\r\n");
    ov::SheetRoadRequest request;
    request.sheet = sheet;
    request.mapping.entries = {{"Nachname", 4}, {"Geb\xFChr", 21}};
    const ov::SheetHeading heading = ov::ReadSheetHeading(request, 0);
    const std::string mapping = folder / "w2.mapping.json";
    WriteFile(mapping, ov::MappingFileText(heading.match, true));

    ov::MappingRequest again;
    ov::ReadMappingFile(mapping, again);
    // Matched against the same header row, the reread mapping must give every column the field it
    // had before.
    const ov::ColumnMatch reread = ov::MatchColumns(heading.header, again);
    EXPECT_EQ(reread.formIndex, heading.match.formIndex);
    ASSERT_EQ(reread.columns.size(), heading.match.columns.size());
    for (std::size_t i = 0; i < reread.columns.size(); ++i) {
        SCOPED_TRACE(reread.columns[i].column);
        EXPECT_EQ(reread.columns[i].position, heading.match.columns[i].position);
    }
    // Shows that the non-ASCII header did get its field, 21, and was not dropped. Otherwise the
    // comparison above could pass with it missing from both sides.
    EXPECT_EQ(heading.match.columns[1].position, 21);
}

TEST(SheetRoad, MappingFileFaults)
{
    TestFolder folder;
    // Each case must throw MappingFileError: a missing file, cut-off JSON, no columns object, a
    // non-numeric position, and a header with characters outside Windows-1252.
    const struct {
        const char* name;
        const char* text; // nullptr: no file
    } cases[] = {
        {"no file", nullptr},
        {"no JSON", "{\"columns\": "},
        {"no columns", "{\"form\": \"W-2\"}"},
        {"a position that is no number", "{\"columns\": {\"A\": \"four\"}}"},
        {"a header Windows-1252 has not", "{\"columns\": {\"\xC5\x81\xC3\xB3\xC5\xBA\": 4}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".json");
        // With no text, no file is written, so the path does not exist.
        if (c.text)
            WriteFile(path, c.text);
        ov::MappingRequest request;
        EXPECT_THROW(ov::ReadMappingFile(path, request), ov::MappingFileError);
    }
}

// A failed check leaves nothing to write; every problem is located in the
// sheet, the record after the blank row at its own row.
TEST(SheetRoad, AFailedCheckIsLocatedAndWritesNothing)
{
    TestFolder folder;
    const std::string sheet = folder / "w2.csv";
    WriteFile(sheet, kW2Sheet);
    ov::SheetRoadRequest request;
    request.sheet = sheet;
    Problems problems;
    const ov::SheetExtract extract(request, UsSettings(), folder / "w2.txt", problems);
    EXPECT_FALSE(extract.Passed());
    // The blank row is counted on its own and is not a record: 4 data lines less 1 blank gives 3
    // records.
    EXPECT_EQ(extract.Records(), 3U);
    EXPECT_EQ(extract.BlankRows(), 1U);
    ASSERT_EQ(extract.Errors(), 1U);
    const ov::SheetProblem* error = nullptr;
    for (const ov::SheetProblem& p : problems.list)
        if (p.kind == ov::ProblemKind::Error)
            error = &p;
    ASSERT_NE(error, nullptr);
    // The faulty wage sits in record 2 but is reported at its sheet row, 4, which is the row after
    // the blank.
    EXPECT_EQ(error->row, 4U);
    EXPECT_EQ(error->column, "C");
    EXPECT_EQ(error->header, "Wages");
    // The ignored Notes column is reported before any row is checked.
    EXPECT_EQ(problems.list.front().fault, "IgnoredColumn"); // Notes
    // Writing after a failed check is a logic error, and the target file must not appear.
    EXPECT_THROW(extract.WriteExtract(folder / "w2.txt"), std::logic_error);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "w2.txt"));
}

TEST(SheetRoad, APassingSheetWritesItsExtract)
{
    TestFolder folder;
    const std::string sheet = folder / "w2.csv";
    WriteFile(sheet, "Last name,Wages\r\nSmith,100.00\r\n\r\nJones,7\r\n");
    ov::SheetRoadRequest request;
    request.sheet = sheet;
    Problems problems;
    const ov::SheetExtract extract(request, UsSettings(), folder / "w2.txt", problems);
    ASSERT_TRUE(extract.Passed());
    extract.WriteExtract(folder / "w2.txt");
    // The flags at fields 4 and 20 (3 zeros, 1, 15 zeros, 1) mark the name and wage columns. The
    // blank line in the sheet leaves no trace between Smith and Jones.
    const std::string expected = "FORM W-2\r\nKEY 063" + std::string(3, '0') + "1" + std::string(15, '0') + "1"
                                 + std::string(43, '0') + "\r\n{BEGIN DATA}\r\nSmith\r\n100.00\r\nJones\r\n7\r\n{END DATA}\r\n";
    EXPECT_EQ(ReadFile(folder / "w2.txt"), expected);
}

// A German sheet's date is written into the extract month-day-year; the
// extract road's warning on it is told as the sheet wrote it.
TEST(SheetRoad, ADateWarningSpeaksInTheSheetsTerms)
{
    TestFolder folder;
    const std::string sheet = folder / "1098.csv";
    // Semicolon-separated fields with a German two-digit-year date. The extract receives it as
    // 03/15/19, but the warning quotes it back as 15.03.19.
    WriteFile(sheet, "Name line 1;Box 3 - Mortgage origination date\r\nSmith;15.03.19\r\n");
    ov::SheetRoadRequest request;
    request.sheet = sheet;
    ov::VerifySettings settings;
    settings.regional = {',', '.', ov::DateOrder::DayMonthYear};
    settings.currentYear = 2022;
    Problems problems;
    const ov::SheetExtract extract(request, settings, folder / "1098.txt", problems);
    // A two-digit year only warns; it does not fail the check, and it is the sole problem
    // reported.
    ASSERT_TRUE(extract.Passed());
    ASSERT_EQ(problems.list.size(), 1U);
    EXPECT_EQ(problems.list[0].fault, "TwoDigitYear");
    EXPECT_EQ(problems.list[0].row, 2U);
    EXPECT_NE(problems.list[0].explanation.find("\"15.03.19\" read as 15.03.2019"), std::string::npos)
        << problems.list[0].explanation;
}
