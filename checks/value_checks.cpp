#include "checks/value_checks.h"

#include "checks/ascii.h"
#include "checks/text_primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ov {

namespace {

// A set of characters as a table indexed by character code: one lookup per
// character instead of a search through the set.
using CharSet = std::array<bool, 256>;

constexpr CharSet MakeCharSet(std::string_view chars)
{
    CharSet set{};
    for (const char c : chars)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

constexpr CharSet kSignsAndSeparators = MakeCharSet("$+,");
constexpr CharSet kPlusAndSeparator = MakeCharSet("+,");

// Removes every character of `unwanted`, in one pass; a value without any is
// left untouched.
void RemoveChars(std::string& value, const CharSet& unwanted)
{
    std::erase_if(value, [&unwanted](char c) { return unwanted[static_cast<unsigned char>(c)]; });
}

// Removes every "-" but one right behind "E" or "e": that one is an
// exponent's sign ("1.5e-2"), and dropping it would multiply the amount.
void RemoveMinusSigns(std::string& value)
{
    std::size_t kept = 0;
    for (const char c : value) {
        if (c == '-' && !(kept > 0 && (value[kept - 1] == 'E' || value[kept - 1] == 'e')))
            continue;
        value[kept++] = c;
    }
    value.resize(kept);
}

// A value that holds nothing but characters of codes 0 to 32 becomes "0".
void ZeroWhenBlank(std::string& value)
{
    if (TrimControls(value).empty())
        value = "0";
}

// A text that follows the decimal number grammar, taken apart. Its value is
// the integer formed by integerDigits and fractionDigits run together, times
// ten to the power (exponent - number of fraction digits).
struct DecimalText {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::int32_t exponent = 0;
};

// A reading position in a text, for the number readings below.
class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    void SkipBlanks()
    {
        while (i_ < text_.size() && text_[i_] == ' ')
            ++i_;
    }
    // Takes the next character when it is one of `chars`.
    std::optional<char> TakeOneOf(std::string_view chars)
    {
        if (i_ >= text_.size() || chars.find(text_[i_]) == std::string_view::npos)
            return std::nullopt;
        return text_[i_++];
    }
    // Takes "0x" or "0X".
    bool TakeZeroX()
    {
        if (i_ + 1 >= text_.size() || text_[i_] != '0' || (text_[i_ + 1] != 'x' && text_[i_ + 1] != 'X'))
            return false;
        i_ += 2;
        return true;
    }
    std::string_view TakeDigits()
    {
        const std::size_t start = i_;
        while (i_ < text_.size() && IsAsciiDigit(text_[i_]))
            ++i_;
        return text_.substr(start, i_ - start);
    }
    // The next character's value as a digit of `base` (10 or 16), or -1.
    [[nodiscard]] int DigitValue(int base) const
    {
        if (i_ >= text_.size())
            return -1;
        if (base == 16)
            return HexDigitValue(text_[i_]);
        return IsAsciiDigit(text_[i_]) ? text_[i_] - '0' : -1;
    }
    void Skip() { ++i_; }
    [[nodiscard]] bool AtEnd() const { return i_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

// An exponent's optional sign and digits. Digits are taken only while the
// exponent is below 500, so it stays below 5000 and a longer run of digits
// is left over for the caller to fail on.
std::int32_t TakeExponent(TextCursor& cursor)
{
    const bool negative = cursor.TakeOneOf("+-") == '-';
    std::int32_t exponent = 0;
    for (int digit = cursor.DigitValue(10); digit >= 0 && exponent < 500; digit = cursor.DigitValue(10)) {
        exponent = exponent * 10 + digit;
        cursor.Skip();
    }
    return negative ? -exponent : exponent;
}

// Blanks, an optional sign, digits, an optional separator with digits (at
// least one character of these two), an optional exponent, blanks.
std::optional<DecimalText> ParseDecimalText(std::string_view text, char separator)
{
    TextCursor cursor(text);
    cursor.SkipBlanks();
    DecimalText result;
    result.negative = cursor.TakeOneOf("+-") == '-';
    result.integerDigits = cursor.TakeDigits();
    bool taken = !result.integerDigits.empty();
    if (cursor.TakeOneOf(std::string_view(&separator, 1))) {
        taken = true;
        result.fractionDigits = cursor.TakeDigits();
    }
    if (!taken)
        return std::nullopt;
    if (cursor.TakeOneOf("Ee"))
        result.exponent = TakeExponent(cursor);
    cursor.SkipBlanks();
    if (!cursor.AtEnd())
        return std::nullopt;
    return result;
}

// The digits of base 10 or 16 up to the end of the text, while the number
// stays at most `largest`; nullopt when there are none, the number grows
// past `largest`, or something else follows.
std::optional<std::uint64_t> TakeNumberToEnd(TextCursor& cursor, int base, std::uint64_t largest)
{
    std::uint64_t number = 0;
    bool any = false;
    for (int digit = cursor.DigitValue(base); digit >= 0; digit = cursor.DigitValue(base)) {
        number = number * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (number > largest)
            return std::nullopt;
        any = true;
        cursor.Skip();
    }
    if (!any || !cursor.AtEnd())
        return std::nullopt;
    return number;
}

// The integer and fraction digits of a DecimalText seen as one run of digits.
class DigitRun {
public:
    explicit DigitRun(const DecimalText& text) : head_(text.integerDigits), tail_(text.fractionDigits) {}
    [[nodiscard]] std::size_t size() const { return head_.size() + tail_.size(); }
    char operator[](std::size_t i) const { return i < head_.size() ? head_[i] : tail_[i - head_.size()]; }
    [[nodiscard]] std::size_t FirstNonZero() const
    {
        std::size_t i = 0;
        while (i < size() && (*this)[i] == '0')
            ++i;
        return i;
    }

private:
    std::string_view head_;
    std::string_view tail_;
};

// The text is "<digits>e<power>": ASCII digits, "e" and a sign, and no
// decimal point, the one thing of the locale that strtold reads, so no locale
// can change its value and none need be set. (std::from_chars for long double
// rounds through double with MinGW, and fails on subnormals.)
long double StrToLongDouble(const std::string& text)
{
    char* end = nullptr;
    return std::strtold(text.c_str(), &end);
}

// Beyond this many significant digits only whether more non-zero digits follow
// matters: every value that rounding to 64-bit-mantissa extended precision can
// land on or halfway between has at most about 11,520 significant digits (the
// halfway points between the smallest subnormals, odd multiples of 2^-16446).
// Cutting a longer digit run there and putting a single 1 behind it keeps the
// number strictly between the same two such values, so it rounds the same.
constexpr std::size_t kSignificantDigitsKept = 12000;
static_assert(std::numeric_limits<long double>::digits <= 64,
              "kSignificantDigitsKept covers mantissas of up to 64 bits");

bool IsLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year))
        return 29;
    return kDays[month - 1];
}

