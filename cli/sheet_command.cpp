#include "cli/sheet_command.h"

#include "checks/ascii.h"
#include "checks/value_checks.h"
#include "cli/extract_commands.h"
#include "cli/report_output.h"
#include "cli/terminal_text.h"
#include "conversion/conversion_service.h"
#include "platform/platform_error.h"
#include "platform/safe_file.h"
#include "schema/schema.h"
#include "sheet/column_matching.h"
#include "sheet/csv_reader.h"
#include "sheet/sheet_extract.h"
#include "sheet/text_encoding.h"
#include "sheet/xlsx_reader.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace ov {

namespace {

using Json = nlohmann::ordered_json;

// Ends the command with an exit status and a one-line reason.
struct CommandFailure {
    int status;
    std::string reason;
};

// Ends the reading once the header row has given the mapping to print.
struct MappingOnly {};

bool IsXlsx(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    UpperCaseAsciiInPlace(extension);
    if (extension == ".XLSX" || extension == ".XLSM")
        return true;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return in.gcount() == 4 && std::string_view(magic, 4) == std::string_view("PK\x03\x04", 4);
}

char DelimiterOption(const std::string& text)
{
    if (text.empty())
        return '\0';
    if (text == "tab" || text == "\\t" || text == "\t")
        return '\t';
    if (text.size() == 1 && std::string_view(",;|").find(text[0]) != std::string_view::npos)
        return text[0];
    throw CommandFailure{2, "--delimiter takes \",\", \";\", \"|\" or \"tab\", not \"" + EscapeForTerminal(text) + "\""};
}

// A text of the mapping file (UTF-8) in Windows-1252, as the sheet's headers are.
std::string MappingText(const std::string& utf8, const std::string& file)
{
    std::string text;
    if (const auto bad = Utf8ToWindows1252(utf8, text))
        throw CommandFailure{2, file + ": the character " + bad->name + " has no place in Windows-1252"};
    return text;
}

// The mapping file: {"form": TITLE, "header": true, "columns": {HEADER or LETTERS: POSITION or null}}.
void ReadMappingFile(const std::string& file, MappingRequest& request)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CommandFailure{2, "cannot open the mapping file " + EscapeForTerminal(file)};
    Json mapping;
    try {
        mapping = Json::parse(in);
        if (request.form.empty() && mapping.contains("form") && mapping["form"].is_string())
            request.form = MappingText(mapping["form"].get<std::string>(), file);
        if (mapping.contains("header") && mapping["header"].is_boolean() && !mapping["header"].get<bool>())
            request.header = false;
        for (const auto& [key, value] : mapping.at("columns").items()) {
            const int position = value.is_null() ? 0 : value.get<int>();
            request.entries.push_back({MappingText(key, file), position});
        }
    } catch (const Json::exception& e) {
        throw CommandFailure{2, EscapeForTerminal(file) + " is no mapping file: " + e.what()};
    }
}

Json MappingJson(const ColumnMatch& match, bool header)
{
    Json j;
    j["form"] = std::string(FormNames[static_cast<std::size_t>(match.formIndex)]);
    j["header"] = header;
    Json columns = Json::object();
    for (const MatchedColumn& c : match.columns) {
        const std::string key = JsonText(header && !c.header.empty() ? c.header : c.column);
        columns[key] = c.position == 0 ? Json() : Json(c.position);
    }
    j["columns"] = columns;
    return j;
}

// The problem report, located in the sheet: SHEET:ROW:COLUMN ("HEADER"): error: EXPLANATION.
class SheetReport {
public:
    SheetReport(const SheetCommandOptions& options, std::uint64_t maxProblems, std::ostream& out)
        : options_(options), maxProblems_(maxProblems), out_(out)
    {
    }

