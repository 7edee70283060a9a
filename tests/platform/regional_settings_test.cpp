/*
 * Tests how regional settings are found on a POSIX system: which locale name the environment
 * selects, how a strftime date format becomes a date pattern, and how that pattern gives a date
 * separator and a field order. The named-locale tests load locales through newlocale and skip any
 * that are not installed, so their outcome depends on the machine's locale data. LocaleEnvironment
 * clears LC_ALL, LC_NUMERIC, LC_TIME and LANG before each test and restores them afterwards, so
 * ReadRegionalSettings sees only what the test sets. The last test checks that reading leaves the
 * process locale untouched.
 */
#include "platform/regional_settings.h"
#include "checks/value_checks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using ov::DateOrder;
using ov::RegionalSettings;

// Returns whether newlocale can load the name and frees the result at once. Cases whose locale is
// not installed are skipped on this result instead of failing.
bool LocaleAvailable(const std::string& name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;
    freelocale(locale);
    return true;
}

void ExpectSettings(const RegionalSettings& actual, const RegionalSettings& expected)
{
    EXPECT_EQ(actual.decimalSeparator, expected.decimalSeparator);
    EXPECT_EQ(actual.dateSeparator, expected.dateSeparator);
    EXPECT_EQ(actual.dateOrder, expected.dateOrder);
}

// A non-empty LC_ALL wins, then the category variable, then LANG. An empty string counts the same
// as unset, and with nothing set the result is "C".
TEST(RegionalSettings, ResolveLocaleNameTakesLcAllThenTheCategoryThenLang)
{
    struct Case {
        const char* lcAll;
        const char* category;
        const char* lang;
        std::string expected;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
        {"", "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"},
        {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"},
        {nullptr, "", "en_US.UTF-8", "en_US.UTF-8"},
        {nullptr, nullptr, "en_US.UTF-8", "en_US.UTF-8"},
        {nullptr, nullptr, nullptr, "C"},
        {"", "", "", "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "LC_ALL " << (c.lcAll ? c.lcAll : "(unset)") << " category "
                                        << (c.category ? c.category : "(unset)") << " LANG "
                                        << (c.lang ? c.lang : "(unset)"));
        EXPECT_EQ(ov::ResolveLocaleName(c.lcAll, c.category, c.lang), c.expected);
    }
}

// %d and %e become d, %m becomes M, and %y or %Y becomes y, while %C%y gives yy. %D and %F expand
// to their fields. Flags, widths and the E and O modifiers are skipped, and %b or %B becomes M
// while %a and %A vanish. ASCII letters outside conversions are dropped, but punctuation, spaces
// and non-ASCII bytes stay. %% gives one %, and a trailing % or %- gives nothing.
TEST(RegionalSettings, DatePatternFromStrftime)
{
    struct Case {
        std::string format;
        std::string pattern;
    } cases[] = {
        {"%m/%d/%y", "M/d/y"},
        {"%d.%m.%Y", "d.M.y"},
        {"%Y-%m-%d", "y-M-d"},
        {"%D", "M/d/y"},
        {"%F", "y-M-d"},
        {"%e.%m.%C%y", "d.M.yy"},
        {"%-d/%-m/%y", "d/M/y"},
        {"%_d/%02m/%Ey", "d/M/y"},
        {"%d/%m/%Oy", "d/M/y"},
        {"%a, %Y.eko %bren %da", ", y. M d"},
        {"%A, %B %d, %Y", ", M d, y"},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "y\xE5\xB9\xB4M\xE6\x9C\x88" "d\xE6\x97\xA5"},
        {"100%%", "100%"},
        {"%", ""},
        {"%-", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.format << "\"");
        EXPECT_EQ(ov::DatePatternFromStrftime(c.format), c.pattern);
    }
}

