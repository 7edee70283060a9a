// ovdm from-sheet: the sheet to a verified extract, written only when every
// check passes.
#include "cli_run.h"

#include "platform/platform_error.h"

#include "support/test_files.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Two payees: the second has an empty delivery point and a signed amount, and the first has an
// amount with a dollar sign.
const std::string kNecCsv = "Name line 1,USPS Delivery Point,Nonemployee compensation\r\n"
                            "PAYEE ONE,7,$950.50\r\n"
                            "PAYEE TWO,,+75\r\n";
// The same two records as a hand-written extract. The empty cell becomes an empty value line, and
// the amounts keep their written forms.
const std::string kNecExtract = "FORM 1099-NEC\r\nKEY 0281000000100000000100000000000\r\n{BEGIN DATA}\r\n"
                                "PAYEE ONE\r\n7\r\n$950.50\r\nPAYEE TWO\r\n\r\n+75\r\n{END DATA}\r\n";

// Each sheet, whether a US CSV, a German CSV with semicolons and comma decimals, or UTF-16 text,
// converted with --convert, must give byte for byte the import file that converting the
// hand-written extract gives.
TEST(CliFromSheet, TheImportFileIsThatOfTheHandWrittenExtract)
{
    struct Case {
        const char* name;
        std::string sheet; // file name
        std::string bytes;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"en_US CSV", "nec.csv", kNecCsv, {}},
        {"de_DE CSV", "nec.csv",
         "Name line 1;USPS Delivery Point;Nonemployee compensation\r\nPAYEE ONE;7;950,50\r\nPAYEE TWO;;75\r\n",
         {"--decimal-separator", ",", "--date-separator", ".", "--date-order", "DMY"}},
        {"UTF-16 text", "nec.txt",
         std::string("\xFF\xFE", 2) + [] {
             // Writes each ASCII character as two bytes, low byte first, after the FF FE mark,
             // which is little-endian UTF-16.
             std::string wide;
             for (const char c : std::string("Name line 1\tUSPS Delivery Point\tNonemployee compensation\r\n"
                                             "PAYEE ONE\t7\t950.50\r\nPAYEE TWO\t\t75\r\n"))
                 wide += std::string{c, '\0'};
             return wide;
         }(),
         {"-o", "nec-extract.txt"}},
    };
    TestFolder handWritten;
    WriteFile(handWritten / "nec.txt", kNecExtract);
    CliRunner runner;
    // Converting the hand-written extract writes the reference import file 2021DM_nec.txt beside
    // it, which every case is compared with.
    ASSERT_EQ(runner.Run({"convert", handWritten / "nec.txt"}).status, 0);
    const std::string expected = ReadFile(handWritten / "2021DM_nec.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        WriteFile(folder / c.sheet, c.bytes);
        std::vector<std::string> args = c.options;
        // Only the -o value ends in .txt, so only the extract path is moved into this case's
        // folder.
        for (std::string& a : args)
            if (a.ends_with(".txt")) // the extract named with -o, in the test's folder
                a = folder / a;
        args.insert(args.begin(), {"from-sheet", "1099-NEC", folder / c.sheet, "--convert"});
        const CliResult r = runner.Run(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // A sheet named nec.txt would share its name with the default extract, so that case names
        // its extract with -o. The CSV cases write nec.txt beside nec.csv.
        const std::string extract = c.sheet == "nec.txt" ? "nec-extract.txt" : "nec.txt";
        EXPECT_EQ(ReadFile(folder / ("2021DM_" + extract)), expected);
        EXPECT_NE(r.out.find("2 records, 0 blank rows skipped, 0 errors, 0 warnings; extract written to"),
                  std::string::npos)
            << r.out;
    }
}

