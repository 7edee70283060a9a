/*
 * Collects warnings on values their rules accepted but whose meaning the import changes, or that
 * cannot be real. FindValueWarnings looks up the type code and dispatches on its warning check to
 * the amount, decimal-comma, date, year or identifier helpers. Each helper compares the supplied
 * text with the stored text the normaliser made of it, and appends a ValueWarning whose reason
 * quotes the supplied value. Both texts must therefore belong to the same value.
 * FindEmptyRecordWarning judges a whole record, and SsnImpossibility supplies the reason text for
 * SSN-shaped identifiers.
 */
#include "checks/value_warnings.h"

#include "checks/text_primitives.h"
#include "checks/value_explanations.h"

#include <algorithm>
#include <cstdint>

namespace ov {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An amount in ten-thousandths with two decimals, or more when they are not zero.
std::string PlainAmount(std::int64_t tenThousandths, char decimalSeparator)
{
    // For example, -15000 gives "-1.50", 12345 gives "1.2345" and 10050 gives "1.005".
    const bool negative = tenThousandths < 0;
    // Through unsigned arithmetic: the most negative amount has no positive twin.
    const std::uint64_t magnitude =
        negative ? 0u - static_cast<std::uint64_t>(tenThousandths) : static_cast<std::uint64_t>(tenThousandths);
    // Adding 10000 and dropping the first character pads the remainder to four digits, so 50
    // becomes "0050". Trailing zeros are then cut down to two decimals.
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (fraction.size() > 2 && fraction.back() == '0')
        fraction.pop_back();
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + decimalSeparator + fraction;
}

// An eight-digit MMDDYYYY as the regional settings write a date.
std::string RegionalDate(std::string_view mmddyyyy, const RegionalSettings& settings)
{
    // Expects eight characters. AddDateWarnings calls this only after checking that the stored
    // size is 8.
    const std::string_view mm = mmddyyyy.substr(0, 2), dd = mmddyyyy.substr(2, 2), yyyy = mmddyyyy.substr(4, 4);
    const char s = settings.dateSeparator;
    switch (settings.dateOrder) {
    case DateOrder::DayMonthYear:
        return std::string(dd) + s + std::string(mm) + s + std::string(yyyy);
    case DateOrder::YearMonthDay:
        return std::string(yyyy) + s + std::string(mm) + s + std::string(dd);
    case DateOrder::MonthDayYear:
        break;
    }
    return std::string(mm) + s + std::string(dd) + s + std::string(yyyy);
}

// How a supplied date writes its year: the number of digits, 0 when it
// writes none. A date without the regional separator is cut by length (six
// characters or fewer hold a two-digit year); one with it holds two or three
// numbers, the year first in year-month-day order and last otherwise. One
// pass, no copies: every accepted date comes through here.
std::size_t WrittenYearWidth(std::string_view supplied, const RegionalSettings& settings)
{
    std::size_t separators = 0;
    std::size_t digits[3] = {0, 0, 0};
    for (const char c : supplied) {
        if (c == settings.dateSeparator) {
            // A third separator stops the count, so the index into digits never passes its three
            // slots.
            if (++separators == 3)
                break;
        } else if (IsDigit(c)) {
            // Characters that are neither digits nor the separator are skipped.
            ++digits[separators];
        }
    }
    if (separators == 0)
        return supplied.size() > 6 ? 4 : 2;
    // "12/31" and "12/31/" write no year.
    if (separators == 1 || digits[2] == 0)
        return 0;
    // In YMD, "2021/12/31" gives digits[0] = 4. In MDY, "12/31/21" gives digits[2] = 2.
    return settings.dateOrder == DateOrder::YearMonthDay ? digits[0] : digits[2];
}

void AddDateWarnings(bool required, std::string_view supplied, std::string_view stored,
                     const RegionalSettings& settings, int currentYear, std::vector<ValueWarning>& warnings)
{
    // An empty stored date warns only when it is optional and something was supplied. A required
    // date, or an empty supplied value, gives no warning.
    if (stored.empty()) {
        if (!supplied.empty() && !required)
            warnings.push_back({WarningKind::OptionalDateDropped,
                                QuotedValue(supplied) + " is not a date and is imported as an empty date"});
        return;
    }
    // A stored date of any other length cannot be split by RegionalDate, so it gets no year
    // warning.
    if (stored.size() != 8)
        return;
    const std::size_t width = WrittenYearWidth(supplied, settings);
    // A year written with four or more digits needs no warning.
    if (width > 2)
        return;
    const std::string readAs = QuotedValue(supplied) + " read as " + RegionalDate(stored, settings);
    if (width == 0) {
        warnings.push_back({WarningKind::YearFromClock,
                            readAs + ": no year is written, so the current year " + std::to_string(currentYear)
                                + " is taken"});
        return;
    }
    // The message names a 100-year window starting 50 years before currentYear, for example 1974
    // to 2073 for 2024.
    const int first = currentYear - 50;
    warnings.push_back({WarningKind::TwoDigitYear, readAs + ": a year of " + std::to_string(width)
                                                       + (width == 1 ? " digit" : " digits") + " is placed in "
                                                       + std::to_string(first) + " to "
                                                       + std::to_string(first + 99) + "; write four digits"});
}

void AddYearWarnings(bool required, std::string_view supplied, std::string_view stored,
                     std::vector<ValueWarning>& warnings)
{
    if (stored.empty()) {
        if (!supplied.empty() && !required)
            warnings.push_back({WarningKind::OptionalYearDropped,
                                QuotedValue(supplied) + " is not a year of 2 or 4 digits and is imported empty"});
        return;
    }
    // NormalizeYear completes 0 to 99, written with two or four characters.
    const auto number = ReadInteger(supplied);
    // Only a supplied text that reads as 0 to 99 warns, "0021" included. "2021" and text that does
    // not read as a number give nothing.
    if (!number || *number < 0 || *number > 99)
        return;
    warnings.push_back({WarningKind::TwoDigitYear,
                        QuotedValue(supplied) + " read as " + std::string(stored)
                            + ": a year from 0 to 49 is taken as 20xx, from 50 to 99 as 19xx; write four digits"});
}

// A "," that is the decimal separator, removed by the normaliser of `typeCode`.
void AddDecimalCommaWarning(char typeCode, std::string_view supplied, const RegionalSettings& settings,
                            std::vector<ValueWarning>& warnings)
{
    // An empty reason means the comma was not the decimal separator, so nothing is added.
    if (std::string reason = DecimalSeparatorRemovedAsThousands(supplied, typeCode, settings); !reason.empty())
        warnings.push_back({WarningKind::DecimalCommaRemoved, std::move(reason)});
}

// A zero has no sign to lose: "-0", "-0.00" and "-" mean what they import as.
bool IsZeroAmount(std::string_view stored, const RegionalSettings& settings)
{
    // An empty stored text also counts as zero, because all_of holds on an empty range.
    return std::all_of(stored.begin(), stored.end(),
                       [&](char c) { return c == '0' || c == settings.decimalSeparator; });
}

void AddAmountWarnings(const TypeCodeInfo& type, std::string_view supplied, std::string_view stored,
                       const RegionalSettings& settings, std::vector<ValueWarning>& warnings)
{
    // Warns when the supplied text held a minus, the stored text holds a different number of them,
    // and the stored amount is not zero. "-12.50" stored as "12.50" warns; "-0.00" stored as
    // "0.00" does not.
    if (type.rule == TypeRule::NonNegativeCurrency && supplied.find('-') != std::string_view::npos
        && std::count(supplied.begin(), supplied.end(), '-') != std::count(stored.begin(), stored.end(), '-')
        && !IsZeroAmount(stored, settings))
        warnings.push_back({WarningKind::MinusDropped,
                            QuotedValue(supplied) + " read as " + QuotedValue(stored)
                                + ": this amount cannot be negative, so its minus sign is dropped"});
    // Runs whether or not the minus warning fired.
    AddDecimalCommaWarning(type.code, supplied, settings, warnings);

    // One pass for the separator and an exponent: every accepted amount comes through here.
    std::size_t point = std::string_view::npos;
    bool exponent = false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        // OR with 0x20 maps only 'E' and 'e' onto 'e', so either case of the exponent is caught.
        if ((c | 0x20) == 'e') {
            exponent = true;
            break;
        }
        // Only the first separator is recorded; the fraction is measured from it.
        if (c == settings.decimalSeparator && point == std::string_view::npos)
            point = i;
    }
    // An exponent moves the decimals, so its own warning names the plain amount.
    if (exponent) {
        std::string reason = QuotedValue(supplied) + " is imported as written, with its exponent";
        // The amount ReadCurrency returns is passed to PlainAmount as ten-thousandths. When the
        // stored text cannot be read, the suggested rewrite is left off.
        if (const auto amount = ReadCurrency(stored, settings))
            reason += "; write it as " + PlainAmount(*amount, settings.decimalSeparator);
        warnings.push_back({WarningKind::AmountExponent, reason});
        // An exponent ends the checks, so the same amount never also gets an ExtraDecimals
        // warning.
        return;
    }
    // At most two characters after the separator cannot hold extra decimals. For "1.25", the size
    // 4 minus the point at 1 is 3.
    if (point == std::string_view::npos || stored.size() - point <= 3)
        return;
    const std::string_view fraction = stored.substr(point + 1);
    std::size_t digits = 0;
    while (digits < fraction.size() && IsDigit(fraction[digits]))
        ++digits;
    // Warns only for a non-zero digit past the second decimal. "1.2500" has zeros from index 2 and
    // passes; "1.2501" warns with 4 decimals.
    if (digits > 2 && fraction.find_first_not_of('0', 2) < digits)
        warnings.push_back({WarningKind::ExtraDecimals, QuotedValue(supplied) + " is imported as written, with "
                                                            + std::to_string(digits)
                                                            + " decimals; an amount has at most two"});
}

