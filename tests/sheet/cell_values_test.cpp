/*
 * Checks the helpers that turn a stored cell value into text. ClassifyNumberFormat decides from a
 * format id and code whether a number is plain, a date or zero-padded, and ShortestNumberText,
 * SerialDateText and PaddedNumberText produce the text for those kinds. The three text helpers
 * return an optional; the cases write "" for none and compare through value_or("").
 */
#include "sheet/cell_values.h"

#include <gtest/gtest.h>

namespace {

using ov::NumberFormatKind;

TEST(NumberFormats, KindByIdAndCode)
{
    struct Case {
        int id;
        const char* code;
        NumberFormatKind kind;
    };
    // Ids 14 and 22 are dates with no code needed, and custom id 164 is classified by its code.
    // Zeros alone with literal separators, escaped or quoted, are padded. A single "0", decimals,
    // grouping, exponents and colour tags stay plain. Day, month or year letters make a date even
    // behind a locale tag, but not inside quotes as in "\"day\"0".
    const Case cases[] = {
        {0, "", NumberFormatKind::Plain},       {14, "", NumberFormatKind::Date},
        {22, "", NumberFormatKind::Date},       {2, "", NumberFormatKind::Plain},
        {164, "00000", NumberFormatKind::Padded}, {164, "000-00-0000", NumberFormatKind::Padded},
        {164, "00000\\-0000", NumberFormatKind::Padded}, {164, "0.00", NumberFormatKind::Plain},
        {164, "#,##0", NumberFormatKind::Plain}, {164, "0", NumberFormatKind::Plain},
        {164, "dd/mm/yyyy", NumberFormatKind::Date}, {164, "[$-409]mmmm d, yyyy", NumberFormatKind::Date},
        {164, "\"day\"0", NumberFormatKind::Plain}, {164, "General", NumberFormatKind::Plain},
        {164, "0.00E+00", NumberFormatKind::Plain}, {164, "[Red]0.00", NumberFormatKind::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.code);
        EXPECT_EQ(ov::ClassifyNumberFormat(c.id, c.code), c.kind);
    }
}

TEST(NumberText, ShortestThatReadsBackWithoutExponent)
{
    struct Case {
        const char* stored;
        const char* expected; // "" for none
    };
    // Exponent forms are written out in full: "1E+21" becomes 22 digits and "1.5E-3" becomes
    // "0.0015". "-0" loses its sign, and text that is not a finite number gives none.
    const Case cases[] = {
        {"50000.1", "50000.1"}, {"0.30000000000000004", "0.30000000000000004"}, {"1E+21", "1000000000000000000000"},
        {"1.5E-3", "0.0015"}, {"-2.5", "-2.5"}, {"-0", "0"}, {"100", "100"}, {"1234.5600000000002", "1234.5600000000002"},
        {"abc", ""}, {"", ""}, {"inf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto text = ov::ShortestNumberText(c.stored);
        EXPECT_EQ(text.value_or(""), c.expected);
    }
}

TEST(SerialDates, BothSystems)
{
    struct Case {
        const char* serial;
        bool system1904;
        const char* expected; // "" for none
    };
    // Serials 59, 60 and 61 are three consecutive days in the 1900 system, and a fraction of a day
    // is dropped. In the 1904 system serial 0 is the first day, so the same day has a serial 1462
    // lower (44561 against 43099). Serial 0, negatives and anything past 2958465 give none in the
    // 1900 system.
    const Case cases[] = {
        {"1", false, "01/01/1900"},   {"59", false, "02/28/1900"}, {"60", false, "02/29/1900"},
        {"61", false, "03/01/1900"},  {"44561", false, "12/31/2021"}, {"44561.75", false, "12/31/2021"},
        {"2958465", false, "12/31/9999"}, {"2958466", false, ""}, {"0", false, ""}, {"-1", false, ""},
        {"0", true, "01/01/1904"},    {"43099", true, "12/31/2021"}, {"x", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + (c.system1904 ? " 1904" : " 1900"));
        EXPECT_EQ(ov::SerialDateText(c.serial, c.system1904).value_or(""), c.expected);
    }
}

TEST(PaddedNumbers, ZerosFilledFromTheRight)
{
    struct Case {
        const char* stored;
        const char* code;
        const char* expected; // "" for none
    };
    // The digits fill the pattern's zeros from the right, and spare zeros become leading zeros:
    // "12345678" has 8 digits for 9 zeros, so it reads "012-34-5678". More digits than zeros come
    // back as they are, and a fraction or a minus sign gives none.
    const Case cases[] = {
        {"2134", "00000", "02134"},           {"12345678", "000-00-0000", "012-34-5678"},
        {"123456789", "000-00-0000", "123-45-6789"}, {"21341234", "00000\\-0000", "02134-1234"},
        {"1234567", "00000", "1234567"},      {"0", "00000", "00000"},
        {"12.5", "00000", ""},                {"-5", "00000", ""},
        {"21341234", "00000\"-\"0000", "02134-1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.code);
        EXPECT_EQ(ov::PaddedNumberText(c.stored, c.code).value_or(""), c.expected);
    }
}

} // namespace
