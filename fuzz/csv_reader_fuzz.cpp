// The CSV reader over any bytes. A sheet it reads must read the same once
// written back as quoted UTF-8 CSV; a fault must be located in a row that
// was reached.
#include "fuzz/fuzz_util.h"
#include "sheet/csv_reader.h"
#include "sheet/text_encoding.h"

#include <array>
#include <sstream>

using ov::fuzz::Require;

namespace {

// The UTF-8 of each Windows-1252 byte; empty for the five it has no character for.
const std::array<std::string, 256>& Utf8OfBytes()
{
    // Built once on first use. Code points are scanned upward, and each byte keeps the lowest code
    // point that maps to it; a byte that no code point maps to keeps its empty string.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (char32_t code = 0; code < 0x2200; ++code) {
            const auto byte = ov::Windows1252Byte(code);
            if (!byte || !t[*byte].empty())
                continue;
            std::string utf8;
            // Standard UTF-8 in one, two or three bytes. For example, code point 0xE9 becomes 0xC3
            // (0xC0 | 0xE9 >> 6), then 0xA9 (0x80 | 0xE9 & 0x3F).
            if (code < 0x80) {
                utf8 += static_cast<char>(code);
            } else if (code < 0x800) {
                utf8 += static_cast<char>(0xC0 | (code >> 6));
                utf8 += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                utf8 += static_cast<char>(0xE0 | (code >> 12));
                utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (code & 0x3F));
            }
            t[*byte] = utf8;
        }
        return t;
    }();
    return table;
}

// Reads `bytes` into rows of cell texts and checks each row as the reader hands it over. `lastRow`
// is left at the number of the last row delivered, which the caller compares with a fault's row.
std::vector<std::vector<std::string>> Read(const std::string& bytes, char delimiter, std::uint64_t& lastRow)
{
    std::istringstream in(bytes);
    std::vector<std::vector<std::string>> rows;
    ov::CsvOptions options;
    options.delimiter = delimiter;
    ov::ReadCsv(in, options, [&](const ov::SheetRow& row) {
        Require(row.number > lastRow, "row numbers rise", bytes);
        lastRow = row.number;
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            // Cells must come with no column skipped: the i-th cell carries the letters of column
            // i.
            Require(row.cells[i].column == ov::ColumnLetters(i), "cells stand in column order", bytes);
            Require(row.cells[i].text.size() <= ov::kMaxCellBytes, "no cell over the limit", bytes);
            cells.push_back(row.cells[i].text);
        }
        // The first row read sets the width; a later row may be narrower, but never wider.
        Require(rows.empty() || cells.size() <= rows.front().size(), "no row wider than the header", bytes);
        rows.push_back(std::move(cells));
    });
    return rows;
}

std::string Written(const std::vector<std::vector<std::string>>& rows)
{
    // Every cell is quoted, and each byte is written as its UTF-8 from the table. The rows
    // therefore read back equal to the first reading only if the reader turns that UTF-8 back into
    // the same byte.
    std::string csv = "\xEF\xBB\xBF";
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            csv += i == 0 ? "\"" : ",\"";
            for (const char c : row[i]) {
                csv += Utf8OfBytes()[static_cast<unsigned char>(c)];
                // A quote inside a cell is doubled: a"b is written "a""b".
                if (c == '"')
                    csv += '"';
            }
            csv += '"';
        }
        csv += "\r\n";
    }
    return csv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(ov::fuzz::AsText(data, size));
    std::uint64_t lastRow = 0;
    std::vector<std::vector<std::string>> rows;
    try {
        // On a fault the input is done; its row, unless 0, must not lie before the last row
        // already handed over.
        rows = Read(bytes, '\0', lastRow);
    } catch (const ov::SheetError& e) {
        Require(e.Row() == 0 || e.Row() >= lastRow, "a fault stands at or after the last row read", bytes);
        return 0;
    }
    std::uint64_t again = 0;
    const std::string written = Written(rows);
    try {
        // Written joins cells with commas, so the second reading names the comma as its delimiter.
        Require(Read(written, ',', again) == rows, "the rows written back read the same", bytes, written);
    } catch (const ov::SheetError& e) {
        Require(false, "the rows written back read without a fault", bytes, e.what());
    }
    return 0;
}
