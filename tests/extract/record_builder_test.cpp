/*
 * Tests RecordBuilder, which turns the supplied values of a record into stored values and an
 * import line. A builder is made from field descriptors (the first character is the type code, the
 * rest is the label), a flag string in which "1" marks a supplied field, regional settings, a year
 * and a way of reading. For each record, PrepareRecord sets the defaults, StoreValue(j, line)
 * applies the type code's rule to the j-th supplied field and reports acceptance, and
 * RecordValues, StoredValue, Fragment and the import-line methods read the result. Most tests run
 * each case through all three ways of reading and require the same acceptance, stored text and
 * import-line bytes from each.
 */
#include "checks/value_warnings.h"
#include "extract/records/record_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The tests that vary the decimal separator copy this value and change that one member.
const ov::RegionalSettings kSettings{};
// This is the year every builder is given; the rule cases expect the year "21" to be stored as
// "2021" and the date "123121" as "12312021".
constexpr int kYear = 2022;

// Value lines one after another in one buffer, as a batch holds them, with
// the padding behind that RecordBuilder::SetReadableSpan asks for,
// filled with characters that would quote a value read past its end.
class ReadableSpan {
public:
    // Each line is copied followed by '\n', and a view of it is kept that points into the buffer.
    // For the lines "ab" and "c", the buffer holds "ab\nc\n" (size 5) followed by kReadPadding
    // quote characters, and the views are "ab" and "c".
    explicit ReadableSpan(const std::vector<std::string>& lines)
    {
        std::size_t size = 0;
        for (const std::string& line : lines)
            size += line.size() + 1;
        bytes_ = std::make_unique<char[]>(size + ov::kReadPadding);
        char* p = bytes_.get();
        for (const std::string& line : lines) {
            lines_.emplace_back(p, line.size());
            p = std::copy(line.begin(), line.end(), p);
            *p++ = '\n';
        }
        // end_ is the byte after the last newline, so the padding lies outside the span but is
        // still allocated.
        end_ = p;
        // The padding sits outside every line's view; a read past a value's end meets these
        // quotes, and the import lines compared across ways would differ.
        std::fill_n(p, ov::kReadPadding, '"');
    }
    // The view points into the shared buffer, so the bytes after it are the next line or the
    // padding, not the end of a std::string.
    std::string_view Line(std::size_t i) const { return lines_[i]; }
    // The span runs from the first line to end_; the padding behind it is not part of the span.
    void GiveTo(ov::RecordBuilder& builder) const { builder.SetReadableSpan(ov::PaddedSpan(bytes_.get(), end_)); }

private:
    // This buffer owns the lines and the padding; the views in lines_ and the span handed to a
    // builder point into it, so they stay valid only while this object lives.
    std::unique_ptr<char[]> bytes_;
    const char* end_ = nullptr;
    std::vector<std::string_view> lines_;
};

// The ways a builder reads: Fast with its values in a readable span, Fast
// without one, and Plain.
enum class Way { FastInSpan, Fast, Plain };
// The order matters. FastInSpan runs first and sets the expected import line in
// EveryWayWritesTheSameImportLine, and Plain runs last in AppliesTheRuleOfEachTypeCode, so the
// fast ways are compared with Plain in a second pass.
constexpr Way kWays[] = {Way::FastInSpan, Way::Fast, Way::Plain};

const char* WayName(Way way)
{
    return way == Way::FastInSpan ? "Fast in a span" : way == Way::Fast ? "Fast" : "Plain";
}

