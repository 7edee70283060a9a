/*
 * The from-sheet command. SheetCommand registers the options with CLI11, and Run splits the
 * positional arguments into form and sheet before handing them to a SheetRun. SheetRun checks the
 * sheet path and builds the SheetRoadRequest. It then either prints the column mapping, or
 * constructs a SheetExtract that reads and checks the sheet, writes the extract when every check
 * passed and, with --convert, commits the import file. Every problem goes through SheetReport,
 * which counts it and either prints a located line or collects a JSON object. Finish ends each run
 * that gets that far with one summary line or one JSON object. Usage faults are thrown as
 * CommandFailure and end with only a reason on `err`.
 */
#include "cli/sheet_command.h"

#include "checks/ascii.h"
#include "checks/value_checks.h"
#include "cli/extract_commands.h"
#include "cli/report_output.h"
#include "checks/terminal_text.h"
#include "conversion/conversion_service.h"
#include "platform/os_calls.h"
#include "platform/platform_error.h"
#include "platform/safe_file.h"
#include "schema/schema.h"
#include "sheet/mapping_file.h"
#include "sheet/sheet_extract.h"
#include "sheet/sheet_road.h"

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
    // The exit status the command returns; every throw shown here uses 2.
    int status;
    std::string reason;
};

// Maps --delimiter to a character. Empty gives '\0'. "tab", the two characters backslash and t, or
// a literal tab give '\t'. Exactly one of , ; | gives itself. Anything else, such as "::" or ",,",
// ends the command with status 2.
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

// The problem report, located in the sheet: SHEET:ROW:COLUMN ("HEADER"): error: EXPLANATION.
class SheetReport final : public SheetProblemSink {
public:
    // The options are held by reference and must outlive the report; a `maxProblems` of 0 lists
    // every problem.
    SheetReport(const SheetCommandOptions& options, std::uint64_t maxProblems, std::ostream& out)
        : options_(options), maxProblems_(maxProblems), out_(out)
    {
    }

    void AddSheetProblem(const SheetProblem& p) override
    {
        Add(p.kind, p.row, p.column, p.header, p.fault, p.explanation, p.extractProblem);
    }