    void Add(ProblemKind kind, std::uint64_t row, const std::string& column, const std::string& header,
             std::string_view fault, const std::string& explanation, const Problem* extractProblem = nullptr)
    {
        (kind == ProblemKind::Error ? errors_ : warnings_)++;
        if ((kind == ProblemKind::Warning && options_.noWarnings) || (maxProblems_ != 0 && listed_ >= maxProblems_))
            return;
        ++listed_;
        if (options_.json) {
            Json j = extractProblem ? ProblemJson(*extractProblem) : Json();
            j["kind"] = kind == ProblemKind::Error ? "error" : "warning";
            j["fault"] = std::string(fault);
            j["row"] = row == 0 ? Json() : Json(row);
            j["column"] = column.empty() ? Json() : Json(column);
            j["header"] = header.empty() ? Json() : Json(JsonText(header));
            j["explanation"] = JsonText(explanation);
            problems_.push_back(j);
        } else if (!options_.quiet) {
            out_ << Line(kind, row, column, header, explanation) << '\n';
        }
    }

    [[nodiscard]] std::uint64_t Errors() const { return errors_; }
    [[nodiscard]] std::uint64_t Warnings() const { return warnings_; }
    [[nodiscard]] const Json& Problems() const { return problems_; }

private:
    [[nodiscard]] std::string Line(ProblemKind kind, std::uint64_t row, const std::string& column, const std::string& header,
                     const std::string& explanation) const
    {
        std::string line = options_.sheet;
        if (row != 0)
            line += ":" + std::to_string(row);
        if (!column.empty())
            line += ":" + column;
        if (!header.empty())
            line += " (\"" + header + "\")";
        line += kind == ProblemKind::Error ? ": error: " : ": warning: ";
        return EscapeControlCharacters(line + explanation);
    }

    const SheetCommandOptions& options_;
    std::uint64_t maxProblems_;
    std::ostream& out_;
    std::uint64_t errors_ = 0, warnings_ = 0, listed_ = 0;
    Json problems_ = Json::array();
};

// The explanation of a rejected CSV amount or date in the sheet's own terms:
// the amount as the sheet wrote it (its grouping aside) and the examples in
// the sheet's regional settings. Empty when the extract's own explanation
// already speaks in them.
std::string SheetTermsExplanation(const Problem& p, const RegionalSettings& sheet, int currentYear)
{
    const RegionalSettings fixed = ExtractRegionalSettings();
    const bool amount = p.typeCode == 'C' || p.typeCode == 'c' || p.typeCode == '#' || p.typeCode == 'w';
    const bool date = p.typeCode == 'D';
    if (p.kind != ProblemKind::Error || (!amount && !date)
        || (amount && sheet.decimalSeparator == fixed.decimalSeparator)
        || (date && sheet.dateSeparator == fixed.dateSeparator && sheet.dateOrder == fixed.dateOrder))
        return {};
    if (date) {
        std::string normalized = p.value;
        NormalizeDate(normalized, sheet, currentYear);
        return ValueErrorExplanation(p.typeCode, p.value, normalized, sheet);
    }
    // The sheet's reading has taken the grouping out and made the decimal
    // separator "."; the extract road's explanation would speak of its own
    // reading of ",".
    std::string shown = p.value;
    std::replace(shown.begin(), shown.end(), '.', sheet.decimalSeparator);
    const std::string grouped = sheet.decimalSeparator == ',' ? "1.234,56" : "1,234" + std::string(1, sheet.decimalSeparator) + "56";
    return "\"" + shown + "\" is not an amount; expected an amount such as " + grouped + " or 1234"
           + sheet.decimalSeparator + "56 (" + std::string(TypeHint(p.typeCode)) + ")";
}

// The extract's problems, told against the sheet's rows and columns.
class LocatedProblems final : public ProblemSink {
public:
    LocatedProblems(const SheetExtractBuilder& builder, SheetReport& report, const RegionalSettings* sheetSettings,
                    int currentYear)
        : builder_(builder), report_(report), sheetSettings_(sheetSettings), currentYear_(currentYear)
    {
    }