bool IsNineDigits(std::string_view text)
{
    return text.size() == 9 && IsAllDigits(text);
}

void AddIdentifierWarnings(bool einForms, std::string_view supplied, std::string_view stored, DeclaredTin tin,
                           std::vector<ValueWarning>& warnings)
{
    // Only a stored value of nine digits is judged.
    if (!IsNineDigits(stored))
        return;
    // A TIN's form tells which kind it is: XX-XXXXXXX an EIN, XXX-XX-XXXX an
    // SSN; nine bare digits are the kind the record's TIN type declares.
    const bool declared = einForms && supplied.size() == 9 && tin != DeclaredTin::Unknown;
    // Ten supplied characters, as in 12-3456789, or bare digits declared as an EIN, are judged
    // only by their prefix.
    const bool einForm = einForms && (supplied.size() == 10 || (declared && tin == DeclaredTin::Ein));
    // Undeclared bare digits could be either kind, so they are judged both ways below.
    const bool bareDigits = einForms && supplied.size() == 9 && !declared;
    const std::string_view prefix = stored.substr(0, 2);
    if (einForm) {
        if (!IsAssignedEinPrefix(prefix))
            warnings.push_back({WarningKind::UnassignedEinPrefix,
                                QuotedValue(supplied) + " cannot be a real EIN: its prefix " + std::string(prefix)
                                    + " is not one the IRS assigns"});
        return;
    }
    // A quick filter that skips building a reason for most stored values.
    if (!SsnMayBeImpossible(stored))
        return;
    const std::string why = SsnImpossibility(stored);
    if (why.empty())
        return;
    if (!bareDigits) {
        warnings.push_back({WarningKind::ImpossibleSsn, QuotedValue(supplied) + " cannot be a real SSN: " + why});
        return;
    }
    // Undeclared bare digits warn only when neither reading works: the SSN is impossible and the
    // prefix is not an assigned EIN prefix.
    if (!IsAssignedEinPrefix(prefix))
        warnings.push_back({WarningKind::ImpossibleTin, QuotedValue(supplied) + " is neither a real SSN (" + why
                                                            + ") nor a real EIN (prefix " + std::string(prefix)
                                                            + " is not assigned)"});
}

