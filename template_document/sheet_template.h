// The sheet template: an empty CSV sheet whose header row is a form's field
// labels, for a person to fill in and turn into a data extract.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// The delimiter a spreadsheet expects where `decimalSeparator` is in use:
// ";" where amounts are written with a decimal comma, "," elsewhere.
// Never fails.
[[nodiscard]] char SheetTemplateDelimiter(char decimalSeparator);

// The delimiter a word names: ",", ";", "|", or a tab as "tab", "\\t" or
// itself; nullopt for any other word. Never fails.
[[nodiscard]] std::optional<char> DelimiterFromWord(std::string_view word);

// The CSV text of one header row of `labels`, separated by `delimiter` and
// ended by CR LF. A label holding the delimiter, a quote or a line break is
// quoted, its quotes doubled, so the sheet reads back to the same labels.
// Never fails but for lack of memory.
[[nodiscard]] std::string MakeSheetTemplate(const std::vector<std::string>& labels, char delimiter);

} // namespace ov