    // Every problem is counted before the filters, so the summary totals include hidden warnings
    // and unlisted problems. For example, with --max-problems 2 and three errors, errors_ is 3 and
    // listed_ is 2.
    void Add(ProblemKind kind, std::uint64_t row, const std::string& column, const std::string& header,
             std::string_view fault, const std::string& explanation, const Problem* extractProblem = nullptr)
    {
        (kind == ProblemKind::Error ? errors_ : warnings_)++;
        // Warnings hidden by --no-warnings do not raise listed_, so they never use up the
        // --max-problems limit.
        if ((kind == ProblemKind::Warning && options_.noWarnings) || (maxProblems_ != 0 && listed_ >= maxProblems_))
            return;
        ++listed_;
        if (options_.json) {
            // With an extract problem, its documented JSON is the base and the sheet fields below
            // overwrite or add keys. Otherwise a null value is the base, which becomes an object
            // on the first key assigned.
            Json j = extractProblem ? ProblemJson(*extractProblem) : Json();
            j["kind"] = kind == ProblemKind::Error ? "error" : "warning";
            j["fault"] = std::string(fault);
            // A row of 0 and an empty column or header stand for "not known" and become JSON null.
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
    // For example "a.csv:4:C ("Amount"): error: X", or just "a.csv: error: X" when row, column and
    // header are all unknown. The whole line, sheet path included, has its control characters
    // escaped.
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

// One run of the command. Members such as extract_ and importFile_ record how far the run got, and
// Finish reads them for the summary.
class SheetRun {
public:
    // MaxProblems runs in the member initialiser, so a bad --max-problems throws from this
    // constructor. SheetCommand::Run catches it there, not Run.
    SheetRun(const SheetCommandOptions& options, std::ostream& out, std::ostream& err, const CliEnvironment& env)
        : options_(options), out_(out), err_(err), env_(env), report_(options, MaxProblems(options), out)
    {
    }

    // A CommandFailure prints only its reason to `err`, with no summary line or JSON object on
    // `out`.
    int Run()
    {
        try {
            return Execute();
        } catch (const CommandFailure& f) {
            err_ << "ovdm: " << f.reason << '\n';
            return f.status;
        }
    }

private:
    // Empty means 0, that is, no limit. At most 18 digits are accepted, so std::stoull cannot
    // overflow. Signs, spaces and points are rejected; leading zeros, as in "007", give 7.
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
        // The error_code overloads keep an unreadable path from throwing. Such a path counts as
        // not a regular file.
        if (!std::filesystem::is_regular_file(PathOfText(options_.sheet), error))
            throw CommandFailure{2, "no sheet " + EscapeForTerminal(options_.sheet) + ": "
                                        + (std::filesystem::is_directory(PathOfText(options_.sheet), error) ? "the path names a folder"
                                                                                                : "no such file")};
        request_.sheet = options_.sheet;
        request_.mapping.form = options_.form;
        request_.mapping.header = !options_.noHeader;
        request_.worksheet = options_.sheetName;
        // The delimiter is checked only after the sheet exists, so a missing sheet is reported
        // first.
        request_.delimiter = DelimiterOption(options_.delimiter);
        if (!options_.mapFile.empty()) {
            try {
                // Fills request_.mapping, which by now holds the form and the header setting taken
                // from the options.
                ReadMappingFile(options_.mapFile, request_.mapping);
            } catch (const MappingFileError& e) {
                throw CommandFailure{2, EscapeForTerminal(e.what())};
            }
        }
        // This returns before OutputPath, so --print-mapping never checks or needs the output path
        // or --force.
        if (options_.printMapping)
            return PrintMapping();
        // The output is checked before the sheet is read, so a refused output ends with status 2
        // before any problem is reported.
        const std::string output = OutputPath();
        try {
            // The constructor reads and checks the whole sheet, handing each problem to report_.
            // Passed() is asked right after.
            extract_ = std::make_unique<SheetExtract>(
                request_, env_.settings, output, report_,
                options_.convert ? SheetOutput::ExtractAndImportFile : SheetOutput::Extract);
        } catch (const SheetCannotOpen& e) {
            throw CommandFailure{2, EscapeForTerminal(e.what())};
        } catch (const PlatformError& e) {
            // A platform failure while reading becomes one listed error with status 3. The summary
            // then says nothing was written.
            report_.Add(ProblemKind::Error, 0, "", "", PlatformFaultName(e.fault()), e.what() + std::string(" ") + e.detail());
            return Finish(3, output, false);
        }
        if (!extract_->Passed())
            return Finish(1, output, false);
        return Write(output);
    }

    // Reads only the sheet's heading. On success the mapping file text alone goes to `out`, with
    // no summary. A SheetError becomes a located error, status 1 and a summary with no form and 0
    // blank rows, since extract_ is still null.
    int PrintMapping()
    {
        try {
            const SheetHeading heading = ReadSheetHeading(request_, 0);
            out_ << MappingFileText(heading.match, request_.mapping.header);
            return 0;
        } catch (const SheetCannotOpen& e) {
            throw CommandFailure{2, EscapeForTerminal(e.what())};
        } catch (const SheetError& e) {
            report_.Add(ProblemKind::Error, e.Row(), e.Column(), "", "SheetFault", e.what());
            return Finish(1, "", false);
        }
    }

    // equivalent() is false when the output does not exist yet, so the plain text comparison still
    // catches an output named exactly as the sheet.
    [[nodiscard]] std::string OutputPath() const
    {
        std::string output = options_.output;
        if (output.empty())
            output = SheetExtractPath(options_.sheet);
        std::error_code error;
        if (std::filesystem::equivalent(PathOfText(output), PathOfText(options_.sheet), error) || output == options_.sheet)
            throw CommandFailure{2, "the extract would replace the sheet " + EscapeForTerminal(options_.sheet)
                                        + "; name it with -o"};
        if (!options_.force && std::filesystem::exists(PathOfText(output), error))
            throw CommandFailure{2, EscapeForTerminal(output) + " exists; --force replaces it"};
        return output;
    }

    int Write(const std::string& output)
    {
        try {
            // A failure writing the extract is status 3 with "nothing written" in the summary.
            extract_->WriteExtract(output);
        } catch (const PlatformError& e) {
            report_.Add(ProblemKind::Error, 0, "", "", PlatformFaultName(e.fault()), e.what());
            return Finish(3, output, false);
        }
        if (!options_.convert)
            return Finish(0, output, true);
        return Convert(output);
    }

    // Puts in place the import file that the verification wrote, records
    // its folder and prints the import instructions, as convert does.
    int Convert(const std::string& output)
    {
        EnvironmentImportFolder recorder(env_);
        std::vector<std::string> instructions;
        try {
            instructions = extract_->CommitImportFile(recorder, ConversionRun::FolderForm::Absolute);
        } catch (const PlatformError& e) {
            // CreateKey and SetData are recording failures, raised after the import file was put
            // in place. importFile_ is then set so the summary and the JSON name it, while
            // folderRecorded_ stays false. For any other fault importFile_ stays empty.
            const bool recording = e.fault() == PlatformFault::CreateKey || e.fault() == PlatformFault::SetData;
            if (recording)
                importFile_ = extract_->ImportFile();
            report_.Add(ProblemKind::Error, 0, "", "", PlatformFaultName(e.fault()),
                        recording ? e.what() + std::string(" ") + NotRecordedDetail(e, importFile_)
                                  : e.what() + std::string(" ") + e.detail());
            // `written` is true because the extract itself was written before Convert.
            return Finish(3, output, true);
        }
        importFile_ = extract_->ImportFile();
        folderRecorded_ = true;
        // The instructions are not part of the JSON object.
        if (!options_.json && !options_.quiet)
            out_ << TerminalLines(instructions, env_.outputIsTerminal) << '\n';
        return Finish(0, output, true);
    }

    // The summary is printed even with --quiet. Texts that are not valid UTF-8 get replacement
    // characters instead of making dump throw.
    int Finish(int status, const std::string& output, bool written)
    {
        if (options_.json) {
            out_ << ReportJson(status, output, written).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
            return status;
        }
        out_ << SummaryText(output, written) << '\n';
        return status;
    }

    // Null before the extract exists and when it found no column match. In that case form and
    // record count are left out.
    [[nodiscard]] const ColumnMatch* Match() const
    {
        return extract_ && extract_->Match() ? &*extract_->Match() : nullptr;
    }

    // For example "a.csv: form X, 2 records, 0 blank rows skipped, 1 error, 0 warnings; nothing
    // written".
    [[nodiscard]] std::string SummaryText(const std::string& output, bool written) const
    {
        std::string line = options_.sheet + ": ";
        if (const ColumnMatch* match = Match())
            line += "form " + std::string(FormNames[static_cast<std::size_t>(match->formIndex)])
                    + (match->formGuessed ? " (best match of the headers), " : ", ");
        if (Match())
            line += Count(extract_->Records(), "record", "records") + ", ";
        line += Count(extract_ ? extract_->BlankRows() : 0, "blank row", "blank rows") + " skipped, "
                + Count(report_.Errors(), "error", "errors") + ", " + Count(report_.Warnings(), "warning", "warnings");
        line += written ? "; extract written to " + output : "; nothing written";
        if (!importFile_.empty())
            line += ", import file to " + importFile_;
        return EscapeControlCharacters(line);
    }

    // Unknown values are JSON null, and "convert" is null unless --convert was given.
    [[nodiscard]] Json ReportJson(int status, const std::string& output, bool written) const
    {
        const ColumnMatch* match = Match();
        Json j;
        j["version"] = 1;
        j["command"] = "from-sheet";
        j["exitStatus"] = status;
        j["sheet"] = JsonText(options_.sheet);
        j["form"] = match ? Json(std::string(FormNames[static_cast<std::size_t>(match->formIndex)])) : Json();
        j["formGuessed"] = match && match->formGuessed;
        j["records"] = match ? Json(extract_->Records()) : Json();
        j["blankRows"] = extract_ ? extract_->BlankRows() : 0;
        j["extractFile"] = written ? Json(JsonText(output)) : Json();
        j["summary"] = {{"errors", report_.Errors()}, {"warnings", report_.Warnings()}};
        j["problems"] = report_.Problems();
        j["convert"] = options_.convert ? Json{{"importFile", importFile_.empty() ? Json() : Json(JsonText(importFile_))},
                                               {"folderRecorded", folderRecorded_}}
                                         : Json();
        return j;
    }

    const SheetCommandOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    const CliEnvironment& env_;
    SheetReport report_;
    SheetRoadRequest request_;
    std::unique_ptr<SheetExtract> extract_;
    std::string importFile_; // the import file once it was put in place
    bool folderRecorded_ = false;
};

} // namespace

// fallthrough() hands options this subcommand does not know on to the parent app.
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

// With two arguments the form comes first and the sheet second. With one, the form stays empty.
// The required() and expected(1, 2) settings ensure there is at least one.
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
