/*
 * Builds the plain sentences that explain a rejected value. ExpectedValueText gives an example
 * phrase of the shapes a type code accepts, and FoundValueText says what is wrong with the
 * supplied value. Both look up the code with FindTypeCode and switch on its rule; a rule without a
 * special phrase falls back to the type's fixed expected text or to "is not accepted". Amount,
 * number and date examples are built from the regional decimal separator, date separator and date
 * order. QuotedValue quotes every found value the same way, and DescribeRegionalSettings names the
 * settings for a report summary.
 */
#include "checks/value_explanations.h"

#include "checks/text_primitives.h"

#include <span>

namespace ov {

namespace {

// With "," as the decimal separator the amount readings take no fraction at
// all: the normalisers remove every "," as a thousands separator first.
bool CommaIsDecimalSeparator(const RegionalSettings& settings)
{
    return settings.decimalSeparator == ',';
}

// Written in place of a fraction in the comma examples, so the reader learns why none is shown.
constexpr std::string_view kNoFraction = " (\",\" is removed as a thousands separator, so no fraction can be written)";

// With "." the result is "<what> such as 1234.56 or $1,234.56". With "," the fraction is left out
// and kNoFraction is appended.
std::string AmountText(std::string_view what, const RegionalSettings& settings)
{
    if (CommaIsDecimalSeparator(settings))
        return std::string(what) + " such as 1234 or $1,234" + std::string(kNoFraction);
    const std::string sep(1, settings.decimalSeparator);
    return std::string(what) + " such as 1234" + sep + "56 or $1,234" + sep + "56";
}

// With "." this gives "such as 12.5 or 0.125". With "," it gives whole examples only.
std::string NumberText(std::string_view what, const RegionalSettings& settings)
{
    if (CommaIsDecimalSeparator(settings))
        return std::string(what) + " such as 125 or 1,250" + std::string(kNoFraction);
    const char sep = settings.decimalSeparator;
    return std::string(what) + " such as 12" + sep + "5 or 0" + sep + "125";
}

// A date in the regional order and separator, from its parts.
std::string DateExample(const RegionalSettings& settings, std::string_view year, char separator)
{
    // A zero separator writes the parts with nothing between them, so month-first examples become
    // "12312021" and "123121".
    const std::string s = separator ? std::string(1, separator) : std::string();
    switch (settings.dateOrder) {
    case DateOrder::DayMonthYear:
        return "31" + s + "12" + s + std::string(year);
    case DateOrder::YearMonthDay:
        return std::string(year) + s + "12" + s + "31";
    // MonthDayYear, and any value outside the enum, falls through to the month-first return below.
    case DateOrder::MonthDayYear:
        break;
    }
    return "12" + s + "31" + s + std::string(year);
}

std::string DateText(std::string_view what, const RegionalSettings& settings)
{
    const char s = settings.dateSeparator;
    // Four examples in a fixed order: four-digit year with separators, two-digit year with
    // separators, then both bare. With "." and DMY this gives 31.12.2021, 31.12.21, 31122021 or
    // 311221.
    return std::string(what) + " such as " + DateExample(settings, "2021", s) + ", " + DateExample(settings, "21", s)
           + ", " + DateExample(settings, "2021", '\0') + " or " + DateExample(settings, "21", '\0');
}

// The words joined by ", ", the last by `last`.
std::string WordList(std::span<const std::string_view> words, std::string_view last)
{
    std::string list;
    // Three words a, b, c with last " or " give "a, b or c". One word gets no joiner, and an empty
    // span gives an empty string.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            list += i + 1 == words.size() ? last : std::string_view(", ");
        list += words[i];
    }
    return list;
}

std::string IndicatorText()
{
    // The unticked words are joined by ", " because " or nothing" closes that list.
    return WordList(kTickedIndicatorWords, " or ") + " for a ticked box, " + WordList(kUntickedIndicatorWords, ", ")
           + " or nothing for an unticked one (any letter case)";
}

// A required year that the rule rejected: empty, of another length, or unreadable.
std::string YearFoundText(const std::string& value, std::string_view supplied)
{
    if (supplied.empty())
        return "the year is required but the value is empty";
    // A length other than 2 or 4 is named by count, for example "\"202\" has 3 characters, not 2
    // or 4".
    if (supplied.size() != 2 && supplied.size() != 4)
        return value + " has " + std::to_string(supplied.size()) + " characters, not 2 or 4";
    return value + " is not a year";
}

} // namespace