    void AddProblem(const Problem& p) override
    {
        if (p.record == 0 || p.field == 0 || p.record > builder_.RecordRows().size()) {
            const std::string first = p.message.substr(0, p.message.find("\r\n"));
            report_.Add(p.kind, 0, "", "", p.fault, first.empty() ? p.explanation : first + " " + p.explanation, &p);
            return;
        }
        const SuppliedColumn& column = builder_.Supplied()[static_cast<std::size_t>(p.field - 1)];
        // The field is named when the header does not name it already.
        const std::string field = MatchKey(column.header) == MatchKey(column.label)
                                      ? std::string()
                                      : "field \"" + column.label + "\": ";
        const std::string sheetTerms =
            sheetSettings_ ? SheetTermsExplanation(p, *sheetSettings_, currentYear_) : std::string();
        report_.Add(p.kind, builder_.RecordRows()[p.record - 1], column.column, column.header, p.fault,
                    field + (sheetTerms.empty() ? p.explanation : sheetTerms), &p);
    }

private:
    const SheetExtractBuilder& builder_;
    SheetReport& report_;
    const RegionalSettings* sheetSettings_; // a CSV sheet's conventions; null for XLSX
    int currentYear_;
};

class SheetRun {
public:
    SheetRun(const SheetCommandOptions& options, std::ostream& out, std::ostream& err, const CliEnvironment& env)
        : options_(options), out_(out), err_(err), env_(env), report_(options, MaxProblems(options), out)
    {
    }

    int Run()
    {
        int status = 0;
        try {
            status = Execute();
        } catch (const CommandFailure& f) {
            err_ << "ovdm: " << f.reason << '\n';
            return f.status;
        } catch (const MappingOnly&) {
            out_ << MappingJson(*match_, request_.header).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
            return 0;
        }
        return status;
    }

private:
    static std::uint64_t MaxProblems(const SheetCommandOptions& options)
    {
        if (options.maxProblems.empty())
            return 0;
        if (options.maxProblems.size() > 18 || options.maxProblems.find_first_not_of("0123456789") != std::string::npos)
            throw CommandFailure{2, "--max-problems takes a whole number of 0 or more"};
        return std::stoull(options.maxProblems);
    }

