// The record builder's Fast reading against its Plain one over any bytes.
// Byte 1 sets the regional settings (bits 0-2: the decimal separator, from
// ordinary to odd; bits 3-4: date order; bit 5: date separator "."); byte 2
// the number of fields (1 to 8); then one byte per field: bits 0-4 pick its
// type code (past the last, a code without a rule), bits 5-6 its KEY flag
// ("1" three times in four). The rest are value lines, split at "\n", taken a
// record at a time.
//
// Each record is built three ways: Fast with the lines in a readable span
// padded by exactly ov::kReadPadding bytes (so reading further is a fault
// AddressSanitizer reports), Fast without a span, and Plain. Every value must be accepted or
// rejected alike and stored as the same text, and each record's import line
// must be the same bytes.
#include "extract/records/byte_buffer.h"
#include "extract/records/record_builder.h"
#include "fuzz/fuzz_util.h"
#include "schema/schema.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ov::fuzz::Require;

namespace {

constexpr char kSeparators[8] = {'.', ',', '$', '-', ' ', 'e', '+', '5'};
constexpr char kFlags[4] = {'1', '1', '1', '0'};

struct FreeBytes {
    void operator()(char* p) const { std::free(p); }
};

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    ov::RegionalSettings settings;
    settings.decimalSeparator = kSeparators[data[0] & 7];
    const int order = (data[0] >> 3) & 3;
    settings.dateOrder = order == 1 ? ov::DateOrder::DayMonthYear
                         : order == 2 ? ov::DateOrder::YearMonthDay
                                      : ov::DateOrder::MonthDayYear;
    settings.dateSeparator = (data[0] & 0x20) != 0 ? '.' : '/';
    const std::size_t fieldCount = 1 + data[1] % 8;
    if (size < 2 + fieldCount)
        return 0;
    std::vector<std::string> fields;
    std::string flags;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::uint8_t b = data[2 + i];
        const std::size_t pick = b & 0x1F;
        const char code = pick < ov::TypeCodes.size() ? ov::TypeCodes[pick].code : 'z';
        fields.push_back(std::string(1, code) + "Field " + std::to_string(i + 1));
        flags += kFlags[(b >> 5) & 3];
    }
    const std::string_view text = ov::fuzz::AsText(data + 2 + fieldCount, size - 2 - fieldCount);

    // The same lines in a span with exactly its padding readable behind it.
    const std::unique_ptr<char, FreeBytes> span(static_cast<char*>(std::malloc(text.size() + ov::kReadPadding)));
    if (!text.empty())
        std::memcpy(span.get(), text.data(), text.size());
    std::memset(span.get() + text.size(), '"', ov::kReadPadding);
    const std::string_view spanText(span.get(), text.size());

    constexpr int kYear = 2022;
    ov::RecordBuilder padded(fields, flags, settings, kYear);
    padded.SetReadableSpan(ov::PaddedSpan(spanText.data(), spanText.data() + spanText.size()));
    ov::RecordBuilder unpadded(fields, flags, settings, kYear);
    ov::RecordBuilder plain(fields, flags, settings, kYear, ov::Reading::Plain);
    const std::size_t k = plain.SuppliedCount();
    Require(padded.SuppliedCount() == k && unpadded.SuppliedCount() == k, "the readings supply the same fields",
            text);
    if (k == 0)
        return 0;

    const std::vector<std::string_view> lines = SplitLines(text);
    const std::vector<std::string_view> spanLines = SplitLines(spanText);
    for (std::size_t first = 0; first + k <= lines.size(); first += k) {
        padded.PrepareRecord();
        unpadded.PrepareRecord();
        plain.PrepareRecord();
        for (std::size_t j = 0; j < k; ++j) {
            const std::string_view line = lines[first + j];
            const bool expected = plain.StoreValue(j, line);
            const bool fromSpan = padded.StoreValue(j, spanLines[first + j]);
            const bool fromLine = unpadded.StoreValue(j, line);
            const std::string detail = std::string("field ") + plain.TypeCode(j) + ", Plain "
                                       + (expected ? "accepts" : "rejects") + " and stores \""
                                       + ov::fuzz::Printable(plain.StoredValue(j)) + "\"";
            Require(fromSpan == expected && fromLine == expected, "Fast accepts what Plain accepts", line,
                    detail);
            Require(padded.StoredValue(j) == plain.StoredValue(j), "Fast in a span stores what Plain stores", line,
                    detail + ", Fast \"" + ov::fuzz::Printable(padded.StoredValue(j)) + "\"");
            Require(unpadded.StoredValue(j) == plain.StoredValue(j), "Fast stores what Plain stores", line,
                    detail + ", Fast \"" + ov::fuzz::Printable(unpadded.StoredValue(j)) + "\"");
        }
        Require(padded.RecordValues() == plain.RecordValues() && unpadded.RecordValues() == plain.RecordValues(),
                "the readings hold the same record values", text);
        ov::ByteBuffer expected;
        plain.AppendImportLine(expected);
        ov::ByteBuffer fromSpan;
        padded.AppendImportLine(fromSpan);
        ov::ByteBuffer fromLines;
        unpadded.AppendImportLine(fromLines);
        const std::string line = std::string(plain.ImportLine()) + "\r\n";
        Require(expected.View() == line, "Plain appends its import line", text, ov::fuzz::Printable(line));
        Require(fromSpan.View() == line, "Fast in a span writes the same import line", text,
                "Plain \"" + ov::fuzz::Printable(line) + "\", Fast \"" + ov::fuzz::Printable(fromSpan.View())
                    + "\"");
        Require(fromLines.View() == line, "Fast writes the same import line", text,
                "Plain \"" + ov::fuzz::Printable(line) + "\", Fast \"" + ov::fuzz::Printable(fromLines.View())
                    + "\"");
    }
    return 0;
}
