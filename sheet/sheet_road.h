// The road from a sheet to a data extract, which both programs take: the
// sheet read row by row, its header row matched to the form's field labels,
// each data row made a record of the extract, and the extract verified as the
// extract road verifies one, every problem told against the sheet's rows and
// columns. The extract is built in an unnamed spool file, so memory does not
// grow with the rows, and is written where the caller says only once every
// check has passed. From the written extract on it is the extract road.
#pragma once

#include "conversion/conversion_service.h"
#include "extract/problems/problem_report.h"
#include "extract/verification/verification.h"
#include "sheet/column_matching.h"
#include "sheet/sheet.h"
#include "sheet/sheet_extract.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ov {

struct SheetRoadRequest {
    std::string sheet;     // the sheet's path
    MappingRequest mapping;
    std::string worksheet; // XLSX: the worksheet to read; empty: the first
    char delimiter = '\0'; // CSV: ',', ';', '\t' or '|'; '\0': found from the header row
};

// One problem of the road, located in the sheet.
struct SheetProblem {
    ProblemKind kind = ProblemKind::Error;
    std::uint64_t row = 0; // 0: the sheet as a whole
    std::string column;    // letters; empty: the row as a whole
    std::string header;    // the column's header text, when the sheet has a header row
    // The extract road's fault or warning name, or the sheet's own:
    // "SheetFault", "IgnoredColumn", "LeadingZerosLost", "ScientificNotation",
    // "DateTurnedNumber", "TotalRow", "HiddenRow".
    std::string fault;
    std::string explanation; // in the sheet's terms
    // The extract road's problem behind this one; valid during the call only.
    const Problem* extractProblem = nullptr;
};

// Receives the road's problems in the order they are found.
class SheetProblemSink {
public:
    virtual ~SheetProblemSink() = default;
    virtual void AddSheetProblem(const SheetProblem& problem) = 0;
};

// A sheet that cannot be opened; what() names it and the reason.
class SheetCannotOpen : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when `path` is read as XLSX: its name ends in .xlsx or .xlsm (any
// case) or it begins as a zip file does. Never fails.
[[nodiscard]] bool IsXlsxFile(const std::string& path);

// The extract of `sheet` as both programs name it: the sheet's path with ".txt" for
// its extension. Never fails.
[[nodiscard]] std::string SheetExtractPath(const std::string& sheet);
// The mapping file kept beside `sheet`: its path with ".mapping.json" for
// its extension. Never fails.
[[nodiscard]] std::string SheetMappingPath(const std::string& sheet);

// A sheet's header row and first data rows, for a person to check the mapping.
struct SheetHeading {
    SheetRow header; // the first row (data too when the request has no header row)
    ColumnMatch match;
    std::vector<SheetRow> samples; // the rows after the header row, at most the number asked for
    bool csv = false;
};

// Reads `request`'s sheet up to the header row and `sampleRows` rows after it
// and matches the header row. Throws SheetError (a fault of the sheet within
// those rows, or of the match) and SheetCannotOpen.
[[nodiscard]] SheetHeading ReadSheetHeading(const SheetRoadRequest& request, std::size_t sampleRows);

// What a sheet's reading makes besides its verified extract.
enum class SheetOutput {
    Extract,
    // The import file too, written in the verification's own reading.
    ExtractAndImportFile,
};

class SheetExtract {
public:
    // Reads the whole sheet of `request`, builds its extract and verifies it
    // under the extract's own settings (ExtractRegionalSettings and the year
    // of `settings`); `settings` are the regional settings a CSV sheet's
    // amounts and dates are read in, and the year. Every problem goes to
    // `problems`: the columns left out, the sheet's warnings as its rows are
    // read, then the extract's problems as the extract road finds them. A
    // fault of the sheet is one "SheetFault" error that ends the reading.
    // `extractName` is the name the extract road's messages quote, and with
    // ExtractAndImportFile the extract's path, beside which the import file
    // is made ready while the extract is verified. Throws SheetCannotOpen,
    // and PlatformError when the spool file cannot be made or written.
    SheetExtract(const SheetRoadRequest& request, const VerifySettings& settings, const std::string& extractName,
                 SheetProblemSink& problems, SheetOutput output = SheetOutput::Extract);
    ~SheetExtract();
    SheetExtract(const SheetExtract&) = delete;
    SheetExtract& operator=(const SheetExtract&) = delete;

    // True when the sheet was read and no error was found.
    [[nodiscard]] bool Passed() const { return read_ && errors_ == 0; }
    // True when the whole sheet was read into the extract, whatever the
    // extract's own checks found.
    [[nodiscard]] bool Built() const { return read_; }
    // A path by which the built extract can be read while this object lives,
    // for a program that shows its records (ReadablePathOf the spool file);
    // nullopt before it was Built or where the system offers none. Never
    // fails.
    [[nodiscard]] std::optional<std::string> ExtractReadPath() const;
    // The match of the header row; none when the sheet failed before it.
    [[nodiscard]] const std::optional<ColumnMatch>& Match() const { return match_; }
    [[nodiscard]] std::uint64_t Records() const { return rows_.Count(); }
    // The sheet row record `record` (from 1) came from; 0 before the sheet
    // was read. Never fails.
    [[nodiscard]] std::uint64_t RowOfRecord(std::uint64_t record) const { return rows_.RowOf(record); }
    [[nodiscard]] std::uint64_t BlankRows() const { return blankRows_; }
    [[nodiscard]] std::uint64_t Errors() const { return errors_; }
    [[nodiscard]] std::uint64_t Warnings() const { return warnings_; }

    // Writes the extract to `path` through the safe file writer: the file
    // there is replaced whole or left as it was. Throws PlatformError
    // (CannotCreateFile, StreamWrite), and std::logic_error unless Passed().
    void WriteExtract(const std::string& path) const;

    // After WriteExtract to the extract's path: puts the import file in
    // place and records its folder through `recorder`, as ConversionRun's
    // Commit does; returns the import instructions' lines. Throws its
    // PlatformError, and std::logic_error unless the sheet was read with
    // ExtractAndImportFile and Passed().
    [[nodiscard]] std::vector<std::string> CommitImportFile(ImportFolderRecorder& recorder,
                                                            ConversionRun::FolderForm folder);
    // The import file beside the extract; empty unless read with
    // ExtractAndImportFile.
    [[nodiscard]] std::string ImportFile() const;

private:
    friend class SheetExtractReading;

    struct CloseSpool {
        void operator()(std::FILE* f) const noexcept;
    };
    std::unique_ptr<std::FILE, CloseSpool> spool_;
    RecordRows rows_; // of the whole sheet once it was read
    std::unique_ptr<ConversionRun> conversion_;   // with ExtractAndImportFile
    std::optional<ColumnMatch> match_;
    std::uint64_t blankRows_ = 0;
    std::uint64_t errors_ = 0;
    std::uint64_t warnings_ = 0;
    bool read_ = false;
};

} // namespace ov
