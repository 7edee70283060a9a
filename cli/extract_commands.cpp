#include "cli/extract_commands.h"

#include "conversion/conversion_service.h"
#include "cli/report_output.h"
#include "checks/terminal_text.h"
#include "extract/problems/extract_messages.h"
#include "platform/platform_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <vector>

namespace ov {

namespace {

using Json = nlohmann::ordered_json;

// Why `path` names no file to read, as the missing-file problem explains it.
std::string MissingFileReason(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        return "the path names a folder";
    if (!error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return "no such file";
    if (error == std::errc::too_many_symbolic_link_levels)
        return "its symbolic links form a loop (too many levels of symbolic links)";
    if (error == std::errc::filename_too_long)
        return "the name is longer than the system allows (file name too long)";
    return error.message();
}

constexpr std::size_t kCopyBytes = 1 << 16;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using SpoolFile = std::unique_ptr<std::FILE, CloseFile>;

// The copy of a stream could not be kept.
struct SpoolFailure {
    SystemFailure failure;
};

SpoolFile OpenSpool()
{
    SystemResult<std::FILE*> spool = OpenSpoolFile();
    if (!spool)
        throw SpoolFailure{spool.Failure()};
    return SpoolFile(spool.Value());
}

// Adds `size` bytes to the spool; returns false once they held a NUL byte,
// which ends the text: nothing behind it is read, so it is not kept either
// (standard input from /dev/zero would fill the disk).
bool SpoolWrite(std::FILE* spool, const char* bytes, std::size_t size)
{
    const void* nul = std::memchr(bytes, '\0', size);
    if (nul)
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) + 1;
    errno = 0;
    if (std::fwrite(bytes, 1, size, spool) != size)
        throw SpoolFailure{LastSystemFailure(EIO)};
    return nul == nullptr;
}

std::string WaitText(std::chrono::milliseconds wait)
{
    const long long ms = wait.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds")
                          : std::to_string(ms) + " ms";
}

// The statuses of an extract, mildest first; a call reports the worst.
enum class Outcome { Ok, Warnings, Invalid, Missing, Unreadable, OutputFailed };

std::string_view OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::Warnings: return "warnings";
    case Outcome::Invalid: return "invalid";
    case Outcome::Missing: return "missing";
    case Outcome::Unreadable: return "unreadable";
    case Outcome::OutputFailed: return "output-failed";
    }
    return "invalid";
}

int ExitStatus(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok:
    case Outcome::Warnings: return 0;
    case Outcome::Invalid: return 1;
    case Outcome::Missing:
    case Outcome::Unreadable: return 2;
    case Outcome::OutputFailed: return 3;
    }
    return 3;
}

// An error that is no fault of the extract's content: a missing or unreadable
// file, an output failure. `message` is the box's message; the explanation
// is its lines behind the first, or for a message of one line what that line
// says behind its first sentence.
Problem RunProblem(std::string_view fault, const std::string& message)
{
    Problem p;
    p.fault = fault;
    p.message = message;
    const std::size_t firstEnd = message.find("\r\n");
    if (firstEnd != std::string::npos) {
        for (const std::string& line : MessageLines(std::string_view(message).substr(firstEnd + 2)))
            if (!line.empty())
                p.explanation += (p.explanation.empty() ? "" : " ") + line;
    } else if (const std::size_t stop = message.find(". "); stop != std::string::npos) {
        p.message = message;
        p.explanation = message.substr(stop + 2);
    }
    return p;
}

// `json` as dump(2) writes it, each of its lines but the first behind
// `indent` more blanks, so that it can stand inside an object written so.
std::string IndentedJson(const Json& json, std::size_t indent)
{
    const std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string indented;
    indented.reserve(text.size() + text.size() / 8);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        indented.append(text, start, end - start);
        if (end == text.size())
            break;
        indented += '\n';
        indented.append(indent, ' ');
        start = end + 1;
    }
    return indented;
}

// The JSON report written as the run goes: each extract's problems as they
// are found, the counts behind them, laid out as dump(2) lays out the whole.
class JsonReportWriter {
public:
    JsonReportWriter(std::ostream& out, bool convert) : out_(out)
    {
        out_ << "{\n  \"version\": 1,\n  \"command\": " << (convert ? "\"convert\"" : "\"check\"")
             << ",\n  \"extracts\": [";
    }

    void BeginExtract(std::string_view path)
    {
        out_ << (extracts_++ == 0 ? "\n" : ",\n") << "    {\n      \"path\": " << IndentedJson(JsonText(path), 6)
             << ",\n      \"problems\": [";
        problems_ = 0;
    }

    void AddProblem(const Problem& problem)
    {
        out_ << (problems_++ == 0 ? "\n" : ",\n") << "        " << IndentedJson(ProblemJson(problem), 8);
    }

