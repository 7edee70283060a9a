// Dates as the regional settings of real locales read them: with the locale's
// own separator, without any (cut by the locale's date order), with two- and
// four-digit years, and in the forms that other locales write.
#include "support/locale_installed.h"
#include "checks/value_checks.h"
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Fixed so that two-digit years such as "20" land in 2020 through the window.
constexpr int kCurrentYear = 2022;

// The text supplied and the eight-digit month-day-year result expected, or "" where the locale
// must reject the text.
struct DateCase {
    std::string supplied;
    std::string result;
};

// The locale name selects the settings, names the test and is printed on failure.
struct LocaleDates {
    const char* locale;
    std::vector<DateCase> cases;
};

// googletest prints a parameter through a PrintTo found beside its type, so a failing case shows
// the locale name rather than the struct's raw bytes.
void PrintTo(const LocaleDates& l, std::ostream* os)
{
    *os << l.locale;
}

// One test per locale, so that a locale not installed skips on its own.
class RegionalDates : public testing::TestWithParam<LocaleDates> {};

TEST_P(RegionalDates, NormalizeDateReadsTheLocalesForms)
{
    const LocaleDates& l = GetParam();
    if (!LocaleInstalled(l.locale))
        GTEST_SKIP() << "locale " << l.locale << " not installed";
    // The same locale name is passed as both arguments. The settings are read once for all cases
    // of that locale.
    const ov::RegionalSettings settings = ov::ReadRegionalSettingsFor(l.locale, l.locale);
    for (const DateCase& c : l.cases) {
        SCOPED_TRACE(testing::Message() << l.locale << ": \"" << c.supplied << "\"");
        std::string value = c.supplied;
        ov::NormalizeDate(value, settings, kCurrentYear);
        EXPECT_EQ(value, c.result);
    }
}

// The forms of month-day-year with "/": the hints' own forms.
const std::vector<DateCase> kMonthDayYearSlash = {
    {"12/31/2020", "12312020"}, {"12/31/20", "12312020"}, {"12312020", "12312020"}, {"123120", "12312020"},
    {"1/2/2021", "01022021"},   {"1312021", "01312021"}, {"31/12/2020", ""},        {"31.12.2020", ""},
    {"2020-12-31", ""},         {"31122020", ""},
};

// C and en_US share one list. In the others, a digit string that is valid in one date order, such
// as "12312020" or "20201231", is cleared under another.
const LocaleDates kLocaleDates[] = {
    {"C", kMonthDayYearSlash},
    {"en_US.UTF-8", kMonthDayYearSlash},
    {"de_DE.UTF-8",
     {
         {"31.12.2020", "12312020"}, {"31.12.20", "12312020"}, {"31122020", "12312020"}, {"311220", "12312020"},
         {"1.2.2021", "02012021"},   {"1.2.21", "02012021"},   {"12/31/2020", ""},       {"12312020", ""},
         {"2020-12-31", ""},         {"20201231", ""},
     }},
    {"en_GB.UTF-8",
     {
         {"31/12/2020", "12312020"}, {"31/12/20", "12312020"}, {"31122020", "12312020"}, {"311220", "12312020"},
         {"1/2/2021", "02012021"},   {"12/31/2020", ""},       {"12312020", ""},         {"31.12.2020", ""},
     }},
    {"en_CA.UTF-8",
     {
         {"2020-12-31", "12312020"}, {"20-12-31", "12312020"}, {"20201231", "12312020"}, {"201231", "12312020"},
         {"2021-2-1", "02012021"},   {"12/31/2020", ""},       {"31.12.2020", ""},       {"12312020", ""},
         {"31122020", ""},
     }},
    {"sv_SE.UTF-8",
     {
         {"2020-12-31", "12312020"}, {"20-12-31", "12312020"}, {"20201231", "12312020"}, {"201231", "12312020"},
         {"2021-2-1", "02012021"},   {"31-12-2020", ""},       {"12/31/2020", ""},       {"12312020", ""},
     }},
    {"nl_NL.UTF-8",
     {
         {"31-12-2020", "12312020"}, {"31-12-20", "12312020"}, {"31122020", "12312020"}, {"311220", "12312020"},
         {"1-2-2021", "02012021"},   {"2020-12-31", ""},       {"12/31/2020", ""},       {"12312020", ""},
     }},
};

// googletest allows only letters, digits and '_' in a test name, so "de_DE.UTF-8" becomes
// "de_DE_UTF_8".
std::string LocaleTestName(const testing::TestParamInfo<LocaleDates>& info)
{
    std::string name = info.param.locale;
    for (char& ch : name)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
            ch = '_';
    return name;
}

// One instance per entry of kLocaleDates, each named through LocaleTestName.
INSTANTIATE_TEST_SUITE_P(Locales, RegionalDates, testing::ValuesIn(kLocaleDates), LocaleTestName);

} // namespace
