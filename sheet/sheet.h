// A spreadsheet read as a stream of rows of cells. Every text a reader hands
// on is single-byte Windows-1252, the code the extract and the import file
// are read in; each cell knows its row number and column letter, so every
// problem can be located in the sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// What a cell held in the sheet, as far as the sheet tells it. A CSV cell is
// always Text; the kinds besides it come from an XLSX cell's type and style.
enum class CellKind {
    Text,
    Number,  // text: the number in the shortest form that reads back to it, no exponent
    Padded,  // a number whose format pads it with zeros; text: the formatted digits
    Date,    // text: MM/DD/YYYY
    Boolean, // text: TRUE or FALSE
};

struct SheetCell {
    std::string column; // "A", "B", ..., "AA"
    std::string text;   // Windows-1252
    CellKind kind = CellKind::Text;
};

// One row that holds at least one cell; cells in column order, empty ones
// left out of an XLSX row and kept (as empty text) in a CSV row.
struct SheetRow {
    std::uint64_t number = 0; // from 1, as the spreadsheet numbers it
    std::vector<SheetCell> cells;
    bool hidden = false;      // hidden or filtered out in the spreadsheet
};

// A fault of the sheet: what is wrong and where (row 0: the sheet as a whole;
// an empty column: the row as a whole).
class SheetError : public std::runtime_error {
public:
    SheetError(std::uint64_t row, std::string column, const std::string& what)
        : std::runtime_error(what), row_(row), column_(std::move(column))
    {
    }
    [[nodiscard]] std::uint64_t Row() const { return row_; }
    [[nodiscard]] const std::string& Column() const { return column_; }

private:
    std::uint64_t row_;
    std::string column_;
};

// Receives the rows in sheet order; blank rows are not handed on.
using RowHandler = std::function<void(const SheetRow&)>;

// What a reading counted besides the rows it handed on.
struct SheetReadSummary {
    std::uint64_t blankRows = 0;
    std::uint64_t rows = 0; // rows handed on
};

// A cell larger than this is a fault of the sheet.
inline constexpr std::size_t kMaxCellBytes = std::size_t(1) << 20;

// The letters of the column at `index` (0: "A", 25: "Z", 26: "AA"). Never fails.
[[nodiscard]] std::string ColumnLetters(std::size_t index);
// The index of column letters ("A": 0); -1 when `letters` are not one to
// three letters A to Z (either case). Never fails.
[[nodiscard]] long ColumnIndex(std::string_view letters);

} // namespace ov
