// The problem report of whole extracts: every warning from an extract to its
// problem, errors and warnings in file order, layout faults with their facts,
// and warnings handed on by a conversion run without changing its import file.
#include "conversion/conversion_service.h"
#include "support/problem_list.h"

#include "schema/schema.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using ov::Problem;
using ov::ProblemKind;

ov::VerifySettings Settings(ov::RegionalSettings regional = {})
{
    // The year 2022 is what YearFromClock reads a date with no year as, such as "12/31" to
    // 12/31/2022.
    ov::VerifySettings settings;
    settings.regional = regional;
    settings.currentYear = 2022;
    return settings;
}

// An extract of `form` supplying only the fields at `positions` (from 1),
// with one value line per field and record.
std::string Extract(const std::string& form, const std::vector<int>& positions,
                    const std::vector<std::vector<std::string>>& records)
{
    std::vector<std::string> fields;
    // GetFormFields fills one description per field of the form; their count sets the KEY line's
    // length.
    ov::GetFormFields(static_cast<unsigned char>(ov::FindFormIndex(form)), fields);
    std::string flags(fields.size(), '0');
    for (const int p : positions)
        flags[static_cast<std::size_t>(p - 1)] = '1';
    std::string count = std::to_string(fields.size());
    // The count is zero-padded to three digits, so 1099-NEC's 28 fields give "028", and the KEY
    // line is "KEY 028" followed by 28 flags.
    count.insert(0, 3 - count.size(), '0');
    std::string text = "FORM " + form + "\r\nKEY " + count + flags + "\r\n{BEGIN DATA}\r\n";
    for (const auto& record : records)
        for (const std::string& value : record)
            text += value + "\r\n";
    return text + "{END DATA}\r\n";
}

std::vector<Problem> Report(const std::string& text, ov::RegionalSettings regional = {},
                            std::uint64_t* records = nullptr)
{
    ProblemList list;
    // The text is reported as if read from "x.txt". The returned record count is passed back only
    // when asked for.
    const std::uint64_t n = ov::ReportExtractTextProblems("x.txt", text, Settings(regional), list);
    if (records)
        *records = n;
    return list.problems;
}

// Comma decimals, dot date separator, day-month-year: the German-style settings the report tests
// also use.
const ov::RegionalSettings kCommaDecimal{',', '.', ov::DateOrder::DayMonthYear};