// A builder of one way with the record's value lines.
struct WayFixture {
    // Plain reading is chosen only for Way::Plain. The span is always built but handed over only
    // for FastInSpan, and this happens in the body because span is declared after builder and is
    // initialised after it.
    WayFixture(Way way, const std::vector<std::string>& fields, std::string_view flags,
               const std::vector<std::string>& valueLines, const ov::RegionalSettings& settings = kSettings)
        : builder(fields, flags, settings, kYear, way == Way::Plain ? ov::Reading::Plain : ov::Reading::Fast),
          span(valueLines), lines(valueLines), inSpan(way == Way::FastInSpan)
    {
        if (inSpan)
            span.GiveTo(builder);
    }
    // In the span way, the value is read from the shared buffer with padding behind it; otherwise
    // it is read from the fixture's own copy of the line.
    std::string_view Line(std::size_t i) const { return inSpan ? span.Line(i) : std::string_view(lines[i]); }
    // The line is written into a fresh buffer, and EveryWayWritesTheSameImportLine checks that it
    // equals ImportLine() followed by "\r\n".
    std::string ImportLine() const
    {
        ov::ByteBuffer out;
        builder.AppendImportLine(out);
        return std::string(out.View());
    }

    ov::RecordBuilder builder;
    ReadableSpan span;
    std::vector<std::string> lines;
    bool inSpan;
};

// The descriptor starts with the type code, as 'c' in "cNonemployee compensation", and the rest is
// the label.
struct RuleCase {
    const char* descriptor;
    std::string value;
    bool accepted;
    std::string stored;   // when accepted
    std::string fragment; // the field's message fragment when rejected
    char separator = '.'; // the regional decimal separator
};

