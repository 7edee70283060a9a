#include "checks/value_explanations.h"

namespace ov {

namespace {

// With "," as the decimal separator the amount readings take no fraction at
// all: the normalisers remove every "," as a thousands separator first.
bool CommaIsDecimalSeparator(const RegionalSettings& settings)
{
    return settings.decimalSeparator == ',';
}

constexpr std::string_view kNoFraction = " (\",\" is removed as a thousands separator, so no fraction can be written)";

std::string AmountText(std::string_view what, const RegionalSettings& settings)
{
    if (CommaIsDecimalSeparator(settings))
        return std::string(what) + " such as 1234 or $1,234" + std::string(kNoFraction);
    const std::string sep(1, settings.decimalSeparator);
    return std::string(what) + " such as 1234" + sep + "56 or $1,234" + sep + "56";
}

// A date in the regional order and separator, from its parts.
std::string DateExample(const RegionalSettings& settings, std::string_view year, char separator)
{
    const std::string s = separator ? std::string(1, separator) : std::string();
    switch (settings.dateOrder) {
    case DateOrder::DayMonthYear:
        return "31" + s + "12" + s + std::string(year);
    case DateOrder::YearMonthDay:
        return std::string(year) + s + "12" + s + "31";
    case DateOrder::MonthDayYear:
        break;
    }
    return "12" + s + "31" + s + std::string(year);
}

std::string DateText(const RegionalSettings& settings)
{
    const char s = settings.dateSeparator;
    return "a date such as " + DateExample(settings, "2021", s) + ", " + DateExample(settings, "21", s) + ", "
           + DateExample(settings, "2021", '\0') + " or " + DateExample(settings, "21", '\0');
}

} // namespace

std::string QuotedValue(std::string_view value)
{
    constexpr std::size_t kLongest = 60;
    if (value.empty())
        return "the empty value";
    if (value.size() <= kLongest)
        return "\"" + std::string(value) + "\"";
    return "\"" + std::string(value.substr(0, kLongest)) + "...\"";
}

std::string ExpectedValueText(char typeCode, const RegionalSettings& settings)
{
    switch (typeCode) {
    case 'C':
        return AmountText("an amount", settings);
    case 'c':
        return AmountText("an amount (a minus sign is dropped)", settings);
    case 'w':
        return "a whole number such as 1234 or 1,234";
    case '#':
        if (CommaIsDecimalSeparator(settings))
            return "a number such as 125 or 1,250" + std::string(kNoFraction);
        return std::string("a number such as 12") + settings.decimalSeparator + "5 or 0" + settings.decimalSeparator
               + "125";
    case 'I':
        return "Y, YES, T, TRUE, 1 or X for a ticked box, N, NO, F, FALSE, 0, NULL or nothing for an unticked one "
               "(any letter case)";
    case 'D':
        return DateText(settings);
    case 'Y':
        return "a year of four or two digits such as 2021 or 21";
    case 'n':
        return "an SSN of 9 digits such as 123456789 or 123-45-6789, or nothing";
    case 'N':
        return "9 digits such as 123456789, an EIN such as 12-3456789 or an SSN such as 123-45-6789, or nothing";
    case 'u':
        return "a number from 0 to 99 such as 07, or nothing";
    case 'g':
        return "one digit from 1 to 9";
    default:
        return {};
    }
}

std::string FoundValueText(char typeCode, std::string_view supplied, std::string_view normalized,
                           const RegionalSettings& settings)
{
    const std::string value = QuotedValue(supplied);
    switch (typeCode) {
    case 'C':
    case 'c':
        if (ReadDecimal(normalized, settings))
            return value + " is too large an amount";
        return value + " is not an amount";
    case 'w':
        if (ReadDecimal(normalized, settings))
            return value + " is not a whole number from -2147483648 to 2147483647";
        return value + " is not a whole number";
    case '#':
        return value + " is not a number";
    case 'I':
        return value + " is not an indicator";
    case 'D':
        if (supplied.empty())
            return "the date is required but the value is empty";
        return value + " is not a date";
    case 'Y':
        if (supplied.empty())
            return "the year is required but the value is empty";
        if (supplied.size() != 2 && supplied.size() != 4)
            return value + " has " + std::to_string(supplied.size()) + " characters, not 2 or 4";
        return value + " is not a year";
    case 'n':
    case 'N':
        if (normalized.size() != 9)
            return value + " has " + std::to_string(supplied.size()) + " characters, not 9 digits";
        return value + " holds characters other than digits";
    case 'u':
        if (ReadInteger(supplied))
            return value + " is outside 0 to 99";
        return value + " is not a number";
    case 'g':
        if (supplied.empty())
            return "the wager code is required but the value is empty";
        return value + " is not a wager code";
    default:
        return value + " is not accepted";
    }
}

std::string_view DateOrderCode(DateOrder order)
{
    switch (order) {
    case DateOrder::DayMonthYear: return "DMY";
    case DateOrder::YearMonthDay: return "YMD";
    case DateOrder::MonthDayYear: break;
    }
    return "MDY";
}

std::string DescribeRegionalSettings(const RegionalSettings& settings)
{
    return "decimal separator \"" + std::string(1, settings.decimalSeparator) + "\", date separator \""
           + std::string(1, settings.dateSeparator) + "\", date order " + std::string(DateOrderCode(settings.dateOrder));
}

} // namespace ov
