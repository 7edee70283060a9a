// The user's regional settings: on Windows the user's locale as the system
// keeps it, elsewhere the C library's locale data.
#pragma once

#include "platform/regional_format.h"

#include <string>
#include <string_view>

namespace ov {

// Reads the decimal separator, the date separator and the date order of the
// user's locale (on Windows the user's default locale; elsewhere LC_ALL, then
// LC_NUMERIC or LC_TIME, then LANG) without changing the process's global
// locale. Falls back to ".", "/" and month-day-year where the locale offers
// none or cannot be loaded.
[[nodiscard]] RegionalSettings ReadRegionalSettings();

// The settings of a decimal separator and a date pattern of letters
// ("d.M.y"): the separator when it is one byte of ASCII punctuation, else
// "."; the date separator and order from a pattern that is not empty, else
// "/" and month-day-year.
[[nodiscard]] RegionalSettings RegionalSettingsFrom(std::string_view decimalSeparator, std::string_view datePattern);

// A Windows short date picture ("dd.MM.yyyy", "d 'de' MMMM 'de' yyyy") as a
// date pattern of letters: "d", "M" and "y" and every character other than a
// letter are kept; other letters ("g" for the era) and quoted text are dropped.
[[nodiscard]] std::string DatePatternFromPicture(std::string_view picture);

// The locale name the C library takes for one category: lcAll when set and
// not empty, else the category's own variable, else lang, else "C". Null
// pointers count as unset.
[[nodiscard]] std::string ResolveLocaleName(const char* lcAll, const char* category, const char* lang);

#ifndef _WIN32
// The settings of the named locales: the decimal separator from the numeric
// one, the date separator and order from the time one's short date format.
// A name that cannot be loaded gives the defaults for its part.
[[nodiscard]] RegionalSettings ReadRegionalSettingsFor(const std::string& numericLocale, const std::string& timeLocale);
#endif

// A strftime short date format ("%d.%m.%Y") as a date pattern of letters
// ("d.M.y"): %d and %e give "d"; %m, %b, %B and %h give "M"; %y, %Y, %C, %G
// and %g give "y"; %D and %F stand for "%m/%d/%y" and "%Y-%m-%d". Weekday and
// other conversions and literal letters are dropped; other literal characters
// are kept.
[[nodiscard]] std::string DatePatternFromStrftime(std::string_view format);

// The date separator of a date pattern: the first character after the first
// date letter and any blanks, when it is printable ASCII punctuation;
// otherwise (a letter, a blank-only gap, a byte of a multi-byte character, no
// second part) "/".
[[nodiscard]] char DateSeparatorFromPattern(std::string_view pattern);

} // namespace ov
