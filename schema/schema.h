// Form schema: the catalogue of form titles, each form's ordered field
// descriptors, and the type codes with their hints, defaults and rules.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// The reporting year the module is built for; stands in captions, messages,
// the import file prefix and the registry key.
inline constexpr std::string_view kReportingYear = "2021";

inline constexpr int kFormNameCount = 38;
// Form index of the first title offered in the form combo; combo item i is
// form index i + kFirstOfferedForm.
inline constexpr int kFirstOfferedForm = 3;
inline constexpr int kOfferedFormCount = kFormNameCount - kFirstOfferedForm;

// The 38 form titles; a title's position is its form index.
extern const std::array<std::string_view, kFormNameCount> FormNames;

// Appends the field descriptors of form `formIndex` (2 to 37) to `list`, in
// field order. Indexes without a list (0, 1, 38 to 255) append nothing.
// Never fails.
void GetFormFields(unsigned char formIndex, std::vector<std::string>& list);

// Returns the form index whose title equals `title` exactly (letter case
// significant), or -1 when no title matches.
[[nodiscard]] int FindFormIndex(std::string_view title);

// A field descriptor split apart: character 1 is the type code, the rest the label.
struct FieldDescriptor {
    char typeCode;
    std::string_view label;
};
// Splits a descriptor of two or more characters; a shorter text gives code
// '\0' and an empty label.
[[nodiscard]] FieldDescriptor SplitDescriptor(std::string_view descriptor);

// What the verification does with a supplied value of a type code. Codes
// that share a rule are checked and rewritten alike.
enum class TypeRule {
    Keep,                // "$", "o", "h", "p": stored unchanged
    UpperCase,           // "O"
    Currency,            // "C": NormalizeCurrency, then ReadCurrency must succeed
    NonNegativeCurrency, // "c": as Currency, and the minus signs are dropped
    WholeNumber,         // "w": NormalizeWholeNumber, then ReadInteger must succeed
    Float,               // "#": NormalizeFloat, then ReadDecimal must succeed
    Indicator,           // "I": NormalizeIndicator, result "X" or empty
    RequiredDate,        // "D"
    OptionalDate,        // "d", "b"
    RequiredYear,        // "Y"
    OptionalYear,        // "y"
    Ssn,                 // "n"
    Tin,                 // "N"
    TinType,             // "T"
    DeliveryPoint,       // "u"
    WagerCode,           // "g"
    EventCode,           // "E": no check; stored trimmed and unchanged
};

// Which warnings an accepted value of a type code can carry.
enum class WarningCheck {
    None,         // never warns
    Amount,       // a minus dropped, an exponent or a third decimal kept, a decimal "," removed
    DecimalComma, // a decimal "," removed
    Date,         // a year completed or taken from the clock, an optional date dropped
    Year,         // a year completed, an optional year dropped
    Identifier,   // an SSN or EIN that cannot be real
};

// The shortcut the record builder's Fast reading may take before the rule.
enum class FastReading {
    None,                // always the rule
    AsSupplied,          // stored trimmed and unchanged
    CommonAmount,        // digits, the decimal separator and signs, read in one pass
    WithoutLowerCase,    // stored as supplied when it holds no letter a to z
    IndicatorWord,       // a word of the indicator, or nothing
    SsnDigits,           // nine digits, or the XXX-XX-XXXX form
    DeliveryPointDigits, // one or two digits
};

struct TypeCodeInfo {
    char code;
    std::string_view name; // what reports print beside the code ("currency", "SSN or EIN")
    std::string_view hint;
    std::string_view defaultValue;
    TypeRule rule;
    std::string_view errorFragment; // empty when the rule never rejects
    // What a valid value looks like, as explanations of a rejected one say;
    // the amount, number and date rules add examples in the regional
    // settings, and the indicator rule names its words. Empty when the rule
    // never rejects.
    std::string_view expected;
    WarningCheck warnings;
    FastReading fastReading;
};

