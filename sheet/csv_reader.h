// Reading a CSV file as rows of cells, through libcsv.
#pragma once

#include "sheet/sheet.h"

#include <istream>

namespace ov {

struct CsvOptions {
    // ",", ";", tab or "|"; '\0': the one the header row holds most of
    // (outside quotes), "," when it holds none.
    char delimiter = '\0';
};

// The delimiter the first line of `head` holds most of outside quotes, the
// candidates taken in the order "," ";" tab "|" on a tie; "," when none
// occurs. Never fails.
[[nodiscard]] char GuessDelimiter(std::string_view head);

// Reads CSV from `in`, named `name` in messages, and hands each row that is
// not blank to `onRow` as it is read; memory does not grow with the rows.
// Quotes are doubled inside quoted cells, which may hold line breaks; rows end
// at CR LF, LF or CR. A UTF-8 or UTF-16 byte-order mark names the encoding;
// without one the file is UTF-8 while its cells are, otherwise Windows-1252.
// Cells are not trimmed. Throws SheetError: an unterminated quote, a cell over
// kMaxCellBytes, a row with more cells than the first row, a character that
// Windows-1252 has not, a file with no row that is not blank; and whatever
// `onRow` throws.
SheetReadSummary ReadCsv(std::istream& in, const CsvOptions& options, const RowHandler& onRow);

} // namespace ov