    // Ends the extract's object with the members of `rest`.
    void EndExtract(const Json& rest)
    {
        out_ << (problems_ == 0 ? "]" : "\n      ]");
        for (const auto& [key, value] : rest.items())
            out_ << ",\n      " << Json(key).dump() << ": " << IndentedJson(value, 6);
        out_ << "\n    }";
    }

    // Ends the report with the members of `rest`.
    void End(const Json& rest)
    {
        out_ << (extracts_ == 0 ? "]" : "\n  ]");
        for (const auto& [key, value] : rest.items())
            out_ << ",\n  " << Json(key).dump() << ": " << IndentedJson(value, 2);
        out_ << "\n}\n";
    }

private:
    std::ostream& out_;
    std::uint64_t extracts_ = 0;
    std::uint64_t problems_ = 0;
};

// Prints the problems handed on by the limiter, one at a time, as report
// lines or into the JSON report.
class ReportPrinter final : public ProblemSink {
public:
    ReportPrinter(const ExtractCommandOptions& options, std::string_view shownPath, std::ostream& out,
                  JsonReportWriter* json, bool terminal)
        : options_(options), shownPath_(shownPath), out_(out), json_(json), terminal_(terminal)
    {
    }

    void AddProblem(const Problem& problem) override
    {
        if (json_) {
            json_->AddProblem(problem);
            return;
        }
        if (options_.quiet)
            return;
        out_ << ProblemLine(shownPath_, problem) << '\n';
        if (options_.box && problem.kind == ProblemKind::Error && !problem.message.empty())
            out_ << TerminalLines(MessageLines(ErrorBoxText(problem.message)), terminal_) << "\n\n";
    }

private:
    const ExtractCommandOptions& options_;
    std::string_view shownPath_;
    std::ostream& out_;
    JsonReportWriter* json_;
    bool terminal_;
};

// One extract of a check or a convert: its problems, its status and, under
// --json, its object of the report.
class ExtractCommand {
public:
    ExtractCommand(const ExtractCommandOptions& options, const std::string& path, std::ostream& out,
                   const CliEnvironment& env, JsonReportWriter* json)
        : options_(options), path_(path), shownPath_(path == "-" ? "<stdin>" : path), out_(out), env_(env),
          json_(json), printer_(options, shownPath_, out, json, env.outputIsTerminal),
          limiter_(printer_, options.maxProblems, options.withWarnings)
    {
    }

    Outcome Run()
    {
        if (json_)
            json_->BeginExtract(path_);
        const Outcome outcome = Execute();
        if (json_) {
            json_->EndExtract(ToJson(outcome));
            return outcome;
        }
        std::string summary =
            SummaryLine(shownPath_, records_, limiter_.Errors(), limiter_.Warnings(), env_.settings.regional);
        // Under --quiet nothing was to be listed, so nothing stopped.
        if (limiter_.LimitReached() && !options_.quiet)
            summary += "; listing stopped after " + std::to_string(limiter_.Passed())
                       + (limiter_.Passed() == 1 ? " problem" : " problems");
        out_ << summary << '\n';
        return outcome;
    }

    [[nodiscard]] std::uint64_t Records() const { return records_.value_or(0); }
    [[nodiscard]] std::uint64_t Errors() const { return limiter_.Errors(); }
    [[nodiscard]] std::uint64_t Warnings() const { return limiter_.Warnings(); }

    // The extract's members of the JSON report other than its path and problems.
    [[nodiscard]] Json ToJson(Outcome outcome) const
    {
        Json j;
        j["status"] = std::string(OutcomeName(outcome));
        j["exitStatus"] = ExitStatus(outcome);
        j["form"] = form_.empty() ? Json() : Json(JsonText(form_));
        j["records"] = records_ ? Json(*records_) : Json();
        j["importFile"] = importFile_.empty() ? Json() : Json(JsonText(importFile_));
        Json summary;
        summary["errors"] = limiter_.Errors();
        summary["warnings"] = limiter_.Warnings();
        summary["listed"] = limiter_.Passed();
        summary["limitReached"] = limiter_.LimitReached();
        j["summary"] = summary;
        return j;
    }

private:
    Outcome Fail(Outcome outcome, std::string_view fault, const std::string& message,
                 const std::string& detail = {})
    {
        Problem problem = RunProblem(fault, message);
        if (!detail.empty())
            problem.explanation = detail;
        limiter_.AddProblem(problem);
        return outcome;
    }