// The separator is the first single-byte punctuation between the first two fields, so "%d/%m-%Y"
// gives '/'. Without such punctuation the separator is '/'. The order follows the fields as they
// appear, so a lone %Y still gives YearMonthDay. "%H:%M" has no date field and gets MonthDayYear.
TEST(RegionalSettings, SeparatorAndOrderOfShortDateFormats)
{
    struct Case {
        std::string format;
        char separator;
        DateOrder order;
    } cases[] = {
        {"%m/%d/%y", '/', DateOrder::MonthDayYear},
        {"%d.%m.%Y", '.', DateOrder::DayMonthYear},
        {"%Y-%m-%d", '-', DateOrder::YearMonthDay},
        {"%D", '/', DateOrder::MonthDayYear},
        {"%F", '-', DateOrder::YearMonthDay},
        {"%d/%m-%Y", '/', DateOrder::DayMonthYear},
        {"%Y. %m. %d.", '.', DateOrder::YearMonthDay},
        {"%a, %Y.eko %bren %da", '.', DateOrder::YearMonthDay},
        // No single-byte punctuation between the first two parts: "/".
        {"%d %b, %Y", '/', DateOrder::DayMonthYear},
        {"%A, %d ta %b, %Y", '/', DateOrder::DayMonthYear},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", '/', DateOrder::YearMonthDay},
        {"%Y%m%d", '/', DateOrder::YearMonthDay},
        {"%Y", '/', DateOrder::YearMonthDay},
        {"%H:%M", '/', DateOrder::MonthDayYear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.format << "\"");
        const std::string pattern = ov::DatePatternFromStrftime(c.format);
        EXPECT_EQ(ov::DateSeparatorFromPattern(pattern), c.separator);
        EXPECT_EQ(ov::DateOrderFromFormat(pattern), c.order);
    }
}

// The numeric locale supplies the decimal separator and the time locale supplies the date
// separator and order. The mixed pairs at the end of the table show each part comes from its own
// locale.
struct NamedLocaleCase {
    const char* numeric;
    const char* time;
    RegionalSettings expected;
};

// One test per locale pair, so that a pair not installed skips on its own.
class NamedLocales : public testing::TestWithParam<NamedLocaleCase> {};

TEST_P(NamedLocales, GiveTheirSeparatorsAndOrder)
{
    const NamedLocaleCase& c = GetParam();
    if (!LocaleAvailable(c.numeric) || !LocaleAvailable(c.time))
        GTEST_SKIP() << "locale " << c.numeric << " or " << c.time << " not installed";
    ExpectSettings(ov::ReadRegionalSettingsFor(c.numeric, c.time), c.expected);
}

// These expectations follow the locale tables as installed. A machine that has the locale but
// different table data fails here instead of skipping.
const NamedLocaleCase kNamedLocales[] = {
    {"C", "C", {'.', '/', DateOrder::MonthDayYear}},
    {"POSIX", "POSIX", {'.', '/', DateOrder::MonthDayYear}},
    {"C.UTF-8", "C.UTF-8", {'.', '/', DateOrder::MonthDayYear}},
    {"de_DE.UTF-8", "de_DE.UTF-8", {',', '.', DateOrder::DayMonthYear}},
    {"fr_FR.UTF-8", "fr_FR.UTF-8", {',', '/', DateOrder::DayMonthYear}},
    {"en_US.UTF-8", "en_US.UTF-8", {'.', '/', DateOrder::MonthDayYear}},
    {"sv_SE.UTF-8", "sv_SE.UTF-8", {',', '-', DateOrder::YearMonthDay}},
    {"lv_LV.UTF-8", "lv_LV.UTF-8", {',', '.', DateOrder::YearMonthDay}},
    {"cs_CZ.UTF-8", "cs_CZ.UTF-8", {',', '.', DateOrder::DayMonthYear}},
    {"fr_CH.UTF-8", "fr_CH.UTF-8", {'.', '.', DateOrder::DayMonthYear}},
    {"ko_KR.UTF-8", "ko_KR.UTF-8", {'.', '/', DateOrder::YearMonthDay}},
    {"ja_JP.UTF-8", "ja_JP.UTF-8", {'.', '/', DateOrder::YearMonthDay}},
    {"de_DE.UTF-8", "en_US.UTF-8", {',', '/', DateOrder::MonthDayYear}},
    {"en_US.UTF-8", "de_DE.UTF-8", {'.', '.', DateOrder::DayMonthYear}},
};

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_'. For example, de_DE.UTF-8 with en_US.UTF-8 gives "de_DE_UTF_8_en_US_UTF_8".
std::string NamedLocaleTestName(const testing::TestParamInfo<NamedLocaleCase>& info)
{
    std::string name = std::string(info.param.numeric) + "_" + info.param.time;
    for (char& ch : name)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RegionalSettings, NamedLocales, testing::ValuesIn(kNamedLocales), NamedLocaleTestName);