// A number inside a short date and how many digit characters it was written with.
struct DateNumber {
    int value = 0;
    std::size_t width = 0;
};

void SkipBlanks(std::string_view text, std::size_t& i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
}

// Blanks, then digits, each taken only while the number is below 1000 (so the
// number never exceeds 9999); at least one digit.
std::optional<DateNumber> ScanDateNumber(std::string_view text, std::size_t& i)
{
    SkipBlanks(text, i);
    DateNumber number;
    const std::size_t start = i;
    while (i < text.size() && IsAsciiDigit(text[i]) && number.value < 1000) {
        number.value = number.value * 10 + (text[i] - '0');
        ++i;
    }
    number.width = i - start;
    if (number.width == 0)
        return std::nullopt;
    return number;
}

// Blanks, then `ch`; true (and `ch` taken) when it is there.
bool ScanDateChar(std::string_view text, std::size_t& i, char ch)
{
    SkipBlanks(text, i);
    if (i < text.size() && text[i] == ch) {
        ++i;
        return true;
    }
    return false;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

DateOrder DateOrderFromFormat(std::string_view shortDateFormat)
{
    for (char c : shortDateFormat) {
        switch (c) {
        case 'D':
        case 'd':
            return DateOrder::DayMonthYear;
        case 'M':
        case 'm':
            return DateOrder::MonthDayYear;
        case 'Y':
        case 'y':
        case 'E':
        case 'e':
            return DateOrder::YearMonthDay;
        default:
            break;
        }
    }
    return DateOrder::MonthDayYear;
}

// --- Amounts and numbers ---------------------------------------------------

void NormalizeCurrency(std::string& value, char typeCode)
{
    RemoveChars(value, kSignsAndSeparators);
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    if (info && info->rule == TypeRule::NonNegativeCurrency)
        RemoveMinusSigns(value);
    ZeroWhenBlank(value);
}

void NormalizeWholeNumber(std::string& value, const RegionalSettings& settings)
{
    RemoveChars(value, kPlusAndSeparator);
    ZeroWhenBlank(value);
    const auto number = ReadDecimal(value, settings);
    if (!number)
        return;
    const double whole = static_cast<double>(*number);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0) || whole != std::trunc(whole))
        return;
    // The cast also turns a negative zero into "0".
    value = std::to_string(static_cast<std::int64_t>(whole));
}