    Outcome Execute()
    {
        try {
            if (path_ == "-")
                return CheckStandardInput();
            if (IsFifo(path_))
                return CheckFifo();
            if (!ExtractFileExists(path_))
                return Missing();
            ConversionRun run = ConversionRun::Load(path_);
            return Report(run);
        } catch (const ExtractError& e) {
            return Fail(Outcome::Unreadable, ExtractFaultName(e.fault()), e.what());
        } catch (const PlatformError& e) {
            return Fail(Outcome::OutputFailed, PlatformFaultName(e.fault()), e.what(), e.detail());
        } catch (const SpoolFailure& e) {
            return Fail(Outcome::OutputFailed, PlatformFaultName(PlatformFault::StreamWrite), StreamWriteErrorMessage(),
                        "the copy of the stream in the temporary folder: " + e.failure.reason);
        } catch (const std::bad_alloc&) {
            return Fail(Outcome::OutputFailed, "OutOfMemory", "Out of memory");
        }
    }

    // The missing-file problem, with why the path names no file.
    Outcome Missing()
    {
        const std::string program = options_.convert ? "ovdm convert" : "ovdm check";
        Problem missing;
        missing.fault = "MissingFile";
        missing.message = JoinLines(MissingFileMessageLines(path_, program), kCrLf);
        missing.explanation = MissingFileReason(path_);
        limiter_.AddProblem(missing);
        return Outcome::Missing;
    }

    // Standard input, copied as it comes into a spool file that the report
    // may read twice; memory does not grow with the input.
    Outcome CheckStandardInput()
    {
        if (!env_.standardInput)
            return Fail(Outcome::Unreadable, "CannotOpen", CannotOpenFileMessage(shownPath_, "no standard input"));
        const SpoolFile spool = OpenSpool();
        std::vector<char> buffer(kCopyBytes);
        std::istream& in = *env_.standardInput;
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            if (!SpoolWrite(spool.get(), buffer.data(), static_cast<std::size_t>(in.gcount())))
                break;
        if (in.bad())
            return Fail(Outcome::Unreadable, "ReadError", StreamReadErrorMessage());
        return CheckSpool(spool.get());
    }

    // A FIFO, read as standard input is; a writer that never comes is told.
    Outcome CheckFifo()
    {
        if (options_.convert)
            return Fail(Outcome::Unreadable, "CannotOpen",
                        CannotOpenFileMessage(path_, "a FIFO is read by ovdm check; ovdm convert takes a file, "
                                                     "beside which it writes the import file"));
        const SystemResult<std::FILE*> opened = OpenFifoForReading(path_, env_.fifoWait);
        if (!opened) {
            return Fail(Outcome::Unreadable, "CannotOpen",
                        CannotOpenFileMessage(path_, opened.Failure().code == ETIMEDOUT
                                                         ? "no program opened the FIFO for writing within "
                                                               + WaitText(env_.fifoWait)
                                                         : opened.Failure().reason));
        }
        const SpoolFile fifo(opened.Value());
        const SpoolFile spool = OpenSpool();
        std::vector<char> buffer(kCopyBytes);
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), fifo.get())) != 0;)
            if (!SpoolWrite(spool.get(), buffer.data(), n))
                break;
        if (std::ferror(fifo.get()))
            return Fail(Outcome::Unreadable, "ReadError", StreamReadErrorMessage());
        return CheckSpool(spool.get());
    }

    Outcome CheckSpool(std::FILE* spool)
    {
        if (std::fflush(spool) != 0)
            throw SpoolFailure{LastSystemFailure(EIO)};
        records_ = ReportExtractSpoolProblems(shownPath_, spool, env_.settings, limiter_);
        return Checked();
    }

    // The report of the whole extract. A convert verifies and writes in one
    // reading, whose warnings are the report of a passing extract; only an
    // extract with an error, or with more warnings than are held, is read
    // once more for its report.
    Outcome Report(ConversionRun& run)
    {
        if (!options_.convert) {
            records_ = run.ReportProblems(env_.settings, limiter_);
            form_ = run.FormName();
            return Checked();
        }
        // The warnings of a passing convert are printed without reading the
        // extract again unless there are more than the holder keeps.
        ProblemHolder warnings;
        try {
            run.ReadFormSegment();
            run.ReadKeySegment();
            records_ = run.VerifyDataBlock(env_.settings, &warnings);
        } catch (const ExtractError& e) {
            if (e.fault() == ExtractFault::CannotOpen || e.fault() == ExtractFault::ReadError)
                throw;
            if (ReportAgain() == Outcome::Invalid)
                return Outcome::Invalid;
            // The extract changed between the readings: the first one's error stands.
            records_.reset();
            return Fail(Outcome::Invalid, ExtractFaultName(e.fault()), e.what());
        }
        form_ = run.FormName();
        if (warnings.Unlisted() == 0) {
            for (const Problem& warning : warnings.Listed())
                limiter_.AddProblem(warning);
        } else if (ReportAgain() == Outcome::Invalid) {
            // The extract changed between the readings: nothing is written.
            run.Discard();
            return Outcome::Invalid;
        }
        return Commit(run);
    }

    // Puts the import file in place and records its folder; prints the
    // instructions unless only the summary is wanted.
    Outcome Commit(ConversionRun& run)
    {
        EnvironmentImportFolder recorder(env_);
        std::vector<std::string> instructions;
        try {
            instructions = run.Commit(recorder, ConversionRun::FolderForm::Absolute);
        } catch (const PlatformError& e) {
            if (e.fault() != PlatformFault::CreateKey && e.fault() != PlatformFault::SetData)
                throw;
            // The recording failed after the import file was put in place.
            importFile_ = run.ImportFile();
            return Fail(Outcome::OutputFailed, PlatformFaultName(e.fault()), e.what(), NotRecordedDetail(e, importFile_));
        }
        importFile_ = run.ImportFile();
        if (!options_.json && !options_.quiet)
            out_ << TerminalLines(instructions, env_.outputIsTerminal) << '\n';
        return Checked();
    }

    // Reads the extract once more for the report of all its problems.
    Outcome ReportAgain()
    {
        ConversionRun again = ConversionRun::Load(path_);
        records_ = again.ReportProblems(env_.settings, limiter_);
        form_ = again.FormName();
        return Checked();
    }

    // The outcome of a report that ran to its end; the records are not known
    // when the layout failed.
    Outcome Checked()
    {
        if (limiter_.Errors() != 0) {
            if (records_ == 0)
                records_.reset();
            return Outcome::Invalid;
        }
        return limiter_.Warnings() != 0 ? Outcome::Warnings : Outcome::Ok;
    }

    const ExtractCommandOptions& options_;
    const std::string& path_;
    std::string shownPath_;
    std::ostream& out_;
    const CliEnvironment& env_;
    JsonReportWriter* json_;
    ReportPrinter printer_;
    ProblemLimiter limiter_;
    std::optional<std::uint64_t> records_;
    std::string form_;
    std::string importFile_;
};

} // namespace

