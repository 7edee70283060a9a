// Reading the worksheet of an XLSX file as rows of cells: minizip opens the
// zip, expat reads each part as a stream.
#pragma once

#include "sheet/sheet.h"

#include <cstdint>
#include <string>

namespace ov {

struct XlsxOptions {
    std::string sheetName;                       // empty: the first worksheet
    std::uint64_t maxExpandedBytes = std::uint64_t(2) << 30; // over all parts read
};

// Reads the worksheet of `path` and hands each row that holds a cell that is
// not empty to `onRow`, in file order; the worksheet is streamed, the shared
// strings are held. Shared and inline strings are Text, numbers Number, or
// Date or Padded by the style's number format (the workbook's 1900 or 1904
// date system), booleans TRUE or FALSE; a formula gives its cached value.
// Throws SheetError: not a zip or a damaged one, no workbook or no such
// worksheet, more expanded bytes than the limit, a formula without a cached
// value, an error value, a cell over kMaxCellBytes, a character Windows-1252
// has not, a sheet with no cell; and whatever `onRow` throws.
SheetReadSummary ReadXlsx(const std::string& path, const XlsxOptions& options, const RowHandler& onRow);

} // namespace ov
