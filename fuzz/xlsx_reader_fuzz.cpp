// The XLSX reader's worksheet over any bytes: the input is the worksheet's
// XML, up to a first NUL byte, and the shared strings' XML after it, in a
// workbook that is otherwise whole. Rows must come in rising order with
// no cell empty or over the limit; a fault must name no row that was handed
// on whole.
#include "fuzz/fuzz_util.h"
#include "sheet/xlsx_reader.h"

#include <zip.h>

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

using ov::fuzz::Require;

namespace {

void AddPart(zipFile zip, const char* name, std::string_view bytes)
{
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_SPEED, 0);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
}

const std::string& WorkbookPath()
{
    static const std::string path = "/tmp/ovdm-xlsx-fuzz-" + std::to_string(getpid()) + ".xlsx";
    return path;
}

void WriteWorkbook(std::string_view sheet, std::string_view strings)
{
    zipFile zip = zipOpen64(WorkbookPath().c_str(), 0);
    AddPart(zip, "xl/workbook.xml",
            "<workbook><workbookPr date1904=\"0\"/><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>");
    AddPart(zip, "xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    AddPart(zip, "xl/styles.xml",
            "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"000-00-0000\"/></numFmts>"
            "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
    AddPart(zip, "xl/sharedStrings.xml", strings);
    AddPart(zip, "xl/worksheets/sheet1.xml", sheet);
    zipClose(zip, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = ov::fuzz::AsText(data, size);
    const std::size_t split = input.find('\0');
    const std::string_view sheet = input.substr(0, split);
    const std::string_view strings = split == std::string_view::npos ? "<sst><si><t>x</t></si></sst>"
                                                                     : input.substr(split + 1);
    WriteWorkbook(sheet, strings);
    std::set<std::uint64_t> handed;
    try {
        ov::ReadXlsx(WorkbookPath(), {}, [&](const ov::SheetRow& row) {
            Require(row.number >= 1, "rows count from 1", input);
            Require(handed.insert(row.number).second, "a row is handed on once", input);
            Require(!row.cells.empty(), "a row handed on holds a cell", input);
            for (const ov::SheetCell& cell : row.cells) {
                Require(!cell.text.empty(), "an empty cell is left out", input);
                Require(cell.text.size() <= ov::kMaxCellBytes, "no cell over the limit", input);
            }
        });
    } catch (const ov::SheetError& e) {
        // A row number given twice or going back names the row it repeats or goes back to.
        const bool outOfOrder = std::string_view(e.what()).starts_with("the worksheet is damaged: row");
        Require(outOfOrder || handed.count(e.Row()) == 0, "a fault names no row handed on whole", input, e.what());
    }
    std::remove(WorkbookPath().c_str());
    return 0;
}
