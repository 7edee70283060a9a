#include "sheet/csv_reader.h"

#include "sheet/text_encoding.h"

#include <csv.h>

#include <array>
#include <memory>
#include <optional>

namespace ov {

namespace {

constexpr std::array<char, 4> kDelimiters = {',', ';', '\t', '|'};
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;

struct ParserFree {
    void operator()(csv_parser* p) const noexcept
    {
        csv_free(p);
        delete p; // NOLINT(cppcoreguidelines-owning-memory): libcsv's parser is a plain struct the caller owns
    }
};

// libcsv's callbacks gather the cells of a row here and hand the row on.
class RowCollector {
public:
    RowCollector(TextEncoding encoding, const RowHandler& onRow) : decoder_(encoding), onRow_(onRow) {}

    void AddCell(std::string_view bytes)
    {
        // The cells of the previous row are filled again: their texts keep
        // their memory from row to row.
        if (cellCount_ == raw_.cells.size())
            raw_.cells.emplace_back();
        SheetCell& cell = raw_.cells[cellCount_++];
        // A cell refilled keeps its letters: only a row longer than any
        // before it names new columns.
        if (cell.column.empty())
            cell.column = ColumnLetters(cellCount_ - 1);
        if (bytes.size() > kMaxCellBytes)
            throw SheetError(row_ + 1, cell.column, "the cell holds more than 1 MB");
        if (const auto fault = decoder_.Decode(bytes, cell.text))
            throw SheetError(row_ + 1, cell.column, *fault);
    }

    // `end` is the character that ended the row (-1 at the end of the file).
    void EndRow(int end)
    {
        // libcsv reports the LF of a CR LF as a row of its own.
        const bool lfOfCrLf = cellCount_ == 0 && end == '\n' && lastEnd_ == '\r';
        lastEnd_ = end;
        if (lfOfCrLf)
            return;
        ++row_;
        raw_.cells.resize(cellCount_);
        cellCount_ = 0;
        const SheetRow& row = raw_;
        raw_.number = row_;
        if (IsBlank(row)) {
            ++summary_.blankRows;
            return;
        }
        if (headerCells_ == 0)
            headerCells_ = row.cells.size();
        else if (row.cells.size() > headerCells_)
            throw SheetError(row.number, ColumnLetters(headerCells_),
                             "the row has " + std::to_string(row.cells.size()) + " cells, the header row "
                                 + std::to_string(headerCells_));
        ++summary_.rows;
        onRow_(row);
    }

    // A failure inside a callback is held here, since libcsv is C.
    std::exception_ptr failure;
    SheetReadSummary summary_;
    std::uint64_t row_ = 0;

private:
    static bool IsBlank(const SheetRow& row)
    {
        for (const SheetCell& c : row.cells)
            if (c.text.find_first_not_of(" \t") != std::string::npos)
                return false;
        return true;
    }

