/*
 * Turns matched sheet rows into extract text. The constructor writes the FORM and KEY heading from
 * the form's field list and the matched columns, AddRow writes one line per supplied field for
 * each row, and Extract adds the end marker. Each value passes through CellValue, which refuses
 * text a value line cannot hold, records warnings about what a spreadsheet has probably done to
 * it, and for CSV text cells rewrites amounts and dates from the sheet's regional settings into
 * the extract's fixed ones. The bytes build up in one string that TakeBytes drains, so a caller
 * can spool them in pieces, while RecordRows keeps the record-to-row mapping as runs.
 */
#include "sheet/sheet_extract.h"

#include "checks/ascii.h"
#include "checks/text_primitives.h"
#include "checks/value_checks.h"
#include "checks/value_explanations.h"
#include "schema/schema.h"

#include <algorithm>
#include <cstdio>

namespace ov {

namespace {

bool AllDigits(std::string_view s)
{
    // The empty text counts as not all digits, so an empty mantissa part, exponent or year fails
    // every test built on this.
    return !s.empty() && std::all_of(s.begin(), s.end(), IsAsciiDigit);
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsControlOrBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsControlOrBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "1.23E+05" as a spreadsheet shows a large number.
bool IsScientific(std::string_view s)
{
    // Worked example: "1.23E+05" splits at the E into "1.23" and "+05"; with the signs dropped,
    // "1", "23" and "05" are all digits, so it is scientific. An E in first place, as in "E5",
    // returns false.
    const auto exponentMark = std::find_if(s.begin(), s.end(), [](char c) { return c == 'e' || c == 'E'; });
    if (exponentMark == s.end() || exponentMark == s.begin())
        return false;
    const auto e = static_cast<std::size_t>(exponentMark - s.begin());
    std::string_view mantissa = s.substr(0, e);
    std::string_view exponent = s.substr(e + 1);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
        exponent.remove_prefix(1);
    if (!mantissa.empty() && mantissa.front() == '-')
        mantissa.remove_prefix(1);
    // Either "." or "," may mark the mantissa's decimals; with none, the whole mantissa must be
    // digits, and a mark with nothing after it ("1.E5") fails.
    const std::size_t dot = mantissa.find_first_of(".,");
    const bool mantissaDigits = AllDigits(mantissa.substr(0, dot))
                                && (dot == std::string_view::npos || AllDigits(mantissa.substr(dot + 1)));
    return mantissaDigits && AllDigits(exponent);
}

// A CSV amount written under a decimal separator other than ".": grouping
// separators dropped, the decimal separator made ".". nullopt when a "." or
// "," stands where neither can.
std::optional<std::string> AmountInFixedForm(std::string_view text, char decimal)
{
    // The grouping separator is the other of "." and ","; for a decimal separator that is neither,
    // it is ",", and any "." then gives nullopt.
    const char grouping = decimal == ',' ? '.' : ',';
    std::string out;
    bool decimals = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Once the decimal separator is seen, neither separator may follow: "1,5,3" under ","
        // gives nullopt at the second ",".
        if ((c == grouping || c == decimal) && decimals)
            return std::nullopt;
        if (c == grouping) {
            // A grouping separator stands before exactly three digits.
            const std::string_view after = text.substr(i + 1, 4);
            if (after.size() < 3 || !AllDigits(after.substr(0, 3)) || (after.size() == 4 && IsAsciiDigit(after[3])))
                return std::nullopt;
        } else if (c == decimal) {
            out += '.';
            decimals = true;
        } else if (c == '.' || c == ',') {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DateInFixedForm(const CalendarDate& date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date.month, date.day, date.year);
    return buffer;
}

// The year of a date as it is written, blanks aside: the last of three
// numbers (the first in year-month-day order); empty when only two are.
std::string YearAsWritten(std::string_view separated, const RegionalSettings& s)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = separated.find(s.dateSeparator, start)) != std::string_view::npos; start = end + 1)
        parts.push_back(Trimmed(separated.substr(start, end - start)));
    parts.push_back(Trimmed(separated.substr(start)));
    // A trailing separator, as in "31.12.2021." under ".", leaves an empty fourth part, which is
    // dropped so the date still counts as three numbers.
    if (parts.size() == 4 && parts.back().empty())
        parts.pop_back();
    if (parts.size() != 3)
        return {};
    return std::string(s.dateOrder == DateOrder::YearMonthDay ? parts.front() : parts.back());
}

// A date read in the sheet's order, written month-day-year. A year of fewer
// than four digits, or none, stays as written, so that the extract's own
// date rule completes it and says so.
std::string DateInFixedOrder(const CalendarDate& date, std::string_view separated, const RegionalSettings& s)
{
    const std::string year = YearAsWritten(separated, s);
    // Under day-month-year with ".", "31.12.2021" becomes "12/31/2021", "31.12.21" becomes
    // "12/31/21" with "21" kept as written, and "31.12" becomes "12/31".
    if (year.size() >= 4)
        return DateInFixedForm(date);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d", date.month, date.day);
    return year.empty() ? std::string(buffer) : buffer + ("/" + year);
}

// A date of six or eight digits with the separators put in, in the sheet's
// date order (311221 and 31122021 for day-month-year); any other text as it is.
std::string WithDateSeparators(std::string_view value, const RegionalSettings& s)
{
    // Only all-digit texts of six or eight characters are split; anything else goes on unchanged.
    if (!AllDigits(value) || (value.size() != 6 && value.size() != 8))
        return std::string(value);
    const std::string sep(1, s.dateSeparator);
    const std::string v(value);
    if (s.dateOrder == DateOrder::YearMonthDay) {
        // For year-month-day the year is the first two or four digits: "20211231" under "-" gives
        // "2021-12-31". The other orders put the year last, whatever its length.
        const std::size_t year = value.size() - 4;
        return v.substr(0, year) + sep + v.substr(year, 2) + sep + v.substr(year + 2, 2);
    }
    return v.substr(0, 2) + sep + v.substr(2, 2) + sep + v.substr(4);
}

// An amount as the sheet's conventions write it, for explanations.
std::string ExampleAmount(const RegionalSettings& s)
{
    return s.decimalSeparator == ',' ? "1.234,56" : std::string("1,234") + s.decimalSeparator + "56";
}

bool IsZipLabel(std::string_view label)
{
    const std::string key = UpperCaseAscii(label);
    return key.find("ZIP") != std::string::npos || key.find("POSTAL") != std::string::npos;
}

} // namespace

