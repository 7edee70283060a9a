// Warnings on values that pass their checks but whose meaning the import
// changes, or that cannot be real. A warning never fails a run and never
// changes the import file; it says why in one line.
#pragma once

#include "checks/value_checks.h"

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

// The EmptyRecord warning when every one of a record's value lines is empty
// or holds only characters of codes 0 to 32 (and there is at least one);
// nothing otherwise. Stops at the first value that is not empty.
std::optional<ValueWarning> FindEmptyRecordWarning(std::span<const std::string_view> valueLines);

// Why nine digits cannot be a social security number: area 000 or 666, group
// 00, serial 0000, or an area from 900 whose group is not one of an ITIN
// (50-65, 70-88, 90-92, 94-99). Empty when it can be real (an ITIN included).
// `digits` must be nine digits; anything else gives empty.
std::string SsnImpossibility(std::string_view digits);

// True when the two digits `prefix` ("12") begin employer numbers the IRS
// assigns: 01-06, 10-16, 20-27, 30-48, 50-68, 71-77, 80-88, 90-95, 98, 99.
// False for anything else, texts that are not two digits included.
bool IsAssignedEinPrefix(std::string_view prefix);

} // namespace ov