    int Execute()
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options_.sheet, error))
            throw CommandFailure{2, "no sheet " + EscapeForTerminal(options_.sheet) + ": "
                                        + (std::filesystem::is_directory(options_.sheet, error) ? "the path names a folder"
                                                                                                : "no such file")};
        request_.form = options_.form;
        request_.header = !options_.noHeader;
        if (!options_.mapFile.empty())
            ReadMappingFile(options_.mapFile, request_);
        const std::string output = OutputPath();
        try {
            ReadSheet();
        } catch (const SheetError& e) {
            report_.Add(ProblemKind::Error, e.Row(), e.Column(), HeaderOf(e.Column()), "SheetFault", e.what());
            return Finish(1, output, false);
        }
        VerifySettings settings = env_.settings;
        settings.regional = ExtractRegionalSettings();
        LocatedProblems located(*builder_, report_, csv_ ? &env_.settings.regional : nullptr,
                                env_.settings.currentYear);
        for (const SheetWarning& w : builder_->Warnings())
            report_.Add(ProblemKind::Warning, w.row, w.column, w.header, w.fault, w.explanation);
        ReportExtractTextProblems(output, builder_->Extract(), settings, located);
        if (report_.Errors() != 0)
            return Finish(1, output, false);
        return Write(output, settings);
    }

    [[nodiscard]] std::string OutputPath() const
    {
        std::string output = options_.output;
        if (output.empty()) {
            std::filesystem::path p(options_.sheet);
            p.replace_extension(".txt");
            output = p.string();
        }
        std::error_code error;
        if (std::filesystem::equivalent(output, options_.sheet, error) || output == options_.sheet)
            throw CommandFailure{2, "the extract would replace the sheet " + EscapeForTerminal(options_.sheet)
                                        + "; name it with -o"};
        if (!options_.printMapping && !options_.force && std::filesystem::exists(output, error))
            throw CommandFailure{2, EscapeForTerminal(output) + " exists; --force replaces it"};
        return output;
    }

    void ReadSheet()
    {
        const RowHandler onRow = [this](const SheetRow& row) { AddRow(row); };
        if (IsXlsx(options_.sheet)) {
            XlsxOptions xlsx;
            xlsx.sheetName = options_.sheetName;
            summary_ = ReadXlsx(options_.sheet, xlsx, onRow);
            return;
        }
        std::ifstream in(options_.sheet, std::ios::binary);
        if (!in)
            throw CommandFailure{2, "cannot open the sheet " + EscapeForTerminal(options_.sheet)};
        CsvOptions csv;
        csv.delimiter = DelimiterOption(options_.delimiter);
        csv_ = true;
        summary_ = ReadCsv(in, csv, onRow);
    }

    void AddRow(const SheetRow& row)
    {
        if (!match_) {
            header_ = row;
            match_ = MatchColumns(row, request_);
            if (options_.printMapping)
                throw MappingOnly{};
            builder_ = std::make_unique<SheetExtractBuilder>(*match_, env_.settings.regional,
                                                             env_.settings.currentYear, csv_);
            ReportIgnoredColumns();
            if (request_.header)
                return;
        }
        builder_->AddRow(row);
    }

    void ReportIgnoredColumns()
    {
        for (const IgnoredColumn& c : match_->ignored) {
            std::string explanation = "the column matches no field label of "
                                      + std::string(FormNames[static_cast<std::size_t>(match_->formIndex)])
                                      + " and is left out";
            for (std::size_t i = 0; i < c.nearestLabels.size(); ++i)
                explanation += (i == 0 ? "; nearest labels: \"" : ", \"") + c.nearestLabels[i] + "\"";
            report_.Add(ProblemKind::Warning, header_.number, c.column, c.header, "IgnoredColumn", explanation);
        }
    }

    [[nodiscard]] std::string HeaderOf(const std::string& column) const
    {
        if (!match_ || column.empty() || !request_.header)
            return {};
        for (const MatchedColumn& c : match_->columns)
            if (c.column == column)
                return c.header;
        return {};
    }

    int Write(const std::string& output, const VerifySettings& settings)
    {
        try {
            SafeFileWriter writer(output);
            writer.Write(builder_->Extract());
            writer.Commit();
        } catch (const PlatformError& e) {
            report_.Add(ProblemKind::Error, 0, "", "", "CannotCreateFile", e.what());
            return Finish(3, output, false);
        }
        if (!options_.convert)
            return Finish(0, output, true);
        return Convert(output, settings);
    }

    int Convert(const std::string& output, const VerifySettings& settings)
    {
        ExtractCommandOptions convert;
        convert.convert = true;
        convert.json = options_.json;
        convert.quiet = options_.quiet;
        convert.withWarnings = !options_.noWarnings;
        CliEnvironment env = env_;
        env.settings = settings;
        std::ostringstream convertOut;
        const int status = RunExtractCommands(convert, {output}, options_.json ? convertOut : out_, err_, env);
        if (options_.json)
            convertReport_ = Json::parse(convertOut.str(), nullptr, false);
        return Finish(status, output, true);
    }

    int Finish(int status, const std::string& output, bool written)
    {
        if (options_.json) {
            out_ << ReportJson(status, output, written).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
            return status;
        }
        out_ << SummaryText(output, written) << '\n';
        return status;
    }

    [[nodiscard]] std::string SummaryText(const std::string& output, bool written) const
    {
        std::string line = options_.sheet + ": ";
        if (match_)
            line += "form " + std::string(FormNames[static_cast<std::size_t>(match_->formIndex)])
                    + (match_->formGuessed ? " (best match of the headers), " : ", ");
        if (builder_)
            line += Count(builder_->RecordRows().size(), "record", "records") + ", ";
        line += Count(summary_.blankRows, "blank row", "blank rows") + " skipped, "
                + Count(report_.Errors(), "error", "errors") + ", " + Count(report_.Warnings(), "warning", "warnings");
        line += written ? "; extract written to " + output : "; nothing written";
        return EscapeControlCharacters(line);
    }

    [[nodiscard]] Json ReportJson(int status, const std::string& output, bool written) const
    {
        Json j;
        j["version"] = 1;
        j["command"] = "from-sheet";
        j["exitStatus"] = status;
        j["sheet"] = JsonText(options_.sheet);
        j["form"] = match_ ? Json(std::string(FormNames[static_cast<std::size_t>(match_->formIndex)])) : Json();
        j["formGuessed"] = match_ && match_->formGuessed;
        j["records"] = builder_ ? Json(builder_->RecordRows().size()) : Json();
        j["blankRows"] = summary_.blankRows;
        j["extractFile"] = written ? Json(JsonText(output)) : Json();
        j["summary"] = {{"errors", report_.Errors()}, {"warnings", report_.Warnings()}};
        j["problems"] = report_.Problems();
        j["convert"] = convertReport_;
        return j;
    }

    const SheetCommandOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    const CliEnvironment& env_;
    SheetReport report_;
    MappingRequest request_;
    std::optional<ColumnMatch> match_;
    SheetRow header_;
    std::unique_ptr<SheetExtractBuilder> builder_;
    SheetReadSummary summary_;
    Json convertReport_;
    bool csv_ = false;
};

} // namespace

