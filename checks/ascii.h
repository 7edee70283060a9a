// ASCII character tests and letter case over single-byte text. Unlike
// <cctype> they do not depend on the locale and are defined for every char
// value; bytes above 127 are no letters, digits or punctuation and keep their
// case. None of them fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov {

// True for the digits 0 to 9.
[[nodiscard]] inline constexpr bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True for the letters a to z.
[[nodiscard]] inline constexpr bool IsAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// True for the letters A to Z and a to z.
[[nodiscard]] inline constexpr bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || IsAsciiLower(c);
}

// True for the printable characters other than blank, letters and digits
// (codes 33 to 126).
[[nodiscard]] inline constexpr bool IsAsciiPunctuation(char c)
{
    return c > ' ' && c < 127 && !IsAsciiLetter(c) && !IsAsciiDigit(c);
}

// True for the characters of codes 0 to 32: controls and the blank.
[[nodiscard]] inline constexpr bool IsControlOrBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// The value of a hexadecimal digit (0-9, A-F, a-f); -1 for any other character.
[[nodiscard]] inline constexpr int HexDigitValue(char c)
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// c with the letters a to z turned into A to Z.
[[nodiscard]] inline constexpr char ToUpperAscii(char c)
{
    return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// Turns the letters a to z of s into A to Z; nothing else changes.
inline void UpperCaseAsciiInPlace(std::string& s)
{
    for (char& c : s)
        c = ToUpperAscii(c);
}

// s with the letters a to z turned into A to Z; nothing else changes.
[[nodiscard]] inline std::string UpperCaseAscii(std::string_view s)
{
    std::string result(s);
    UpperCaseAsciiInPlace(result);
    return result;
}

// True when a and b are equal with the letters a-z and A-Z taken as the same.
[[nodiscard]] inline constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i]))
            return false;
    return true;
}

} // namespace ov
