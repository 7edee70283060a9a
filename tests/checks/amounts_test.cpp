/*
 * Table-driven tests of the amount and number readers: currency normalising, the warning for a
 * decimal comma stripped as a thousands separator, integer, decimal and currency parsing, and
 * finding the first byte an amount cannot hold. Each table case runs under SCOPED_TRACE, so a
 * failure names its input, cut to a readable length where inputs run to thousands of bytes.
 * Currency amounts are checked as int64 ten-thousandths, so 1.5 is 15000. The decimal tests expect
 * a long double with a 64-bit mantissa, whose LDBL_MAX and LDBL_TRUE_MIN appear as expected
 * values.
 */
#include "checks/value_checks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// As the cases show, default settings read '.' as the decimal separator, while kComma reads ','.
const ov::RegionalSettings kDot{};
const ov::RegionalSettings kComma{',', '.', ov::DateOrder::DayMonthYear};

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
// The limits of an int64 count of ten-thousandths; kMaxAmount stands for 922337203685477.5807.
constexpr std::int64_t kMaxAmount = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinAmount = std::numeric_limits<std::int64_t>::min();

TEST(Amounts, NeverNegativeAmountLosesItsMinusSignsButNotItsExponentSign)
{
    // Small amounts printed with %g carry a negative exponent; only a minus
    // right behind "E" or "e" (once "$", "+" and "," are gone) is the exponent's.
    struct Case {
        std::string supplied;
        std::string normalised;
        // nullopt where ReadCurrency rejects the normalised text.
        std::optional<std::int64_t> tenThousandths;
    } cases[] = {
        {"1.5e-2", "1.5e-2", 150},
        {"2E-1", "2E-1", 2000},
        {"-1.5e-2", "1.5e-2", 150},
        {"1.5e-2-", "1.5e-2", 150},
        {"$1,000e-3", "1000e-3", 10000},
        {"1e$-2", "1e-2", 100},
        {"1e--2", "1e-2", 100},
        {"-e-", "e-", std::nullopt},
        {"1.5e+2", "1.5e2", 1500000},
        {"5-", "5", 50000},
        {"-100.00", "100.00", 1000000},
        {"--", "0", 0},
    };
    // For example, "-1.5e-2" loses its leading minus and reads as 0.015, which is 150
    // ten-thousandths, while "1.5e+2" loses its plus and reads as 150, which is 1500000.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.supplied << "\"");
        std::string value = c.supplied;
        ov::NormalizeCurrency(value, 'c');
        EXPECT_EQ(value, c.normalised);
        EXPECT_EQ(ov::ReadCurrency(value, kDot), c.tenThousandths);
    }
}

TEST(Amounts, DecimalCommaRemovedAsThousandsSeparatorIsWarnedOf)
{
    struct Case {
        char type;
        std::string supplied;
        ov::RegionalSettings settings;
        std::string warning;
    } cases[] = {
        {'C', "1234,56", kComma,
         "\"1234,56\" read as 123456: \",\" is this machine's decimal separator but is removed as a thousands "
         "separator; write 1234.56 or set the decimal separator"},
        {'c', "-1,5", kComma,
         "\"-1,5\" read as 15: \",\" is this machine's decimal separator but is removed as a thousands separator; "
         "write -1.5 or set the decimal separator"},
        {'#', "$ 1,234,5", kComma,
         "\"$ 1,234,5\" read as 12345: \",\" is this machine's decimal separator but is removed as a thousands "
         "separator; write $ 1,234.5 or set the decimal separator"},
        {'w', "1,5e3", kComma,
         "\"1,5e3\" read as 15000: \",\" is this machine's decimal separator but is removed as a thousands "
         "separator; write 1.5e3 or set the decimal separator"},
        {'C', ",5", kComma,
         "\",5\" read as 5: \",\" is this machine's decimal separator but is removed as a thousands separator; "
         "write .5 or set the decimal separator"},
        // "," is no decimal separator here.
        {'C', "1234,56", kDot, ""},
        {'w', "1,000", kDot, ""},
        // No "," with a digit behind it: no fraction digit lost.
        {'C', "1234,", kComma, ""},
        {'C', "1234.56", kComma, ""},
        {'C', "$,+", kComma, ""},
        // Rejected by the reading: the rejection says enough.
        {'C', "1,234.50", kComma, ""},
        {'w', "1,5", kComma, "\"1,5\" read as 15: \",\" is this machine's decimal separator but is removed as a "
                             "thousands separator; write 1.5 or set the decimal separator"},
        {'w', "1,25.5", kComma, ""},
        // Not an amount: no normaliser removes its ",".
        {'D', "31,12,2021", kComma, ""},
        {'$', "1,5", kComma, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " \"" << c.supplied << "\" separator "
                                        << c.settings.decimalSeparator);
        // An empty string means no warning. For "1234,56" under kComma, stripping ',' gives
        // 123456, and the warning suggests the same text with '.' where ',' stood.
        EXPECT_EQ(ov::DecimalSeparatorRemovedAsThousands(c.supplied, c.type, c.settings), c.warning);
    }
}

