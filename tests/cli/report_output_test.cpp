// The report's lines and JSON, from problems the core builds.
#include "../extract/nec_value_fault.h"
#include "cli/report_output.h"

#include "extract/problems/extract_messages.h"
#include "extract/problems/layout_details.h"

#include <gtest/gtest.h>

namespace {

ov::Problem ValueProblem()
{
    const ov::ValueFault fault = NecValueFault(4, 13, "12O.00");
    return ov::ValueErrorProblem(
        fault, fault.value, "12O.00",
        ov::BadValueMessage("nec.txt", 4, 3, fault.label, "to an invalid currency value ", fault.value),
        ov::RegionalSettings{});
}

ov::Problem LayoutProblem()
{
    ov::Problem p;
    p.fault = ov::ExtractFaultName(ov::ExtractFault::KeyChecksum);
    p.line = 2;
    p.message = ov::KeyChecksumMessage("nec.txt");
    p.explanation = ov::KeyChecksumDetail("028", std::string(27, '0'));
    return p;
}

ov::Problem WarningProblem()
{
    // Starts from the value problem so its label, position and type carry over. Only the line,
    // record and value are changed, which makes the warning text name field 17, currency, like the
    // error.
    ov::Problem where = ValueProblem();
    where.line = 6;
    where.record = 1;
    where.value = "-75.25";
    // A currency ('c') value "-75.25" read as "75.25" gives MinusDropped first. at(0) throws if no
    // warning comes back, which fails the test.
    const auto warnings = ov::FindValueWarnings('c', "-75.25", "75.25", ov::RegionalSettings{}, 2022);
    return ov::WarningProblem(warnings.at(0), where);
}

TEST(ReportOutput, OneLinePerProblem)
{
    struct Case {
        const char* name;
        ov::Problem problem;
        std::string line;
    };
    // No line is set, so ProblemLine leaves out the ":line" part ("nec.txt: error:"). The message
    // is joined with CRLF so the check below sees that line breaks do not reach the report line.
    ov::Problem missing;
    missing.fault = "MissingFile";
    missing.message = ov::JoinLines(ov::MissingFileMessageLines("x.txt", "ovdm check"), "\r\n");
    missing.explanation = "the file does not exist";
    ov::Problem escaped = ValueProblem();
    // The label carries an ESC control sequence. Its case has an empty expected line, so only the
    // escaped spelling is looked for.
    escaped.label = "Name\x1b[2J";
    const Case cases[] = {
        {"value", ValueProblem(),
         "nec.txt:13: error: record 4, \"Nonemployee compensation\" (field 17, currency): \"12O.00\" is not an "
         "amount; expected an amount (a minus sign is dropped) such as 1234.56 or $1,234.56 (CURRENCY - Cannot be "
         "negative)"},
        {"layout", LayoutProblem(),
         "nec.txt:2: error: KEY segment checksum error: the KEY line says 28 fields are listed, but it lists 27"},
        {"warning", WarningProblem(),
         "nec.txt:6: warning: record 1, \"Nonemployee compensation\" (field 17, currency): \"-75.25\" read as "
         "\"75.25\": this amount cannot be negative, so its minus sign is dropped"},
        {"no line", missing, "nec.txt: error: Failed to open data extract: the file does not exist"},
        {"control characters", escaped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = ov::ProblemLine("nec.txt", c.problem);
        // Whatever the problem holds, its report line has no CR, LF or ESC, so each problem stays
        // on one terminal line.
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
        if (!c.line.empty()) {
            EXPECT_EQ(line, c.line);
        } else {
            // The ESC byte shows as the four characters \x1b inside the quoted label, not as the
            // raw byte.
            EXPECT_NE(line.find("\"Name\\x1b[2J\""), std::string::npos) << line;
        }
    }
}

TEST(ReportOutput, SummaryLineNamesTheRegionalSettings)
{
    const ov::RegionalSettings german{',', '.', ov::DateOrder::DayMonthYear};
    // The arguments are the path, an optional record count, errors, warnings and the regional
    // settings. The default settings print as ".", "/" and MDY.
    EXPECT_EQ(ov::SummaryLine("nec.txt", 2, 1, 1, ov::RegionalSettings{}),
              "nec.txt: 2 records, 1 error, 1 warning; decimal separator \".\", date separator \"/\", date order MDY");
    // With no record count the "N records" part is left out entirely.
    EXPECT_EQ(ov::SummaryLine("nec.txt", std::nullopt, 1, 0, german),
              "nec.txt: 1 error, 0 warnings; decimal separator \",\", date separator \".\", date order DMY");
    // The counts take singular or plural by number: 1 record, 0 errors, 2 warnings.
    EXPECT_EQ(ov::SummaryLine("nec.txt", 1, 0, 2, ov::RegionalSettings{}).rfind("nec.txt: 1 record, 0 errors, 2 warnings;", 0),
              0u);
}

TEST(ReportOutput, MessageLinesGiveBackTheBoxText)
{
    // Covers a Windows path with backslashes, a field-allocation message, a value message and a
    // message with no line break.
    for (const std::string& message :
         {ov::KeyChecksumMessage("C:\\data\\nec.txt"), ov::FieldAllocationMessage(3, 7, "nec.txt"),
          ValueProblem().message, std::string("one line")}) {
        SCOPED_TRACE(message);
        const auto lines = ov::MessageLines(message);
        for (const std::string& line : lines)
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        // Splitting and rejoining with CRLF gives the same box text, so MessageLines drops nothing
        // but the line breaks.
        EXPECT_EQ(ov::ErrorBoxText(ov::JoinLines(lines, "\r\n")), ov::ErrorBoxText(message));
    }
    // The path ends the message; the box adds the full stop, the lines do not.
    EXPECT_EQ(ov::MessageLines(ov::KeyChecksumMessage("nec.txt")).back(), "EXTRACT = nec.txt");
}

TEST(ReportOutput, ProblemJsonHasEveryKeyAndNullsWhereNothingIsKnown)
{
    // The message is kept as an array of its lines, here 4 of them.
    const auto value = ov::ProblemJson(ValueProblem());
    EXPECT_EQ(value["kind"], "error");
    EXPECT_EQ(value["fault"], "BadValue");
    EXPECT_EQ(value["line"], 13);
    EXPECT_EQ(value["position"], 17);
    EXPECT_EQ(value["field"], 3);
    EXPECT_EQ(value["typeCode"], "c");
    EXPECT_EQ(value["typeName"], "currency");
    EXPECT_EQ(value["message"].size(), 4u);

    const auto layout = ov::ProblemJson(LayoutProblem());
    // Every key is present even when nothing is known, holding null rather than being left out.
    for (const char* key : {"record", "position", "field", "label", "typeCode", "typeName", "value"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(layout.contains(key));
        EXPECT_TRUE(layout[key].is_null());
    }
    EXPECT_EQ(layout["message"].back(), "EXTRACT = nec.txt");

    const auto warning = ov::ProblemJson(WarningProblem());
    EXPECT_EQ(warning["kind"], "warning");
    EXPECT_EQ(warning["fault"], "MinusDropped");
    // A warning has only an explanation, so its message array is empty.
    EXPECT_TRUE(warning["message"].empty());

    ov::Problem latin1 = ValueProblem();
    // 0xE9 is not valid UTF-8 on its own. It is taken as Latin-1 and comes out as the two-byte
    // UTF-8 sequence C3 A9, so the JSON stays valid.
    latin1.value = "caf\xE9";
    EXPECT_EQ(ov::ProblemJson(latin1)["value"], "caf\xC3\xA9");
}

} // namespace