// Sheets saved by LibreOffice Calc under US English and German settings
// (scripts/make_libreoffice_fixtures.sh), as XLSX and as CSV, give the import
// file of the hand-written extract with the same records. The form is left
// to the headers, which include "Federal withheld:" and
// "RETIREMENT_PLAN_INDICATOR".
TEST(CliFromSheet, SheetsSavedByASpreadsheetProgram)
{
    // The German case passes all three regional options, as the saved sheets use comma decimals
    // and day-first dates.
    const std::vector<std::string> german = {"--decimal-separator", ",", "--date-separator", ".", "--date-order",
                                             "DMY"};
    const std::string data = OV_SHEET_DATA "/libreoffice/";
    for (const char* form : {"W-2", "1099-NEC", "1098"}) {
        TestFolder handWritten;
        WriteFile(handWritten / "extract.txt", ReadFile(data + form + "_EXTRACT.txt"));
        CliRunner runner;
        // The expected import file comes from converting the fixture's hand-written extract for
        // each form.
        ASSERT_EQ(runner.Run({"convert", handWritten / "extract.txt"}).status, 0) << form;
        const std::string expected = ReadFile(handWritten / "2021DM_extract.txt");
        // An empty expected file would let empty outputs match, so it is refused before the sheets
        // are compared.
        ASSERT_FALSE(expected.empty());
        for (const char* locale : {"en", "de"}) {
            for (const char* type : {".csv", ".xlsx"}) {
                const std::string sheet = std::string(form) + "_" + locale + type;
                SCOPED_TRACE(sheet);
                TestFolder folder;
                WriteFile(folder / sheet, ReadFile(data + sheet));
                // No form is named: it must be found from the headers, as the output line checked
                // below shows.
                std::vector<std::string> args = {"from-sheet", folder / sheet, "-o", folder / "extract.txt",
                                                 "--convert"};
                if (std::string(locale) == "de")
                    args.insert(args.end(), german.begin(), german.end());
                const CliResult r = runner.Run(args);
                EXPECT_EQ(r.status, 0) << r.out << r.err;
                EXPECT_NE(r.out.find(std::string("form ") + form + " (best match of the headers)"), std::string::npos)
                    << r.out;
                EXPECT_EQ(ReadFile(folder / "2021DM_extract.txt"), expected);
            }
        }
    }
}

// Each fault gives status 1 and a message located by row and column letter, plus the header where
// one applies. The output says nothing was written, and the folder still holds only the sheet.
TEST(CliFromSheet, AFaultWritesNothingAndIsLocated)
{
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> options;
        int status;
        const char* line; // expected in the output
    };
    const std::vector<Case> cases = {
        {"a value the extract rejects", "Name line 1,Nonemployee compensation\r\nA,12O.00\r\n", {}, 1,
         ":2:B (\"Nonemployee compensation\"): error: \"12O.00\" is not an amount"},
        {"a rejected value with --convert", "Name line 1,Nonemployee compensation\r\nA,1\r\nB,12O.00\r\n",
         {"--convert"}, 1, ":3:B (\"Nonemployee compensation\"): error: \"12O.00\" is not an amount"},
        {"an unterminated quote", "Name line 1,Nonemployee compensation\r\n\"A,1\r\n", {}, 1,
         ":2: error: a quoted cell has no closing quote"},
        {"more cells than the header", "Name line 1,Nonemployee compensation\r\nA,1,2\r\n", {}, 1,
         ":2:C: error: the row has 3 cells, the header row 2"},
        {"a field matched twice", "Name line 1,NAME_LINE_1\r\nA,B\r\n", {}, 1,
         ":1:B: error: the columns A and B both supply the field \"Name line 1\""},
        {"a line break in a cell", "Name line 1,Nonemployee compensation\r\n\"A\nB\",1\r\n", {}, 1,
         ":2:A (\"Name line 1\"): error: the cell holds a line break"},
        {"an empty sheet", "\r\n\r\n", {}, 1, ": error: the sheet has no row that is not blank"},
        {"an amount told in the sheet's terms", "Name line 1;Nonemployee compensation\r\nA;1.234,5O\r\n",
         {"--decimal-separator", ",", "--date-separator", ".", "--date-order", "DMY"}, 1,
         ":2:B (\"Nonemployee compensation\"): error: \"1234,5O\" is not an amount; expected an amount "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        WriteFile(folder / "nec.csv", c.csv);
        std::vector<std::string> args = {"from-sheet", "1099-NEC", folder / "nec.csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliRunner runner;
        const CliResult r = runner.Run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("; nothing written"), std::string::npos) << r.out;
        // The listing shows neither an extract nor an import file, so a failed run leaves no
        // partial output.
        EXPECT_EQ(FolderListing(folder.path()), "nec.csv");
    }
}