// The 21 type codes.
inline constexpr std::array<TypeCodeInfo, 21> TypeCodes = {{
    {'$', "text", "STRING DATA - No special formatting required", "", TypeRule::Keep, "", "",
     WarningCheck::None, FastReading::AsSupplied},
    {'C', "signed currency", "CURRENCY - Negative amounts reflect losses", "0.00", TypeRule::Currency,
     "to an invalid currency value ", "an amount", WarningCheck::Amount, FastReading::CommonAmount},
    {'c', "currency", "CURRENCY - Cannot be negative", "0.00", TypeRule::NonNegativeCurrency,
     "to an invalid currency value ", "an amount (a minus sign is dropped)", WarningCheck::Amount,
     FastReading::CommonAmount},
    {'w', "whole number", "WHOLE NUMBER (no decimals, no negative signs)", "0", TypeRule::WholeNumber,
     "to an invalid whole number value ", "a whole number such as 1234 or 1,234", WarningCheck::DecimalComma,
     FastReading::None},
    {'#', "number", "FLOATING POINT NUMBER (can contain a decimal)", "0.00", TypeRule::Float,
     "to an invalid floating point value ", "a number", WarningCheck::DecimalComma, FastReading::None},
    {'I', "indicator", "INDICATOR: { Y, YES, T, TRUE, 1 }=TRUE, { N, NO, F, FALSE, 0 }=FALSE", "",
     TypeRule::Indicator, "to an invalid indicator value ", "", WarningCheck::None, FastReading::IndicatorWord},
    {'D', "required date", "DATE - Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "",
     TypeRule::RequiredDate, "to an invalid (required) date ", "a date", WarningCheck::Date, FastReading::None},
    {'d', "date", "DATE - Not Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "",
     TypeRule::OptionalDate, "", "", WarningCheck::Date, FastReading::None},
    {'b', "date of birth", "Date of Birth - (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "",
     TypeRule::OptionalDate, "", "", WarningCheck::Date, FastReading::None},
    {'Y', "required year", "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Required", "", TypeRule::RequiredYear,
     "to an invalid (required) year ", "a year of four or two digits such as 2021 or 21", WarningCheck::Year,
     FastReading::None},
    {'y', "year", "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Not Required", "", TypeRule::OptionalYear, "", "",
     WarningCheck::Year, FastReading::None},
    {'n', "SSN", "SOCIAL SECURITY NUMBER - Enter as 9 digits or XXX-XX-XXXX", "", TypeRule::Ssn,
     "to an invalid SSN ", "an SSN of 9 digits such as 123456789 or 123-45-6789, or nothing",
     WarningCheck::Identifier, FastReading::SsnDigits},
    {'N', "SSN or EIN", "TAXPAYER ID NUMBER - Enter as 9 digits, XX-XXXXXX, or XXX-XX-XXXX", "", TypeRule::Tin,
     "to an invalid TIN ",
     "9 digits such as 123456789, an EIN such as 12-3456789 or an SSN such as 123-45-6789, or nothing",
     WarningCheck::Identifier, FastReading::None},
    {'T', "TIN type",
     "TIN TYPE: { 1, EIN }=Employer ID, { 2, SSN }=Social Security, { Blank, N/A }=Not available", "N/A",
     TypeRule::TinType, "", "", WarningCheck::None, FastReading::None},
    {'u', "delivery point", "USPS DELIVERY POINT - Enter as 2 digits (00-99)", "", TypeRule::DeliveryPoint,
     "to an invalid USPS Delivery Point ", "a number from 0 to 99 such as 07, or nothing", WarningCheck::None,
     FastReading::DeliveryPointDigits},
    {'O', "origin code", "REQUIRED - Origin of Health Coverage Code (A-G)", "", TypeRule::UpperCase, "", "",
     WarningCheck::None, FastReading::WithoutLowerCase},
    {'o', "offer code", "Offer of Coverage Code (1A - 1S)", "", TypeRule::Keep, "", "", WarningCheck::None,
     FastReading::AsSupplied},
    {'h', "safe harbor code", "Sec 4980H Safe Harbor Code (2A - 2I)", "", TypeRule::Keep, "", "",
     WarningCheck::None, FastReading::AsSupplied},
    {'p', "plan start month", "2-digit month (01-12), or 00 = No Plan", "", TypeRule::Keep, "", "",
     WarningCheck::None, FastReading::AsSupplied},
    {'g', "wager code", "1=Horses, 2=Dogs, 3=Jai-alai, 4=Lottery, 5=Keno, 6=Bingo, 7=Slots, 8=Poker, 9=Other",
     "", TypeRule::WagerCode, "to an invalid code ", "one digit from 1 to 9", WarningCheck::None,
     FastReading::None},
    {'E', "event code", "Identifiable Event Code -- Refer to Instructions for Form 1099-C", "",
     TypeRule::EventCode, "", "", WarningCheck::None, FastReading::AsSupplied},
}};

namespace detail {
// Per character code: 1 + the code's row in TypeCodes, or 0 when no row has it.
inline constexpr std::array<unsigned char, 256> kTypeCodeRows = [] {
    std::array<unsigned char, 256> rows{};
    for (std::size_t i = 0; i < TypeCodes.size(); ++i)
        rows[static_cast<unsigned char>(TypeCodes[i].code)] = static_cast<unsigned char>(i + 1);
    return rows;
}();
} // namespace detail

// Looks up a type code case-sensitively, in one table read; returns nullptr
// for an unknown code.
[[nodiscard]] constexpr const TypeCodeInfo* FindTypeCode(char code)
{
    const unsigned row = detail::kTypeCodeRows[static_cast<unsigned char>(code)];
    return row == 0 ? nullptr : &TypeCodes[row - 1];
}

// True when the values of `code` are numbers written with the regional
// decimal separator: the amount, whole-number and number rules. False for
// any other code.
[[nodiscard]] constexpr bool IsNumberCode(char code)
{
    const TypeCodeInfo* type = FindTypeCode(code);
    return type
           && (type->rule == TypeRule::Currency || type->rule == TypeRule::NonNegativeCurrency
               || type->rule == TypeRule::WholeNumber || type->rule == TypeRule::Float);
}

// True when the values of `code` are dates, required or not. False for any
// other code.
[[nodiscard]] constexpr bool IsDateCode(char code)
{
    const TypeCodeInfo* type = FindTypeCode(code);
    return type && (type->rule == TypeRule::RequiredDate || type->rule == TypeRule::OptionalDate);
}

// True when the values of `code` are taxpayer identifiers (an SSN, or an
// SSN or EIN). False for any other code.
[[nodiscard]] constexpr bool IsIdentifierCode(char code)
{
    const TypeCodeInfo* type = FindTypeCode(code);
    return type && (type->rule == TypeRule::Ssn || type->rule == TypeRule::Tin);
}

// The hint text of a type code, or empty for an unknown code.
[[nodiscard]] std::string_view TypeHint(char code);

// The short name of a type code that reports print beside it ("currency",
// "SSN or EIN"), or empty for an unknown code.
[[nodiscard]] std::string_view TypeName(char code);

// The default value of a field of that type code when not supplied
// (empty for an unknown code).
[[nodiscard]] std::string_view TypeDefault(char code);

} // namespace ov
