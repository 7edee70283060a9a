#include "extract/problems/layout_details.h"

#include "checks/edit_distance.h"
#include "checks/text_primitives.h"
#include "checks/value_explanations.h"
#include "schema/schema.h"

#include <vector>

namespace ov {

namespace {

// Checked before any control-character test: its first byte is above code 32, so without this
// check a marked line would get the generic quote or the fallback reason.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string N(std::uint64_t n)
{
    return std::to_string(n);
}

// A count followed by the singular or plural word: Plural(1, "line", "lines") gives "1 line",
// while 0 and 2 take the plural, as in "0 lines".
std::string Plural(std::uint64_t n, std::string_view one, std::string_view many)
{
    return N(n) + " " + std::string(n == 1 ? one : many);
}

// A character of code 0 to 32 in words.
std::string ControlName(char c)
{
    if (c == ' ')
        return "a blank";
    if (c == '\t')
        return "a tab";
    // The cast keeps the code between 0 and 255, so a byte above 127 is never printed as a
    // negative number.
    return "the control character of code " + N(static_cast<unsigned char>(c));
}

// What stands around `marker` in a line that IsNearMissMarker accepted.
std::string NearMissReason(std::string_view line)
{
    // The byte-order mark is tested first because IsNearMissMarker strips it before the controls;
    // then a leading and then a trailing character of code 0 to 32 is named, so only the first
    // difference found is reported.
    if (line.starts_with(kByteOrderMark))
        return "begins with a UTF-8 byte-order mark";
    if (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ')
        return "begins with " + ControlName(line.front());
    if (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ')
        return "ends with " + ControlName(line.back());
    return "holds more than the marker";
}

// FormNames entries before kFirstOfferedForm are listed but not offered; only the entries from
// kFirstOfferedForm on can be suggested or counted.
std::vector<std::string_view> OfferedTitles()
{
    return {FormNames.begin() + kFirstOfferedForm, FormNames.end()};
}

std::size_t FieldCount(int formIndex)
{
    std::vector<std::string> fields;
    // GetFormFields fills the vector with the form's fields and only their number is kept, so each
    // call builds a full field list.
    GetFormFields(static_cast<unsigned char>(formIndex), fields);
    return fields.size();
}

} // namespace

std::string SegmentNotFoundDetail(std::uint64_t lineNumber, std::string_view keyword, std::string_view line,
                                  bool lineExists)
{
    // The expected form of the line is built once and ends every message below.
    const std::string expected = "line " + N(lineNumber) + " must begin with \"" + std::string(keyword)
                                 + "\" (the word and one blank, in any letter case)";
    if (!lineExists)
        return (lineNumber == 1 ? std::string("the extract is empty") : "the extract has no line " + N(lineNumber))
               + "; " + expected;
    if (line.starts_with(kByteOrderMark))
        return "line " + N(lineNumber) + " begins with a UTF-8 byte-order mark (bytes EF BB BF); save the extract "
               + "without it: " + expected;
    if (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ')
        return "line " + N(lineNumber) + " begins with " + ControlName(line.front()) + "; " + expected;
    // Only the first 12 characters of the line are quoted, so a long line is never repeated in
    // full.
    return "line " + N(lineNumber) + " begins " + QuotedValue(LeftPart(line, 12)) + "; " + expected;
}

std::string FormUnknownDetail(std::string_view titleAsRead)
{
    // A title starting with a blank or control character is reported before any title lookup,
    // because the lookups below would compare the title with that character still in front.
    if (!titleAsRead.empty() && static_cast<unsigned char>(titleAsRead.front()) <= ' ')
        return "the title begins with " + ControlName(titleAsRead.front())
               + "; \"FORM\" and the title are separated by exactly one blank";
    // Titles listed ahead of kFirstOfferedForm match with letter case ignored, and they get their
    // own message in place of a suggestion.
    for (int i = 0; i < kFirstOfferedForm; ++i)
        if (EqualsIgnoringCase(titleAsRead, FormNames[static_cast<std::size_t>(i)]))
            return QuotedValue(titleAsRead) + " has no data extract; the offered forms are 1094 to W-2G";
    const auto titles = OfferedTitles();
    // An empty result from NearestText leaves the "did you mean" part out.
    const std::string_view nearest = NearestText(titleAsRead, titles);
    std::string text = QuotedValue(titleAsRead) + " is not one of the " + N(titles.size()) + " offered forms";
    if (!nearest.empty())
        text += "; did you mean " + std::string(nearest) + "?";
    return text;
}

std::string BadKeyDetail(std::string_view trimmedKeyLine)
{
    return "line 2 holds " + Plural(trimmedKeyLine.size(), "character", "characters") + " ("
           + QuotedValue(trimmedKeyLine)
           + "); a KEY line is \"KEY \", the form's field count in three digits, then for each field 1 (supplied) "
             "or 0 (not supplied)";
}

std::string KeyChecksumDetail(std::string_view countAsWritten, std::string_view flags)
{
    // A negative count is treated like text that is not a number, so both take the branch that
    // shows the three-digit count the line should carry.
    auto count = ReadInteger(countAsWritten);
    if (count && *count < 0)
        count.reset();
    std::string text;
    // Example: a count written "012" with 10 flags gives "the KEY line says 12 fields are listed,
    // but it lists 10".
    if (!count)
        text = "the KEY line's field count " + QuotedValue(countAsWritten) + " is not a number; ";
    else
        text = "the KEY line says " + Plural(static_cast<std::uint64_t>(*count), "field is", "fields are")
               + " listed, but it lists " + N(flags.size());
    if (!count)
        text += "it must be the number of fields listed behind it, in three digits (" + ZeroPad(3, N(flags.size()))
                + ")";
    // Added in either case, because a blank among the flags is counted in flags.size() and so in
    // the mismatch above.
    if (flags.find(' ') != std::string_view::npos)
        text += " (a blank among the 1s and 0s counts as a field)";
    return text;
}

std::string KeyFormChecksumDetail(std::string_view formName, std::size_t flagCount, std::size_t formFieldCount)
{
    std::string text = "the KEY line lists " + Plural(flagCount, "field", "fields") + ", but form "
                       + std::string(formName) + " has " + N(formFieldCount);
    std::string others;
    // Every offered form is measured through FieldCount, which builds its field list each time;
    // the names of the forms whose count equals flagCount are joined with commas.
    for (int i = kFirstOfferedForm; i < kFormNameCount; ++i)
        if (FieldCount(i) == flagCount)
            others += (others.empty() ? "" : ", ") + std::string(FormNames[static_cast<std::size_t>(i)]);
    if (!others.empty())
        text += "; a KEY line of " + Plural(flagCount, "field", "fields") + " belongs to " + others;
    return text;
}

bool IsNearMissMarker(std::string_view line, std::string_view marker)
{
    std::string_view core = line;
    if (core.starts_with(kByteOrderMark))
        core.remove_prefix(kByteOrderMark.size());
    core = TrimControls(core);
    // The size test keeps a line that already is the marker, in any letter case, from counting as
    // a near miss, since nothing was removed from it; "{BEGIN DATA} " with a trailing blank trims
    // to the marker with a different size and counts.
    return core.size() != line.size() && EqualsIgnoringCase(core, marker);
}

std::string MarkerNotFoundDetail(std::string_view marker, std::uint64_t expectedLine, std::uint64_t nearMissLine,
                                 std::string_view nearMissText)
{
    const std::string quoted = "\"" + std::string(marker) + "\"";
    // nearMissLine 0 means no near miss was found, and then only the expected place is named.
    if (nearMissLine != 0)
        return "line " + N(nearMissLine) + " " + NearMissReason(nearMissText) + "; the marker line must read "
               + quoted + " alone, in any letter case";
    return "no line reads " + quoted + "; it is expected at line " + N(expectedLine);
}

std::string EndBeforeBeginDetail(std::uint64_t endLine, std::uint64_t beginLine)
{
    return "the first \"{END DATA}\" is line " + N(endLine) + ", before \"{BEGIN DATA}\" on line " + N(beginLine)
           + "; the first end marker must follow the start marker";
}

std::string NoFieldsSelectedDetail(std::string_view flags)
{
    std::string text = "the KEY line marks none of its " + Plural(flags.size(), "field", "fields")
                       + " as supplied (with \"1\")";
    // Since no flag is "1", the first flag that is not "0" is some other mark: flags "00x0" quote
    // "x". When every flag is "0", nothing is added.
    const std::size_t other = flags.find_first_not_of('0');
    if (other != std::string_view::npos)
        text += "; a mark such as " + QuotedValue(flags.substr(other, 1)) + " means the field is not supplied";
    return text;
}

std::string FieldAllocationDetail(std::uint64_t fieldsPerRecord, std::uint64_t linesInBlock,
                                  std::uint64_t firstBlockLine)
{
    // This guards the division below, because with no supplied field no record can be counted.
    if (fieldsPerRecord == 0)
        return "the KEY supplies no field";
    const std::uint64_t whole = linesInBlock / fieldsPerRecord;
    const std::uint64_t left = linesInBlock % fieldsPerRecord;
    return "the data block holds " + Plural(linesInBlock, "line", "lines") + ", " + N(fieldsPerRecord)
           + " per record: " + Plural(whole, "whole record", "whole records") + " and "
           + Plural(left, "line", "lines") + " left over; record " + N(whole + 1) + ", from line "
           + N(firstBlockLine + whole * fieldsPerRecord) + ", has " + N(left) + " of its " + N(fieldsPerRecord)
           + " lines (a value line is missing or one too many somewhere in the data block)";
}

} // namespace ov
