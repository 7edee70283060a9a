// Warnings on values that pass their checks but whose meaning the import
// changes, or that cannot be real. A warning never fails a run and never
// changes the import file; it says why in one line.
#pragma once

#include "checks/value_checks.h"
#include "schema/schema.h"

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
[[nodiscard]] std::string_view WarningName(WarningKind kind);

// What a record's TIN type field says its taxpayer id is. Nine bare digits
// could be either kind; the TIN type field decides how they are judged.
enum class DeclaredTin {
    Unknown, // no TIN type field, or one that is blank or "N/A"
    Ein,
    Ssn,
};

// What a TIN type field's stored value declares: "EIN" or "SSN" in any letter
// case (the field's rule has made "1" and "2" these words); Unknown for
// anything else. Never fails.
[[nodiscard]] DeclaredTin DeclaredTinOf(std::string_view tinTypeValue);

// The warnings on one supplied value. `supplied` is the value as the rule of
// `typeCode` receives it (trimmed), `stored` what that rule made of it for the
// import file; the rule must have accepted it (a rejected value is an error,
// not a warning). `currentYear` is the one the date reading used; `tin` what
// the record's TIN type field declares, for a taxpayer id. Returns no warning
// for the codes that cannot warn, at the cost of one switch; never fails.
[[nodiscard]] std::vector<ValueWarning> FindValueWarnings(char typeCode, std::string_view supplied,
                                                          std::string_view stored, const RegionalSettings& settings,
                                                          int currentYear, DeclaredTin tin = DeclaredTin::Unknown);

// True when the two digits `prefix` ("12") begin employer numbers the IRS
// assigns: 01-06, 10-16, 20-27, 30-48, 50-68, 71-77, 80-88, 90-95, 98, 99.
// False for anything else, texts that are not two digits included.
[[nodiscard]] inline bool IsAssignedEinPrefix(std::string_view prefix)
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
[[nodiscard]] inline bool SsnMayBeImpossible(std::string_view digits)
{
    return digits[0] == '9' || (digits[0] == '0' && digits[1] == '0' && digits[2] == '0')
           || (digits[0] == '6' && digits[1] == '6' && digits[2] == '6') || (digits[3] == '0' && digits[4] == '0')
           || (digits[5] == '0' && digits[6] == '0' && digits[7] == '0' && digits[8] == '0');
}

// The shortcuts of MayWarn, one per kind of warning check: true when the
// value's shape leaves a warning possible.
namespace may_warn {

[[nodiscard]] inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Behind the separator and two digits no exponent can stand, nor can in
// digits alone; past two decimals the digits must be looked at. Otherwise only
// what the normaliser removed can warn: a minus from an amount that cannot be
// negative, or a "," that is the decimal separator. A value it changed may keep
// its length: "-" is stored as "0".
[[nodiscard]] inline bool Amount(bool minusDropped, std::string_view supplied, std::string_view stored,
                   const RegionalSettings& settings)
{
    const std::size_t n = stored.size();
    if (!(n >= 3 && stored[n - 3] == settings.decimalSeparator && IsDigit(stored[n - 2]) && IsDigit(stored[n - 1]))
        && (n == 0 || !std::all_of(stored.begin(), stored.end(), IsDigit)))
        return true;
    return supplied != stored
           && ((minusDropped && supplied.find('-') != std::string_view::npos)
               || (settings.decimalSeparator == ',' && supplied.find(',') != std::string_view::npos));
}

// A date warns when it is dropped, or when it does not write four digits where
// the year goes with the separator beside them.
[[nodiscard]] inline bool Date(bool required, std::string_view supplied, std::string_view stored,
                               const RegionalSettings& settings)
{
    if (stored.empty())
        return !required && !supplied.empty();
    const char s = settings.dateSeparator;
    const std::size_t m = supplied.size();
    if (supplied.find(s) == std::string_view::npos)
        return m <= 6;
    if (m <= 4)
        return true;
    const bool yearFirst = settings.dateOrder == DateOrder::YearMonthDay;
    const std::string_view year = yearFirst ? supplied.substr(0, 4) : supplied.substr(m - 4);
    const char beside = yearFirst ? supplied[4] : supplied[m - 5];
    // A date of two numbers ("7/2031") takes its year from the clock.
    const bool threeNumbers = yearFirst ? supplied.find(s, 5) != std::string_view::npos : supplied.find(s) < m - 5;
    return !(beside == s && threeNumbers && IsDigit(year[0]) && IsDigit(year[1]) && IsDigit(year[2])
             && IsDigit(year[3]));
}

// Four digits that do not begin with "00" are written as imported.
[[nodiscard]] inline bool Year(std::string_view supplied, std::string_view stored)
{
    return stored.empty() || supplied.size() != 4 || !IsDigit(supplied[0]) || !IsDigit(supplied[1])
           || !IsDigit(supplied[2]) || !IsDigit(supplied[3]) || (supplied[0] == '0' && supplied[1] == '0');
}

[[nodiscard]] inline bool Identifier(bool einForms, std::string_view supplied, std::string_view stored,
                                     DeclaredTin tin)
{
    if (stored.size() != 9)
        return false;
    if (einForms && (supplied.size() == 10 || (supplied.size() == 9 && tin == DeclaredTin::Ein)))
        return !IsAssignedEinPrefix(stored.substr(0, 2));
    return SsnMayBeImpossible(stored);
}

} // namespace may_warn

// A test of a few bytes ahead of FindValueWarnings, for the clean path of a
// run: false when the type code or the value's shape rules out every warning
// (an amount of digits with at most two decimals and nothing
// dropped, a date with a four-digit year, a plausible SSN...), true when
// FindValueWarnings must look. Same arguments; never fails.
[[nodiscard]] inline bool MayWarn(char typeCode, std::string_view supplied, std::string_view stored,
                                  const RegionalSettings& settings, DeclaredTin tin = DeclaredTin::Unknown)
{
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    if (!info)
        return false;
    switch (info->warnings) {
    case WarningCheck::None:
        return false;
    case WarningCheck::Amount:
        return may_warn::Amount(info->rule == TypeRule::NonNegativeCurrency, supplied, stored, settings);
    case WarningCheck::DecimalComma:
        // A number loses a "," only where "," is the decimal separator.
        return settings.decimalSeparator == ',' && supplied.find(',') != std::string_view::npos;
    case WarningCheck::Date:
        return may_warn::Date(info->rule == TypeRule::RequiredDate, supplied, stored, settings);
    case WarningCheck::Year:
        return may_warn::Year(supplied, stored);
    case WarningCheck::Identifier:
        return may_warn::Identifier(info->rule == TypeRule::Tin, supplied, stored, tin);
    }
    return false;
}

// False for the type codes whose accepted values never warn (text,
// indicators...), and for unknown codes; their values need no second look.
[[nodiscard]] inline bool TypeCodeMayWarn(char typeCode)
{
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    return info != nullptr && info->warnings != WarningCheck::None;
}

// The EmptyRecord warning when every one of a record's value lines is empty
// or holds only characters of codes 0 to 32 (and there is at least one);
// nothing otherwise. Stops at the first value that is not empty.
[[nodiscard]] std::optional<ValueWarning> FindEmptyRecordWarning(std::span<const std::string_view> valueLines);

// Why nine digits cannot be a social security number: area 000 or 666, group
// 00, serial 0000, or an area from 900 whose group is not one of an ITIN
// (50-65, 70-88, 90-92, 94-99). Empty when it can be real (an ITIN included).
// `digits` must be nine digits; anything else gives empty.
[[nodiscard]] std::string SsnImpossibility(std::string_view digits);


} // namespace ov
