// Warnings on accepted values: each rule's cases, the values that must stay
// silent beside them, and the reasons' wording where the user acts on it.
#include "checks/value_warnings.h"

#include "regional_examples.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ov {
// Failures print the warning's name instead of its bytes.
void PrintTo(WarningKind kind, std::ostream* os)
{
    *os << WarningName(kind);
}
} // namespace ov

namespace {

using ov::DateOrder;
using ov::RegionalSettings;
using ov::WarningKind;

using regional::kDe;
using regional::kGb;
using regional::kSe;
using regional::kUs;

// One value check: the code, the text as supplied, the stored result of the code's rule, the
// regional settings, the warning kinds expected in order, and a phrase the first reason must
// contain.
struct Case {
    char type;
    const char* supplied;
    const char* stored; // what the type's rule made of it
    RegionalSettings settings;
    std::vector<WarningKind> expected;
    const char* inReason; // a piece of the first reason, or empty
};

// Runs each case with 2022 as the clock year. It compares the warning kinds in order, requires
// every reason to be non-empty and on one line, and confirms MayWarn returned true for each value
// that warns.
void CheckCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", \"" << c.supplied << "\" stored as \""
                                        << c.stored << "\"");
        const auto warnings = ov::FindValueWarnings(c.type, c.supplied, c.stored, c.settings, 2022);
        std::vector<WarningKind> kinds;
        for (const auto& w : warnings) {
            kinds.push_back(w.kind);
            EXPECT_FALSE(w.reason.empty());
            // A reason is printed as one report line, so it may hold no line break.
            EXPECT_EQ(w.reason.find_first_of("\r\n"), std::string::npos) << w.reason;
        }
        EXPECT_EQ(kinds, c.expected);
        // MayWarn is the quick test that lets a caller skip FindValueWarnings, so a false from it
        // must mean there are no warnings at all.
        if (!ov::MayWarn(c.type, c.supplied, c.stored, c.settings)) {
            EXPECT_TRUE(warnings.empty()) << "MayWarn hid a warning";
        }
        // An empty inReason skips the wording check, as does a case that has no warnings.
        if (*c.inReason != '\0' && !warnings.empty()) {
            EXPECT_NE(warnings.front().reason.find(c.inReason), std::string::npos) << warnings.front().reason;
        }
    }
}

// For 'c', a stored value that lost its minus warns unless the amount is zero: "-0", "-0.00" and a
// bare "-" stay silent, while "-0.01" still warns. 'C' and '#' keep the minus, so nothing is lost.
// Under kDe, "-0,00" becomes "000" and only the removed decimal comma is reported.
TEST(ValueWarnings, MinusDroppedFromANeverNegativeAmount)
{
    CheckCases({
        {'c', "-75.25", "75.25", kUs, {WarningKind::MinusDropped}, "read as \"75.25\""},
        {'c', "5-", "5", kUs, {WarningKind::MinusDropped}, "cannot be negative"},
        {'c', "-$1,234.50", "1234.50", kUs, {WarningKind::MinusDropped}, ""},
        // The minus of a negative exponent stays, so nothing was dropped.
        {'c', "1.5e-2", "1.5e-2", kUs, {WarningKind::AmountExponent}, ""},
        {'c', "75.25", "75.25", kUs, {}, ""},
        // A zero has no sign to lose.
        {'c', "-0", "0", kUs, {}, ""},
        {'c', "-0.00", "0.00", kUs, {}, ""},
        {'c', "-", "0", kUs, {}, ""},
        {'c', "-0,00", "000", kDe, {WarningKind::DecimalCommaRemoved}, ""},
        {'c', "-0.01", "0.01", kUs, {WarningKind::MinusDropped}, ""},
        {'C', "-75.25", "-75.25", kUs, {}, ""},
        {'#', "-75.25", "-75.25", kUs, {}, ""},
    });
}