// Some sample rules: with 'c', "-12.50" is accepted as "12.50", while 'C' keeps "-1234.50" from
// "-$1,234.50". An empty 'c' amount is stored as "0", 'T' turns "1" into "EIN", and 'u' pads "7"
// to "07". The lower-case date and year codes accept "13/01/2021" and "5" but store nothing.
const RuleCase kRuleCases[] = {
    {"$Name line 1", "  PAYEE ONE  ", true, "PAYEE ONE", ""},
    {"$Name line 1", "\t\x01 x\x1f ", true, "x", ""},
    {"$Name line 1", "M\xFCller", true, "M\xFCller", ""},
    {"OOrigin of Health Coverage Code", "b", true, "B", ""},
    {"OOrigin of Health Coverage Code", "\xE9", true, "\xE9", ""},
    {"oOffer of Coverage", "1e", true, "1e", ""},
    {"hSafe Harbor", " 2a ", true, "2a", ""},
    {"pPlan start month", "07", true, "07", ""},
    {"EEvent Code", " a ", true, "a", ""}, // kept trimmed, like "o"
    {"TTIN Type", "", true, "N/A", ""},
    {"TTIN Type", "1", true, "EIN", ""},
    {"TTIN Type", "2", true, "SSN", ""},
    {"TTIN Type", "ein", true, "ein", ""},
    {"IForeign address indicator", "yes", true, "X", ""},
    {"IForeign address indicator", "No", true, "", ""},
    {"IForeign address indicator", "2", false, "", "to an invalid indicator value "},
    {"cNonemployee compensation", "$950.50", true, "950.50", ""},
    {"cNonemployee compensation", "-12.50", true, "12.50", ""},
    {"cNonemployee compensation", "", true, "0", ""},
    {"cNonemployee compensation", "abc", false, "", "to an invalid currency value "},
    {"CUnrealized P/L", "-$1,234.50", true, "-1234.50", ""},
    {"CUnrealized P/L", "(100.00)", false, "", "to an invalid currency value "},
    // Amounts longer than the builder's slots: left as they are, or rewritten.
    {"cNonemployee compensation", std::string(30, '0') + "12.50", true, std::string(30, '0') + "12.50", ""},
    {"CUnrealized P/L", "-" + std::string(40, '0') + "7", true, "-" + std::string(40, '0') + "7", ""},
    {"cNonemployee compensation", std::string(40, '9'), false, "", "to an invalid currency value "},
    {"cNonemployee compensation", "$" + std::string(30, '0') + "1,234.50", true, std::string(30, '0') + "1234.50", ""},
    {"cNonemployee compensation", "-" + std::string(35, '0') + "5", true, std::string(35, '0') + "5", ""},
    {"cNonemployee compensation", std::string(30, '1') + " 5", false, "", "to an invalid currency value "},
    {"wAverage employee count", "1,000", true, "1000", ""},
    {"wAverage employee count", "12.5", false, "", "to an invalid whole number value "},
    {"#Shares", "$1,234.5", true, "1234.5", ""},
    {"#Shares", "abc", false, "", "to an invalid floating point value "},
    {"nSocial security number", "123-45-6789", true, "123456789", ""},
    {"nSocial security number", "", true, "", ""},
    {"nSocial security number", "12-3456789", false, "", "to an invalid SSN "},
    {"nSocial security number", "12345678901", false, "", "to an invalid SSN "},
    {"NTaxpayer id", "12-3456789", true, "123456789", ""},
    {"NTaxpayer id", "123-45-678", false, "", "to an invalid TIN "},
    {"YYear", "21", true, "2021", ""},
    {"YYear", "", false, "", "to an invalid (required) year "},
    {"yYear", "5", true, "", ""},
    {"DDate", "123121", true, "12312021", ""},
    {"DDate", "02/29/2021", false, "", "to an invalid (required) date "},
    {"dDate", "13/01/2021", true, "", ""},
    {"bDate of birth", "1/2/3", true, "01022003", ""},
    {"uUSPS Delivery Point", "7", true, "07", ""},
    {"uUSPS Delivery Point", "0", true, "00", ""},
    {"uUSPS Delivery Point", " 5 ", true, "05", ""},
    {"uUSPS Delivery Point", "", true, "", ""},
    {"uUSPS Delivery Point", "   ", true, "", ""},
    {"uUSPS Delivery Point", "100", false, "", "to an invalid USPS Delivery Point "},
    {"uUSPS Delivery Point", "-1", false, "", "to an invalid USPS Delivery Point "},
    {"uUSPS Delivery Point", "A", false, "", "to an invalid USPS Delivery Point "},
    {"gType of wager", "9", true, "9", ""},
    {"gType of wager", "1", true, "1", ""},
    {"gType of wager", "10", false, "", "to an invalid code "},
    {"gType of wager", "0", false, "", "to an invalid code "},
    {"gType of wager", "", false, "", "to an invalid code "},
    // The common shapes the Fast reading takes without a std::string, and
    // their neighbours that go the rule's way.
    {"cWages", "$12,345.67", true, "12345.67", ""},
    {"cWages", "+123", true, "123", ""},
    {"cWages", "123", true, "123", ""},
    {"cWages", "12345678901234.5678", true, "12345678901234.5678", ""},
    {"cWages", "123456789012345", true, "123456789012345", ""}, // beyond a plain amount, by the full grammar
    {"cWages", "1.23456", true, "1.23456", ""},
    {"cWages", "$", true, "0", ""},
    {"cWages", "$,+", true, "0", ""},
    {"cWages", "-", true, "0", ""},
    {"cWages", "1-2", true, "12", ""},
    {"cWages", "$1,234,567,890,123.4567", true, "1234567890123.4567", ""},
    {"cWages", "$000,000,000,000,000,001,234,567.89", true, "000000000000000001234567.89", ""},
    {"cWages", "$1,234,567,890,123,456,789,012,345.6", false, "", "to an invalid currency value "},
    {"cWages", "1.5e-2", true, "1.5e-2", ""},
    {"cWages", "12 34", false, "", "to an invalid currency value "},
    {"cWages", "1.2.3", false, "", "to an invalid currency value "},
    {"cWages", ".", true, ".", ""},
    {"CProfit", "-12.50", true, "-12.50", ""},
    {"CProfit", "--1", false, "", "to an invalid currency value "},
    {"CProfit", "1-", false, "", "to an invalid currency value "},
    {"cWages", "1.234,56", false, "", "to an invalid currency value ", ','},
    {"cWages", "1234,5", true, "12345", "", ','},
    {"CProfit", "-1,5", true, "-15", "", ','},
    {"cWages", "12.50", false, "", "to an invalid currency value ", ','},
    {"cWages", "1250", true, "1250", "", ','},
    {"cWages", "12-50", true, "1250", "", '-'},
    {"CProfit", "12-50", true, "12-50", "", '-'},
    {"cWages", "$1 5", true, "1 5", "", ' '},
    {"cWages", "$ $", true, "0", "", ' '},
    {"cWages", "1e5", true, "1e5", "", 'e'},
    {"IStatutory employee", "TRUE", true, "X", ""},
    {"IStatutory employee", "t", true, "X", ""},
    {"IStatutory employee", "x", true, "X", ""},
    {"IStatutory employee", "Yes", true, "X", ""},
    {"IStatutory employee", "1", true, "X", ""},
    {"IStatutory employee", "false", true, "", ""},
    {"IStatutory employee", "NULL", true, "", ""},
    {"IStatutory employee", "f", true, "", ""},
    {"IStatutory employee", "0", true, "", ""},
    {"IStatutory employee", "", true, "", ""},
    {"IStatutory employee", "truee", false, "", "to an invalid indicator value "},
    {"IStatutory employee", "ye", false, "", "to an invalid indicator value "},
    {"nSocial security number", "123456789", true, "123456789", ""},
    {"nSocial security number", "123 45 6789", true, "123456789", ""},
    {"nSocial security number", "12345678a", false, "", "to an invalid SSN "},
    {"nSocial security number", "123-45-678a", false, "", "to an invalid SSN "},
    {"nSocial security number", "1234-5-6789", false, "", "to an invalid SSN "},
    {"uUSPS Delivery Point", "07", true, "07", ""},
    {"uUSPS Delivery Point", "00", true, "00", ""},
    {"uUSPS Delivery Point", "+7", true, "07", ""},
    {"uUSPS Delivery Point", "7a", false, "", "to an invalid USPS Delivery Point "},
    {"OOrigin of Health Coverage Code", "AB", true, "AB", ""},
};