std::string DateInSheetOrder(std::string_view fixedOrder, const RegionalSettings& sheet)
{
    // MM/DD, MM/DD/YY... as DateInFixedOrder writes them.
    const bool shape = fixedOrder.size() >= 5 && AllDigits(fixedOrder.substr(0, 2)) && fixedOrder[2] == '/'
                       && AllDigits(fixedOrder.substr(3, 2))
                       && (fixedOrder.size() == 5 || (fixedOrder[5] == '/' && AllDigits(fixedOrder.substr(6))));
    // Only "MM/DD" or "MM/DD/" followed by one or more digits passes; "03/15/" fails, since its
    // empty year is not all digits.
    if (!shape)
        return std::string(fixedOrder);
    const std::string month(fixedOrder.substr(0, 2));
    const std::string day(fixedOrder.substr(3, 2));
    const std::string year(fixedOrder.size() > 6 ? fixedOrder.substr(6) : std::string_view());
    const std::string sep(1, sheet.dateSeparator);
    switch (sheet.dateOrder) {
    case DateOrder::DayMonthYear:
        // Under day-month-year with ".", "03/15/19" becomes "15.03.19" and "03/15" becomes
        // "15.03"; under year-month-day it becomes "19.03.15".
        return day + sep + month + (year.empty() ? "" : sep + year);
    case DateOrder::YearMonthDay:
        return (year.empty() ? "" : year + sep) + month + sep + day;
    case DateOrder::MonthDayYear:
        break;
    }
    return month + sep + day + (year.empty() ? "" : sep + year);
}

RegionalSettings ExtractRegionalSettings()
{
    return RegionalSettings{'.', '/', DateOrder::MonthDayYear};
}

SheetExtractBuilder::SheetExtractBuilder(const ColumnMatch& match, const RegionalSettings& sheetSettings,
                                         int currentYear, bool csv)
    : sheetSettings_(sheetSettings), currentYear_(currentYear), csv_(csv)
{
    std::vector<std::string> descriptors;
    GetFormFields(static_cast<unsigned char>(match.formIndex), descriptors);
    std::string flags(descriptors.size(), '0');
    // Indexed by form position from 1, slot 0 unused; a column at position 0 or below is left out,
    // and of two columns at one position the later in match.columns wins.
    std::vector<const MatchedColumn*> byPosition(descriptors.size() + 1, nullptr);
    for (const MatchedColumn& c : match.columns)
        if (c.position > 0)
            byPosition[static_cast<std::size_t>(c.position)] = &c;
    // Walking positions in order makes supplied_, and so each record's lines, follow the form's
    // field order rather than the sheet's column order.
    for (std::size_t p = 1; p < byPosition.size(); ++p) {
        const MatchedColumn* c = byPosition[p];
        if (!c)
            continue;
        // One flag per form field, "1" where a column supplies it: five fields with positions 1
        // and 3 matched give "10100".
        flags[p - 1] = '1';
        const FieldDescriptor d = SplitDescriptor(descriptors[p - 1]);
        supplied_.push_back(
            {static_cast<int>(p), c->column, c->header, std::string(d.label), d.typeCode, IsZipLabel(d.label)});
        // Parallel to supplied_, so a field's cell is found in cellAt_ without reading its column
        // name again.
        suppliedIndex_.push_back(ColumnIndex(c->column));
    }
    extract_ = "FORM " + std::string(FormNames[static_cast<std::size_t>(match.formIndex)]) + "\r\nKEY "
               + ZeroPad(3, std::to_string(descriptors.size())) + flags + "\r\n{BEGIN DATA}\r\n";
}

