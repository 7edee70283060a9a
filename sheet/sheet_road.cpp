/*
 * Runs a sheet through the extract road. ReadRows picks the XLSX or CSV reader,
 * SheetExtractReading feeds each row to a SheetExtractBuilder and spools its bytes to a temporary
 * file, and Verify checks the spooled extract under the extract's fixed regional settings, either
 * reporting only or through a ConversionRun. Each problem the extract's checks find comes back
 * through AddProblem and is told against the sheet's row, column and header, with CSV amounts and
 * dates explained in the sheet's own settings. SheetExtract's constructor does the reading and
 * verifying; WriteExtract and CommitImportFile act on the result afterwards. ReadSheetHeading
 * reads only the header and sample rows.
 */
#include "sheet/sheet_road.h"

#include "checks/ascii.h"
#include "checks/value_checks.h"
#include "checks/value_warnings.h"
#include "conversion/conversion_service.h"
#include "platform/os_calls.h"
#include "platform/platform_error.h"
#include "platform/safe_file.h"
#include "schema/schema.h"
#include "sheet/csv_reader.h"
#include "sheet/sheet_extract.h"
#include "sheet/xlsx_reader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ov {

namespace {

// Ends a reading once it has given what was asked for.
struct EnoughRows {};

// Reads the rows of `request`'s sheet into `onRow`; `csv` tells which reader read it.
SheetReadSummary ReadRows(const SheetRoadRequest& request, const RowHandler& onRow, bool& csv)
{
    // csv is set before any row is read, so a row handler, such as SheetExtractReading::AddRow
    // building its builder, already sees which reader is in use.
    csv = !IsXlsxFile(request.sheet);
    if (!csv) {
        XlsxOptions xlsx;
        xlsx.sheetName = request.worksheet;
        return ReadXlsx(request.sheet, xlsx, onRow);
    }
    // The path is UTF-8, which a narrow path is not on Windows.
    std::ifstream in(PathOfText(request.sheet),
                     std::ios::binary);
    // IsXlsxFile gives false for a file it cannot read, so such a file fails here as a CSV.
    if (!in)
        throw SheetCannotOpen("cannot open the sheet " + request.sheet);
    CsvOptions options;
    options.delimiter = request.delimiter;
    return ReadCsv(in, options, onRow);
}

[[noreturn]] void FailSpool()
{
    throw PlatformError(PlatformFault::StreamWrite, StreamWriteErrorMessage(),
                        "the extract in the temporary folder: " + LastSystemFailure(EIO).reason);
}

// The explanation of a rejected CSV amount or date in the sheet's own terms:
// the amount as the sheet wrote it (its grouping aside) and the examples in
// the sheet's regional settings. Empty when the extract's own explanation
// already speaks in them.
std::string SheetTermsExplanation(const Problem& p, const RegionalSettings& sheet, int currentYear)
{
    const RegionalSettings fixed = ExtractRegionalSettings();
    const bool amount = IsNumberCode(p.typeCode);
    const bool date = IsDateCode(p.typeCode);
    if (p.kind != ProblemKind::Error || (!amount && !date)
        || (amount && sheet.decimalSeparator == fixed.decimalSeparator)
        || (date && sheet.dateSeparator == fixed.dateSeparator && sheet.dateOrder == fixed.dateOrder))
        return {};
    if (date) {
        std::string normalized = p.value;
        // Normalized under the sheet's settings, so the explanation speaks of the sheet's order
        // and separator.
        NormalizeDate(normalized, sheet, currentYear);
        return ValueErrorExplanation(p.typeCode, p.value, normalized, sheet);
    }
    // The sheet's reading has taken the grouping out and made the decimal
    // separator "."; the extract road's explanation would speak of its own
    // reading of ",".
    std::string shown = p.value;
    // The extract holds the amount with "." for decimals; the sheet's separator is put back to
    // show it as typed, "1234.5" becoming "1234,5" under ",".
    std::replace(shown.begin(), shown.end(), '.', sheet.decimalSeparator);
    const std::string grouped =
        sheet.decimalSeparator == ',' ? "1.234,56" : "1,234" + std::string(1, sheet.decimalSeparator) + "56";
    return "\"" + shown + "\" is not an amount; expected an amount such as " + grouped + " or 1234"
           + sheet.decimalSeparator + "56 (" + std::string(TypeHint(p.typeCode)) + ")";
}

// A date warning's explanation in the sheet's own terms: the extract holds
// the date month-day-year with "/", the sheet wrote it in its own order and
// separator. Empty when the extract's own explanation already speaks in them.
std::string SheetTermsWarning(const Problem& p, const RegionalSettings& sheet, int currentYear)
{
    const RegionalSettings fixed = ExtractRegionalSettings();
    const bool date = IsDateCode(p.typeCode);
    if (p.kind != ProblemKind::Warning || !date
        || (sheet.dateSeparator == fixed.dateSeparator && sheet.dateOrder == fixed.dateOrder))
        return {};
    // The extract value is month-day-year with "/", so it is turned back into the sheet's order
    // before the warnings are found again under the sheet's settings; only a warning of the same
    // name gives its reason.
    const std::string supplied = DateInSheetOrder(p.value, sheet);
    std::string stored = supplied;
    NormalizeDate(stored, sheet, currentYear);
    for (const ValueWarning& w : FindValueWarnings(p.typeCode, supplied, stored, sheet, currentYear))
        if (WarningName(w.kind) == p.fault)
            return w.reason;
    return {};
}

} // namespace

