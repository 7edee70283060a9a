// Plain explanations of rejected values: what was found, and what a valid
// value of the type looks like under the regional settings in use.
#pragma once

#include "checks/value_checks.h"

#include <string>
#include <string_view>

namespace ov {

// A value as explanations quote it: in double quotes, cut to 60 bytes and
// "..." when longer; "the empty value" for the empty text. Never fails.
[[nodiscard]] std::string QuotedValue(std::string_view value);

// The shapes the reading of `typeCode` accepts, as an example phrase that
// follows the regional decimal separator, date separator and date order:
// "an amount such as 1234.56 or $1,234.56", "a date such as 12/31/2021,
// 12/31/21, 12312021 or 123121". Empty for a code whose rule rejects nothing
// ("$", "d", "T", ...) or that is unknown. Never fails.
[[nodiscard]] std::string ExpectedValueText(char typeCode, const RegionalSettings& settings);

// What is wrong with a value that the rule of `typeCode` rejected, starting
// with the value quoted (cut when long): "\"12O.00\" is not an amount",
// "\"123-45-678\" has 10 characters, not 9 digits". `supplied` is the trimmed
// value, `normalized` what the type's normaliser made of it. Never fails.
[[nodiscard]] std::string FoundValueText(char typeCode, std::string_view supplied, std::string_view normalized,
                                         const RegionalSettings& settings);

// The date order as three letters: "MDY", "DMY" or "YMD". Never fails.
[[nodiscard]] std::string_view DateOrderCode(DateOrder order);

// The settings as a report's summary names them: decimal separator ".",
// date separator "/", date order MDY. Never fails.
[[nodiscard]] std::string DescribeRegionalSettings(const RegionalSettings& settings);

} // namespace ov
