// Text primitives over single-byte texts; positions count from 1.
// None of them fails: every combination of arguments yields a text.
#pragma once

// The ASCII letter case helpers (UpperCaseAscii, EqualsIgnoringCase) come
// with the text primitives.
#include "checks/ascii.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// `n` copies of `ch`; empty when n <= 0.
[[nodiscard]] std::string RepeatChar(char ch, std::int32_t n);
// The first n characters of s; s unchanged when n exceeds its length; empty when n <= 0.
[[nodiscard]] std::string LeftPart(std::string_view s, std::int32_t n);
// The last n characters of s; s unchanged when n exceeds its length; empty when n <= 0.
[[nodiscard]] std::string RightPart(std::string_view s, std::int32_t n);
// n blanks when the stretch p..p+n-1 runs past the end of s; otherwise up to n
// characters from position p (a start below 1 counts as 1). Empty when n <= 0.
[[nodiscard]] std::string MidPart(std::string_view s, std::int32_t p, std::int32_t n);
// Exactly w characters: s right-aligned behind zeros, cut on the left when
// longer; empty when w <= 0.
[[nodiscard]] std::string ZeroPad(std::int32_t w, std::string_view s);

// s without leading and trailing characters of codes 0 to 32.
[[nodiscard]] std::string_view TrimControls(std::string_view s);

// How a text is shown where it may be long: `text` itself when it has at most
// `longest` bytes, otherwise its first `longest` bytes followed by "...". The
// cut backs off over up to three UTF-8 continuation bytes, so that a UTF-8
// text stays UTF-8.
[[nodiscard]] std::string CutForDisplay(std::string_view text, std::size_t longest);

} // namespace ov
