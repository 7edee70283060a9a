/*
 * Turns the numbers stored in spreadsheet cells into text according to the cell's number format.
 * ClassifyNumberFormat sorts a format, given by built-in id or by custom code, into Date, Padded
 * or Plain. SerialDateText, PaddedNumberText and ShortestNumberText produce the text for those
 * kinds. All three read the cell text through ReadNumber, which rejects trailing characters and
 * non-finite values. Dates go through a days-since-1970 civil calendar, in either the 1900 or the
 * 1904 date system.
 */
#include "sheet/cell_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ov {

namespace {

// The format code without its quoted literals, escaped characters and
// bracketed parts, letters folded to lower case; only the first section
// (before ";") counts.
std::string FormatLetters(std::string_view code)
{
    std::string letters;
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracket) {
            bracket = c != ']';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is literal (or a width)
        } else if (c == ';') {
            break;
        } else {
            // Only ASCII capitals are folded, so "D", "Y" and "M" later count as date letters just
            // like their lower-case forms.
            letters += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return letters;
}

bool IsDateId(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

std::optional<double> ReadNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12abc" stops early and gives nullopt. A parsed "inf" or
    // "nan" fails the isfinite test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March so the leap day falls at its end. Worked example for
    // 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 gives 0.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

std::string DateText(long long y, unsigned m, unsigned d)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04lld", m, d, y);
    return buffer;
}

} // namespace

NumberFormatKind ClassifyNumberFormat(int id, std::string_view code)
{
    if (code.empty())
        return IsDateId(id) ? NumberFormatKind::Date : NumberFormatKind::Plain;
    const std::string letters = FormatLetters(code);
    // Any d, y or m outside quotes and brackets makes the format a date. A time format such as
    // "h:mm" also lands here.
    if (letters.find_first_of("dym") != std::string::npos)
        return NumberFormatKind::Date;
    // A padding format holds zeros and literal punctuation only. "0.00" has '.' and stays Plain,
    // while "000-00-0000" passes every test and, being longer than one character, is Padded.
    if (letters.find('0') == std::string::npos || letters.find_first_of("#?.,e%/") != std::string::npos)
        return NumberFormatKind::Plain;
    for (const char c : letters)
        if ((c >= '1' && c <= '9') || (c >= 'a' && c <= 'z'))
            return NumberFormatKind::Plain;
    return letters.size() > 1 ? NumberFormatKind::Padded : NumberFormatKind::Plain;
}

std::optional<std::string> ShortestNumberText(std::string_view text)
{
    const auto value = ReadNumber(text);
    if (!value)
        return std::nullopt;
    char buffer[400];
    // Negative zero is folded to 0.0 so that "-0" prints as "0". Fixed notation writes 1e20 out in
    // full, without an exponent.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value == 0 ? 0.0 : *value,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return std::nullopt;
    return std::string(buffer, end);
}

std::optional<std::string> SerialDateText(std::string_view text, bool system1904)
{
    const auto value = ReadNumber(text);
    // Negative serials are rejected. The upper cap still allows years past 9999, which the later y
    // checks reject.
    if (!value || *value < 0 || *value > 3000000)
        return std::nullopt;
    // The fraction, which is the time of day, is dropped: 44197.75 is read as day 44197.
    const auto serial = static_cast<long long>(std::floor(*value));
    if (system1904)
        return [&] {
            long long y = 0;
            unsigned m = 0, d = 0;
            // In the 1904 system serial 0 is 01/01/1904 and is accepted.
            CivilFromDays(DaysFromCivil(1904, 1, 1) + serial, y, m, d);
            return y > 9999 ? std::optional<std::string>() : DateText(y, m, d);
        }();
    // Serial 60 is 02/29/1900, a day the 1900 system keeps although the calendar lacks it. Serial
    // 0 has no date.
    if (serial == 60)
        return DateText(1900, 2, 29);
    if (serial == 0)
        return std::nullopt;
    long long y = 0;
    unsigned m = 0, d = 0;
    // Below 60 the count starts at 12/31/1899, so serial 1 gives 01/01/1900. From 61 on it starts
    // one day earlier, which absorbs the extra day: serial 61 gives 03/01/1900.
    CivilFromDays(DaysFromCivil(1899, 12, serial < 60 ? 31 : 30) + serial, y, m, d);
    if (y > 9999)
        return std::nullopt;
    return DateText(y, m, d);
}

namespace {

// The first section of a padding format with its literals resolved: '0'
// marks a digit place, '\x01' a literal zero.
std::string PaddingLayout(std::string_view code)
{
    std::string layout;
    bool quoted = false;
    // The scan stops at the first ';' outside quotes. Quote marks themselves are not copied.
    // Quoted or backslash-escaped zeros become '\x01' so they print as a literal 0 and not as a
    // digit place.
    for (std::size_t i = 0; i < code.size() && (quoted || code[i] != ';'); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\\' && i + 1 < code.size())
            layout += code[++i] == '0' ? '\x01' : code[i];
        else
            layout += quoted && c == '0' ? '\x01' : c;
    }
    return layout;
}

} // namespace

std::optional<std::string> PaddedNumberText(std::string_view text, std::string_view code)
{
    const auto value = ReadNumber(text);
    // Only non-negative whole numbers below 1e18 are accepted, which keeps the long long
    // conversion in range. "12.5" gives nullopt.
    if (!value || *value < 0 || *value != std::floor(*value) || *value >= 1e18)
        return std::nullopt;
    std::string digits = std::to_string(static_cast<long long>(*value));
    const std::string layout = PaddingLayout(code);
    const auto places = static_cast<std::size_t>(std::count(layout.begin(), layout.end(), '0'));
    if (digits.size() < places)
        digits.insert(0, places - digits.size(), '0');
    std::string out;
    // Worked example with layout "000-00-0000": 12345 is padded to "000012345" and prints
    // "000-01-2345". 12345678901 gives next=2, so "12" goes before the first place and the result
    // is "12345-67-8901".
    std::size_t next = digits.size() - places; // digits beyond the places stand before the first
    bool first = true;
    for (const char c : layout) {
        if (c != '0') {
            out += c == '\x01' ? '0' : c;
            continue;
        }
        if (first)
            out += digits.substr(0, next);
        first = false;
        out += digits[next++];
    }
    return out;
}

} // namespace ov
