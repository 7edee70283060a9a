// How an XLSX cell's number becomes the text the extract gets: by the number
// format of the cell's style.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov {

// What a number format makes of a number, as far as the extract cares.
enum class NumberFormatKind {
    Plain,  // written as the number
    Date,   // a date (a time of day is dropped)
    Padded, // digits padded with zeros to a width, with literal text between ("00000", "000-00-0000")
};

// The kind of the built-in format `id` (14 to 22, 27 to 36, 45 to 47, 50 to
// 58 are dates) or of the custom format `code` when it is not empty: a date
// when it holds d, y or m outside quotes and brackets, padded when it is
// zeros and literal text only. Never fails.
[[nodiscard]] NumberFormatKind ClassifyNumberFormat(int id, std::string_view code);

// The number in the shortest form that reads back to the same double,
// without exponent ("0.1", "1234567890123", "-2.5"); nullopt for a value
// that is not a finite number. `text` is the cell's value as the file holds it.
[[nodiscard]] std::optional<std::string> ShortestNumberText(std::string_view text);

// The serial day number `text` in the 1900 date system (where day 60 is the
// 29 February 1900 that never was) or the 1904 one, as MM/DD/YYYY; nullopt
// for a text that is not a number or a day outside the years 1900 to 9999.
[[nodiscard]] std::optional<std::string> SerialDateText(std::string_view text, bool system1904);

// A whole number of 0 or more written by a padding format `code`: its digits
// fill the zeros from the right, the missing ones as zeros, and the literal
// text between stays ("000-00-0000" and 12345678 give "012-34-5678"). Digits
// beyond the zeros stand before the first. nullopt when `text` is no whole
// number of 0 or more.
[[nodiscard]] std::optional<std::string> PaddedNumberText(std::string_view text, std::string_view code);

} // namespace ov