// More than two decimals warns, giving their count, yet the test expects silence for "12.500" and
// "12.". Under kDe a decimal comma is stripped along with the thousands separators, so "1234,567"
// is read as 1234567. Under kUs the same "1,5" for 'w' is only grouping and says nothing.
TEST(ValueWarnings, AmountWithMoreThanTwoDecimalsIsKeptAsWritten)
{
    CheckCases({
        {'C', "99.999", "99.999", kUs, {WarningKind::ExtraDecimals}, "with 3 decimals"},
        {'c', "$1,234.5678", "1234.5678", kUs, {WarningKind::ExtraDecimals}, "with 4 decimals"},
        {'c', "-0.001", "0.001", kUs, {WarningKind::MinusDropped, WarningKind::ExtraDecimals}, ""},
        {'C', "12.34", "12.34", kUs, {}, ""},
        {'C', "12.500", "12.500", kUs, {}, ""},
        {'C', "12.", "12.", kUs, {}, ""},
        // Under "," the regional separator is removed with the thousands ones:
        // no decimals remain, and that is the warning.
        {'C', "1234,567", "1234567", kDe, {WarningKind::DecimalCommaRemoved}, "read as 1234567"},
        {'w', "1,5", "15", kDe, {WarningKind::DecimalCommaRemoved}, "write 1.5 or set the decimal separator"},
        {'w', "1,5", "15", kUs, {}, ""},
        {'#', "1.23456", "1.23456", kUs, {}, ""},
    });
}

// An exponent amount is kept as written, and the reason spells out the plain form with at least
// two decimals: 1.5e3 as 1500.00 and 2E-1 as 0.20. 1.23456e2 keeps its three decimals as 123.456.
// 'w' already stores 1e3 as 1000, and '#' takes exponents silently.
TEST(ValueWarnings, AmountWithAnExponentIsKeptAsWritten)
{
    CheckCases({
        {'C', "1.5e3", "1.5e3", kUs, {WarningKind::AmountExponent}, "write it as 1500.00"},
        {'C', "2E-1", "2E-1", kUs, {WarningKind::AmountExponent}, "write it as 0.20"},
        {'C', "1.23456e2", "1.23456e2", kUs, {WarningKind::AmountExponent}, "write it as 123.456"},
        {'C', "-1e2", "-1e2", kUs, {WarningKind::AmountExponent}, "write it as -100.00"},
        {'c', "-1.5e3", "1.5e3", kUs, {WarningKind::MinusDropped, WarningKind::AmountExponent}, ""},
        {'w', "1e3", "1000", kUs, {}, ""},
        {'#', "1.5e-3", "1.5e-3", kUs, {}, ""},
    });
}

// With clock year 2022, a two-digit year lands in 1972 to 2071, so "70" gives 2070. The reason
// echoes the date in the regional order and separator, while the stored date here is always month,
// day and four-digit year. A date without a year takes the clock's year. Four-digit years stay
// silent, with or without separators or spaces.
TEST(ValueWarnings, DateYearCompletedFromTwoDigitsOrTheClock)
{
    CheckCases({
        {'D', "12/31/21", "12312021", kUs, {WarningKind::TwoDigitYear}, "read as 12/31/2021"},
        {'d', "123121", "12312021", kUs, {WarningKind::TwoDigitYear}, "placed in 1972 to 2071"},
        {'b', "1/2/3", "01022003", kUs, {WarningKind::TwoDigitYear}, "a year of 1 digit"},
        {'d', "010270", "01022070", kUs, {WarningKind::TwoDigitYear}, "read as 01/02/2070"},
        {'D', "31/12/21", "12312021", kGb, {WarningKind::TwoDigitYear}, "read as 31/12/2021"},
        {'D', "31.12.21", "12312021", kDe, {WarningKind::TwoDigitYear}, "read as 31.12.2021"},
        {'D', "311221", "12312021", kDe, {WarningKind::TwoDigitYear}, "read as 31.12.2021"},
        {'D', "21-12-31", "12312021", kSe, {WarningKind::TwoDigitYear}, "read as 2021-12-31"},
        {'D', "211231", "12312021", kSe, {WarningKind::TwoDigitYear}, ""},
        {'D', "12/31", "12312022", kUs, {WarningKind::YearFromClock}, "current year 2022"},
        {'d', "12/31/", "12312022", kUs, {WarningKind::YearFromClock}, ""},
        {'D', "31.12", "12312022", kDe, {WarningKind::YearFromClock}, "read as 31.12.2022"},
        {'D', "12/31/2021", "12312021", kUs, {}, ""},
        {'D', "12312021", "12312021", kUs, {}, ""},
        {'d', "1 / 2 / 2021", "01022021", kUs, {}, ""},
        {'D', "31.12.2021", "12312021", kDe, {}, ""},
        {'D', "2021-12-31", "12312021", kSe, {}, ""},
        {'D', "20211231", "12312021", kSe, {}, ""},
    });
}

