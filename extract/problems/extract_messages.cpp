/*
 * Builds the texts a user sees when a verification run stops, and the lines of the start, summary
 * and instruction dialogs. Most layout faults share one three-line form: the fault, a blank line,
 * then the extract's path after kExtractIs. A bad value's message instead begins with the extract
 * line and records where the quoted extract bytes sit. BadValueError turns that into an
 * ExtractError whose quoted span and ValueFault value agree with its what(). MessageHeadline,
 * JoinLines and ErrorBoxText reshape finished messages for display.
 */
#include "extract/problems/extract_messages.h"

#include "checks/text_primitives.h"
#include "extract/reading/extract_format.h"
#include "extract/records/import_file.h"
#include "schema/schema.h"

#include <utility>

namespace ov {

namespace {

// Also used by MessageHeadline to recognise a message whose first line is the extract path rather
// than a fault.
constexpr std::string_view kExtractIs = "EXTRACT = ";

// Puts kCrLf between items but never after the last, so an empty list gives an empty string and a
// "" item gives a blank line.
std::string Join(std::initializer_list<std::string_view> lines)
{
    std::string text;
    bool first = true;
    for (std::string_view line : lines) {
        if (!first)
            text += kCrLf;
        text += line;
        first = false;
    }
    return text;
}

// The three-line layout of the FORM, KEY and block layout messages: the
// fault, a blank line, the extract.
std::string LayoutMessage(std::string_view firstLine, std::string_view extractFile)
{
    // For example, firstLine "Bad KEY segment." and extract "a.txt" give "Bad KEY segment.", an
    // empty line, then "EXTRACT = a.txt".
    return Join({firstLine, "", std::string(kExtractIs) + std::string(extractFile)});
}

std::string Cat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

} // namespace

std::string_view MessageHeadline(std::string_view message)
{
    // With no kCrLf, find returns npos and the whole message is the first line.
    const std::string_view first = message.substr(0, message.find(kCrLf));
    // A bad-value message starts with the extract line, so it has no headline and gets an empty
    // view; layout messages yield their fault line.
    return first.starts_with(kExtractIs) ? std::string_view() : first;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

// A '.' is added only when the last byte, read unsigned, is above '.'; bytes at or below it, such
// as a double quote, a space or '.' itself, get none. "Stream read error" becomes "Stream read
// error."; an empty message stays empty, and bytes above 127 always get one.
std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string CannotOpenFileMessage(std::string_view path, std::string_view reason)
{
    return Cat({"Cannot open file \"", path, "\". ", reason});
}

std::string StreamReadErrorMessage()
{
    return "Stream read error";
}

std::string ExtractChangedMessage(std::string_view extractFile)
{
    return LayoutMessage("The extract was changed while it was being read.", extractFile);
}

std::string FormSegmentNotFoundMessage(std::string_view extractFile)
{
    return LayoutMessage("FORM segment not found.", extractFile);
}

std::string FormNotFoundMessage(std::string_view titleAsRead, std::string_view extractFile)
{
    // The title is cut with CutForDisplay to kLongestQuote, the same cut FormNotFoundQuotedSpan
    // measures, so the two must change together.
    return LayoutMessage(Cat({kFormPrefix, CutForDisplay(titleAsRead, kLongestQuote), " not found."}), extractFile);
}

TextSpan FormNotFoundQuotedSpan(std::string_view titleAsRead)
{
    // The quote begins right after kFormPrefix because the fault is the message's first line.
    return {kFormPrefix.size(), CutForDisplay(titleAsRead, kLongestQuote).size()};
}

std::string KeySegmentNotFoundMessage(std::string_view extractFile)
{
    return LayoutMessage("KEY segment not found.", extractFile);
}

std::string BadKeySegmentMessage(std::string_view extractFile)
{
    return LayoutMessage("Bad KEY segment.", extractFile);
}

std::string KeyChecksumMessage(std::string_view extractFile)
{
    return LayoutMessage("KEY segment checksum error.", extractFile);
}

std::string FormKeyChecksumMessage(std::string_view formName, std::string_view extractFile)
{
    return LayoutMessage(Cat({formName, " (", kReportingYear, ") checksum error in KEY segment."}),
                         extractFile);
}

std::string BeginDataNotFoundMessage(std::string_view extractFile)
{
    return LayoutMessage("{BEGIN DATA} not found.", extractFile);
}

std::string EndDataNotFoundMessage(std::string_view extractFile)
{
    return LayoutMessage("{END DATA} not found.", extractFile);
}

std::string EndPrecedesBeginMessage(std::string_view extractFile)
{
    return LayoutMessage("{END DATA} precedes {BEGIN DATA}.", extractFile);
}

std::string NoFieldsSelectedMessage(std::string_view extractFile)
{
    return LayoutMessage("No fields selected?", extractFile);
}

std::string FieldAllocationMessage(std::uint64_t fieldsPerRecord, std::uint64_t linesInBlock,
                                   std::string_view extractFile)
{
    const std::string required = "Total fields required per record = " + std::to_string(fieldsPerRecord);
    const std::string recorded = "Total fields recorded in this extract = " + std::to_string(linesInBlock);
    // Nine lines with blank ones between the two counts and the linking words, ending with the
    // extract path.
    return Join({"Field allocation error.", "", required, "", "is not an integral factor of", "",
                 recorded, "", std::string(kExtractIs) + std::string(extractFile)});
}

namespace {

// BadValueMessage's text and where in it the value stands.
std::pair<std::string, TextSpan> BadValueText(std::string_view extractFile, std::uint64_t record, int field,
                                              std::string_view label, std::string_view fragment,
                                              std::string_view valueLine)
{
    const std::string where = "Record # " + std::to_string(record) + ", Field # " + std::to_string(field);
    // Only the shortened line is quoted, so the span and ValueFault::value hold at most the cut
    // length.
    const std::string quote = CutForDisplay(valueLine, kLongestQuote);
    std::string text = Join({Cat({kExtractIs, extractFile}), "", where,
                             Cat({"Destination field \"", label, "\" maps ", fragment, "\""})});
    // The offset is taken before the quote is appended, so the span covers exactly the quoted
    // bytes and not the closing double quote added next.
    const TextSpan quoted{text.size(), quote.size()};
    text += quote;
    text += '"';
    return {std::move(text), quoted};
}

} // namespace

std::string BadValueMessage(std::string_view extractFile, std::uint64_t record, int field,
                            std::string_view label, std::string_view fragment,
                            std::string_view valueLine)
{
    return BadValueText(extractFile, record, field, label, fragment, valueLine).first;
}

ExtractError BadValueError(std::string_view extractFile, ValueFault fault, std::string_view valueLine,
                           std::string_view fragment)
{
    auto [text, quoted] = BadValueText(extractFile, fault.record, fault.field, fault.label, fragment, valueLine);
    // Replaces any value the caller set with the exact cut bytes that the message quotes.
    fault.value = text.substr(quoted.offset, quoted.length);
    return ExtractError(ExtractFault::BadValue, text, std::move(fault), quoted);
}

std::vector<std::string> MissingFileMessageLines(std::string_view extractFile,
                                                 std::string_view programFileName)
{
    // Seven lines: the failed path, then the usage line naming programFileName.
    return {
        "Failed to open data extract:",
        "",
        std::string(extractFile),
        "",
        Cat({"Usage: ", programFileName, " \"File specification\""}),
        "",
        "\"File specification\" = fully qualified file name of your data extract!",
    };
}

std::vector<std::string> SummaryMessageLines(std::string_view extractFile, std::string_view formName,
                                             std::uint64_t records)
{
    return {
        Cat({"EXTRACT: ", extractFile}),
        "",
        Cat({"RETURNS: ", formName}),
        "RECORDS: " + std::to_string(records),
        "",
        Cat({"REPORTING YEAR: ", kReportingYear}),
        "",
        "Do you want to save the output for merging with Orvane?",
    };
}

std::vector<std::string> InstructionsMessageLines(std::string_view extractFile,
                                                  std::string_view importFile,
                                                  std::string_view formName)
{
    // Both FILE and FOLDER come from splitting importFile, so FOLDER ends with its separator when
    // the path has one.
    return {
        Cat({"Data Extract \"", FileNamePart(extractFile), "\" has been saved as"}),
        "",
        Cat({"FILE:  ", FileNamePart(importFile)}),
        Cat({"FOLDER:  ", FolderPart(importFile)}),
        "",
        "This file is now ready for importing!",
        "",
        "In order to import this file",
        "",
        "- Start ORVANE.",
        "- Open \"Client (Filer, Entity) Management\" from the \"Module\" menu.",
        "- Double click the Client (Filer) to be used.",
        Cat({"- Select Form \"", formName, "\" from the \"Forms\" menu."}),
        "- Select \"Import ASCII Text File\" from the \"File\" menu.",
        "- Browse to the FILE in the FOLDER shown above.",
        "- Click the \"Open\" button.",
    };
}

} // namespace ov
