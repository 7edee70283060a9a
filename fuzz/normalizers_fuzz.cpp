// Every normaliser over any bytes, under the default regional settings and
// under comma / point / day-month-year ones. Each result must stay within what
// its rule allows: only the named characters removed, a bounded length, a
// fixed set of words, and a date or number that reads back the same.
#include "checks/text_primitives.h"
#include "checks/value_checks.h"
#include "fuzz/fuzz_util.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

using ov::fuzz::Require;

namespace {

// A fixed current year keeps each input's expected date the same from run to run.
constexpr int kCurrentYear = 2022;

bool IsBlankText(std::string_view s)
{
    // Every byte at or below space counts as blank; the empty text is blank too, since all_of
    // holds when there are no bytes.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::string Without(std::string_view s, std::string_view unwanted)
{
    std::string out;
    for (char c : s) {
        if (unwanted.find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

bool IsAllDigitsOfLength(std::string_view s, std::size_t length)
{
    return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Currency "C" and "c" and the floating-point normaliser: the named characters
// go, a blank result becomes "0", nothing else changes; once is enough.
void CheckRemovingNormaliser(std::string_view input, std::string_view unwanted, void (*normalise)(std::string&),
                             const char* name)
{
    // The expected result is the input with every `unwanted` byte removed, or "0" when what
    // remains is blank. With "$+,", for example, "$1,200" must give "1200" and "$ ," must give
    // "0".
    std::string value(input);
    normalise(value);
    std::string expected = Without(input, unwanted);
    if (IsBlankText(expected))
        expected = "0";
    Require(value == expected, name, input, "gave \"" + ov::fuzz::Printable(value) + "\"");
    // Normalising the result again must leave it unchanged.
    std::string again = value;
    normalise(again);
    Require(again == value, name, input, "a second pass changed the value");
}

// Currency "c": what "C" gives, with minus signs removed but an exponent's
// (one right behind "E" or "e"), so that an amount "C" reads becomes its
// magnitude, never a multiple of it.
void CheckNeverNegativeCurrency(std::string_view input)
{
    // The 'C' result is the reference: the 'c' result must equal it once minus signs are ignored,
    // and may keep a minus only right after E or e.
    std::string signedValue(input);
    ov::NormalizeCurrency(signedValue, 'C');
    std::string value(input);
    ov::NormalizeCurrency(value, 'c');
    std::string expected = Without(signedValue, "-");
    if (IsBlankText(expected))
        expected = "0";
    Require(Without(value, "-") == expected, "NormalizeCurrency c differs from C by minus signs only", input,
            "gave \"" + ov::fuzz::Printable(value) + "\"");
    for (std::size_t i = 0; i < value.size(); ++i)
        Require(value[i] != '-' || (i > 0 && (value[i - 1] == 'E' || value[i - 1] == 'e')),
                "NormalizeCurrency c keeps only an exponent's minus", input,
                "gave \"" + ov::fuzz::Printable(value) + "\"");
    std::string again = value;
    ov::NormalizeCurrency(again, 'c');
    Require(again == value, "NormalizeCurrency c: a second pass changes nothing", input);
    const ov::RegionalSettings us{};
    const auto amount = ov::ReadCurrency(signedValue, us);
    // The minimum int64 is skipped because its negation does not fit. For any other amount a read
    // from the 'C' text, the 'c' text must read as the absolute value of a.
    if (amount && *amount != std::numeric_limits<std::int64_t>::min())
        Require(ov::ReadCurrency(value, us) == (*amount < 0 ? -*amount : *amount),
                "NormalizeCurrency c turns an amount into its magnitude", input,
                "gave \"" + ov::fuzz::Printable(value) + "\"");
}

void CheckWholeNumber(std::string_view input, const ov::RegionalSettings& settings)
{
    std::string value(input);
    ov::NormalizeWholeNumber(value, settings);
    // The unchanged case is the input without plus signs and commas, or "0" if that is blank; for
    // example, "+1,234" gives "1234".
    std::string stripped = Without(input, "+,");
    if (IsBlankText(stripped))
        stripped = "0";
    // Any other result must be the plain decimal form of an integer that equals, as a double, what
    // ReadDecimal reads from the stripped text.
    if (value != stripped) {
        // Rewritten: only ever as the plain decimal integer that the text reads as.
        const auto integer = ov::ReadInteger(value);
        const auto number = ov::ReadDecimal(stripped, settings);
        Require(integer && value == std::to_string(*integer) && number &&
                    static_cast<double>(*number) == static_cast<double>(*integer),
                "NormalizeWholeNumber rewrites only a whole number, as that number", input,
                "gave \"" + ov::fuzz::Printable(value) + "\"");
    }
    // A result may outgrow the stripped text only up to 11 characters.
    Require(value.size() <= std::max<std::size_t>(stripped.size(), 11),
            "NormalizeWholeNumber grows a value to 11 characters at most", input);
    std::string again = value;
    ov::NormalizeWholeNumber(again, settings);
    Require(again == value, "NormalizeWholeNumber: a second pass changes nothing", input);
}

void CheckIdentifiers(std::string_view input)
{
    std::string ssn(input);
    ov::NormalizeSsn(ssn);
    // The SSN is either kept or cut from 11 characters to 9: "123-45-6789" gives "123" + "45" +
    // "6789". Which two characters are dropped is not checked.
    Require(ssn == input || (input.size() == 11 && ssn.size() == 9 &&
                             ssn == std::string(input.substr(0, 3)) + std::string(input.substr(4, 2)) +
                                        std::string(input.substr(7, 4))),
            "NormalizeSsn only drops characters 4 and 7 of 11", input);

    std::string tin(input);
    // Seeded with a non-empty word, so the last branch proves NormalizeTin clears the type when it
    // assigns none.
    std::string tinType = "stale";
    ov::NormalizeTin(tin, tinType);
    // Each type word allows one shape. N/A is only for an empty input. EIN is a 10-character input
    // minus its third character ("12-3456789" gives "123456789"). SSN is 11 characters made 9.
    if (tinType == "N/A")
        Require(input.empty() && tin.empty(), "NormalizeTin: N/A only for an empty TIN", input);
    else if (tinType == "EIN")
        Require(input.size() == 10 && tin == std::string(input.substr(0, 2)) + std::string(input.substr(3)),
                "NormalizeTin: EIN only for 10 characters, the third dropped", input);
    else if (tinType == "SSN")
        Require(input.size() == 11 && tin.size() == 9, "NormalizeTin: SSN only for 11 characters made 9", input);
    else
        Require(tinType.empty() && tin == input && !input.empty(),
                "NormalizeTin: any other value is kept and its type left empty", input, "type " + tinType);

    std::string tinTypeValue(input);
    ov::NormalizeTinType(tinTypeValue);
    // Accepts any of the three words, or the input untouched.
    Require(tinTypeValue == input || tinTypeValue == "N/A" || tinTypeValue == "EIN" || tinTypeValue == "SSN",
            "NormalizeTinType gives a word or keeps the value", input);
}

void CheckYear(std::string_view input)
{
    std::string value(input);
    ov::NormalizeYear(value);
    // An emptied value needs no further check.
    if (value.empty())
        return;
    Require(input.size() == 2 || input.size() == 4, "NormalizeYear keeps only 2- or 4-character values", input);
    const auto read = ov::ReadInteger(input);
    Require(read.has_value(), "NormalizeYear keeps only values ReadInteger reads", input);
    // A negative reading, such as "-5", must stay as written.
    if (*read < 0) {
        Require(value == input, "NormalizeYear keeps a negative year as written", input);
        return;
    }
    const auto year = ov::ReadInteger(value);
    // A kept non-negative year must be plain decimal from 100 to 9999 and equal the reading, or
    // the reading plus 2000 or 1900. For example, "0050" reads 50, which is under 100, so it can
    // only become 1950 or 2050.
    Require(year && value == std::to_string(*year) && *year >= 100 && *year <= 9999 &&
                (*year == *read || *year == *read + 2000 || *year == *read + 1900),
            "NormalizeYear writes a year of 100 to 9999 in plain decimal", input,
            "gave \"" + ov::fuzz::Printable(value) + "\"");
}

void CheckDate(std::string_view input, const ov::RegionalSettings& settings)
{
    std::string value(input);
    ov::NormalizeDate(value, settings, kCurrentYear);
    // A value written with the regional separator is read as it stands.
    const auto read = ov::ReadShortDate(input, settings, kCurrentYear);
    // Any date the regional reading accepts must not be emptied.
    Require(!read || !value.empty(), "NormalizeDate keeps every date that the regional reading reads", input);
    if (value.empty())
        return;
    Require(IsAllDigitsOfLength(value, 8), "NormalizeDate gives 8 digits or nothing", input,
            "gave \"" + ov::fuzz::Printable(value) + "\"");
    // The result is laid out as month, day and four-digit year: "03152021" is month 3, day 15,
    // year 2021.
    const std::string mm = value.substr(0, 2);
    const std::string dd = value.substr(2, 2);
    const std::string yyyy = value.substr(4, 4);
    Require(!read || (read->month == std::stoi(mm) && read->day == std::stoi(dd) && read->year == std::stoi(yyyy)),
            "NormalizeDate gives the date that the regional reading reads", input,
            "gave \"" + ov::fuzz::Printable(value) + "\"");
    const char s = settings.dateSeparator;
    std::string written;
    std::string digitsOnly;
    // The result is rewritten in the regional order, once with the regional separator and once as
    // bare digits. Under day-month-year, "03152021" becomes 15, separator, 03, separator, 2021,
    // and also "15032021".
    switch (settings.dateOrder) {
    case ov::DateOrder::MonthDayYear:
        written = mm + s + dd + s + yyyy;
        digitsOnly = mm + dd + yyyy;
        break;
    case ov::DateOrder::DayMonthYear:
        written = dd + s + mm + s + yyyy;
        digitsOnly = dd + mm + yyyy;
        break;
    case ov::DateOrder::YearMonthDay:
        written = yyyy + s + mm + s + dd;
        digitsOnly = yyyy + mm + dd;
        break;
    }
    // The separated form must read as the same date.
    const auto date = ov::ReadShortDate(written, settings, kCurrentYear);
    Require(date && date->month == std::stoi(mm) && date->day == std::stoi(dd) && date->year == std::stoi(yyyy),
            "the 8 digits of NormalizeDate read back as the same date", input, written);
    // Under month-day-year this is a second pass over the result.
    std::string again = digitsOnly;
    // The bare digits in regional order must normalise to the same result; under year-month-day,
    // "20210315" must give "03152021".
    ov::NormalizeDate(again, settings, kCurrentYear);
    Require(again == value, "the date written without separators in the regional order reads the same", input,
            digitsOnly + " gave \"" + again + "\"");
}

void CheckIndicator(std::string_view input)
{
    std::string value(input);
    ov::NormalizeIndicator(value);
    // X and the empty value are the two mapped results and need no more checks.
    if (value.empty() || value == "X")
        return;
    // Any other result must be the input upper-cased, at the same length.
    Require(value == ov::UpperCaseAscii(input) && value.size() == input.size(),
            "NormalizeIndicator gives X, nothing, or the value upper-cased", input);
    // None of the known words may come through unmapped.
    for (const char* word : {"NULL", "0", "N", "F", "FALSE", "NO", "1", "Y", "T", "TRUE", "YES"})
        Require(value != word, "NormalizeIndicator maps every word it knows", input);
}

// Fixes the type code to 'C' so the call fits the one-argument function pointer that
// CheckRemovingNormaliser takes.
void NormaliseCurrencyC(std::string& value)
{
    ov::NormalizeCurrency(value, 'C');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = ov::fuzz::AsText(data, size);
    // Both the 'C' currency normaliser and NormalizeFloat are held to removing exactly $, + and
    // commas.
    CheckRemovingNormaliser(input, "$+,", NormaliseCurrencyC, "NormalizeCurrency C removes $ + , only");
    CheckNeverNegativeCurrency(input);
    CheckRemovingNormaliser(input, "$+,", ov::NormalizeFloat, "NormalizeFloat removes $ + , only");
    CheckIdentifiers(input);
    CheckYear(input);
    CheckIndicator(input);
    const ov::RegionalSettings us{};
    const ov::RegionalSettings german{',', '.', ov::DateOrder::DayMonthYear};
    const ov::RegionalSettings iso{'.', '-', ov::DateOrder::YearMonthDay};
    // Only the whole-number and date checks take regional settings, so only they run under each of
    // the three sets; the other checks run once.
    for (const auto* settings : {&us, &german, &iso}) {
        CheckWholeNumber(input, *settings);
        CheckDate(input, *settings);
    }
    return 0;
}