bool IsXlsxFile(const std::string& path)
{
    // The path is UTF-8, which a narrow path is not on Windows.
    const std::filesystem::path file = PathOfText(path);
    std::string extension = file.extension().string();
    UpperCaseAsciiInPlace(extension);
    // The extension test ignores case; any other file counts as XLSX only when it starts with the
    // ZIP local file header signature.
    if (extension == ".XLSX" || extension == ".XLSM")
        return true;
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return in.gcount() == 4 && std::string_view(magic, 4) == std::string_view("PK\x03\x04", 4);
}

std::string SheetExtractPath(const std::string& sheet)
{
    std::filesystem::path p = PathOfText(sheet);
    // "data.csv" gives "data.txt" beside the sheet.
    p.replace_extension(".txt");
    return TextOfPath(p);
}

std::string SheetMappingPath(const std::string& sheet)
{
    std::filesystem::path p = PathOfText(sheet);
    p.replace_extension(".mapping.json");
    return TextOfPath(p);
}

SheetHeading ReadSheetHeading(const SheetRoadRequest& request, std::size_t sampleRows)
{
    SheetHeading heading;
    bool haveHeader = false;
    const RowHandler onRow = [&](const SheetRow& row) {
        // The first row is always the header and is matched; when the mapping says the sheet has
        // no header row, it is also the first sample.
        if (!haveHeader) {
            heading.header = row;
            haveHeader = true;
            heading.match = MatchColumns(row, request.mapping);
            if (!request.mapping.header && sampleRows > 0)
                heading.samples.push_back(row);
        } else {
            heading.samples.push_back(row);
        }
        // With sampleRows 0 the reading stops right after the header; a sheet with fewer rows ends
        // normally, and heading.csv is set either way.
        if (heading.samples.size() >= sampleRows)
            throw EnoughRows{};
    };
    try {
        ReadRows(request, onRow, heading.csv);
    } catch (const EnoughRows&) {
    }
    return heading;
}

// One reading of a sheet into its extract's spool file, with the problems
// counted and told against the sheet.
class SheetExtractReading final : public ProblemSink {
public:
    SheetExtractReading(SheetExtract& extract, const SheetRoadRequest& request, const VerifySettings& settings,
                        SheetProblemSink& problems)
        : extract_(extract), request_(request), settings_(settings), problems_(problems)
    {
    }