void EnvironmentImportFolder::RecordImportFolder(const std::string& folder)
{
    if (env_.recordImportFolder)
        env_.recordImportFolder(folder);
    else
        registry_.RecordImportFolder(folder);
}

std::string NotRecordedDetail(const PlatformError& e, const std::string& importFile)
{
    std::string reason = e.detail();
    const std::string kept = ImportFileKeptDetail(importFile);
    if (reason.ends_with(kept))
        reason.resize(reason.size() - kept.size());
    while (reason.ends_with("; ") || reason.ends_with(' '))
        reason.pop_back();
    while (reason.ends_with(';'))
        reason.pop_back();
    return "\"" + importFile + "\" written, but the folder was not recorded" + (reason.empty() ? "" : ": ") + reason;
}

std::string JsonText(std::string_view bytes)
{
    std::size_t valid = 0;
    for (std::size_t length; valid < bytes.size() && (length = Utf8SequenceLength(bytes, valid)) != 0;)
        valid += length;
    if (valid == bytes.size())
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

int FinishOutput(int status, std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    out.flush();
    if (out)
        return status;
    const SystemFailure failure = env.outputFailure ? env.outputFailure() : SystemFailure{};
    // A reader that stopped reading (ovdm check | head) wants no more: quietly.
    if (failure.code != EPIPE)
        err << "ovdm: cannot write to standard output: "
            << (failure.code != 0 ? failure.reason : std::string("the write failed")) << '\n' << std::flush;
    return std::max(status, ExitStatus(Outcome::OutputFailed));
}

int RunExtractCommands(const ExtractCommandOptions& options, const std::vector<std::string>& files,
                       std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    Outcome worst = Outcome::Ok;
    std::optional<JsonReportWriter> json;
    if (options.json)
        json.emplace(out, options.convert);
    std::uint64_t records = 0, errors = 0, warnings = 0;
    for (const std::string& file : files) {
        ExtractCommand command(options, file, out, env, json ? &*json : nullptr);
        const Outcome outcome = command.Run();
        worst = std::max(worst, outcome);
        records += command.Records();
        errors += command.Errors();
        warnings += command.Warnings();
    }
    if (json) {
        Json report;
        report["status"] = std::string(OutcomeName(worst));
        report["exitStatus"] = ExitStatus(worst);
        Json summary;
        summary["extracts"] = files.size();
        summary["records"] = records;
        summary["errors"] = errors;
        summary["warnings"] = warnings;
        summary["regional"] = RegionalJson(env.settings.regional, env.settings.currentYear);
        report["summary"] = summary;
        json->End(report);
    }
    // A report that could not be written must not pass for a clean one.
    return FinishOutput(ExitStatus(worst), out, err, env);
}

} // namespace ov
