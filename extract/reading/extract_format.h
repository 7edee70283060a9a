// The tokens of the data extract layout, for what writes an extract's layout
// (the template document) and what reads it (the verification).
//
//   line 1  kFormPrefix and the form title
//   line 2  kKeyPrefix, the field count in kKeyCountDigits decimal digits with
//           leading zeros, and one flag per field of the form
//   then    a line kBeginDataLine, the values, a line kEndDataLine
//
// The prefixes and markers are matched with letter case ignored.
#pragma once

#include <cstddef>
#include <string_view>

namespace ov {

inline constexpr std::string_view kFormPrefix = "FORM ";
inline constexpr std::string_view kKeyPrefix = "KEY ";
inline constexpr std::size_t kKeyCountDigits = 3;
inline constexpr std::string_view kBeginDataLine = "{BEGIN DATA}";
inline constexpr std::string_view kEndDataLine = "{END DATA}";

// The KEY flag of a field that the extract supplies; any other flag means
// the field is not supplied.
inline constexpr char kSuppliedFlag = '1';
// The flag the template writes for a field that is not supplied.
inline constexpr char kNotSuppliedFlag = '0';

} // namespace ov