    void Read()
    {
        SheetReadSummary summary;
        try {
            // A SheetError from any row ends the reading with one error; read_ stays false, so the
            // constructor does not verify.
            summary = ReadRows(request_, [this](const SheetRow& row) { AddRow(row); }, csv_);
        } catch (const SheetError& e) {
            Add(ProblemKind::Error, e.Row(), e.Column(), HeaderOf(e.Column()), "SheetFault", e.what());
            return;
        }
        // The last bytes, end marker included, reach the spool only after all rows.
        Flush(builder_->Extract());
        extract_.rows_ = builder_->Rows();
        extract_.blankRows_ = summary.blankRows;
        extract_.read_ = true;
    }

    void Verify(const std::string& extractName, SheetOutput output)
    {
        // Flushed so that reading the spool afterwards sees every byte written.
        if (std::fflush(extract_.spool_.get()) != 0)
            FailSpool();
        VerifySettings settings = settings_;
        // The extract is written in the fixed settings, so it is verified in them; settings_ keeps
        // the sheet's settings for explanations.
        settings.regional = ExtractRegionalSettings();
        if (output == SheetOutput::Extract) {
            ReportExtractSpoolProblems(extractName, extract_.spool_.get(), settings, *this);
            return;
        }
        extract_.conversion_ =
            std::make_unique<ConversionRun>(ConversionRun::LoadSpool(extractName, extract_.spool_.get()));
        extract_.conversion_->ReportProblemsAndWrite(settings, *this);
    }

    // The extract's problems, told against the sheet's rows and columns.
    void AddProblem(const Problem& p) override
    {
        // A problem with no record or field, or past the last record, is told against the whole
        // sheet, its message's first line put before the explanation.
        if (p.record == 0 || p.field == 0 || p.record > builder_->RecordCount()) {
            const std::string first = p.message.substr(0, p.message.find("\r\n"));
            Add(p.kind, 0, "", "", std::string(p.fault), first.empty() ? p.explanation : first + " " + p.explanation,
                &p);
            return;
        }
        // p.field counts from 1 in the record's line order, which is supplied_'s order.
        const SuppliedColumn& column = builder_->Supplied()[static_cast<std::size_t>(p.field - 1)];
        // The field is named when the header does not name it already.
        const std::string field =
            MatchKey(column.header) == MatchKey(column.label) ? std::string() : "field \"" + column.label + "\": ";
        // Only for CSV, where the builder rewrote amounts and dates; an empty result keeps the
        // extract's explanation.
        std::string sheetTerms;
        if (csv_)
            sheetTerms = p.kind == ProblemKind::Error
                             ? SheetTermsExplanation(p, settings_.regional, settings_.currentYear)
                             : SheetTermsWarning(p, settings_.regional, settings_.currentYear);
        Add(p.kind, builder_->Rows().RowOf(p.record), column.column, column.header, std::string(p.fault),
            field + (sheetTerms.empty() ? p.explanation : sheetTerms), &p);
    }

private:
    void AddRow(const SheetRow& row)
    {
        // The first row builds the match and the builder; with a header mapping it is only the
        // header, otherwise it is also the first record.
        if (!builder_) {
            extract_.match_ = MatchColumns(row, request_.mapping);
            builder_ = std::make_unique<SheetExtractBuilder>(*extract_.match_, settings_.regional,
                                                             settings_.currentYear, csv_);
            header_ = row;
            ReportIgnoredColumns();
            if (request_.mapping.header)
                return;
        }
        builder_->AddRow(row);
        for (const SheetWarning& w : builder_->Warnings())
            Add(ProblemKind::Warning, w.row, w.column, w.header, w.fault, w.explanation);
        // Cleared each row, so the builder holds only the current row's warnings and they reach
        // the sink in sheet order.
        builder_->ClearWarnings();
        // The bytes go to the spool in pieces of some size: one write a row
        // would cost more than the row.
        if (builder_->RecordCount() % 256 == 0)
            Flush(builder_->TakeBytes());
    }

