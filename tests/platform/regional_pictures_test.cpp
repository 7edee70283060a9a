// The settings made of a decimal separator and a short date picture as
// Windows keeps them (GetLocaleInfoEx's LOCALE_SDECIMAL and LOCALE_SSHORTDATE).
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

namespace {

using ov::DateOrder;

// Each case passes its decimal string, and the pattern made from its picture, to
// RegionalSettingsFrom. The last three cases show the defaults: a two-byte decimal string or a
// letter gives '.', and an empty picture gives '/' with MonthDayYear.
TEST(RegionalPictures, SettingsOfWindowsLocales)
{
    struct Case {
        const char* locale;
        std::string decimal;
        std::string picture;
        char decimalSeparator;
        char dateSeparator;
        DateOrder order;
    } cases[] = {
        {"en-US", ".", "M/d/yyyy", '.', '/', DateOrder::MonthDayYear},
        {"de-DE", ",", "dd.MM.yyyy", ',', '.', DateOrder::DayMonthYear},
        {"en-GB", ".", "dd/MM/yyyy", '.', '/', DateOrder::DayMonthYear},
        {"sv-SE", ",", "yyyy-MM-dd", ',', '-', DateOrder::YearMonthDay},
        {"ja-JP", ".", "yyyy/MM/dd", '.', '/', DateOrder::YearMonthDay},
        {"nl-BE", ",", "d/MM/yyyy", ',', '/', DateOrder::DayMonthYear},
        {"hu-HU", ",", "yyyy. MM. dd.", ',', '.', DateOrder::YearMonthDay},
        {"era first", ".", "gg yyyy/M/d", '.', '/', DateOrder::YearMonthDay},
        {"quoted text", ",", "d' de 'MMMM' de 'yyyy", ',', '/', DateOrder::DayMonthYear},
        {"a separator of two bytes", "\xD9\xAB", "dd/MM/yyyy", '.', '/', DateOrder::DayMonthYear},
        {"a letter as separator", "x", "", '.', '/', DateOrder::MonthDayYear},
        {"nothing offered", "", "", '.', '/', DateOrder::MonthDayYear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The picture becomes a pattern first, so quoted text and era letters are gone before the
        // separator and order are found. For example, "d' de 'MMMM' de 'yyyy" leaves no
        // punctuation and falls back to '/'.
        const ov::RegionalSettings s = ov::RegionalSettingsFrom(c.decimal, ov::DatePatternFromPicture(c.picture));
        EXPECT_EQ(s.decimalSeparator, c.decimalSeparator);
        EXPECT_EQ(s.dateSeparator, c.dateSeparator);
        EXPECT_EQ(s.dateOrder, c.order);
    }
}

// Letters other than d, M and y are dropped, and so is quoted text, while spaces and punctuation
// outside quotes stay. "gg yyyy/M/d" keeps its leading space. In "'It''s' d/M/y" the doubled quote
// stays inside one quoted run, which leaves " d/M/y".
TEST(RegionalPictures, PatternKeepsDateLettersAndPunctuationOnly)
{
    struct Case {
        std::string picture;
        std::string pattern;
    } cases[] = {
        {"dd.MM.yyyy", "dd.MM.yyyy"},
        {"gg yyyy/M/d", " yyyy/M/d"},
        {"d' de 'MMMM' de 'yyyy", "dMMMMyyyy"},
        {"'It''s' d/M/y", " d/M/y"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(ov::DatePatternFromPicture(c.picture), c.pattern);
    }
}

} // namespace