void SheetExtractBuilder::Warn(const SheetRow& row, const SuppliedColumn* field, std::string fault,
                               std::string explanation)
{
    warnings_.push_back({row.number, field ? field->column : "", field ? field->header : "", std::move(fault),
                         std::move(explanation)});
}

void SheetExtractBuilder::WarnOfChangedValue(const SheetRow& row, const SheetCell& cell, const SuppliedColumn& field)
{
    const std::string_view value = Trimmed(cell.text);
    const char code = field.typeCode;
    // The ZIP test is the identifier test's else, so a value gets at most one leading-zeros
    // warning; nine or more digits for an identifier, or five or more for a ZIP, get none.
    if (IsIdentifierCode(code) && AllDigits(value) && value.size() < 9)
        Warn(row, &field, "LeadingZerosLost",
             QuotedValue(value) + " has " + std::to_string(value.size())
                 + " digits: stored as a number, the identifier has probably lost its leading zeros");
    else if (field.zip && AllDigits(value) && value.size() < 5)
        Warn(row, &field, "LeadingZerosLost",
             QuotedValue(value) + " has " + std::to_string(value.size())
                 + " digits: stored as a number, the ZIP code has probably lost its leading zeros");
    if ((IsNumberCode(code) || IsIdentifierCode(code)) && IsScientific(value))
        Warn(row, &field, "ScientificNotation",
             QuotedValue(value) + " is in scientific notation, as a spreadsheet shows a long number; digits may be lost");
    // Five digits, such as "44561", is a day number as a spreadsheet stores a date; a CSV cell is
    // always text, so there the cell kind is not asked.
    if (IsDateCode(code) && AllDigits(value) && value.size() == 5 && (csv_ || cell.kind == CellKind::Number))
        Warn(row, &field, "DateTurnedNumber",
             QuotedValue(value) + " looks like a date the spreadsheet turned into a day number; format the column as a date");
}

void SheetExtractBuilder::AppendCellValue(const SheetRow& row, const SheetCell* cell, const SuppliedColumn& field)
{
    if (cell)
        extract_ += CellValue(row, *cell, field);
}

std::string_view SheetExtractBuilder::CellValue(const SheetRow& row, const SheetCell& cell,
                                                const SuppliedColumn& field)
{
    const std::string& text = cell.text;
    // One pass over the text for the bytes a value line cannot hold, all of
    // them below 14.
    for (const char c : text) {
        // The cast keeps bytes of 128 and above, negative as signed char, out of the test; tabs
        // and other control bytes below 14 besides CR, LF and NUL pass.
        if (static_cast<unsigned char>(c) > '\r')
            continue;
        if (c == '\r' || c == '\n')
            throw SheetError(row.number, cell.column, "the cell holds a line break; an extract value is one line");
        if (c == '\0')
            throw SheetError(row.number, cell.column, "the cell holds a NUL character");
    }
    const std::string_view value = Trimmed(text);
    if (EqualsIgnoringCase(value, "{END DATA}"))
        throw SheetError(row.number, cell.column, "the cell holds the extract's end marker {END DATA}");
    const char code = field.typeCode;
    // Warnings come before any rewriting, so they quote the value as the sheet holds it.
    WarnOfChangedValue(row, cell, field);
    // XLSX cells, and CSV cells of another kind, go out as their untrimmed text.
    if (!csv_ || cell.kind != CellKind::Text)
        return text;
    if (IsNumberCode(code) && sheetSettings_.decimalSeparator != '.') {
        const auto fixed = AmountInFixedForm(value, sheetSettings_.decimalSeparator);
        if (!fixed)
            throw SheetError(row.number, cell.column,
                             QuotedValue(value) + " is not an amount such as " + ExampleAmount(sheetSettings_));
        // The rewritten value is kept in converted_ because the returned view must outlive this
        // call; AppendCellValue copies it before the next cell replaces it.
        converted_ = *fixed;
        return converted_;
    }
    const RegionalSettings fixed = ExtractRegionalSettings();
    if (IsDateCode(code) && !value.empty()
        && (sheetSettings_.dateSeparator != fixed.dateSeparator || sheetSettings_.dateOrder != fixed.dateOrder)) {
        const std::string separated = WithDateSeparators(value, sheetSettings_);
        // A text with no separator even after WithDateSeparators, such as a seven-digit number, is
        // left for the extract's date rule to judge.
        if (separated.find(sheetSettings_.dateSeparator) == std::string::npos)
            return text;
        // When ReadShortDate cannot read the date, the text goes out as written.
        if (const auto date = ReadShortDate(separated, sheetSettings_, currentYear_)) {
            converted_ = DateInFixedOrder(*date, separated, sheetSettings_);
            return converted_;
        }
    }
    return text;
}