// Optional 'd', 'b' and 'y' values that cannot be read are stored empty with a warning that quotes
// why. 2021 has no 29 February, so "02/29/2021" is one such value. An empty input warns of
// nothing.
TEST(ValueWarnings, OptionalDateOrYearThatCannotBeReadIsImportedEmpty)
{
    CheckCases({
        {'d', "2021-12-31", "", kUs, {WarningKind::OptionalDateDropped}, "\"2021-12-31\" is not a date"},
        {'b', "02/29/2021", "", kUs, {WarningKind::OptionalDateDropped}, ""},
        {'y', "5", "", kUs, {WarningKind::OptionalYearDropped}, "\"5\" is not a year"},
        {'d', "", "", kUs, {}, ""},
        {'y', "", "", kUs, {}, ""},
        // A required one that cannot be read is an error, never a warning.
        {'D', "2021-12-31", "", kUs, {}, ""},
        {'Y', "5", "", kUs, {}, ""},
    });
}

// Year fields complete "50" to 1950 and "21" to 2021. "0021" warns although it has four
// characters. "0100" stored as 100, and "-1", stay silent.
TEST(ValueWarnings, YearCompletedFromTwoDigits)
{
    CheckCases({
        {'Y', "21", "2021", kUs, {WarningKind::TwoDigitYear}, "\"21\" read as 2021"},
        {'y', "50", "1950", kUs, {WarningKind::TwoDigitYear}, "19xx"},
        {'Y', "0021", "2021", kUs, {WarningKind::TwoDigitYear}, ""},
        {'Y', "$053", "1983", kUs, {WarningKind::TwoDigitYear}, "\"$053\" read as 1983"},
        {'Y', "2021", "2021", kUs, {}, ""},
        {'Y', "0100", "100", kUs, {}, ""},
        {'Y', "-1", "-1", kUs, {}, ""},
    });
}

// Nine-digit SSNs warn for area 000 or 666, group 00 or serial 0000. Areas starting with 9 are
// judged as ITINs, so 900-70 passes while group 93 warns. 'N' in the dashed SSN form is judged by
// the same rules, and an empty value passes.
TEST(ValueWarnings, SsnThatCannotBeReal)
{
    CheckCases({
        {'n', "000-12-3456", "000123456", kUs, {WarningKind::ImpossibleSsn}, "area number 000"},
        {'n', "666123456", "666123456", kUs, {WarningKind::ImpossibleSsn}, "area number 666"},
        {'n', "123-00-4567", "123004567", kUs, {WarningKind::ImpossibleSsn}, "group number 00"},
        {'n', "123-45-0000", "123450000", kUs, {WarningKind::ImpossibleSsn}, "serial number 0000"},
        {'n', "900-12-3456", "900123456", kUs, {WarningKind::ImpossibleSsn}, "ITIN"},
        {'n', "999-93-3456", "999933456", kUs, {WarningKind::ImpossibleSsn}, "not 93"},
        {'N', "000-12-3456", "000123456", kUs, {WarningKind::ImpossibleSsn}, ""},
        {'n', "900-70-3456", "900703456", kUs, {}, ""},
        {'n', "123-45-6789", "123456789", kUs, {}, ""},
        {'n', "", "", kUs, {}, ""},
    });
}

// Written with a dash or blank after two digits, an 'N' value is an EIN and only its two-digit
// prefix is judged. Read as an SSN, 980001234 would have group 00, but the EIN form keeps that
// rule away.
TEST(ValueWarnings, EinWhosePrefixIsNotAssigned)
{
    CheckCases({
        {'N', "07-1234567", "071234567", kUs, {WarningKind::UnassignedEinPrefix}, "prefix 07"},
        {'N', "00-1234567", "001234567", kUs, {WarningKind::UnassignedEinPrefix}, ""},
        {'N', "89 1234567", "891234567", kUs, {WarningKind::UnassignedEinPrefix}, ""},
        {'N', "12-3456789", "123456789", kUs, {}, ""},
        // The EIN form says which kind it is: no SSN rule applies to it.
        {'N', "98-0001234", "980001234", kUs, {}, ""},
    });
}