// Each way of reading applies the same rule; a rejected value is stored as
// its rule left it, the same in every way.
TEST(RecordBuilder, AppliesTheRuleOfEachTypeCode)
{
    // Each case runs with its own separator on a one-field record whose single flag is "1".
    for (const RuleCase& c : kRuleCases) {
        ov::RegionalSettings settings = kSettings;
        settings.decimalSeparator = c.separator;
        const std::vector<std::string> fields{c.descriptor};
        std::string plainStored;
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(WayName(way)) + ", field \"" + c.descriptor + "\", value \"" + c.value
                         + "\", separator '" + c.separator + "'");
            WayFixture f(way, fields, "1", {c.value}, settings);
            f.builder.PrepareRecord();
            // StoreValue's result is the acceptance; an accepted value is checked in RecordValues,
            // and a rejected one by its field's message fragment.
            EXPECT_EQ(f.builder.StoreValue(0, f.Line(0)), c.accepted);
            if (c.accepted)
                EXPECT_EQ(f.builder.RecordValues()[0], c.stored);
            else
                EXPECT_EQ(f.builder.Fragment(0), c.fragment);
            // Plain's StoredValue is only remembered here; in the fast ways, it must equal the
            // record's value, whether the value was rejected or not.
            if (way == Way::Plain)
                plainStored = f.builder.StoredValue(0);
            else
                EXPECT_EQ(f.builder.StoredValue(0), f.builder.RecordValues()[0]);
        }
        // A second pass is needed because Plain runs last: each fast way is built again, and its
        // stored value, rejected values included, must match what Plain left.
        for (const Way way : {Way::FastInSpan, Way::Fast}) {
            SCOPED_TRACE(std::string(WayName(way)) + ", field \"" + c.descriptor + "\", value \"" + c.value
                         + "\"");
            WayFixture f(way, fields, "1", {c.value}, settings);
            f.builder.PrepareRecord();
            (void)f.builder.StoreValue(0, f.Line(0));
            EXPECT_EQ(f.builder.StoredValue(0), plainStored);
        }
    }
}

