// The explanation lines of layout problems: each function takes the facts
// the reading found and returns one line that says what is wrong and what
// is expected, for the problem report beside the box's own message. None
// fails; texts quoted from the extract are cut for display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// Line 1 or 2 does not begin with its keyword ("FORM " or "KEY "). `line` is
// the line as read (empty when `lineExists` is false): a UTF-8 byte-order
// mark, a leading blank or control character, or a missing line is named.
std::string SegmentNotFoundDetail(std::uint64_t lineNumber, std::string_view keyword, std::string_view line,
                                  bool lineExists);

// Line 1's title, as read after "FORM ", names no offered form: a leading
// blank, a title that is listed but not offered, or the nearest offered title.
std::string FormUnknownDetail(std::string_view titleAsRead);

// Line 2, trimmed, is shorter than "KEY " and a three-digit count.
std::string BadKeyDetail(std::string_view trimmedKeyLine);

// The KEY's count, as written in characters 5 to 7, does not match the flags
// behind it.
std::string KeyChecksumDetail(std::string_view countAsWritten, std::string_view flags);

// The KEY carries `flagCount` flags but the form has `formFieldCount` fields;
// names the offered forms that have `flagCount` fields, if any.
std::string KeyFormChecksumDetail(std::string_view formName, std::size_t flagCount, std::size_t formFieldCount);

// True when `line` is not the marker but would be without a UTF-8 byte-order
// mark and leading or trailing characters of codes 0 to 32 (letter case
// ignored): the line the user most likely meant as the marker.
bool IsNearMissMarker(std::string_view line, std::string_view marker);

// No line is the marker ("{BEGIN DATA}" or "{END DATA}"). `expectedLine` is
// where it belongs (line 3 for the start marker, the line after the last for
// the end marker); `nearMissLine` (0 when none) and `nearMissText` a line that
// IsNearMissMarker accepted.
std::string MarkerNotFoundDetail(std::string_view marker, std::uint64_t expectedLine, std::uint64_t nearMissLine,
                                 std::string_view nearMissText);

// The first end marker stands on `endLine`, before the start marker on `beginLine`.
std::string EndBeforeBeginDetail(std::uint64_t endLine, std::uint64_t beginLine);

// No flag of the KEY is "1".
std::string NoFieldsSelectedDetail(std::string_view flags);

// The data block's `linesInBlock` lines, starting at extract line
// `firstBlockLine`, are not a multiple of `fieldsPerRecord`: names the short
// record, the line where it starts and the lines left over.
std::string FieldAllocationDetail(std::uint64_t fieldsPerRecord, std::uint64_t linesInBlock,
                                  std::uint64_t firstBlockLine);

} // namespace ov