// Without dashes or a declared kind, nine digits warn only when both readings fail. 000123456 has
// SSN area 000 and EIN prefix 00. 666123456 passes as an EIN, and 071234567 passes as an SSN.
TEST(ValueWarnings, BareNineDigitsWarnOnlyWhenNeitherKindCanBeReal)
{
    CheckCases({
        {'N', "000123456", "000123456", kUs, {WarningKind::ImpossibleTin}, "prefix 00"},
        {'N', "970012345", "970012345", kUs, {WarningKind::ImpossibleTin}, ""},
        {'N', "666123456", "666123456", kUs, {}, ""}, // an EIN with prefix 66
        {'N', "071234567", "071234567", kUs, {}, ""}, // an SSN with area 071
        {'N', "123456789", "123456789", kUs, {}, ""},
    });
}

// Nine bare digits are judged as the kind the record's TIN type field
// declares; the dashed forms declare their own kind whatever it says.
TEST(ValueWarnings, BareNineDigitsAreJudgedAsTheDeclaredKind)
{
    using ov::DeclaredTin;
    // A supplied TIN, the kind its record declares, and the warning kinds expected.
    struct TinCase {
        const char* supplied;
        DeclaredTin tin;
        std::vector<WarningKind> expected;
    };
    const TinCase cases[] = {
        {"071234567", DeclaredTin::Ein, {WarningKind::UnassignedEinPrefix}},
        {"071234567", DeclaredTin::Ssn, {}},
        {"071234567", DeclaredTin::Unknown, {}},
        {"666123456", DeclaredTin::Ssn, {WarningKind::ImpossibleSsn}},
        {"666123456", DeclaredTin::Ein, {}},
        {"666123456", DeclaredTin::Unknown, {}},
        {"000123456", DeclaredTin::Unknown, {WarningKind::ImpossibleTin}},
        {"000123456", DeclaredTin::Ssn, {WarningKind::ImpossibleSsn}},
        {"000123456", DeclaredTin::Ein, {WarningKind::UnassignedEinPrefix}},
        {"123456789", DeclaredTin::Ein, {}},
        {"123456789", DeclaredTin::Ssn, {}},
        {"12-3456789", DeclaredTin::Ssn, {}},
        {"666-12-3456", DeclaredTin::Ein, {WarningKind::ImpossibleSsn}},
    };
    for (const TinCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.supplied << "\" declared " << static_cast<int>(c.tin));
        // The stored form here is the supplied text with its dashes removed.
        std::string stored = c.supplied;
        std::erase(stored, '-');
        std::vector<WarningKind> kinds;
        for (const auto& w : ov::FindValueWarnings('N', c.supplied, stored, kUs, 2022, c.tin))
            kinds.push_back(w.kind);
        EXPECT_EQ(kinds, c.expected);
        // Only the cases that warn are checked against MayWarn, which also receives the declared
        // kind.
        if (!c.expected.empty()) {
            EXPECT_TRUE(ov::MayWarn('N', c.supplied, stored, kUs, c.tin)) << "MayWarn hid a warning";
        }
    }
    // The declared kind is read from the type field's text in any letter case; anything else, such
    // as "N/A" or "2", is Unknown.
    EXPECT_EQ(ov::DeclaredTinOf("EIN"), DeclaredTin::Ein);
    EXPECT_EQ(ov::DeclaredTinOf("ssn"), DeclaredTin::Ssn);
    EXPECT_EQ(ov::DeclaredTinOf("N/A"), DeclaredTin::Unknown);
    EXPECT_EQ(ov::DeclaredTinOf("2"), DeclaredTin::Unknown);
}

// Codes with no warning rule stay silent, even on values that warn under another code. Examples
// are an exponent with a minus for '$' and SSN-shaped zeros for 'E'.
TEST(ValueWarnings, CodesThatCannotWarnStaySilent)
{
    CheckCases({
        {'$', "-1.234e5", "-1.234e5", kUs, {}, ""},
        {'w', "-7", "-7", kUs, {}, ""},
        {'I', "yes", "X", kUs, {}, ""},
        {'T', "2", "SSN", kUs, {}, ""},
        {'u', "5", "05", kUs, {}, ""},
        {'g', "7", "7", kUs, {}, ""},
        {'E', "000-00-0000", "000-00-0000", kUs, {}, ""},
    });
}