int TwoDigitNumber(std::string_view text)
{
    // Expects at least two characters, both digits. The caller passes the two-digit group of a
    // nine-digit string.
    return (text[0] - '0') * 10 + (text[1] - '0');
}

} // namespace

std::string_view WarningName(WarningKind kind)
{
    switch (kind) {
    case WarningKind::MinusDropped: return "MinusDropped";
    case WarningKind::ExtraDecimals: return "ExtraDecimals";
    case WarningKind::AmountExponent: return "AmountExponent";
    case WarningKind::TwoDigitYear: return "TwoDigitYear";
    case WarningKind::YearFromClock: return "YearFromClock";
    case WarningKind::OptionalDateDropped: return "OptionalDateDropped";
    case WarningKind::OptionalYearDropped: return "OptionalYearDropped";
    case WarningKind::ImpossibleSsn: return "ImpossibleSsn";
    case WarningKind::UnassignedEinPrefix: return "UnassignedEinPrefix";
    case WarningKind::ImpossibleTin: return "ImpossibleTin";
    case WarningKind::DecimalCommaRemoved: return "DecimalCommaRemoved";
    case WarningKind::EmptyRecord: return "EmptyRecord";
    }
    // Reached only by a value outside the enum.
    return "Unknown";
}

DeclaredTin DeclaredTinOf(std::string_view tinTypeValue)
{
    // "ein" or "Ssn" match in any letter case; anything else, blank included, is Unknown.
    if (EqualsIgnoringCase(tinTypeValue, "EIN"))
        return DeclaredTin::Ein;
    if (EqualsIgnoringCase(tinTypeValue, "SSN"))
        return DeclaredTin::Ssn;
    return DeclaredTin::Unknown;
}