TEST(ReadInteger, DecimalHexadecimalSignsLimitsAndBlanks)
{
    // Hexadecimal after $, x or 0x wraps as a 32-bit two's-complement value: $FFFFFFFF is -1, its
    // negation is 1, and -$80000000 stays at the minimum. Leading blanks are accepted, but
    // trailing blanks and tabs are not, and leading zeros never cause an overflow.
    struct Case {
        std::string text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"000000000000000000000123", 123},
        {"2147483647", kMaxInt},
        {"-2147483648", kMinInt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$FF", 255},
        {"$ff", 255},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"+x10", 16},
        {"$7FFFFFFF", kMaxInt},
        {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1},
        {"$80000000", kMinInt},
        {"-$80000000", kMinInt},
        {"$00000000000000FF", 255},
        {"$100000000", std::nullopt},
        {"$FFFFFFFFFFFFFFFFF", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-x", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"- 5", std::nullopt},
        {"+-5", std::nullopt},
        {"\t5", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"$G", std::nullopt},
        {"$-5", std::nullopt},
        {"0x0x1", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\"");
        EXPECT_EQ(ov::ReadInteger(c.text), c.expected);
    }
}

// Builds the long runs of zeros that force the readers to look past thousands of digits.
std::string Repeat(char ch, std::size_t n)
{
    return std::string(n, ch);
}

TEST(ReadDecimal, GrammarRoundingOverflowAndUnderflow)
{
    // 2^64 + 1 lies exactly halfway between two neighbours of the 64-bit
    // mantissa; the tie goes to the even one, anything above it goes up.
    const long double twoTo64 = 18446744073709551616.0L;
    struct Case {
        std::string text;
        // At 2^64 the spacing between neighbouring values is 2, so twoTo64 + 2 is the next value
        // up. A single 1 after 13000 zeros still lifts the tie, so no trailing digit may be
        // dropped, while all zeros keep the tie at the even value. An empty exponent, as in 1e or
        // 1e+, counts as zero, and an exponent of -5000 is rejected although -4999 underflows to
        // 0.
        std::optional<long double> expected;
    } cases[] = {
        {"1.5", 1.5L},
        {"-2.25", -2.25L},
        {".5", 0.5L},
        {"5.", 5.0L},
        {".", 0.0L},
        {"-.", 0.0L},
        {"+3", 3.0L},
        {"  1.5  ", 1.5L},
        {"1e3", 1000.0L},
        {"1E+3", 1000.0L},
        {"1.5e-3", 1.5e-3L},
        {"0.1", 0.1L},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
        {"123456789012345678901234567890", 123456789012345678901234567890.0L},
        {"18446744073709551617", twoTo64},
        {"18446744073709551617.000000000000000000001", twoTo64 + 2},
        {"18446744073709551617." + Repeat('0', 13000) + "1", twoTo64 + 2},
        {"18446744073709551617." + Repeat('0', 13000), twoTo64},
        {"1e", 1.0L},
        {"1e+", 1.0L},
        {"2E-", 2.0L},
        {"1e00000000003", 1000.0L},
        {"1e499", 1e499L},
        {"1e500", 1e500L},
        {"1e4932", 1e4932L},
        {"1.18973149535723176502e4932", LDBL_MAX},
        {"-1e4932", -1e4932L},
        {"0.0001e4936", 1e4932L},
        {"1e4933", std::nullopt},
        {"-1e4933", std::nullopt},
        {"1.2e4932", std::nullopt},
        {"1e4999", std::nullopt},
        {"1e5000", std::nullopt},
        {"1e-4951", 0.0L},
        {"3.6452e-4951", LDBL_TRUE_MIN},
        {"3.3621031431120935063e-4932", LDBL_MIN},
        {"1e-4999", 0.0L},
        {"1e-5000", std::nullopt},
        {"0." + Repeat('0', 5000) + "1", 0.0L},
        {"1 e3", std::nullopt},
        {"1e 3", std::nullopt},
        {"1 000", std::nullopt},
        {"1,000", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"e5", std::nullopt},
        {".e5", 0.0L},
        {"- 1", std::nullopt},
        {"1\t", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text.substr(0, 60) << "\"");
        const auto read = ov::ReadDecimal(c.text, kDot);
        // ASSERT ends the test at the first case whose acceptance differs, before either empty
        // optional could be dereferenced.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.expected);
        }
    }
}

