// The words the record rules write ("X", "N/A", "EIN", "SSN", "0" and the
// empty word), used by the record builder and its amount reading.
#pragma once

#include "extract/records/internal/comma_text.h"

#include <string_view>

namespace ov::padded_words {

// The words the rules write, one after another, with the comma text's padding
// behind the last.
alignas(16) inline constexpr char kWordBytes[16 + kCommaValuePadding] = "XN/AEINSSN0";
inline constexpr std::string_view kWordX(kWordBytes, 1);
inline constexpr std::string_view kWordNA(kWordBytes + 1, 3);
inline constexpr std::string_view kWordEIN(kWordBytes + 4, 3);
inline constexpr std::string_view kWordSSN(kWordBytes + 7, 3);
inline constexpr std::string_view kWordZero(kWordBytes + 10, 1);
inline constexpr std::string_view kWordEmpty = kWordZero.substr(1);

} // namespace ov::padded_words