    void Flush(const std::string& bytes)
    {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), extract_.spool_.get()) != bytes.size())
            FailSpool();
    }

    void ReportIgnoredColumns()
    {
        const ColumnMatch& match = *extract_.match_;
        for (const IgnoredColumn& c : match.ignored) {
            std::string explanation = "the column matches no field label of "
                                      + std::string(FormNames[static_cast<std::size_t>(match.formIndex)])
                                      + " and is left out";
            // With nearest labels "A" and "B" the explanation ends: nearest labels: "A", "B".
            for (std::size_t i = 0; i < c.nearestLabels.size(); ++i)
                explanation += (i == 0 ? "; nearest labels: \"" : ", \"") + c.nearestLabels[i] + "\"";
            Add(ProblemKind::Warning, header_.number, c.column, c.header, "IgnoredColumn", explanation);
        }
    }

    [[nodiscard]] std::string HeaderOf(const std::string& column) const
    {
        // No header before the first row is matched, for an empty column, or when the sheet has no
        // header row.
        if (!extract_.match_ || column.empty() || !request_.mapping.header)
            return {};
        for (const MatchedColumn& c : extract_.match_->columns)
            if (c.column == column)
                return c.header;
        return {};
    }

    void Add(ProblemKind kind, std::uint64_t row, const std::string& column, const std::string& header,
             const std::string& fault, const std::string& explanation, const Problem* extractProblem = nullptr)
    {
        (kind == ProblemKind::Error ? extract_.errors_ : extract_.warnings_)++;
        // Each problem is counted on the SheetExtract as it goes out; one counted error keeps the
        // constructor from verifying.
        problems_.AddSheetProblem({kind, row, column, header, fault, explanation, extractProblem});
    }

    SheetExtract& extract_;
    const SheetRoadRequest& request_;
    const VerifySettings& settings_;
    SheetProblemSink& problems_;
    std::unique_ptr<SheetExtractBuilder> builder_;
    SheetRow header_;
    bool csv_ = false;
};

void SheetExtract::CloseSpool::operator()(std::FILE* f) const noexcept
{
    std::fclose(f);
}

SheetExtract::SheetExtract(const SheetRoadRequest& request, const VerifySettings& settings,
                           const std::string& extractName, SheetProblemSink& problems, SheetOutput output)
{
    // Failing to open the spool is reported as a stream-write fault, before any row is read.
    SystemResult<std::FILE*> spool = OpenSpoolFile();
    if (!spool)
        throw PlatformError(PlatformFault::StreamWrite, StreamWriteErrorMessage(),
                            "the extract in the temporary folder: " + spool.Failure().reason);
    spool_.reset(spool.Value());
    SheetExtractReading reading(*this, request, settings, problems);
    reading.Read();
    // Verification runs only on a complete read with no errors; warnings do not stop it.
    if (read_ && errors_ == 0)
        reading.Verify(extractName, output);
}

SheetExtract::~SheetExtract() = default;

std::optional<std::string> SheetExtract::ExtractReadPath() const
{
    // nullopt when the sheet was not read through or the spool cannot be flushed.
    if (!read_ || std::fflush(spool_.get()) != 0)
        return std::nullopt;
    return ReadablePathOf(spool_.get());
}

void SheetExtract::WriteExtract(const std::string& path) const
{
    if (!Passed())
        throw std::logic_error("an extract with errors is not written");
    std::FILE* spool = spool_.get();
    // The spool was written front to back, so it is rewound before copying.
    if (std::fseek(spool, 0, SEEK_SET) != 0)
        FailSpool();
    SafeFileWriter writer(path);
    // Copies in 1 MiB pieces; Commit comes only after the whole spool was read, and a read error
    // stops before it.
    std::vector<char> buffer(std::size_t(1) << 20);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), spool)) > 0)
        writer.Write(std::string_view(buffer.data(), n));
    if (std::ferror(spool))
        FailSpool();
    writer.Commit();
}

std::vector<std::string> SheetExtract::CommitImportFile(ImportFolderRecorder& recorder,
                                                        ConversionRun::FolderForm folder)
{
    // A conversion run exists only when Verify ran for an output other than Extract.
    if (!conversion_ || !Passed())
        throw std::logic_error("no import file is ready");
    return conversion_->Commit(recorder, folder);
}

std::string SheetExtract::ImportFile() const
{
    return conversion_ ? conversion_->ImportFile() : std::string();
}

} // namespace ov