void NormalizeFloat(std::string& value)
{
    RemoveChars(value, kSignsAndSeparators);
    ZeroWhenBlank(value);
}

std::optional<std::int32_t> ReadInteger(std::string_view text)
{
    TextCursor cursor(text);
    cursor.SkipBlanks();
    const bool negative = cursor.TakeOneOf("+-") == '-';
    if (cursor.TakeOneOf("$xX") || cursor.TakeZeroX()) {
        const auto bits = TakeNumberToEnd(cursor, 16, 0xFFFFFFFFu);
        if (!bits)
            return std::nullopt;
        // The 32-bit pattern is the number; a minus sign negates it modulo 2^32.
        auto pattern = static_cast<std::uint32_t>(*bits);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }
    const auto magnitude = TakeNumberToEnd(cursor, 10, 2147483648ULL);
    if (!magnitude)
        return std::nullopt;
    const std::int64_t number = negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
    if (number > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

// The significant digits (at most kSignificantDigitsKept of them, and a 1
// behind them when more were cut) and the power of ten that scales them are
// written as "<digits>e<power>" and converted by strtold, which rounds that
// exact decimal value correctly to nearest. Values far outside the format's
// range are settled before, so the text stays short whatever the input.
std::optional<long double> ReadDecimal(std::string_view text, const RegionalSettings& settings)
{
    const auto parsed = ParseDecimalText(text, settings.decimalSeparator);
    if (!parsed)
        return std::nullopt;
    const long double zero = parsed->negative ? -0.0L : 0.0L;
    const DigitRun digits(*parsed);
    const std::size_t first = digits.FirstNonZero();
    if (first == digits.size())
        return zero;
    std::size_t end = digits.size();
    while (digits[end - 1] == '0')
        --end;
    const std::size_t count = end - first;
    std::int64_t power = static_cast<std::int64_t>(parsed->exponent) -
                         static_cast<std::int64_t>(parsed->fractionDigits.size()) +
                         static_cast<std::int64_t>(digits.size() - end);
    // The value lies in [10^(magnitude - 1), 10^magnitude).
    const std::int64_t magnitude = power + static_cast<std::int64_t>(count);
    if (magnitude - 1 > std::numeric_limits<long double>::max_exponent10 + 1)
        return std::nullopt;
    if (magnitude < std::numeric_limits<long double>::min_exponent10 - 64)
        return zero;

    std::string canonical;
    const std::size_t kept = std::min(count, kSignificantDigitsKept);
    canonical.reserve(kept + 24);
    for (std::size_t k = 0; k < kept; ++k)
        canonical += digits[first + k];
    if (kept < count) {
        // The cut digits end in a non-zero one (trailing zeros were set aside).
        canonical += '1';
        power += static_cast<std::int64_t>(count - kept) - 1;
    }
    canonical += 'e';
    canonical += std::to_string(power);
    const long double magnitudeValue = StrToLongDouble(canonical);
    if (std::isinf(magnitudeValue))
        return std::nullopt;
    return parsed->negative ? -magnitudeValue : magnitudeValue;
}

// A plain amount has at most 14 + 1 + 4 characters, so the digits can be
// taken into an unsigned 64-bit amount (below 10^19) and checked afterwards:
// the loop has one test per character and a single exit.
std::optional<std::int64_t> ReadPlainAmount(std::string_view text, char separator)
{
    const std::size_t size = text.size();
    if (size == 0 || size > 19)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::uint64_t amount = 0;
    std::size_t i = 0;
    for (unsigned digit; i < size && (digit = p[i] - unsigned{'0'}) < 10; ++i)
        amount = amount * 10 + digit;
    if (i == 0 || i > 14)
        return std::nullopt;
    std::size_t fractionDigits = 0;
    if (i < size) {
        fractionDigits = size - i - 1;
        if (text[i] != separator || fractionDigits > 4)
            return std::nullopt;
        for (++i; i < size; ++i) {
            const unsigned digit = p[i] - unsigned{'0'};
            if (digit >= 10)
                return std::nullopt;
            amount = amount * 10 + digit;
        }
    }
    static constexpr std::uint64_t kScale[5] = {10000, 1000, 100, 10, 1};
    return static_cast<std::int64_t>(amount * kScale[fractionDigits]);
}

// Digit arithmetic on the text: the amount in ten-thousandths is the digit run
// shifted by (exponent - fraction digits + 4) places; its integer part has at
// most 19 digits and fits an unsigned 64-bit integer, and the dropped digits
// decide the rounding (above half up, below half down, an exact half to even).
std::optional<std::int64_t> ReadCurrency(std::string_view text, const RegionalSettings& settings)
{
    if (const auto amount = ReadPlainAmount(text, settings.decimalSeparator))
        return amount;
    const auto parsed = ParseDecimalText(text, settings.decimalSeparator);
    if (!parsed)
        return std::nullopt;
    const DigitRun digits(*parsed);
    const std::size_t first = digits.FirstNonZero();
    if (first == digits.size())
        return 0;
    const auto count = static_cast<std::int64_t>(digits.size() - first);
    const std::int64_t shift = static_cast<std::int64_t>(parsed->exponent) -
                               static_cast<std::int64_t>(parsed->fractionDigits.size()) + 4;
    // Digits before the point of the scaled amount, positions past the run being zeros.
    const std::int64_t wholeDigits = count + shift;
    if (wholeDigits > 19)
        return std::nullopt;
    auto digitAt = [&](std::int64_t k) {
        return k < count ? digits[first + static_cast<std::size_t>(k)] - '0' : 0;
    };
    std::uint64_t whole = 0;
    for (std::int64_t k = 0; k < wholeDigits; ++k)
        whole = whole * 10 + static_cast<std::uint64_t>(digitAt(k));
    // With wholeDigits < 0 the amount is below 0.1 and rounds down.
    int roundingDigit = 0;
    bool moreAfter = false;
    if (wholeDigits >= 0 && wholeDigits < count) {
        roundingDigit = digitAt(wholeDigits);
        for (std::int64_t k = wholeDigits + 1; k < count && !moreAfter; ++k)
            moreAfter = digitAt(k) != 0;
    }
    if (roundingDigit > 5 || (roundingDigit == 5 && (moreAfter || whole % 2 == 1)))
        ++whole;
    constexpr std::uint64_t kMostNegative = 9223372036854775808ULL;
    if (parsed->negative) {
        if (whole > kMostNegative)
            return std::nullopt;
        if (whole == kMostNegative)
            return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(whole);
    }
    if (whole > kMostNegative - 1)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

namespace {

// Rewrites `value` by the normaliser of an amount's or a number's type code;
// true when that type's reading accepts the result. False for other codes.
bool AcceptedAsAmount(char typeCode, std::string& value, const RegionalSettings& settings)
{
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    if (!info)
        return false;
    switch (info->rule) {
    case TypeRule::Currency:
    case TypeRule::NonNegativeCurrency:
        NormalizeCurrency(value, typeCode);
        return ReadCurrency(value, settings).has_value();
    case TypeRule::WholeNumber:
        NormalizeWholeNumber(value, settings);
        return ReadInteger(value).has_value();
    case TypeRule::Float:
        NormalizeFloat(value);
        return ReadDecimal(value, settings).has_value();
    case TypeRule::Keep:
    case TypeRule::UpperCase:
    case TypeRule::Indicator:
    case TypeRule::RequiredDate:
    case TypeRule::OptionalDate:
    case TypeRule::RequiredYear:
    case TypeRule::OptionalYear:
    case TypeRule::Ssn:
    case TypeRule::Tin:
    case TypeRule::TinType:
    case TypeRule::DeliveryPoint:
    case TypeRule::WagerCode:
    case TypeRule::EventCode:
        return false;
    }
    return false;
}

} // namespace

std::optional<std::size_t> FirstStrayByte(char typeCode, std::string_view supplied, const RegionalSettings& settings)
{
    std::string value(supplied);
    if (AcceptedAsAmount(typeCode, value, settings) || !FindTypeCode(typeCode))
        return std::nullopt;
    const TypeRule rule = FindTypeCode(typeCode)->rule;
    if (rule != TypeRule::Currency && rule != TypeRule::NonNegativeCurrency && rule != TypeRule::WholeNumber
        && rule != TypeRule::Float)
        return std::nullopt;
    static constexpr std::string_view kAmountBytes = "0123456789 \t$+-,.()eE";
    for (std::size_t i = 0; i < supplied.size(); ++i)
        if (kAmountBytes.find(supplied[i]) == std::string_view::npos && supplied[i] != settings.decimalSeparator)
            return i;
    return std::nullopt;
}

std::string DecimalSeparatorRemovedAsThousands(std::string_view supplied, char typeCode,
                                               const RegionalSettings& settings)
{
    if (settings.decimalSeparator != ',')
        return {};
    // A "," with no digit behind it ("1234,") loses no fraction digit.
    bool fractionLost = false;
    for (std::size_t i = 0; i + 1 < supplied.size() && !fractionLost; ++i)
        fractionLost = supplied[i] == ',' && IsAsciiDigit(supplied[i + 1]);
    if (!fractionLost)
        return {};
    std::string read(supplied);
    if (!AcceptedAsAmount(typeCode, read, settings))
        return {};
    std::string written(supplied);
    written[written.rfind(',')] = '.';
    return "\"" + std::string(supplied) + "\" read as " + std::string(TrimControls(read)) +
           ": \",\" is this machine's decimal separator but is removed as a thousands separator; write " + written +
           " or set the decimal separator";
}

// --- Taxpayer identifiers -------------------------------------------------

namespace {

// XXX-XX-XXXX with non-digits at positions 4 and 7: the separators go. An
// identifier with a digit there is no such form and is kept for rejection.
bool IsSsnForm(std::string_view value)
{
    return value.size() == 11 && !IsAsciiDigit(value[3]) && !IsAsciiDigit(value[6]);
}

// XX-XXXXXXX with a non-digit at position 3.
bool IsEinForm(std::string_view value)
{
    return value.size() == 10 && !IsAsciiDigit(value[2]);
}

std::string WithoutSsnSeparators(std::string_view value)
{
    return LeftPart(value, 3) + MidPart(value, 5, 2) + RightPart(value, 4);
}

} // namespace

void NormalizeSsn(std::string& value)
{
    if (IsSsnForm(value))
        value = WithoutSsnSeparators(value);
}

void NormalizeTin(std::string& value, std::string& tinType)
{
    tinType.clear();
    if (value.empty()) {
        tinType = "N/A";
    } else if (IsEinForm(value)) {
        value = LeftPart(value, 2) + RightPart(value, 7);
        tinType = "EIN";
    } else if (IsSsnForm(value)) {
        value = WithoutSsnSeparators(value);
        tinType = "SSN";
    }
}

void NormalizeTinType(std::string& value)
{
    if (value.empty())
        value = "N/A";
    else if (value == "1")
        value = "EIN";
    else if (value == "2")
        value = "SSN";
}

bool IsAllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

// --- Years and dates -------------------------------------------------------

void NormalizeYear(std::string& value)
{
    if (value.size() != 2 && value.size() != 4) {
        value.clear();
        return;
    }
    const auto number = ReadInteger(value);
    if (!number) {
        value.clear();
        return;
    }
    std::int32_t year = *number;
    if (year < 0)
        return;
    if (year < 50)
        year += 2000;
    if (year < 100)
        year += 1900;
    value = std::to_string(year);
}

void NormalizeDate(std::string& value, const RegionalSettings& settings, int currentYear)
{
    if (value.empty())
        return;
    const std::string separator(1, settings.dateSeparator);
    if (value.find(separator) == std::string::npos) {
        // Written without separators (MMDDYY, DDMMYYYY, YYMMDD...): cut at
        // fixed places by the regional order, unexamined. Year first, the
        // zeros put in front would make up a year ("1231" as 2000, "2021231"
        // as 202), so such lengths are no date.
        if (settings.dateOrder == DateOrder::YearMonthDay && (value.size() < 5 || value.size() == 7)) {
            value.clear();
            return;
        }
        value = ZeroPad(value.size() > 6 ? 8 : 6, value);
        const std::int32_t yearWidth = value.size() == 6 ? 2 : 4;
        if (settings.dateOrder == DateOrder::YearMonthDay)
            value = LeftPart(value, yearWidth) + separator + MidPart(value, yearWidth + 1, 2) + separator +
                    RightPart(value, 2);
        else
            value = LeftPart(value, 2) + separator + MidPart(value, 3, 2) + separator + RightPart(value, yearWidth);
    }
    const auto date = ReadShortDate(value, settings, currentYear);
    if (!date) {
        value.clear();
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%04d", date->month, date->day, date->year);
    value = text;
}

std::optional<CalendarDate> ReadShortDate(std::string_view text, const RegionalSettings& settings,
                                          int currentYear)
{
    const char separator = settings.dateSeparator;
    std::size_t i = 0;
    const auto n1 = ScanDateNumber(text, i);
    if (!n1 || !ScanDateChar(text, i, separator))
        return std::nullopt;
    const auto n2 = ScanDateNumber(text, i);
    if (!n2)
        return std::nullopt;

    std::int64_t year = currentYear;
    int month = 0;
    int day = 0;
    if (ScanDateChar(text, i, separator)) {
        const auto n3 = ScanDateNumber(text, i);
        if (!n3)
            return std::nullopt;
        DateNumber yearNumber;
        switch (settings.dateOrder) {
        case DateOrder::MonthDayYear:
            month = n1->value, day = n2->value, yearNumber = *n3;
            break;
        case DateOrder::DayMonthYear:
            day = n1->value, month = n2->value, yearNumber = *n3;
            break;
        case DateOrder::YearMonthDay:
            yearNumber = *n1, month = n2->value, day = n3->value;
            break;
        }
        year = yearNumber.value;
        if (yearNumber.width <= 2) {
            // The century that puts the year within the 100 years that start
            // 50 years before the current one.
            const std::int64_t base = static_cast<std::int64_t>(currentYear) - 50;
            year += FloorDiv(base, 100) * 100;
            if (year < base)
                year += 100;
        }
    } else if (settings.dateOrder == DateOrder::DayMonthYear) {
        day = n1->value, month = n2->value;
    } else {
        month = n1->value, day = n2->value;
    }

    ScanDateChar(text, i, separator);
    SkipBlanks(text, i);
    if (i != text.size())
        return std::nullopt;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return CalendarDate{static_cast<int>(year), month, day};
}

// --- Indicators -------------------------------------------------------------

std::optional<bool> ReadIndicatorWord(std::string_view text)
{
    const auto among = [text](const auto& words) {
        return std::any_of(words.begin(), words.end(), [text](std::string_view word) {
            return EqualsIgnoringCase(word, text);
        });
    };
    if (among(kTickedIndicatorWords))
        return true;
    if (among(kUntickedIndicatorWords))
        return false;
    return std::nullopt;
}

void NormalizeIndicator(std::string& value)
{
    UpperCaseAsciiInPlace(value);
    if (const std::optional<bool> ticked = ReadIndicatorWord(value))
        value = *ticked ? "X" : "";
}

} // namespace ov