// The clean-path test may skip FindValueWarnings only where it would find
// nothing: checked on values of every shape, read by the real normalisers.
TEST(ValueWarnings, MayWarnNeverHidesAWarning)
{
    // A fixed seed makes every run generate the same values, so any failure repeats.
    std::mt19937 random(2021);
    // A number from 0 to n-1, taken by remainder.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + below(10));
        return text;
    };
    // One of the given texts, chosen by below.
    const auto pick = [&](std::initializer_list<const char*> texts) {
        return std::string(texts.begin()[below(static_cast<int>(texts.size()))]);
    };
    // checked counts every value offered. skipped counts those where MayWarn ruled out warnings;
    // each of these is then run through FindValueWarnings to prove it.
    std::size_t checked = 0, skipped = 0;
    const auto check = [&](char type, const std::string& supplied, const std::string& stored,
                           const RegionalSettings& settings) {
        ++checked;
        if (ov::MayWarn(type, supplied, stored, settings))
            return;
        ++skipped;
        const auto warnings = ov::FindValueWarnings(type, supplied, stored, settings, 2022);
        EXPECT_TRUE(warnings.empty()) << type << " \"" << supplied << "\" stored as \"" << stored << "\": "
                                      << warnings.front().reason;
    };
    // For each setting, 20000 amounts, dates and years are assembled from pieces that cross each
    // rule's edges: signs, regional and foreign separators, exponents and trailing minus signs.
    for (const RegionalSettings& settings : {kUs, kGb, kDe, kSe}) {
        const std::string sep(1, settings.decimalSeparator);
        const std::string dsep(1, settings.dateSeparator);
        for (int i = 0; i < 20000; ++i) {
            // Amounts, some without a digit ("-", "$", ","), which become "0".
            const std::string amount = pick({"", "-", "$", "-$", "+"}) + digits(below(8))
                                       + pick({"", "", sep.c_str(), ".", ","}) + digits(below(5))
                                       + pick({"", "", "", "e3", "E-2", "e"}) + pick({"", "", "-"});
            // Only amounts the code accepts are checked, since a rejected value ends in an error
            // rather than warnings.
            for (const char type : {'C', 'c'}) {
                std::string stored = amount;
                ov::NormalizeCurrency(stored, type);
                if (ov::ReadCurrency(stored, settings))
                    check(type, amount, stored, settings);
            }
            // Dates, with the regional separator, "/" or none.
            const std::string date = i % 3 == 0 ? digits(5 + below(4))
                                                : digits(1 + below(2)) + pick({dsep.c_str(), "/"}) + digits(1 + below(2))
                                                      + pick({"", dsep.c_str(), "/"}) + digits(below(5));
            // Every date shape is tried under the required code and both optional ones.
            for (const char type : {'D', 'd', 'b'}) {
                std::string stored = date;
                ov::NormalizeDate(stored, settings, 2022);
                // An unread required 'D' is an error, so it is left out. Optional codes keep it to
                // cover the dropped-date warning.
                if (type != 'D' || !stored.empty())
                    check(type, date, stored, settings);
            }
            // Years.
            const std::string year = pick({"", "-", "$", "0", "00"}) + digits(below(5));
            for (const char type : {'Y', 'y'}) {
                std::string stored = year;
                ov::NormalizeYear(stored);
                // Years follow the same split: an unread required 'Y' is an error and is left out.
                if (type != 'Y' || !stored.empty())
                    check(type, year, stored, settings);
            }
        }
    }
    // Nine-digit identifiers start from areas, groups and serials chosen to hit the SSN and prefix
    // rules, padded with random digits.
    for (int i = 0; i < 50000; ++i) {
        const std::string area = pick({"000", "666", "9", "1", "0"}) , group = pick({"00", "", ""}),
                          serial = pick({"0000", "", ""});
        // Each piece is cut to three, two and four characters, so a fixed piece wins over the
        // digits behind it: "9" plus "123" gives area 912.
        const std::string nine = (area + digits(3)).substr(0, 3) + (group + digits(2)).substr(0, 2)
                                 + (serial + digits(4)).substr(0, 4);
        // Each number is tried bare, in the 3-2-4 SSN form and in the 2-7 EIN form.
        const std::string forms[] = {nine, nine.substr(0, 3) + "-" + nine.substr(3, 2) + "-" + nine.substr(5),
                                     nine.substr(0, 2) + "-" + nine.substr(2)};
        for (const std::string& supplied : forms) {
            std::string ssn = supplied, tin = supplied, tinType;
            ov::NormalizeSsn(ssn);
            ov::NormalizeTin(tin, tinType);
            // Only stored results of exactly nine digits are checked, under 'n' and 'N'
            // separately.
            if (ssn.size() == 9 && ov::IsAllDigits(ssn))
                check('n', supplied, ssn, kUs);
            if (tin.size() == 9 && ov::IsAllDigits(tin))
                check('N', supplied, tin, kUs);
        }
    }
    // The test means something only when the clean path is taken often.
    EXPECT_GT(skipped, checked / 20);
}