// Amounts and numbers of each code as a record builder verifies them, in every
// way of reading: what is stored for the import file (or what the rule left of
// a rejected value) and whether the value is accepted.
struct AmountCase {
    char code;
    std::string supplied;
    // This is compared for rejected values too, as whatever the rule left of the value.
    std::string stored;
    bool accepted;
    char separator; // the regional decimal separator
};

// For 'w', "12.00" and "1e3" are whole numbers stored as "12" and "1000", while "12.5" and
// "2147483648" are rejected; the cases put the bounds at -2147483648 and 2147483647. With 'c', the
// trailing minus of "5-" is dropped and the value accepted; with 'C', it is rejected.
const AmountCase kAmountCases[] = {
    {'C', "$1,234.50", "1234.50", true, '.'},
    {'C', "-$1,234.50", "-1234.50", true, '.'},
    {'C', "(100.00)", "(100.00)", false, '.'},
    {'C', "5-", "5-", false, '.'},
    {'C', "", "0", true, '.'},
    {'C', "$", "0", true, '.'},
    {'C', "$ 100", " 100", true, '.'},
    {'C', "12.34567", "12.34567", true, '.'},
    {'C', "1e3", "1e3", true, '.'},
    {'C', "+$+1,,2+", "12", true, '.'},
    {'C', "$ 1 2", " 1 2", false, '.'},
    {'C', "$,+\t", "0", true, '.'},
    {'c', "-100.00", "100.00", true, '.'},
    {'c', "5-", "5", true, '.'},
    {'c', "-", "0", true, '.'},
    {'c', "1e-3", "1e-3", true, '.'},
    {'w', "1,000", "1000", true, '.'},
    {'w', "12.00", "12", true, '.'},
    {'w', "1e3", "1000", true, '.'},
    {'w', "-7", "-7", true, '.'},
    {'w', ".", "0", true, '.'},
    {'w', "12.5", "12.5", false, '.'},
    {'w', "3000000000", "3000000000", false, '.'},
    {'w', "$1F", "$1F", true, '.'},
    {'w', "", "0", true, '.'},
    {'w', "+42", "42", true, '.'},
    {'w', "-0", "0", true, '.'},
    {'w', "-0.0e5", "0", true, '.'},
    {'w', "007", "7", true, '.'},
    {'w', " 5 ", "5", true, '.'},
    {'w', "2147483647", "2147483647", true, '.'},
    {'w', "2147483647.0", "2147483647", true, '.'},
    {'w', "-2147483648", "-2147483648", true, '.'},
    {'w', "2147483648", "2147483648", false, '.'},
    {'w', "-2.147483648e9", "-2147483648", true, '.'},
    {'w', "1,2.5", "12.5", false, '.'},
    {'#', "$1,234.5", "1234.5", true, '.'},
    {'#', "1.5e-3", "1.5e-3", true, '.'},
    {'#', ".", ".", true, '.'},
    {'#', "1 000", "1 000", false, '.'},
    {'#', "abc", "abc", false, '.'},
    {'#', "-$5", "-5", true, '.'},
    {'#', "", "0", true, '.'},
    {'#', "1e4933", "1e4933", false, '.'},
    // "," as the decimal separator is still removed by the normalisers.
    {'C', "1234,56", "123456", true, ','},
    {'C', "1234.56", "1234.56", false, ','},
    {'#', "1234,56", "123456", true, ','},
    {'#', "1.5", "1.5", false, ','},
    {'w', "12,0", "120", true, ','},
    {'w', "1.5", "1.5", false, ','},
};

