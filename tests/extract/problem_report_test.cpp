// The problem record, the limiting sink and the layout problems' details.
#include "extract/problems/layout_details.h"
#include "extract/problems/problem_report.h"
#include "nec_value_fault.h"
#include "support/problem_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ov::Problem;
using ov::ProblemKind;

// Only kind and line are set, because the limiter test tells problems apart by their line alone.
Problem Make(ProblemKind kind, std::uint64_t line)
{
    Problem p;
    p.kind = kind;
    p.line = line;
    return p;
}

TEST(ProblemLimiter, HandsOnAtMostTheLimitAndCountsEverything)
{
    struct Case {
        const char* name;
        std::uint64_t maxProblems;
        bool withWarnings;
        const char* kinds; // E error, W warning, in file order
        std::vector<std::uint64_t> passedLines;
        bool limitReached;
    };
    const Case cases[] = {
        {"no limit", 0, true, "EWEW", {1, 2, 3, 4}, false},
        {"limit 2", 2, true, "EWEW", {1, 2}, true},
        {"limit equal to the count", 4, true, "EWEW", {1, 2, 3, 4}, false},
        {"no warnings", 0, false, "EWEW", {1, 3}, false},
        {"no warnings, limit 1", 1, false, "WWEE", {3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProblemList list;
        ov::ProblemLimiter limiter(list, c.maxProblems, c.withWarnings);
        // These are counted from every problem offered, so the limiter's totals must include the
        // problems it held back.
        std::uint64_t errors = 0, warnings = 0, line = 0;
        for (const char* k = c.kinds; *k; ++k) {
            const bool error = *k == 'E';
            limiter.AddProblem(Make(error ? ProblemKind::Error : ProblemKind::Warning, ++line));
            (error ? errors : warnings)++;
        }
        std::vector<std::uint64_t> lines;
        for (const Problem& p : list.problems)
            lines.push_back(p.line);
        EXPECT_EQ(lines, c.passedLines);
        EXPECT_EQ(limiter.Errors(), errors);
        EXPECT_EQ(limiter.Warnings(), warnings);
        EXPECT_EQ(limiter.Passed(), c.passedLines.size());
        EXPECT_EQ(limiter.LimitReached(), c.limitReached);
    }
}

TEST(ProblemReport, ValueErrorProblemCarriesThePlaceAndTheExplanation)
{
    const ov::ValueFault fault = NecValueFault(4, 13, "  12O.00 ");
    // The fault keeps the value with its blanks and the letter O, while the trimmed text goes into
    // the explanation and "box text" becomes the message.
    const Problem p = ov::ValueErrorProblem(fault, fault.value, "12O.00", "box text", ov::RegionalSettings{});
    EXPECT_EQ(p.kind, ProblemKind::Error);
    EXPECT_EQ(p.fault, "BadValue");
    EXPECT_EQ(p.line, 13u);
    EXPECT_EQ(p.record, 4u);
    EXPECT_EQ(p.position, 17);
    EXPECT_EQ(p.field, 3);
    EXPECT_EQ(p.value, "  12O.00 ");
    EXPECT_EQ(p.message, "box text");
    // The explanation quotes the trimmed value, then describes what type 'c' accepts, including
    // that a minus sign is dropped.
    EXPECT_EQ(p.explanation, "\"12O.00\" is not an amount; expected an amount (a minus sign is dropped) such as "
                             "1234.56 or $1,234.56 (CURRENCY - Cannot be negative)");
}

TEST(ProblemReport, ExplanationFollowsTheRegionalDecimalSeparator)
{
    // With the apostrophe as the decimal separator, the example amounts swap their point for it
    // but keep the thousands comma.
    const ov::RegionalSettings swiss{'\'', '.', ov::DateOrder::DayMonthYear};
    const std::string text = ov::ValueErrorExplanation('C', "x", "x", swiss);
    EXPECT_NE(text.find("1234'56 or $1,234'56"), std::string::npos) << text;
}

TEST(ProblemReport, WarningProblemKeepsThePlace)
{
    // WarningProblem takes its place from this problem; the message set here checks that the
    // message is not carried over.
    Problem where;
    where.line = 9;
    where.record = 2;
    where.position = 17;
    where.field = 3;
    where.value = "-75.25";
    where.message = "not for warnings";
    // The warning's own text becomes the explanation, and its kind names the fault.
    const Problem p = ov::WarningProblem({ov::WarningKind::MinusDropped, "why"}, where);
    EXPECT_EQ(p.kind, ProblemKind::Warning);
    EXPECT_EQ(p.fault, "MinusDropped");
    EXPECT_EQ(p.line, 9u);
    EXPECT_EQ(p.record, 2u);
    EXPECT_EQ(p.position, 17);
    EXPECT_EQ(p.message, "");
    EXPECT_EQ(p.explanation, "why");
}

struct DetailCase {
    std::string detail;
    std::vector<std::string> pieces;
};

// Each detail must be a single line, with no carriage return or line feed, and must contain every
// piece as a substring, so the wording around the pieces may change.
void CheckDetails(const std::vector<DetailCase>& cases)
{
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(c.detail.find_first_of("\r\n"), std::string::npos);
        for (const std::string& piece : c.pieces)
            EXPECT_NE(c.detail.find(piece), std::string::npos) << piece;
    }
}

TEST(LayoutDetails, SegmentLinesSayWhatStandsBeforeTheKeyword)
{
    CheckDetails({
        {ov::SegmentNotFoundDetail(1, "FORM ", "\xEF\xBB\xBF" "FORM 1099-NEC", true), {"line 1", "byte-order mark"}},
        {ov::SegmentNotFoundDetail(1, "FORM ", " FORM 1099-NEC", true), {"line 1 begins with a blank"}},
        {ov::SegmentNotFoundDetail(1, "FORM ", "\tFORM 1099-NEC", true), {"begins with a tab"}},
        {ov::SegmentNotFoundDetail(1, "FORM ", "", false), {"the extract is empty", "\"FORM \""}},
        {ov::SegmentNotFoundDetail(2, "KEY ", "", false), {"no line 2", "\"KEY \""}},
        {ov::SegmentNotFoundDetail(2, "KEY ", "KEY:0281", true), {"line 2 begins \"KEY:0281\""}},
    });
}

// "1099-NEX" is one letter away from 1099-NEC and gets a suggestion, a leading blank is named as
// such, and a name with no data extract is said to have none.
TEST(LayoutDetails, UnknownFormNamesTheLikelyOne)
{
    CheckDetails({
        {ov::FormUnknownDetail("1099-NEX"), {"\"1099-NEX\"", "35 offered forms", "did you mean 1099-NEC?"}},
        {ov::FormUnknownDetail(" 1099-NEC"), {"begins with a blank", "exactly one blank"}},
        {ov::FormUnknownDetail("ALE GROUP"), {"has no data extract"}},
    });
    // A name close to no form gets no suggestion at all.
    EXPECT_EQ(ov::FormUnknownDetail("SOMETHING ELSE").find("did you mean"), std::string::npos);
}

// "1 " followed by 27 zeros is 29 characters, so 29 fields are counted against the 28 the KEY line
// states, and the detail blames the blank. A count such as "ABC" or "-01" is named as not a
// number.
TEST(LayoutDetails, KeyChecksumsStateTheCounts)
{
    CheckDetails({
        {ov::KeyChecksumDetail("028", std::string(27, '0')), {"the KEY line says 28 fields are listed, but it lists 27"}},
        {ov::KeyChecksumDetail("ABC", std::string(28, '0')), {"\"ABC\" is not a number", "(028)"}},
        {ov::KeyChecksumDetail("028", "1 " + std::string(27, '0')), {"but it lists 29", "a blank among the 1s and 0s counts as a field"}},
        {ov::BadKeyDetail("KEY 02"), {"6 characters", "\"KEY 02\""}},
        {ov::KeyFormChecksumDetail("1099-NEC", 40, 28),
         {"the KEY line lists 40 fields, but form 1099-NEC has 28", "a KEY line of 40 fields belongs to 1099-MISC"}},
        {ov::KeyFormChecksumDetail("1099-NEC", 27, 28), {"lists 27 fields"}},
        {ov::KeyChecksumDetail("001", ""), {"says 1 field is listed, but it lists 0"}},
        {ov::KeyChecksumDetail("-01", "0"), {"\"-01\" is not a number"}},
    });
}

TEST(LayoutDetails, MarkersNameTheNearMissOrWhereTheyBelong)
{
    struct NearMiss {
        const char* line;
        bool nearMiss;
    };
    // A near miss is the marker with an extra leading or trailing blank or tab, or a byte-order
    // mark, in either letter case. The bare marker in either case, a line with more text, an empty
    // line and another marker are not near misses.
    const NearMiss lines[] = {
        {"{END DATA} ", true},         {" {end data}", true},  {"\xEF\xBB\xBF{END DATA}", true},
        {"{END DATA}\t", true},        {"{END DATA}", false},  {"{end data}", false},
        {"{END DATA} x", false},       {"", false},            {"{BEGIN DATA} ", false},
    };
    for (const NearMiss& c : lines) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ov::IsNearMissMarker(c.line, "{END DATA}"), c.nearMiss);
    }
    // A third argument of 0 with empty text gives the wording for a marker found on no line;
    // otherwise the near-miss line is named along with what is wrong with it.
    CheckDetails({
        {ov::MarkerNotFoundDetail("{END DATA}", 41, 40, "{END DATA} "), {"line 40 ends with a blank", "alone"}},
        {ov::MarkerNotFoundDetail("{BEGIN DATA}", 3, 3, "\xEF\xBB\xBF{BEGIN DATA}"), {"line 3", "byte-order"}},
        {ov::MarkerNotFoundDetail("{END DATA}", 41, 0, ""), {"no line reads \"{END DATA}\"", "line 41"}},
        {ov::EndBeforeBeginDetail(3, 9), {"line 3", "line 9"}},
    });
}

TEST(LayoutDetails, FieldAllocationNamesTheShortRecord)
{
    // 3 fields per record, 14 lines from line 4: records 1-4 are lines 4-15,
    // record 5 starts at line 16 with 2 of its 3 lines.
    CheckDetails({
        {ov::FieldAllocationDetail(3, 14, 4),
         {"14 lines, 3 per record", "4 whole records and 2 lines left over", "record 5, from line 16",
          "has 2 of its 3 lines"}},
        {ov::FieldAllocationDetail(2, 5, 4), {"2 whole records and 1 line left over", "record 3, from line 8"}},
        {ov::FieldAllocationDetail(5, 1, 4), {"0 whole records", "record 1, from line 4"}},
    });
}

// With all 28 flags zero, the detail states the count; a flag of "Y" is named, since only "1"
// marks a field as supplied.
TEST(LayoutDetails, NoFieldsSelectedNamesAFlagThatIsNotOne)
{
    CheckDetails({
        {ov::NoFieldsSelectedDetail(std::string(28, '0')), {"the KEY line marks none of its 28 fields as supplied (with \"1\")"}},
        {ov::NoFieldsSelectedDetail("00Y0"), {"\"Y\" means the field is not supplied"}},
    });
}

} // namespace