TEST(ExtractProblems, EveryWarningFromAnExtract)
{
    struct Case {
        const char* form;
        int position;
        const char* value;
        ov::RegionalSettings regional;
        const char* fault;
        const char* explanation;
    };
    const Case cases[] = {
        {"1099-NEC", 17, "-75.25", {}, "MinusDropped",
         "\"-75.25\" read as \"75.25\": this amount cannot be negative, so its minus sign is dropped"},
        {"1099-NEC", 17, "99.999", {}, "ExtraDecimals",
         "\"99.999\" is imported as written, with 3 decimals; an amount has at most two"},
        {"1099-NEC", 17, "1.5e3", {}, "AmountExponent",
         "\"1.5e3\" is imported as written, with its exponent; write it as 1500.00"},
        {"1099-B", 23, "2E-1", {}, "AmountExponent",
         "\"2E-1\" is imported as written, with its exponent; write it as 0.20"},
        {"1099-NEC", 17, "1234,56", kCommaDecimal, "DecimalCommaRemoved",
         "\"1234,56\" read as 123456: \",\" is this machine's decimal separator but is removed as a thousands "
         "separator; write 1234.56 or set the decimal separator"},
        {"1094", 4, "1,5", kCommaDecimal, "DecimalCommaRemoved",
         "\"1,5\" read as 15: \",\" is this machine's decimal separator but is removed as a thousands "
         "separator; write 1.5 or set the decimal separator"},
        {"1098", 16, "12/31/21", {}, "TwoDigitYear",
         "\"12/31/21\" read as 12/31/2021: a year of 2 digits is placed in 1972 to 2071; write four digits"},
        {"1099-R", 32, "21", {}, "TwoDigitYear",
         "\"21\" read as 2021: a year from 0 to 49 is taken as 20xx, from 50 to 99 as 19xx; write four digits"},
        {"1098", 16, "12/31", {}, "YearFromClock",
         "\"12/31\" read as 12/31/2022: no year is written, so the current year 2022 is taken"},
        {"1098", 16, "soon", {}, "OptionalDateDropped", "\"soon\" is not a date and is imported as an empty date"},
        {"1099-R", 32, "abc", {}, "OptionalYearDropped",
         "\"abc\" is not a year of 2 or 4 digits and is imported empty"},
        {"1095-B", 8, "666-12-3456", {}, "ImpossibleSsn", nullptr},
        {"1098", 13, "07-1234567", {}, "UnassignedEinPrefix",
         "\"07-1234567\" cannot be a real EIN: its prefix 07 is not one the IRS assigns"},
        {"1098", 13, "000123456", {}, "ImpossibleTin",
         "\"000123456\" is neither a real SSN (no SSN has the area number 000) nor a real EIN (prefix 00 is not "
         "assigned)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " field " + std::to_string(c.position) + ": " + c.value);
        const auto problems = Report(Extract(c.form, {c.position}, {{c.value}}), c.regional);
        ASSERT_EQ(problems.size(), 1u);
        const Problem& p = problems[0];
        EXPECT_EQ(p.kind, ProblemKind::Warning);
        EXPECT_EQ(p.fault, c.fault);
        EXPECT_EQ(p.line, 4u);
        EXPECT_EQ(p.record, 1u);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.field, 1);
        EXPECT_EQ(p.value, c.value);
        EXPECT_TRUE(p.message.empty());
        // With no explanation given, only the phrase "<value>" cannot be is looked for.
        if (c.explanation)
            EXPECT_EQ(p.explanation, c.explanation);
        else
            EXPECT_NE(p.explanation.find(std::string("\"") + c.value + "\" cannot be"), std::string::npos)
                << p.explanation;
    }
}

TEST(ExtractProblems, RecordWithEveryFieldEmptyWarnsOnItsFirstLine)
{
    const auto problems = Report(Extract("1099-NEC", {1, 17}, {{"PAYEE", "5.00"}, {"", " \t"}, {"", "0"}}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].fault, "EmptyRecord");
    EXPECT_EQ(problems[0].line, 6u);
    EXPECT_EQ(problems[0].record, 2u);
    EXPECT_EQ(problems[0].position, 0);
}