// The table lists the two-digit EIN prefixes on each side of every change between assigned and
// unassigned. Anything that is not two digits counts as unassigned.
TEST(ValueWarnings, IdentifierRuleBoundaries)
{
    struct PrefixCase {
        const char* prefix;
        bool assigned;
    };
    const PrefixCase prefixes[] = {
        {"00", false}, {"01", true},  {"06", true},  {"07", false}, {"09", false}, {"10", true},  {"16", true},
        {"17", false}, {"19", false}, {"20", true},  {"27", true},  {"28", false}, {"29", false}, {"30", true},
        {"48", true},  {"49", false}, {"50", true},  {"68", true},  {"69", false}, {"70", false}, {"71", true},
        {"77", true},  {"78", false}, {"79", false}, {"80", true},  {"88", true},  {"89", false}, {"90", true},
        {"95", true},  {"96", false}, {"97", false}, {"98", true},  {"99", true},  {"1", false},  {"1a", false},
        {"123", false},
    };
    for (const PrefixCase& c : prefixes) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(ov::IsAssignedEinPrefix(c.prefix), c.assigned);
    }

    // With area 912 the group decides. Groups 50 to 65, 70 to 88, 90 to 92 and 94 to 99 pass; the
    // others make SsnImpossibility return a reason.
    struct ItinCase {
        const char* group;
        bool itin;
    };
    const ItinCase groups[] = {
        {"00", false}, {"49", false}, {"50", true},  {"65", true}, {"66", false}, {"69", false}, {"70", true},
        {"88", true},  {"89", false}, {"90", true},  {"92", true}, {"93", false}, {"94", true},  {"99", true},
    };
    for (const ItinCase& c : groups) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(ov::SsnImpossibility(std::string("912") + c.group + "3456").empty(), c.itin);
    }
    // Eight digits, or nine characters with a letter, give no reason.
    EXPECT_EQ(ov::SsnImpossibility("12345678"), "");
    EXPECT_EQ(ov::SsnImpossibility("12345678A"), "");
}

// A record warns when all of its lines are empty or hold only blanks and control characters. A
// lone "0" counts as content, and a record with no lines does not warn.
TEST(ValueWarnings, RecordWithEveryFieldEmpty)
{
    struct RecordCase {
        std::vector<std::string_view> lines;
        bool warns;
    };
    const RecordCase cases[] = {
        {{"", "", ""}, true},
        {{" ", "\t", "\x01 "}, true},
        {{""}, true},
        {{"", "", "0"}, false},
        {{"x", "", ""}, false},
        {{}, false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines.size() << " lines, first \""
                                        << (c.lines.empty() ? "" : c.lines.front()) << "\"");
        const auto warning = ov::FindEmptyRecordWarning(c.lines);
        ASSERT_EQ(warning.has_value(), c.warns);
        if (warning) {
            EXPECT_EQ(warning->kind, WarningKind::EmptyRecord);
        }
    }
}

// Every kind must have a name other than "Unknown", and no two kinds may share one, so a printed
// failure names a single kind.
TEST(ValueWarnings, EveryKindHasItsOwnName)
{
    const std::array kinds = {WarningKind::MinusDropped,        WarningKind::ExtraDecimals,
                              WarningKind::AmountExponent,      WarningKind::TwoDigitYear,
                              WarningKind::YearFromClock,       WarningKind::OptionalDateDropped,
                              WarningKind::OptionalYearDropped, WarningKind::ImpossibleSsn,
                              WarningKind::UnassignedEinPrefix, WarningKind::ImpossibleTin,
                              WarningKind::EmptyRecord};
    std::vector<std::string_view> names;
    for (const WarningKind k : kinds) {
        const std::string_view name = ov::WarningName(k);
        EXPECT_NE(name, "Unknown");
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
    }
}

} // namespace