TEST(RecordBuilder, AmountsOfEachCodeAreNormalisedAndRead)
{
    // Every case runs under every way, with the same expected stored text in all three.
    for (const AmountCase& c : kAmountCases) {
        ov::RegionalSettings settings = kSettings;
        settings.decimalSeparator = c.separator;
        const std::vector<std::string> fields{std::string(1, c.code) + "Amount"};
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(WayName(way)) + ", type " + c.code + ", value \"" + c.supplied
                         + "\", separator '" + c.separator + "'");
            WayFixture f(way, fields, "1", {c.supplied}, settings);
            f.builder.PrepareRecord();
            EXPECT_EQ(f.builder.StoreValue(0, f.Line(0)), c.accepted);
            EXPECT_EQ(f.builder.StoredValue(0), c.stored);
        }
    }
}

// An amount the builder says cannot warn has no warning: checked on amounts
// of every shape, in both amount codes and under separators "." and ",".
TEST(RecordBuilder, AnAmountThatCannotWarnHasNoWarning)
{
    // A fixed seed makes every run draw the same amounts.
    std::mt19937 random(2021);
    // This draws one text from the list; a text listed twice is drawn twice as often.
    const auto pick = [&](std::initializer_list<const char*> texts) {
        return std::string(texts.begin()[random() % texts.size()]);
    };
    std::size_t quiet = 0;
    for (const char separator : {'.', ','}) {
        ov::RegionalSettings settings = kSettings;
        settings.decimalSeparator = separator;
        for (int i = 0; i < 20000; ++i) {
            // Amounts are built from a sign or currency prefix, up to 7 digits, an optional point
            // or comma, up to 4 digits and a suffix such as "e3", "-", ",0" or "$", giving values
            // like "-$12,5e3".
            std::string amount = pick({"", "-", "$", "-$", "+", "$-", " "});
            for (int d = static_cast<int>(random() % 8); d > 0; --d)
                amount += static_cast<char>('0' + random() % 10);
            amount += pick({"", "", ".", ",", ".", ","});
            for (int d = static_cast<int>(random() % 5); d > 0; --d)
                amount += static_cast<char>('0' + random() % 10);
            amount += pick({"", "", "", "e3", "-", ",0", "$"});
            for (const char* descriptor : {"cAmount", "CAmount"}) {
                SCOPED_TRACE(std::string(descriptor) + " \"" + amount + "\", separator '" + separator + "'");
                WayFixture f(Way::FastInSpan, {descriptor}, "1", {amount}, settings);
                f.builder.PrepareRecord();
                // Rejected values and values for which CannotWarn is false are skipped; only the
                // quiet ones are counted and checked.
                if (!f.builder.StoreValue(0, f.Line(0)) || !f.builder.CannotWarn(0))
                    continue;
                ++quiet;
                // The warning check gets the type code, the supplied line trimmed as the builder
                // trims it, and the stored value, and must find nothing.
                const auto warnings = ov::FindValueWarnings(descriptor[0], ov::RecordBuilder::Trimmed(f.Line(0)),
                                                            f.builder.StoredValue(0), settings, kYear);
                // The message after << is built only when the expectation fails, so front() is
                // read only when a warning exists.
                EXPECT_TRUE(warnings.empty()) << warnings.front().reason;
            }
        }
    }
    // The shapes that cannot warn were met, or the test proves nothing.
    EXPECT_GT(quiet, 1000u);
}

