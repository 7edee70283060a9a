// Warnings on values that pass their checks but whose meaning the import
// changes, or that cannot be real. A warning never fails a run and never
// changes the import file; it says why in one line.
#pragma once

#include "checks/value_checks.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

enum class WarningKind {
    MinusDropped,        // a minus sign dropped from an amount that cannot be negative
    ExtraDecimals,       // an amount with non-zero digits past the second decimal, kept as written
    AmountExponent,      // an amount with an exponent ("1.5e3"), kept as written
    DecimalCommaRemoved, // "," is the regional decimal separator, but the amount reading removed it
    TwoDigitYear,        // a year completed from two digits
    YearFromClock,       // a date without a year, given the current year
    OptionalDateDropped, // an optional date that cannot be read, imported empty
    OptionalYearDropped, // an optional year that cannot be read, imported empty
    ImpossibleSsn,       // SSN-shaped, but no such number is issued
    UnassignedEinPrefix, // EIN-shaped, but its two-digit prefix is not assigned
    ImpossibleTin,       // nine bare digits that are neither a possible SSN nor a possible EIN
    EmptyRecord,         // every supplied field of a record is empty
};

struct ValueWarning {
    WarningKind kind;
    std::string reason; // one line, no line end
};

// The warning's name as reports print it ("MinusDropped"). Never fails.
std::string_view WarningName(WarningKind kind);

// The warnings on one supplied value. `supplied` is the value as the rule of
// `typeCode` receives it (trimmed), `stored` what that rule made of it for the
// import file; the rule must have accepted it (a rejected value is an error,
// not a warning). `currentYear` is the one the date reading used. Returns no
// warning for the codes that cannot warn, at the cost of one switch; never fails.
std::vector<ValueWarning> FindValueWarnings(char typeCode, std::string_view supplied, std::string_view stored,
                                            const RegionalSettings& settings, int currentYear);

// True when the two digits `prefix` ("12") begin employer numbers the IRS
// assigns: 01-06, 10-16, 20-27, 30-48, 50-68, 71-77, 80-88, 90-95, 98, 99.
// False for anything else, texts that are not two digits included.
inline bool IsAssignedEinPrefix(std::string_view prefix)
{
    if (prefix.size() != 2 || prefix[0] < '0' || prefix[0] > '9' || prefix[1] < '0' || prefix[1] > '9')
        return false;
    const int p = (prefix[0] - '0') * 10 + (prefix[1] - '0');
    return (p >= 1 && p <= 6) || (p >= 10 && p <= 16) || (p >= 20 && p <= 27) || (p >= 30 && p <= 48)
           || (p >= 50 && p <= 68) || (p >= 71 && p <= 77) || (p >= 80 && p <= 88) || (p >= 90 && p <= 95)
           || p == 98 || p == 99;
}

// False for most real SSNs without building a reason: an area from 001 to
// 899 other than 666, a group other than 00 and a serial other than 0000.
// `digits` must hold nine characters.
inline bool SsnMayBeImpossible(std::string_view digits)
{
    return digits[0] == '9' || (digits[0] == '0' && digits[1] == '0' && digits[2] == '0')
           || (digits[0] == '6' && digits[1] == '6' && digits[2] == '6') || (digits[3] == '0' && digits[4] == '0')
           || (digits[5] == '0' && digits[6] == '0' && digits[7] == '0' && digits[8] == '0');
}

// A test of a few bytes ahead of FindValueWarnings, for the clean path of a
// run: false when the type code or the value's shape rules out every warning
// (an amount of digits with at most two decimals and nothing
// dropped, a date with a four-digit year, a plausible SSN...), true when
// FindValueWarnings must look. Same arguments; never fails.
inline bool MayWarn(char typeCode, std::string_view supplied, std::string_view stored,
                    const RegionalSettings& settings)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t n = stored.size();
    switch (typeCode) {
    case 'C':
    case 'c': {
        // Behind the separator and two digits no exponent can stand, nor can
        // in digits alone; past two decimals the digits must be looked at.
        // Otherwise only what the normaliser removed can warn: a minus, or a
        // "," that is the decimal separator. A value it changed may keep its
        // length: "-" is stored as "0".
        if (!(n >= 3 && stored[n - 3] == settings.decimalSeparator && digit(stored[n - 2]) && digit(stored[n - 1]))
            && (n == 0 || !std::all_of(stored.begin(), stored.end(), digit)))
            return true;
        return supplied != stored
               && ((typeCode == 'c' && supplied.find('-') != std::string_view::npos)
                   || (settings.decimalSeparator == ',' && supplied.find(',') != std::string_view::npos));
    }
    case 'D':
    case 'd':
    case 'b': {
        if (n == 0)
            return typeCode != 'D' && !supplied.empty();
        const char s = settings.dateSeparator;
        const std::size_t m = supplied.size();
        if (supplied.find(s) == std::string_view::npos)
            return m <= 6;
        // Four digits where the year goes, with the separator beside them.
        if (m <= 4)
            return true;
        const bool yearFirst = settings.dateOrder == DateOrder::YearMonthDay;
        const std::string_view year = yearFirst ? supplied.substr(0, 4) : supplied.substr(m - 4);
        const char beside = yearFirst ? supplied[4] : supplied[m - 5];
        // A date of two numbers ("7/2031") takes its year from the clock.
        const bool threeNumbers = yearFirst ? supplied.find(s, 5) != std::string_view::npos : supplied.find(s) < m - 5;
        return !(beside == s && threeNumbers && digit(year[0]) && digit(year[1]) && digit(year[2]) && digit(year[3]));
    }
    case 'Y':
    case 'y':
        // Four digits that do not begin with "00" are written as imported.
        return n == 0 || supplied.size() != 4 || !digit(supplied[0]) || !digit(supplied[1]) || !digit(supplied[2])
               || !digit(supplied[3]) || (supplied[0] == '0' && supplied[1] == '0');
    case 'w':
    case '#':
        // A whole number loses a "," only where "," is the decimal separator.
        return settings.decimalSeparator == ',' && supplied.find(',') != std::string_view::npos;
    case 'n':
    case 'N':
        if (n != 9)
            return false;
        if (typeCode == 'N' && supplied.size() == 10)
            return !IsAssignedEinPrefix(stored.substr(0, 2));
        return SsnMayBeImpossible(stored);
    default:
        return false;
    }
}

// The EmptyRecord warning when every one of a record's value lines is empty
// or holds only characters of codes 0 to 32 (and there is at least one);
// nothing otherwise. Stops at the first value that is not empty.
std::optional<ValueWarning> FindEmptyRecordWarning(std::span<const std::string_view> valueLines);

// Why nine digits cannot be a social security number: area 000 or 666, group
// 00, serial 0000, or an area from 900 whose group is not one of an ITIN
// (50-65, 70-88, 90-92, 94-99). Empty when it can be real (an ITIN included).
// `digits` must be nine digits; anything else gives empty.
std::string SsnImpossibility(std::string_view digits);


} // namespace ov