std::string QuotedValue(std::string_view value)
{
    constexpr std::size_t kLongest = 60;
    if (value.empty())
        return "the empty value";
    return "\"" + CutForDisplay(value, kLongest) + "\"";
}

std::string ExpectedValueText(char typeCode, const RegionalSettings& settings)
{
    // An unknown type code gives empty text.
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    if (!info)
        return {};
    // Only currency, float, required-date and indicator rules get regional examples. Every other
    // listed rule falls through to the type's fixed expected phrase.
    switch (info->rule) {
    case TypeRule::Currency:
    case TypeRule::NonNegativeCurrency:
        return AmountText(info->expected, settings);
    case TypeRule::Float:
        return NumberText(info->expected, settings);
    case TypeRule::RequiredDate:
        return DateText(info->expected, settings);
    case TypeRule::Indicator:
        return IndicatorText();
    case TypeRule::Keep:
    case TypeRule::UpperCase:
    case TypeRule::WholeNumber:
    case TypeRule::OptionalDate:
    case TypeRule::RequiredYear:
    case TypeRule::OptionalYear:
    case TypeRule::Ssn:
    case TypeRule::Tin:
    case TypeRule::TinType:
    case TypeRule::DeliveryPoint:
    case TypeRule::WagerCode:
    case TypeRule::EventCode:
        break;
    }
    return std::string(info->expected);
}

std::string FoundValueText(char typeCode, std::string_view supplied, std::string_view normalized,
                           const RegionalSettings& settings)
{
    const std::string value = QuotedValue(supplied);
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    if (!info)
        return value + " is not accepted";
    switch (info->rule) {
    case TypeRule::Currency:
    case TypeRule::NonNegativeCurrency:
        // A normalised amount that ReadDecimal can still read is reported as too large. One it
        // cannot read is reported as not an amount.
        if (ReadDecimal(normalized, settings))
            return value + " is too large an amount";
        return value + " is not an amount";
    case TypeRule::WholeNumber:
        // A readable decimal that the whole-number rule rejected is reported with the 32-bit range
        // it must fit.
        if (ReadDecimal(normalized, settings))
            return value + " is not a whole number from -2147483648 to 2147483647";
        return value + " is not a whole number";
    case TypeRule::Float:
        return value + " is not a number";
    case TypeRule::Indicator:
        return value + " is not an indicator";
    case TypeRule::RequiredDate:
        if (supplied.empty())
            return "the date is required but the value is empty";
        return value + " is not a date";
    case TypeRule::RequiredYear:
        return YearFoundText(value, supplied);
    case TypeRule::Ssn:
    case TypeRule::Tin:
        // The length is judged on the normalised text. Nine normalised characters that were still
        // rejected are reported as holding non-digits.
        if (normalized.size() != 9)
            return value + " has " + std::to_string(supplied.size()) + " characters, not 9 digits";
        return value + " holds characters other than digits";
    case TypeRule::DeliveryPoint:
        // Supplied text that ReadInteger reads is a number, so it is reported as out of range.
        if (ReadInteger(supplied))
            return value + " is outside 0 to 99";
        return value + " is not a number";
    case TypeRule::WagerCode:
        if (supplied.empty())
            return "the wager code is required but the value is empty";
        return value + " is not a wager code";
    case TypeRule::Keep:
    case TypeRule::UpperCase:
    case TypeRule::OptionalDate:
    case TypeRule::OptionalYear:
    case TypeRule::TinType:
    case TypeRule::EventCode:
        break;
    }
    // Unknown codes and rules without their own sentence end here.
    return value + " is not accepted";
}

std::string_view DateOrderCode(DateOrder order)
{
    // Any order not listed, MonthDayYear included, is named "MDY".
    switch (order) {
    case DateOrder::DayMonthYear: return "DMY";
    case DateOrder::YearMonthDay: return "YMD";
    case DateOrder::MonthDayYear: break;
    }
    return "MDY";
}

std::string DescribeRegionalSettings(const RegionalSettings& settings)
{
    // Each separator is written as one quoted character, for example decimal separator ",", date
    // separator ".", date order DMY.
    return "decimal separator \"" + std::string(1, settings.decimalSeparator) + "\", date separator \""
           + std::string(1, settings.dateSeparator) + "\", date order " + std::string(DateOrderCode(settings.dateOrder));
}

} // namespace ov