// The import line is the same bytes whichever way the record was read: values
// that need quotes or not, defaults, words the rules write, values longer than
// a block and one longer than the room a line starts with.
TEST(RecordBuilder, EveryWayWritesTheSameImportLine)
{
    // There are 13 fields with flags "1111011111110": "NTaxpayer id" (position 4) and "$Empty"
    // (position 12) are not supplied, so each record holds 11 values in the order of the supplied
    // fields.
    const std::vector<std::string> fields{"$Name",  "cWages",   "IIndicator", "TTIN Type", "NTaxpayer id",
                                          "nSSN",   "uUSPS",    "CProfit",    "DDate",     "$Street",
                                          "#Shares", "wCount",  "$Empty"};
    const std::string flags = "1111011111110";
    const std::vector<std::vector<std::string>> records{
        {"Van der Berg", "$12,345.67", "yes", "123-45-6789", "123456789", "7", "-12.50", "123121",
         "200 \"The Towers\" Rd", "1,5", "12"},
        {" M\xFCLLER ", "", "", "12-3456789", "123-45-6789", "", "", "02/29/2024", "SUITE 5, FLOOR 2", "", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "+123", "N", "", "", "42", "1e3", "1/2/3", std::string(5000, 'x'),
         "$1", "+7"},
        {std::string(40, '"'), "123", "maybe", "1", "x", "00", "$-1", "", std::string(33, ','), "abc", "1.5"},
    };
    for (const auto& values : records) {
        std::string expected;
        for (const Way way : kWays) {
            SCOPED_TRACE(std::string(WayName(way)) + ", record starting \"" + values[0] + "\"");
            WayFixture f(way, fields, flags, values);
            f.builder.PrepareRecord();
            // Each value is stored by its supplied index, and rejections are ignored, since only
            // the written line is compared.
            for (std::size_t j = 0; j < values.size(); ++j)
                (void)f.builder.StoreValue(j, f.Line(j));
            const std::string line = f.ImportLine();
            EXPECT_EQ(line, std::string(f.builder.ImportLine()) + "\r\n");
            // FastInSpan runs first, so its line becomes the expected one for the other two ways.
            if (way == Way::FastInSpan)
                expected = line;
            else
                EXPECT_EQ(line, expected);
        }
    }
}

// Lines appended one after another keep the lines before them, also when the
// buffer grows for a long value in the middle of a line.
TEST(RecordBuilder, AppendedLinesFollowEachOther)
{
    // Three records with the same values go into one buffer; the 10000-character middle value
    // makes the buffer grow while a line is being written, and the earlier lines must survive it.
    const std::vector<std::string> fields{"$A", "$B", "cC"};
    const std::vector<std::string> values{"short", std::string(10000, 'b'), "$1,000"};
    std::string expected;
    for (const Way way : kWays) {
        SCOPED_TRACE(WayName(way));
        WayFixture f(way, fields, "111", values);
        ov::ByteBuffer out;
        for (int r = 0; r < 3; ++r) {
            f.builder.PrepareRecord();
            for (std::size_t j = 0; j < values.size(); ++j)
                ASSERT_TRUE(f.builder.StoreValue(j, f.Line(j)));
            f.builder.AppendImportLine(out);
        }
        // "$1,000" with type 'c' is stored as "1000", and these plain values are written without
        // quotes.
        const std::string line = "short," + values[1] + ",1000\r\n";
        EXPECT_EQ(out.View(), line + line + line);
    }
}

TEST(RecordBuilder, FieldsNotSuppliedHoldTheirDefaults)
{
    const std::vector<std::string> fields{"$Name", "CAmount", "cAmount", "#Shares", "wCount", "TTIN Type",
                                          "NTaxpayer id", "IIndicator", "uUSPS", "EEvent Code", "DDate"};
    // Unsupplied fields default to "0.00" for 'C', 'c' and '#', "0" for 'w', "N/A" for the TIN
    // type and empty text for the rest. A supplied but empty amount is stored as "0" instead, as
    // the rule cases show.
    const std::vector<std::string> defaults{"", "0.00", "0.00", "0.00", "0", "N/A", "", "", "", "", ""};
    // No flag is '1', so nothing is supplied, yet the TIN type field at position 5 is still found.
    ov::RecordBuilder record(fields, std::string(fields.size(), '0'), kSettings, kYear);
    EXPECT_EQ(record.SuppliedCount(), 0u);
    EXPECT_EQ(record.TinTypeIndex(), 5);
    record.PrepareRecord();
    EXPECT_EQ(record.RecordValues(), defaults);
    // ImportLine joins the values with commas and carries no "\r\n".
    EXPECT_EQ(record.ImportLine(), ",0.00,0.00,0.00,0,N/A,,,,,");
}