void SheetExtractBuilder::CheckTotalRow(const SheetRow& row)
{
    bool total = false;
    for (const SheetCell& cell : row.cells) {
        const std::string_view text = Trimmed(cell.text);
        // Only five to seven characters can spell "TOTAL" up to "TOTALS:", so other cells are
        // skipped before comparing.
        if (text.size() < 5 || text.size() > 7)
            continue;
        total = total || EqualsIgnoringCase(text, "TOTAL") || EqualsIgnoringCase(text, "TOTALS")
                || EqualsIgnoringCase(text, "TOTAL:") || EqualsIgnoringCase(text, "TOTALS:");
    }
    if (!total)
        return;
    // Reads cellAt_, which AddRow filled for this same row; one non-empty amount field is enough,
    // and the warning is given once per row.
    for (std::size_t i = 0; i < supplied_.size(); ++i) {
        const long index = suppliedIndex_[i];
        const SheetCell* cell = index >= 0 && static_cast<std::size_t>(index) < cellAt_.size()
                                    ? cellAt_[static_cast<std::size_t>(index)]
                                    : nullptr;
        if (cell && IsNumberCode(supplied_[i].typeCode) && !Trimmed(cell->text).empty()) {
            Warn(row, nullptr, "TotalRow", "the row says \"Total\" beside amounts: it would be imported as a recipient");
            return;
        }
    }
}

void SheetExtractBuilder::AddRow(const SheetRow& row)
{
    // The row's cells by column index, each index read once.
    cellAt_.clear();
    // A cell whose column gives a negative index is left out; of two cells in one column the later
    // wins, and gaps stay null.
    for (const SheetCell& c : row.cells) {
        const long index = ColumnIndex(c.column);
        if (index < 0)
            continue;
        if (cellAt_.size() <= static_cast<std::size_t>(index))
            cellAt_.resize(static_cast<std::size_t>(index) + 1, nullptr);
        cellAt_[static_cast<std::size_t>(index)] = &c;
    }
    for (std::size_t i = 0; i < supplied_.size(); ++i) {
        // A negative index becomes a huge size_t and fails the bound check, so the field gets no
        // cell; its line is ended either way, so every record has exactly supplied_.size() lines.
        const auto index = static_cast<std::size_t>(suppliedIndex_[i]);
        AppendCellValue(row, index < cellAt_.size() ? cellAt_[index] : nullptr, supplied_[i]);
        extract_ += "\r\n";
    }
    CheckTotalRow(row);
    if (row.hidden)
        Warn(row, nullptr, "HiddenRow", "the row is hidden or filtered out in the sheet, and is imported all the same");
    rows_.Add(row.number);
}

void RecordRows::Add(std::uint64_t row)
{
    ++records_;
    // A new run starts only where the row does not follow the previous record's row: rows 2, 3, 4,
    // 7 give runs {1, 2} and {4, 7}.
    if (runs_.empty() || RowOf(records_ - 1) + 1 != row)
        runs_.push_back({records_, row});
}

std::uint64_t RecordRows::RowOf(std::uint64_t record) const
{
    if (record > records_)
        return 0;
    // Finds the first run starting after the record and steps back one: record 3 above falls in
    // {1, 2}, giving 2 + (3 - 1) = 4. Record 0 has no run before it and gives 0.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), record,
                                        [](std::uint64_t r, const Run& run) { return r < run.first; });
    if (after == runs_.begin())
        return 0;
    const Run& run = *std::prev(after);
    return run.row + (record - run.first);
}

std::string SheetExtractBuilder::TakeBytes()
{
    std::string bytes;
    bytes.swap(extract_);
    // Reserving the handed-over capacity again lets the next rows append without regrowing from
    // empty.
    extract_.reserve(bytes.capacity());
    return bytes;
}

const std::string& SheetExtractBuilder::Extract()
{
    if (!finished_)
        extract_ += "{END DATA}\r\n";
    finished_ = true;
    return extract_;
}

} // namespace ov