    CellDecoder decoder_;
    const RowHandler& onRow_;
    SheetRow raw_;
    std::size_t cellCount_ = 0; // the cells of raw_ the current row has filled
    std::size_t headerCells_ = 0;
    int lastEnd_ = 0;
};

void OnCell(void* bytes, std::size_t length, void* data)
{
    auto* rows = static_cast<RowCollector*>(data);
    if (rows->failure)
        return;
    try {
        rows->AddCell(bytes ? std::string_view(static_cast<const char*>(bytes), length) : std::string_view());
    } catch (...) {
        rows->failure = std::current_exception();
    }
}

void OnRowEnd(int end, void* data)
{
    auto* rows = static_cast<RowCollector*>(data);
    if (rows->failure)
        return;
    try {
        rows->EndRow(end);
    } catch (...) {
        rows->failure = std::current_exception();
    }
}

// Blanks and tabs are part of a cell's text.
int NoSpace(unsigned char /*c*/)
{
    return 0;
}

std::unique_ptr<csv_parser, ParserFree> MakeParser(char delimiter)
{
    std::unique_ptr<csv_parser, ParserFree> parser(new csv_parser{}); // NOLINT(cppcoreguidelines-owning-memory): owned by the unique_ptr
    // CSV_REPALL_NL: every line end outside quotes ends a row, so blank rows
    // keep the row numbers the spreadsheet shows. libcsv tells an
    // unterminated quote only in strict mode, which also refuses a quote
    // inside an unquoted cell and text behind a closing quote.
    if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0)
        throw std::bad_alloc();
    csv_set_delim(parser.get(), static_cast<unsigned char>(delimiter));
    // libcsv's own line-end test (CR or LF) is the one wanted: a test of
    // our own would be a call per byte.
    csv_set_space_func(parser.get(), NoSpace);
    return parser;
}

void Feed(csv_parser& parser, std::string_view bytes, RowCollector& rows)
{
    const std::size_t taken = csv_parse(&parser, bytes.data(), bytes.size(), OnCell, OnRowEnd, &rows);
    if (rows.failure)
        std::rethrow_exception(rows.failure);
    if (taken != bytes.size())
        throw SheetError(rows.row_ + 1, "",
                         csv_error(&parser) == CSV_EPARSE
                             ? "a quote stands where it cannot: a cell that holds a quote must be quoted whole, "
                               "with the quote doubled, and nothing may follow a closing quote but the delimiter"
                             : std::string("the CSV cannot be read: ") + csv_strerror(csv_error(&parser)));
}

} // namespace

char GuessDelimiter(std::string_view head)
{
    std::array<std::size_t, kDelimiters.size()> counts{};
    bool quoted = false;
    for (const char c : head) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        else if (!quoted)
            for (std::size_t i = 0; i < kDelimiters.size(); ++i)
                counts[i] += c == kDelimiters[i] ? 1 : 0;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return kDelimiters[best];
}

SheetReadSummary ReadCsv(std::istream& in, const CsvOptions& options, const RowHandler& onRow)
{
    std::string chunk(kChunkBytes, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<std::size_t>(in.gcount()));
    const ByteOrderMark bom = DetectByteOrderMark(chunk);
    chunk.erase(0, bom.length);
    const bool utf16 = bom.encoding == TextEncoding::Utf16LittleEndian || bom.encoding == TextEncoding::Utf16BigEndian;
    std::optional<Utf16Decoder> utf16Decoder;
    if (utf16)
        utf16Decoder.emplace(bom.encoding == TextEncoding::Utf16BigEndian);
    std::string text;
    auto decoded = [&](const std::string& bytes) -> const std::string& {
        if (!utf16Decoder)
            return bytes;
        text.clear();
        utf16Decoder->Decode(bytes, text);
        return text;
    };
    const std::string& first = decoded(chunk);
    const char delimiter = options.delimiter != '\0' ? options.delimiter : GuessDelimiter(first);
    RowCollector rows(utf16 ? TextEncoding::Utf8 : bom.encoding, onRow);
    auto parser = MakeParser(delimiter);
    Feed(*parser, first, rows);
    while (in) {
        chunk.resize(kChunkBytes);
        in.read(chunk.data(), static_cast<std::streamsize>(kChunkBytes));
        chunk.resize(static_cast<std::size_t>(in.gcount()));
        Feed(*parser, decoded(chunk), rows);
    }
    if (utf16Decoder) {
        text.clear();
        utf16Decoder->Finish(text);
        Feed(*parser, text, rows);
    }
    if (csv_fini(parser.get(), OnCell, OnRowEnd, &rows) != 0)
        throw SheetError(rows.row_ + 1, "", "a quoted cell has no closing quote");
    if (rows.failure)
        std::rethrow_exception(rows.failure);
    if (rows.summary_.rows == 0)
        throw SheetError(0, "", "the sheet has no row that is not blank");
    return rows.summary_;
}

} // namespace ov