TEST(RecordBuilder, OnlyFlagsOfOneAreSupplied)
{
    const std::vector<std::string> fields{"$A", "$B", "$C", "$D"};
    // Only '1' marks a field as supplied; the blank and '0' do not, so A and D are supplied, and
    // D's label lacks its type code '$'.
    ov::RecordBuilder record(fields, "1 01", kSettings, kYear);
    ASSERT_EQ(record.SuppliedCount(), 2u);
    EXPECT_EQ(record.SuppliedPosition(0), 0u);
    EXPECT_EQ(record.SuppliedPosition(1), 3u);
    EXPECT_EQ(record.Label(1), "D");
}

// The TIN decides the TIN type field after it, supplied or not, record by record.
TEST(RecordBuilder, TheTinWritesItsTypeIntoTheTinTypeField)
{
    struct Case {
        bool typeSupplied;
        std::string typeValue;
        std::string tin;
        std::string storedType;
        std::string storedTin;
    };
    // With the type supplied as "2", an EIN-shaped TIN "12-3456789" still makes it "EIN", while a
    // TIN without dashes leaves the rule's "SSN". An empty TIN gives "N/A" even over a supplied
    // "1". When the type is not supplied, "123-45-6789" gives "SSN", and a TIN without dashes
    // leaves the default "N/A".
    const Case cases[] = {
        {true, "2", "12-3456789", "EIN", "123456789"},
        {true, "2", "123456789", "SSN", "123456789"},
        {true, "1", "", "N/A", ""},
        {false, "", "", "N/A", ""},
        {false, "", "123-45-6789", "SSN", "123456789"},
        {false, "", "123456789", "N/A", "123456789"},
    };
    const std::vector<std::string> fields{"TTIN Type", "NTaxpayer id"};
    for (const Case& c : cases) {
        SCOPED_TRACE("type \"" + c.typeValue + "\" (supplied " + std::to_string(c.typeSupplied) + "), TIN \""
                     + c.tin + "\"");
        ov::RecordBuilder record(fields, c.typeSupplied ? "11" : "01", kSettings, kYear);
        // A first record whose TIN sets the type must not leak into the next.
        record.PrepareRecord();
        // j counts supplied values, so the TIN is at index 1 when the type is supplied and at 0
        // when it is not.
        std::size_t j = 0;
        if (c.typeSupplied) {
            ASSERT_TRUE(record.StoreValue(j++, "1"));
        }
        ASSERT_TRUE(record.StoreValue(j, "12-3456789"));
        ASSERT_EQ(record.RecordValues()[0], "EIN");

        // PrepareRecord must reset the type to its default; otherwise the first record's "EIN"
        // would remain where a case expects "N/A".
        record.PrepareRecord();
        j = 0;
        if (c.typeSupplied) {
            ASSERT_TRUE(record.StoreValue(j++, c.typeValue));
        }
        ASSERT_TRUE(record.StoreValue(j, c.tin));
        EXPECT_EQ(record.RecordValues()[0], c.storedType);
        EXPECT_EQ(record.RecordValues()[1], c.storedTin);
    }
}

TEST(RecordBuilder, FormWithoutTinTypeKeepsOnlyTheTin)
{
    const std::vector<std::string> fields{"$Name", "NIncorrect SSN"};
    // There is no 'T' field, so TinTypeIndex is -1; the TIN, the only supplied field, loses its
    // dashes, and the name keeps its empty default.
    ov::RecordBuilder record(fields, "01", kSettings, kYear);
    EXPECT_EQ(record.TinTypeIndex(), -1);
    record.PrepareRecord();
    ASSERT_TRUE(record.StoreValue(0, "123-45-6789"));
    EXPECT_EQ(record.RecordValues(), (std::vector<std::string>{"", "123456789"}));
}

} // namespace
