// The user's regional settings as the readings of amounts and dates take them:
// plain values, read from the system by platform/regional_settings.h and used
// by the value checks.
#pragma once

namespace ov {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The user's regional settings that the readings depend on. The defaults are
// what applies when the system offers none.
struct RegionalSettings {
    char decimalSeparator = '.';
    char dateSeparator = '/';
    DateOrder dateOrder = DateOrder::MonthDayYear;
};

} // namespace ov