// What a record says of itself decides: the TIN type field declares how
// bare digits are judged, and an empty record is told so even when one of
// its empty values is an error.
TEST(ExtractProblems, RulesThatLookAtTheWholeRecord)
{
    std::vector<std::string> fields1098C;
    ov::GetFormFields(static_cast<unsigned char>(ov::FindFormIndex("1098-C")), fields1098C);
    int requiredDate = 0;
    // Finds the first 1098-C field whose description starts with 'D'; the increment after the loop
    // turns the index into a position from 1.
    while (fields1098C[static_cast<std::size_t>(requiredDate)][0] != 'D')
        ++requiredDate;
    ++requiredDate;
    struct Case {
        const char* form;
        std::vector<int> positions;
        std::vector<std::string> values;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        // 1098: TIN type at 12, taxpayer id at 13.
        {"1098", {12, 13}, {"1", "071234567"}, {"UnassignedEinPrefix"}},
        {"1098", {12, 13}, {"EIN", "071234567"}, {"UnassignedEinPrefix"}},
        {"1098", {12, 13}, {"2", "071234567"}, {}},
        {"1098", {12, 13}, {"2", "666123456"}, {"ImpossibleSsn"}},
        {"1098", {12, 13}, {"", "666123456"}, {}},
        {"1098", {12, 13}, {"1", "666123456"}, {}},
        {"1098", {13}, {"000123456"}, {"ImpossibleTin"}},
        {"1098", {12, 13}, {"2", "000123456"}, {"ImpossibleSsn"}},
        {"1099-NEC", {1, 17}, {"PAYEE", "-0"}, {}},
        {"1099-NEC", {1, 17}, {"PAYEE", "-0.00"}, {}},
        {"1099-NEC", {1, 17}, {"PAYEE", "-"}, {}},
        {"1099-NEC", {1, 17}, {"PAYEE", "-5"}, {"MinusDropped"}},
        {"1098-C", {1, requiredDate}, {"", ""}, {"EmptyRecord", "BadValue"}},
        {"1098-C", {1, requiredDate}, {"DONOR", ""}, {"BadValue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.form << ": " << testing::PrintToString(c.values));
        std::vector<std::string> faults;
        for (const Problem& p : Report(Extract(c.form, c.positions, {c.values})))
            faults.emplace_back(p.fault);
        EXPECT_EQ(faults, c.faults);
    }
}

TEST(ExtractProblems, ErrorsAndWarningsInFileOrderWithTheirPlaces)
{
    std::uint64_t records = 0;
    const auto problems = Report(
        Extract("1099-NEC", {1, 8, 17}, {{"ONE", "7", "12O.00"}, {"TWO", "", "-5.00"}, {"THREE", "123", "x"}}),
        {}, &records);
    EXPECT_EQ(records, 3u);
    struct Expected {
        ProblemKind kind;
        const char* fault;
        std::uint64_t line, record;
        int position, field;
    };
    const Expected expected[] = {
        {ProblemKind::Error, "BadValue", 6, 1, 17, 3},
        {ProblemKind::Warning, "MinusDropped", 9, 2, 17, 3},
        {ProblemKind::Error, "BadValue", 11, 3, 8, 2},
        {ProblemKind::Error, "BadValue", 12, 3, 17, 3},
    };
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(problems[i].kind, expected[i].kind);
        EXPECT_EQ(problems[i].fault, expected[i].fault);
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_EQ(problems[i].record, expected[i].record);
        EXPECT_EQ(problems[i].position, expected[i].position);
        EXPECT_EQ(problems[i].field, expected[i].field);
    }
    EXPECT_EQ(problems[0].label, "Nonemployee compensation");
    EXPECT_EQ(problems[0].typeCode, 'c');
    EXPECT_EQ(problems[0].value, "12O.00");
    EXPECT_NE(problems[0].message.find("Record # 1, Field # 3"), std::string::npos) << problems[0].message;
    EXPECT_EQ(problems[0].explanation.rfind("\"12O.00\" is not an amount; expected ", 0), 0u)
        << problems[0].explanation;
}

// More problems than the first reading holds: the second reading hands on
// every one, in order.
TEST(ExtractProblems, ManyProblemsAreAllReportedInOrder)
{
    const std::size_t n = 9000;
    const std::vector<std::vector<std::string>> records(n, {"NAME", "bad"});
    const std::string text = Extract("1099-NEC", {1, 17}, records);
    std::uint64_t count = 0;
    const auto problems = Report(text, {}, &count);
    EXPECT_EQ(count, n);
    ASSERT_EQ(problems.size(), n);
    for (std::size_t i = 0; i < n; ++i)
        if (problems[i].record != i + 1 || problems[i].line != 5 + 2 * i) {
            ADD_FAILURE() << "problem " << i << " at record " << problems[i].record << ", line " << problems[i].line;
            break;
        }
}

TEST(ExtractProblems, LayoutFaultIsOneProblemWithItsFactsAndStopsTheValueChecks)
{
    const std::string nec = Extract("1099-NEC", {1, 17}, {{"ONE", "bad"}, {"TWO", "-1"}});
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
        std::uint64_t line;
        const char* explanationPart;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"byte-order mark", bom + nec, "FormNotFound", 1, "byte-order mark"},
        {"unknown form", "FORM 1099-NECK\r\n" + nec.substr(nec.find("KEY")), "FormUnknown", 1, "1099-NEC"},
        {"no KEY", "FORM 1099-NEC\r\n KEY 003111\r\n", "KeyNotFound", 2, "begins with a blank"},
        {"short KEY", "FORM 1099-NEC\r\nKEY 02\r\n", "BadKey", 2, "holds 6 characters"},
        {"count", "FORM 1099-NEC\r\nKEY 0271000000000000000000000000000\r\n", "KeyChecksum",
         2, "the KEY line says 27 fields are listed, but it lists 28"},
        {"form's count", "FORM 1099-NEC\r\nKEY 003111\r\n", "KeyFormChecksum", 2, "form 1099-NEC has 28"},
        {"blank after end", nec.substr(0, nec.size() - 2) + " \r\n", "EndNotFound", 8, "line 8 ends with a blank"},
        {"no end", nec.substr(0, nec.find("{END")), "EndNotFound", 8, "expected at line 8"},
        {"no begin", std::string(nec).replace(nec.find("{BEGIN DATA}"), 12, "BEGIN"), "BeginNotFound", 3, "expected at line 3"},
        {"short record", nec.substr(0, nec.find("{END")) + "THREE\r\n{END DATA}\r\n", "FieldAllocation", 8,
         "record 3, from line 8, has 1 of its 2 lines"},
        {"no field", "FORM 1099-NEC\r\nKEY 0280000000000000000000000000000\r\n{BEGIN DATA}\r\n{END DATA}\r\n",
         "NoFieldsSelected", 2, "the KEY line marks none of its 28 fields as supplied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 99 shows that a layout fault resets the record count to 0.
        std::uint64_t records = 99;
        const auto problems = Report(c.text, {}, &records);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ProblemKind::Error);
        EXPECT_EQ(problems[0].fault, c.fault);
        EXPECT_EQ(problems[0].line, c.line);
        EXPECT_EQ(problems[0].record, 0u);
        EXPECT_FALSE(problems[0].message.empty());
        EXPECT_NE(problems[0].explanation.find(c.explanationPart), std::string::npos) << problems[0].explanation;
        EXPECT_EQ(records, 0u);
    }
}

