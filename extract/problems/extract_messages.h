// Every text that the extract road shows the user, in one place. Multi-line
// messages are joined by CR LF unless a function returns its lines apart.
#pragma once

#include "extract/problems/extract_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

inline constexpr std::string_view kCrLf = "\r\n";

// Customer text quoted in a message (a title as read, a value line) is cut by
// CutForDisplay to kLongestQuote bytes: a line of gigabytes makes no message.
inline constexpr std::size_t kLongestQuote = 1000;

// Joins lines with `separator` between each two; no separator at the end.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator);

// The first line of a message when it says what failed ("KEY segment
// checksum error."); empty for one that starts with the extract's name (a
// rejected value's, whose lines say where it stands). Never fails.
[[nodiscard]] std::string_view MessageHeadline(std::string_view message);

// The text the error box shows for a message: one full stop is added when the
// message is not empty and its last character's code is above 46 (".").
std::string ErrorBoxText(std::string_view message);

// --- Loading -----------------------------------------------------------------
// "Cannot open file "PATH". REASON"
std::string CannotOpenFileMessage(std::string_view path, std::string_view reason);
// Reading failed after the start of the file had been read.
std::string StreamReadErrorMessage();
// Another program changed the extract while the run read it.
std::string ExtractChangedMessage(std::string_view extractFile);

// --- FORM and KEY segments ----------------------------------------------------
std::string FormSegmentNotFoundMessage(std::string_view extractFile);
std::string FormNotFoundMessage(std::string_view titleAsRead, std::string_view extractFile);
// Where that message quotes the title.
TextSpan FormNotFoundQuotedSpan(std::string_view titleAsRead);
std::string KeySegmentNotFoundMessage(std::string_view extractFile);
std::string BadKeySegmentMessage(std::string_view extractFile);
std::string KeyChecksumMessage(std::string_view extractFile);
std::string FormKeyChecksumMessage(std::string_view formName, std::string_view extractFile);

// --- Data block: its layout, then its values ---------------------------------
std::string BeginDataNotFoundMessage(std::string_view extractFile);
std::string EndDataNotFoundMessage(std::string_view extractFile);
std::string EndPrecedesBeginMessage(std::string_view extractFile);
std::string NoFieldsSelectedMessage(std::string_view extractFile);
std::string FieldAllocationMessage(std::uint64_t fieldsPerRecord, std::uint64_t linesInBlock,
                                   std::string_view extractFile);
// `fragment` names what is wrong ("to an invalid TIN "); `valueLine` is the
// extract's line exactly as it stands.
std::string BadValueMessage(std::string_view extractFile, std::uint64_t record, int field,
                            std::string_view label, std::string_view fragment,
                            std::string_view valueLine);
// The error for a rejected value: BadValueMessage of `fault` and the
// extract's line `valueLine` as it stands, with the stretch that quotes the
// value; fault.value becomes the quoted part. Never fails but for memory.
ExtractError BadValueError(std::string_view extractFile, ValueFault fault, std::string_view valueLine,
                           std::string_view fragment);

// --- Runs ---------------------------------------------------------------------
// The 7 lines shown when the named extract does not exist.
std::vector<std::string> MissingFileMessageLines(std::string_view extractFile,
                                                 std::string_view programFileName);
// The 8 lines of the button run's summary; the command line shows lines 1 to 6.
std::vector<std::string> SummaryMessageLines(std::string_view extractFile, std::string_view formName,
                                             std::uint64_t records);
inline constexpr std::string_view kSummaryCaption = "Successful Verification";

// The 16 lines of the instructions shown once the import file is saved.
std::vector<std::string> InstructionsMessageLines(std::string_view extractFile,
                                                  std::string_view importFile,
                                                  std::string_view formName);
inline constexpr std::string_view kInstructionsCaption = "Data Extract Import Instructions";

} // namespace ov