// With --convert the import file is written in the verification's own
// reading: each warning is told once, against the sheet; a folder that
// cannot be recorded leaves both files in place and fails the run.
TEST(CliFromSheet, ConvertTellsEachWarningOnceAndRecordsTheFolder)
{
    // "-5" is accepted with one warning and read as 5.
    TestFolder folder;
    WriteFile(folder / "nec.csv", "Name line 1,Nonemployee compensation\r\nA,-5\r\n");
    CliRunner runner;
    const CliResult text = runner.Run({"from-sheet", "1099-NEC", folder / "nec.csv", "--convert"});
    EXPECT_EQ(text.status, 0) << text.out << text.err;
    std::size_t warnings = 0;
    // The check and the conversion both read the value, yet the warning must appear once, placed
    // at row 2, column B of the sheet.
    for (std::size_t at = 0; (at = text.out.find("warning:", at)) != std::string::npos; ++at)
        ++warnings;
    EXPECT_EQ(warnings, 1U) << text.out;
    EXPECT_NE(text.out.find(":2:B (\"Nonemployee compensation\"): warning: \"-5\" read as \"5\""), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("This file is now ready for importing!"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("; extract written to " + (folder / "nec.txt") + ", import file to "
                            + (folder / "2021DM_nec.txt")),
              std::string::npos)
        << text.out;
    // The runner's hook caught the import folder once, instead of the registry being written.
    EXPECT_EQ(runner.recordedFolders.size(), 1U);
    EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), "A,,,,,,,,,,N/A,,,,,,5,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n");

    // A recording hook that throws a SetData platform error, so the failing path can be seen.
    ov::CliEnvironment refusing = runner.Environment();
    refusing.recordImportFolder = [](const std::string&) {
        throw ov::PlatformError(ov::PlatformFault::SetData, "Failed to set data for 'TextDirectory'");
    };
    // The import file is removed so the existence check below shows that this run wrote it again.
    std::filesystem::remove(folder / "2021DM_nec.txt");
    const CliResult json =
        runner.Run({"from-sheet", "1099-NEC", folder / "nec.csv", "--convert", "--force", "--json"}, refusing);
    // The recording failure alone makes the status 3. The JSON still names the import file, marks
    // the folder as unrecorded, and lists the fault as the second of two problems.
    EXPECT_EQ(json.status, 3) << json.out << json.err;
    const auto report = nlohmann::ordered_json::parse(json.out);
    EXPECT_EQ(report["convert"]["importFile"], folder / "2021DM_nec.txt");
    EXPECT_EQ(report["convert"]["folderRecorded"], false);
    ASSERT_EQ(report["problems"].size(), 2U);
    EXPECT_EQ(report["problems"][1]["fault"], "SetData");
    EXPECT_TRUE(std::filesystem::exists(folder / "2021DM_nec.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "nec.txt"));
}

// An existing extract with the sheet's name is kept and the run refused with status 2; a missing
// sheet also gives 2. With --force the extract is replaced and the form is taken from the headers.
TEST(CliFromSheet, AnExistingExtractIsReplacedOnlyWithForce)
{
    TestFolder folder;
    WriteFile(folder / "nec.csv", kNecCsv);
    WriteFile(folder / "nec.txt", "old");
    CliRunner runner;
    const CliResult refused = runner.Run({"from-sheet", folder / "nec.csv"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("nec.txt exists; --force replaces it"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(folder / "nec.txt"), "old");
    const CliResult missing = runner.Run({"from-sheet", folder / "missing.xlsx"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing.xlsx: no such file"), std::string::npos) << missing.err;
    const CliResult forced = runner.Run({"from-sheet", folder / "nec.csv", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
    EXPECT_EQ(ReadFile(folder / "nec.txt"), kNecExtract);
    EXPECT_NE(forced.out.find("form 1099-NEC (best match of the headers)"), std::string::npos) << forced.out;
}

// --print-mapping prints the header-to-position JSON and writes no file. A header that matches no
// field maps to null.
TEST(CliFromSheet, PrintMappingAndMapFile)
{
    TestFolder folder;
    WriteFile(folder / "nec.csv", "Payee,USPS Delivery Point,Comp\r\nPAYEE ONE,7,$950.50\r\nPAYEE TWO,,+75\r\n");
    CliRunner runner;
    const CliResult printed = runner.Run({"from-sheet", "1099-nec", folder / "nec.csv", "--print-mapping"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const auto mapping = nlohmann::ordered_json::parse(printed.out);
    EXPECT_EQ(mapping["form"], "1099-NEC");
    EXPECT_EQ(mapping["columns"]["USPS Delivery Point"], 8);
    EXPECT_TRUE(mapping["columns"]["Payee"].is_null());
    EXPECT_EQ(FolderListing(folder.path()), "nec.csv");

    // The map ties "Payee" by header and column C by letter. Column B, absent from the map, still
    // reaches field 8 through its header, since the extract equals kNecExtract.
    WriteFile(folder / "map.json", R"({"form": "1099-NEC", "columns": {"Payee": 1, "C": 17}})");
    const CliResult mapped = runner.Run({"from-sheet", folder / "nec.csv", "--map", folder / "map.json"});
    EXPECT_EQ(mapped.status, 0) << mapped.out << mapped.err;
    EXPECT_EQ(ReadFile(folder / "nec.txt"), kNecExtract);
}

// The empty sheet `template --csv` writes reads back with every column on
// its own field, a label holding the delimiter included.
TEST(CliFromSheet, TheSheetTemplateMapsEveryColumn)
{
    // Each template sheet, written with either decimal separator, must read back with its columns
    // on positions 1, 2, 3 and so on in order, one for each line of `fields`.
    for (const char* decimal : {".", ","}) {
        for (const char* form : {"1098", "W-2", "1099-LTC"}) {
            SCOPED_TRACE(testing::Message() << form << ", decimal separator " << decimal);
            TestFolder folder;
            CliRunner runner;
            const CliResult sheet = runner.Run({"--decimal-separator", decimal, "template", "--csv", form});
            ASSERT_EQ(sheet.status, 0) << sheet.err;
            WriteFile(folder / "empty.csv", sheet.out);
            const CliResult printed = runner.Run({"from-sheet", folder / "empty.csv", "--print-mapping"});
            ASSERT_EQ(printed.status, 0) << printed.err;
            const auto mapping = nlohmann::ordered_json::parse(printed.out);
            EXPECT_EQ(mapping["form"], form);
            int expected = 1;
            // ordered_json keeps the columns in sheet order, so each position must be one more
            // than the previous one.
            for (const auto& [header, position] : mapping["columns"].items()) {
                EXPECT_EQ(position, expected) << header;
                ++expected;
            }
            const std::string fields = runner.Run({"fields", form}).out;
            EXPECT_EQ(expected - 1, std::count(fields.begin(), fields.end(), '\n'));
            // A comma decimal separator makes the template use ';' as its cell delimiter;
            // otherwise it uses ','.
            EXPECT_NE(sheet.out.find(*decimal == ',' ? ';' : ','), std::string::npos);
        }
    }
}

// With "header": false, the first row is data and columns are mapped only by letter.
TEST(CliFromSheet, NoHeaderMapsByLetters)
{
    TestFolder folder;
    WriteFile(folder / "nec.csv", "PAYEE ONE,7,$950.50\r\nPAYEE TWO,,+75\r\n");
    WriteFile(folder / "map.json", R"({"form": "1099-NEC", "header": false, "columns": {"A": 1, "B": 8, "C": 17}})");
    CliRunner runner;
    const CliResult r = runner.Run({"from-sheet", folder / "nec.csv", "--map", folder / "map.json"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(folder / "nec.txt"), kNecExtract);
}

// The unused Notes column is reported first as an ignored column. The bad amount follows with its
// row, column letter, header and record number; sheet row 2 is record 1. No extract file is
// reported.
TEST(CliFromSheet, JsonLocatesEachProblem)
{
    TestFolder folder;
    WriteFile(folder / "nec.csv", "Name line 1,Nonemployee compensation,Notes\r\nA,12O.00,x\r\n");
    CliRunner runner;
    const CliResult r = runner.Run({"from-sheet", "1099-NEC", folder / "nec.csv", "--json"});
    EXPECT_EQ(r.status, 1);
    const auto report = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(report["command"], "from-sheet");
    ASSERT_EQ(report["problems"].size(), 2U);
    EXPECT_EQ(report["problems"][0]["fault"], "IgnoredColumn");
    EXPECT_EQ(report["problems"][0]["column"], "C");
    const auto& error = report["problems"][1];
    EXPECT_EQ(error["kind"], "error");
    EXPECT_EQ(error["row"], 2);
    EXPECT_EQ(error["column"], "B");
    EXPECT_EQ(error["header"], "Nonemployee compensation");
    EXPECT_EQ(error["record"], 1);
    EXPECT_TRUE(report["extractFile"].is_null());
}

} // namespace

namespace {

// The workbook's cell values are read: a hidden or filtered row gives a warning at its row. Values
// keep the forms checked below, such as the zip code's leading zero and the float's full digits.
TEST(CliFromSheet, AnXlsxWorkbookByItsValues)
{
    TestFolder folder;
    const std::string workbook = folder / "values.xlsx";
    WriteFile(workbook, ReadFile(std::string(OV_SHEET_DATA) + "/values.xlsx"));
    CliRunner runner;
    const CliResult r = runner.Run({"from-sheet", "W-2", workbook});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("values.xlsx:4: warning: the row is hidden or filtered out in the sheet"), std::string::npos)
        << r.out;
    const std::string extract = ReadFile(folder / "values.txt");
    // Last name, Zip code, SSN, Wages, Statutory employee indicator: in field order.
    EXPECT_NE(extract.find("{BEGIN DATA}\r\nM\xFCller\r\n02134\r\n012-34-5678\r\n50000.1\r\nTRUE\r\n"
                           "Smith\r\n12/31/2021\r\n123456789\r\n0.30000000000000004\r\nFALSE\r\n{END DATA}\r\n"),
              std::string::npos)
        << extract;
    // --sheet picks the worksheet named Other, and -o writes its extract to a separate file.
    const CliResult other = runner.Run({"from-sheet", workbook, "--sheet", "Other", "-o", folder / "other.txt"});
    EXPECT_EQ(other.status, 0) << other.out << other.err;
    EXPECT_NE(ReadFile(folder / "other.txt").find("{BEGIN DATA}\r\n7\r\n{END DATA}"), std::string::npos);
}

} // namespace
