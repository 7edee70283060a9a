// Explanations of rejected values: the examples they give must be accepted
// by the readings under the same settings, and the diagnosis must fit the value.
#include "checks/edit_distance.h"
#include "checks/value_explanations.h"

#include "regional_examples.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using ov::DateOrder;
using ov::RegionalSettings;

using regional::kDe;
using regional::kGb;
using regional::kSe;
using regional::kUs;

// The examples of "... such as A, B or C ..." up to the first parenthesis.
std::vector<std::string> Examples(const std::string& text)
{
    // Skips past " such as ", whose nine characters make up the +9. The list then runs to the
    // first " (" or, where there is none, to the end of the text.
    std::string list = text.substr(text.find(" such as ") + 9);
    list = list.substr(0, list.find(" ("));
    std::vector<std::string> examples;
    // For "12/31/2021, 12/31/21, 12312021 or 123121" this yields the four dates. Each piece ends
    // at a comma or a blank, and a leading "or " is stepped over before its word is taken.
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find_first_of(", ", start);
        if (list.compare(start, 3, "or ") == 0) {
            start += 3;
            continue;
        }
        // "$1,234.56" holds a comma that is not a list separator.
        while (end != std::string::npos && list[end] == ',' && end + 1 < list.size() && list[end + 1] != ' ')
            end = list.find_first_of(", ", end + 1);
        // On the last piece end is npos, so the substring runs to the end of the list.
        examples.push_back(list.substr(start, end - start));
        if (end == std::string::npos)
            break;
        // Steps over the ", " pair, or the single blank before "or", to the start of the next
        // piece.
        start = list.find_first_not_of(", ", end);
    }
    return examples;
}

// Under each regional setting, both amount codes must offer exactly two examples. Each example,
// once normalised for its code, must be read back as an amount under the same settings.
TEST(ValueExplanations, AmountExamplesAreAcceptedUnderTheirSettings)
{
    for (const RegionalSettings& settings : {kUs, kGb, kDe}) {
        for (const char type : {'C', 'c'}) {
            const std::string text = ov::ExpectedValueText(type, settings);
            SCOPED_TRACE(text);
            const auto examples = Examples(text);
            ASSERT_EQ(examples.size(), 2u);
            for (std::string example : examples) {
                SCOPED_TRACE(example);
                ov::NormalizeCurrency(example, type);
                EXPECT_TRUE(ov::ReadCurrency(example, settings).has_value());
            }
        }
    }
    // The US text must show the plain form 1234.56, and the kDe text must mention "no fraction".
    EXPECT_NE(ov::ExpectedValueText('C', kUs).find("1234.56"), std::string::npos);
    EXPECT_NE(ov::ExpectedValueText('C', kDe).find("no fraction"), std::string::npos);
}

// Two-digit years are completed against the clock year 2022. Every one of the four examples must
// then normalise to the same stored date: month, day, then four-digit year, whatever the regional
// order.
TEST(ValueExplanations, DateExamplesReadAsTheSameDate)
{
    for (const RegionalSettings& settings : {kUs, kGb}) {
        const std::string text = ov::ExpectedValueText('D', settings);
        SCOPED_TRACE(text);
        const auto examples = Examples(text);
        ASSERT_EQ(examples.size(), 4u);
        for (std::string example : examples) {
            SCOPED_TRACE(example);
            ov::NormalizeDate(example, settings, 2022);
            EXPECT_EQ(example, "12312021");
        }
    }
}

// Each setting writes the same date in its own order and separator, in four shapes: full year,
// two-digit year, and both again without separators.
TEST(ValueExplanations, DateExamplesFollowTheRegionalOrderAndSeparator)
{
    struct Case {
        RegionalSettings settings;
        const char* expected;
    };
    const Case cases[] = {
        {kUs, "a date such as 12/31/2021, 12/31/21, 12312021 or 123121"},
        {kGb, "a date such as 31/12/2021, 31/12/21, 31122021 or 311221"},
        {kDe, "a date such as 31.12.2021, 31.12.21, 31122021 or 311221"},
        {kSe, "a date such as 2021-12-31, 21-12-31, 20211231 or 211231"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ov::ExpectedValueText('D', c.settings), c.expected);
    }
}