TEST(ReadDecimal, NegativeZeroKeepsItsSign)
{
    // == would treat -0.0 and 0.0 as equal, so the sign bit is checked on its own.
    const auto read = ov::ReadDecimal("-0.0", kDot);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(std::signbit(*read));
}

TEST(ReadDecimal, FollowsTheRegionalSeparator)
{
    struct Case {
        std::string text;
        std::optional<long double> expected;
    } cases[] = {
        {"1,5", 1.5L},
        {",5", 0.5L},
        {",", 0.0L},
        {"-1,25e2", -125.0L},
        {"1.5", std::nullopt},
        {"1,000,0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\"");
        // Under kComma, '.' is no separator at all, so 1.5 is rejected and not read as 15.
        EXPECT_EQ(ov::ReadDecimal(c.text, kComma), c.expected);
    }
}

// The desktop program runs with the user's locale set for the whole process
// (Qt sets it); the reading must give the same number under any of them.
TEST(ReadDecimal, TheProcessLocaleChangesNothing)
{
    // Copied into a string because the pointer that setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* set = nullptr;
    // Tries a POSIX-style locale name first, then a Windows-style one; the first that the C
    // library accepts stays set.
    for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"})
        if ((set = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    ASSERT_NE(set, nullptr) << "no locale with a decimal comma";
    // Confirms that the C library now uses a decimal comma, so any reading that goes through
    // locale-dependent conversion would give different numbers below.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const long double twoTo64 = 18446744073709551616.0L;
    struct Case {
        std::string text;
        const ov::RegionalSettings& settings;
        long double expected;
    } cases[] = {
        {"0.1", kDot, 0.1L},
        {"3.14159265358979323846264338327950288", kDot, 3.14159265358979323846264338327950288L},
        {"18446744073709551617.000000000000000000001", kDot, twoTo64 + 2},
        {"1,5e-3", kComma, 1.5e-3L},
        {"3.6452e-4951", kDot, LDBL_TRUE_MIN},
        {"1.18973149535723176502e4932", kDot, LDBL_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ov::ReadDecimal(c.text, c.settings), c.expected);
    }
    // Restores the locale found on entry, so the tests that follow run under it.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ReadCurrency, RoundsTheExactDecimalValueHalfToEven)
{
    // Values are ten-thousandths, rounded half to even on the exact decimal: 0.00015 is 1.5 units
    // and rounds to 2, 0.00025 is 2.5 and also rounds to 2, and 0.000050001 lies above the half
    // and gives 1.
    struct Case {
        std::string text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.00025", 2},
        {"0.00035", 4},
        {"-0.00005", 0},
        {"-0.00015", -2},
        {"0.000050001", 1},
        {"0.00004999999999", 0},
        {"0.00005" + Repeat('0', 20000) + "1", 1},
        {"0.00001", 0},
        {"0.000001", 0},
        {"1", 10000},
        {"1.5", 15000},
        {"-1.5", -15000},
        {"12.34567", 123457},
        {"12.34565", 123456},
        {"1234.50", 12345000},
        {" 100", 1000000},
        {"100 ", 1000000},
        {".", 0},
        {"-0", 0},
        {"00000000000000000000000000001", 10000},
        {"1.00000000000000000000000000000000000000001", 10000},
        {"0.1e1", 10000},
        {"1e3", 10000000},
        {"1E-4", 1},
        {"5e-5", 0},
        {"15e-5", 2},
        {"1e", 10000},
        {"1e14", 1000000000000000000},
        {"1e15", std::nullopt},
        {"9.3e14", std::nullopt},
        {"1e499", std::nullopt},
        {"1e-499", 0},
        {"922337203685477.5807", kMaxAmount},
        {"922337203685477.58074999", kMaxAmount},
        {"922337203685477.58075", std::nullopt},
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.5808", kMinAmount},
        {"-922337203685477.58085", kMinAmount},
        {"-922337203685477.580850001", std::nullopt},
        {"-922337203685477.5809", std::nullopt},
        {"9223372036854775807e-4", kMaxAmount},
        // 14 integer digits and a fifth fraction digit: past the one-pass reading.
        {"99999999999999.99999", 1000000000000000000},
        {"92233730268547.92233", 922337302685479223},
        {"99999999999999999999", std::nullopt},
        {"1,5", std::nullopt},
        {"$5", std::nullopt},
        {"(100.00)", std::nullopt},
        {"5-", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 000", std::nullopt},
    };
    // At the top of the range, 922337203685477.58075 is a tie whose even neighbour ...5808 lies
    // past kMaxAmount, so it is rejected. At the bottom, -...58085 ties between -...5808 and
    // -...5809, and the even one is kMinAmount. 1e14 gives 10^18, which fits, and 1e15 gives
    // 10^19, which does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text.substr(0, 60) << "\"");
        EXPECT_EQ(ov::ReadCurrency(c.text, kDot), c.expected);
    }
}

TEST(ReadCurrency, FollowsTheRegionalSeparator)
{
    // With a decimal comma, ",00015" is 1.5 ten-thousandths and rounds to 2, just as it does with
    // the dot.
    EXPECT_EQ(ov::ReadCurrency("1,5", kComma), 15000);
    EXPECT_EQ(ov::ReadCurrency(",00015", kComma), 2);
    EXPECT_EQ(ov::ReadCurrency("1.5", kComma), std::nullopt);
}

} // namespace

// FirstStrayByte returns the zero-based index of the first byte that no amount of the given type
// could hold: the letter O at index 2 in 12O.00, and the X at index 1500 after 1500 nines, so long
// inputs are scanned to their end.
TEST(Amounts, TheFirstStrayByteOfARejectedAmount)
{
    const ov::RegionalSettings point{'.', '/', ov::DateOrder::MonthDayYear};
    struct Case {
        char type;
        std::string supplied;
        ov::RegionalSettings settings;
        std::optional<std::size_t> stray;
    } cases[] = {
        {'C', "12O.00", point, 2},
        {'c', std::string(1500, '9') + "X", point, 1500},
        {'w', "1x5", point, 1},
        {'#', "1.5q", point, 3},
        {'C', "1.234,56", kComma, std::nullopt}, // accepted
        {'C', "12.00", point, std::nullopt},      // accepted
        {'C', "1X2Y", point, 1},                  // the first of two
        {'C', "1..2", point, std::nullopt},       // every byte could be an amount's
        {'D', "13/45/2021", point, std::nullopt}, // not an amount's rule
        {'$', "abc", point, std::nullopt},        // a rule that rejects nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + c.supplied.substr(0, 40));
        EXPECT_EQ(ov::FirstStrayByte(c.type, c.supplied, c.settings), c.stray);
    }
}