SheetCommand::SheetCommand(CLI::App& app)
{
    command_ = app.add_subcommand("from-sheet", "Turn a CSV or XLSX sheet into a data extract: its header row "
                                                "matched to the form's field labels, every cell checked; the "
                                                "extract is written only when every check passes.");
    command_->add_option("ARGS", arguments_, "[FORM] SHEET: the form title (left out: the best-matching form) and "
                                             "the sheet")
        ->required()
        ->expected(1, 2);
    command_->add_option("-o,--output", options_.output, "The extract to write (default: the sheet's name with .txt)");
    command_->add_flag("--force", options_.force, "Replace an existing extract");
    command_->add_flag("--convert", options_.convert, "Also write the import file, as convert does");
    command_->add_flag("--print-mapping", options_.printMapping,
                       "Print the column mapping as a mapping file and write nothing");
    command_->add_option("--map", options_.mapFile, "A mapping file: columns to field positions")->type_name("FILE");
    command_->add_flag("--no-header", options_.noHeader, "The first row is data; columns map by their letters");
    command_->add_option("--sheet", options_.sheetName, "XLSX: the worksheet to read (default: the first)");
    command_->add_option("--delimiter", options_.delimiter, "CSV: , ; | or tab (default: from the header row)");
    command_->add_flag("--json", options_.json, "Print one JSON object");
    command_->add_option("--max-problems", options_.maxProblems, "List at most N problems (0: every one)")
        ->type_name("N");
    command_->add_flag("--quiet", options_.quiet, "Print only the summary line");
    command_->add_flag("--no-warnings", options_.noWarnings, "Leave warnings out");
    command_->fallthrough();
}

bool SheetCommand::Parsed() const
{
    return command_->parsed();
}

int SheetCommand::Run(std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    if (arguments_.size() == 2) {
        options_.form = arguments_[0];
        options_.sheet = arguments_[1];
    } else {
        options_.sheet = arguments_.at(0);
    }
    try {
        SheetRun run(options_, out, err, env);
        return run.Run();
    } catch (const CommandFailure& f) {
        err << "ovdm: " << f.reason << '\n';
        return f.status;
    }
}

} // namespace ov