TEST(ExtractProblems, FileThatCannotBeOpenedThrows)
{
    TestFolder folder;
    ProblemList list;
    try {
        // A file that cannot be opened throws CannotOpen instead of adding a problem to the list.
        ov::ReportExtractProblems(folder / "missing.txt", Settings(), list);
        FAIL() << "no exception";
    } catch (const ov::ExtractError& e) {
        EXPECT_EQ(e.fault(), ov::ExtractFault::CannotOpen);
    }
    EXPECT_TRUE(list.problems.empty());
}

// Warnings go to the sink on the way; the import file is the same as without it.
TEST(ExtractProblems, ConversionRunHandsOnWarningsWithoutChangingTheImportFile)
{
    TestFolder folder;
    // The run is made twice, without and then with a warning list. Each time the three records
    // give one warning each, in record order.
    const std::string text = Extract("1099-NEC", {1, 17}, {{"ONE", "-75.25"}, {"TWO", "1.5e3"}, {"", ""}});
    std::string imports[2];
    ProblemList warnings;
    for (int withSink = 0; withSink < 2; ++withSink) {
        const std::string path = folder / ("nec" + std::to_string(withSink) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
        ov::ConversionRun run = ov::ConversionRun::Load(path);
        run.ReadFormSegment();
        run.ReadKeySegment();
        // VerifyDataBlock returns the record count, 3, either way.
        EXPECT_EQ(run.VerifyDataBlock(Settings(), withSink ? &warnings : nullptr), 3u);
        // Ignores the folder so that Commit can put the file in place without any setting being
        // recorded.
        class NoRecorder : public ov::ImportFolderRecorder {
            void RecordImportFolder(const std::string&) override {}
        } recorder;
        (void)run.Commit(recorder);
        imports[withSink] = ReadFile(run.ImportFile());
    }
    // Collecting warnings must not change a byte of the import file.
    EXPECT_EQ(imports[1], imports[0]);
    std::vector<std::string> faults;
    for (const Problem& p : warnings.problems)
        faults.emplace_back(p.fault);
    EXPECT_EQ(faults, (std::vector<std::string>{"MinusDropped", "AmountExponent", "EmptyRecord"}));
}

} // namespace