std::vector<ValueWarning> FindValueWarnings(char typeCode, std::string_view supplied, std::string_view stored,
                                            const RegionalSettings& settings, int currentYear, DeclaredTin tin)
{
    std::vector<ValueWarning> warnings;
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    // An unknown code gives an empty list.
    if (!info)
        return warnings;
    switch (info->warnings) {
    case WarningCheck::None:
        break;
    case WarningCheck::Amount:
        AddAmountWarnings(*info, supplied, stored, settings, warnings);
        break;
    case WarningCheck::DecimalComma:
        AddDecimalCommaWarning(typeCode, supplied, settings, warnings);
        break;
    case WarningCheck::Date:
        AddDateWarnings(info->rule == TypeRule::RequiredDate, supplied, stored, settings, currentYear, warnings);
        break;
    case WarningCheck::Year:
        AddYearWarnings(info->rule == TypeRule::RequiredYear, supplied, stored, warnings);
        break;
    case WarningCheck::Identifier:
        // Only the Tin rule allows the EIN forms; the Ssn rule's values are judged as SSNs only.
        AddIdentifierWarnings(info->rule == TypeRule::Tin, supplied, stored, tin, warnings);
        break;
    }
    return warnings;
}

std::optional<ValueWarning> FindEmptyRecordWarning(std::span<const std::string_view> valueLines)
{
    // A record with no value lines is not called empty.
    if (valueLines.empty())
        return std::nullopt;
    for (const std::string_view line : valueLines)
        if (!TrimControls(line).empty())
            return std::nullopt;
    return ValueWarning{WarningKind::EmptyRecord,
                        "every supplied field of this record is empty; it is imported with default values"};
}

std::string SsnImpossibility(std::string_view digits)
{
    if (!IsNineDigits(digits))
        return {};
    // Area is three digits, group two and serial four, as in AAA-GG-SSSS.
    const std::string_view area = digits.substr(0, 3), group = digits.substr(3, 2), serial = digits.substr(5, 4);
    if (area == "000" || area == "666")
        return "no SSN has the area number " + std::string(area);
    if (area[0] == '9') {
        const int g = TwoDigitNumber(group);
        // For example, group 70 in area 912 is an ITIN group and passes, while group 66 is outside
        // every range and returns a reason.
        const bool itinGroup = (g >= 50 && g <= 65) || (g >= 70 && g <= 88) || (g >= 90 && g <= 92) || g >= 94;
        if (!itinGroup)
            return "area numbers from 900 belong to ITINs, whose middle digits are 50-65, 70-88, 90-92 or 94-99, "
                   "not "
                   + std::string(group);
    }
    // Checked after the area rule, so "900000001" gets the ITIN reason rather than this one.
    if (group == "00")
        return "no SSN has the group number 00";
    if (serial == "0000")
        return "no SSN has the serial number 0000";
    return {};
}

} // namespace ov