// Codes that never reject a value have no expected-value text, so the explanation is the empty
// string.
TEST(ValueExplanations, CodesWithoutRejectionExpectNothing)
{
    for (const char type : {'$', 'd', 'b', 'y', 'T', 'O', 'o', 'h', 'p', 'E', 'x'}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ov::ExpectedValueText(type, kUs), "");
    }
}

// supplied is what the user wrote and is what the text quotes. normalized is what the code's rule
// made of it, empty where a date or year could not be read. For "on" stored as "ON", the quote
// still says "on".
TEST(ValueExplanations, FoundTextNamesWhatIsWrong)
{
    struct Case {
        char type;
        const char* supplied;
        const char* normalized;
        const char* expected;
    };
    const Case cases[] = {
        {'C', "(100.00)", "(100.00)", "\"(100.00)\" is not an amount"},
        {'C', "99999999999999999999", "99999999999999999999", "\"99999999999999999999\" is too large an amount"},
        {'w', "12.5", "12.5", "\"12.5\" is not a whole number from -2147483648 to 2147483647"},
        {'w', "abc", "abc", "\"abc\" is not a whole number"},
        {'#', "1 000", "1 000", "\"1 000\" is not a number"},
        {'I', "on", "ON", "\"on\" is not an indicator"},
        {'D', "", "", "the date is required but the value is empty"},
        {'D', "13/01/2021", "", "\"13/01/2021\" is not a date"},
        {'Y', "202", "", "\"202\" has 3 characters, not 2 or 4"},
        {'Y', "AB", "", "\"AB\" is not a year"},
        {'n', "123-45-678", "123-45-678", "\"123-45-678\" has 10 characters, not 9 digits"},
        {'n', "ABC-DE-FGHI", "ABCDEFGHI", "\"ABC-DE-FGHI\" holds characters other than digits"},
        {'N', "12-345678", "12-345678", "\"12-345678\" holds characters other than digits"},
        {'u', "100", "100", "\"100\" is outside 0 to 99"},
        {'u', "A", "A", "\"A\" is not a number"},
        {'g', "", "", "the wager code is required but the value is empty"},
        {'g', "10", "10", "\"10\" is not a wager code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " \"" << c.supplied << "\"");
        EXPECT_EQ(ov::FoundValueText(c.type, c.supplied, c.normalized, kUs), c.expected);
    }
}

// 5000 digits are cut to their first 60 plus "..." inside the quotes. An empty value is named in
// words rather than shown as two quote marks.
TEST(ValueExplanations, LongValuesAreCutInQuotes)
{
    const std::string quoted = ov::QuotedValue(std::string(5000, '9'));
    EXPECT_EQ(quoted, "\"" + std::string(60, '9') + "...\"");
    EXPECT_EQ(ov::QuotedValue(""), "the empty value");
}

// Each pair is checked in both orders, so the distance must be symmetric. "cehck" to "check" costs
// 2, so swapping neighbours counts as two edits; letter case costs nothing.
TEST(EditDistance, CountsEditsIgnoringLetterCase)
{
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},         {"check", "check", 0}, {"chek", "check", 1},     {"CHECK", "check", 0},
        {"cehck", "check", 2}, {"", "forms", 5},    {"convert", "", 7},       {"1099-NEX", "1099-NEC", 1},
        {"kitten", "sitting", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(ov::EditDistance(c.a, c.b), c.distance);
        EXPECT_EQ(ov::EditDistance(c.b, c.a), c.distance);
    }
}

// A suggestion comes only for a near miss: one insertion turns "form" into "forms". "c", "xyz" and
// "verify" get no suggestion.
TEST(EditDistance, NearestTextSuggestsOnlyLikelySlips)
{
    const std::array<std::string_view, 5> commands = {"forms", "fields", "template", "convert", "check"};
    struct Case {
        const char* word;
        const char* nearest;
    };
    const Case cases[] = {
        {"chek", "check"}, {"convet", "convert"}, {"feilds", "fields"}, {"tempalte", "template"},
        {"form", "forms"}, {"xyz", ""},           {"c", ""},            {"verify", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(ov::NearestText(c.word, commands), c.nearest);
    }
}

} // namespace