TEST(RegionalSettings, LocalesThatCannotBeLoadedGiveTheDefaults)
{
    // This makes sure the made-up name really cannot be loaded, so the check after it tests the
    // fallback and not some real locale.
    ASSERT_FALSE(LocaleAvailable("xx_NOWHERE.UTF-8"));
    ExpectSettings(ov::ReadRegionalSettingsFor("xx_NOWHERE.UTF-8", "xx_NOWHERE.UTF-8"), RegionalSettings{});
    if (!LocaleAvailable("de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
    // Each part falls back on its own.
    ExpectSettings(ov::ReadRegionalSettingsFor("de_DE.UTF-8", "xx_NOWHERE.UTF-8"),
                   RegionalSettings{',', '/', DateOrder::MonthDayYear});
    // Each part falls back separately: an unloadable numeric locale keeps the default '.' while
    // the German time locale still gives '.' and DayMonthYear.
    ExpectSettings(ov::ReadRegionalSettingsFor("xx_NOWHERE.UTF-8", "de_DE.UTF-8"),
                   RegionalSettings{'.', '.', DateOrder::DayMonthYear});
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment : public testing::Test {
protected:
    // SetUp fills saved_ in this order, and TearDown finds each name by the same position.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};

    // Every variable is unset, not just saved, so each test starts with no locale variable at all.
    void SetUp() override
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    // A variable that was absent before the test is unset again, not left with the test's value.
    void TearDown() override
    {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // The overwrite flag 1 lets a later Set replace an earlier value within the same test.
    static void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, NothingSetGivesTheDefaults)
{
    ExpectSettings(ov::ReadRegionalSettings(), RegionalSettings{});
}

// Each step adds one variable. LANG alone gives the German settings, and LC_TIME then moves the
// date part to Swedish. LC_NUMERIC moves the decimal to '.', and LC_ALL "C" overrides all three to
// the defaults. An empty LC_ALL counts as unset and brings back the earlier mix.
TEST_F(LocaleEnvironment, CategoriesOverrideLangAndLcAllOverridesBoth)
{
    if (!LocaleAvailable("de_DE.UTF-8") || !LocaleAvailable("sv_SE.UTF-8") || !LocaleAvailable("en_US.UTF-8"))
        GTEST_SKIP() << "locales de_DE, sv_SE or en_US not installed";
    Set("LANG", "de_DE.UTF-8");
    ExpectSettings(ov::ReadRegionalSettings(), RegionalSettings{',', '.', DateOrder::DayMonthYear});
    Set("LC_TIME", "sv_SE.UTF-8");
    ExpectSettings(ov::ReadRegionalSettings(), RegionalSettings{',', '-', DateOrder::YearMonthDay});
    Set("LC_NUMERIC", "en_US.UTF-8");
    ExpectSettings(ov::ReadRegionalSettings(), RegionalSettings{'.', '-', DateOrder::YearMonthDay});
    Set("LC_ALL", "C");
    ExpectSettings(ov::ReadRegionalSettings(), RegionalSettings{});
    Set("LC_ALL", "");
    ExpectSettings(ov::ReadRegionalSettings(), RegionalSettings{'.', '-', DateOrder::YearMonthDay});
}

TEST_F(LocaleEnvironment, ReadingLeavesTheProcessLocaleAlone)
{
    if (!LocaleAvailable("de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
    Set("LC_ALL", "de_DE.UTF-8");
    // setlocale with a null argument only queries the locale. After reading, the German ',' must
    // be found, yet the process locale name and localeconv's decimal point must stay as they were.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const RegionalSettings settings = ov::ReadRegionalSettings();
    EXPECT_EQ(settings.decimalSeparator, ',');
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

} // namespace
