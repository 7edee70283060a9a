#include "cli/extract_commands.h"

#include "conversion/conversion_service.h"
#include "cli/report_output.h"
#include "extract/problems/extract_messages.h"
#include "platform/platform_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <vector>

namespace ov {

namespace {

using Json = nlohmann::ordered_json;

// A message as the terminal shows it: the error box's text, lines ended by "\n".
std::string TerminalText(std::string_view message)
{
    std::string text;
    text.reserve(message.size());
    for (std::size_t at; (at = message.find("\r\n")) != std::string_view::npos; message.remove_prefix(at + 2))
        text.append(message.substr(0, at)) += '\n';
    text.append(message);
    return text;
}

std::string_view FaultName(PlatformFault fault)
{
    switch (fault) {
    case PlatformFault::CannotCreateFile: return "CannotCreateFile";
    case PlatformFault::StreamWrite: return "StreamWrite";
    case PlatformFault::CreateKey: return "CreateKey";
    case PlatformFault::SetData: return "SetData";
    }
    return "Unknown";
}

// Hands the folder to the environment's recorder, or to the registry.
class EnvironmentImportFolder final : public ImportFolderRecorder {
public:
    explicit EnvironmentImportFolder(const CliEnvironment& env) : env_(env) {}
    void RecordImportFolder(const std::string& folder) override
    {
        if (env_.recordImportFolder)
            env_.recordImportFolder(folder);
        else
            registry_.RecordImportFolder(folder);
    }

private:
    const CliEnvironment& env_;
    RegistryImportFolder registry_;
};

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

// Prints or collects the problems handed on by the limiter, one at a time.
class ReportPrinter final : public ProblemSink {
public:
    ReportPrinter(const ExtractCommandOptions& options, std::string_view shownPath, std::ostream& out,
                  Json* problems)
        : options_(options), shownPath_(shownPath), out_(out), problems_(problems)
    {
    }

    void AddProblem(const Problem& problem) override
    {
        if (problems_) {
            problems_->push_back(ProblemJson(problem));
            return;
        }
        if (options_.quiet)
            return;
        out_ << ProblemLine(shownPath_, problem) << '\n';
        if (options_.box && problem.kind == ProblemKind::Error && !problem.message.empty())
            out_ << TerminalText(ErrorBoxText(problem.message)) << "\n\n";
    }

private:
    const ExtractCommandOptions& options_;
    std::string_view shownPath_;
    std::ostream& out_;
    Json* problems_;
};

// Counts every problem of a run: the limiter lists some, but the run goes on
// so that the summary's counts are those of the whole extract.
class CountEverything final : public ProblemSink {
public:
    explicit CountEverything(ProblemSink& next) : next_(next) {}
    void AddProblem(const Problem& problem) override { next_.AddProblem(problem); }

private:
    ProblemSink& next_;
};

// Holds the first problems handed to it and counts them all, so that the
// warnings of a passing convert are printed without reading the extract
// again unless there are more than it holds.
struct HeldProblems final : ProblemSink {
    static constexpr std::size_t kMostHeld = 10000;
    void AddProblem(const Problem& problem) override
    {
        if (held.size() < kMostHeld)
            held.push_back(problem);
        ++count;
    }
    bool AllHeld() const { return count == held.size(); }
    std::vector<Problem> held;
    std::uint64_t count = 0;
};

// One extract of a check or a convert: its problems, its status and, under
// --json, its object of the report.
class ExtractCommand {
public:
    ExtractCommand(const ExtractCommandOptions& options, const std::string& path, std::ostream& out,
                   const CliEnvironment& env)
        : options_(options), path_(path), shownPath_(path == "-" ? "<stdin>" : path), out_(out), env_(env),
          printer_(options, shownPath_, out, options.json ? &problems_ : nullptr),
          limiter_(printer_, options.maxProblems, options.withWarnings), counter_(limiter_)
    {
        problems_ = Json::array();
    }

    Outcome Run()
    {
        const Outcome outcome = Execute();
        if (!options_.json && (!options_.convert || outcome != Outcome::Ok)) {
            std::string summary = SummaryLine(shownPath_, records_, limiter_.Errors(), limiter_.Warnings(),
                                              env_.settings.regional);
            if (limiter_.LimitReached())
                summary += "; listing stopped after " + std::to_string(limiter_.Passed())
                           + (limiter_.Passed() == 1 ? " problem" : " problems");
            if (!options_.convert || outcome != Outcome::Warnings)
                out_ << summary << '\n';
        }
        return outcome;
    }

    std::uint64_t Records() const { return records_.value_or(0); }
    std::uint64_t Errors() const { return limiter_.Errors(); }
    std::uint64_t Warnings() const { return limiter_.Warnings(); }

    Json ToJson(Outcome outcome) const
    {
        Json j;
        j["path"] = JsonText(path_);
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
        j["problems"] = problems_;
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
        if (path_ == "-")
            return CheckStandardInput();
        if (!ExtractFileExists(path_)) {
            const std::string program = options_.convert ? "ovdm convert" : "ovdm check";
            Problem missing;
            missing.fault = "MissingFile";
            missing.message = JoinLines(MissingFileMessageLines(path_, program), kCrLf);
            std::error_code error;
            missing.explanation = std::filesystem::is_directory(path_, error) ? "the path names a folder"
                                                                              : "no such file";
            limiter_.AddProblem(missing);
            return Outcome::Missing;
        }
        try {
            ConversionRun run = ConversionRun::Load(path_);
            return Report(run);
        } catch (const ExtractError& e) {
            return Fail(Outcome::Unreadable, ExtractFaultName(e.fault()), e.what());
        } catch (const PlatformError& e) {
            return Fail(Outcome::OutputFailed, FaultName(e.fault()), e.what(), e.detail());
        } catch (const std::bad_alloc&) {
            return Fail(Outcome::OutputFailed, "OutOfMemory", "Out of memory");
        }
    }

    Outcome CheckStandardInput()
    {
        if (!env_.standardInput)
            return Fail(Outcome::Unreadable, "CannotOpen", CannotOpenFileMessage(shownPath_, "no standard input"));
        std::string text((std::istreambuf_iterator<char>(*env_.standardInput)), std::istreambuf_iterator<char>());
        if (env_.standardInput->bad())
            return Fail(Outcome::Unreadable, "ReadError", StreamReadErrorMessage());
        try {
            records_ = ReportExtractTextProblems(shownPath_, std::move(text), env_.settings, counter_);
        } catch (const ExtractError& e) {
            return Fail(Outcome::Unreadable, ExtractFaultName(e.fault()), e.what());
        }
        return Checked();
    }

    // The report of the whole extract. A convert verifies and writes in one
    // reading, whose warnings are the report of a passing extract; only an
    // extract with an error, or with more warnings than are held, is read
    // once more for its report.
    Outcome Report(ConversionRun& run)
    {
        if (!options_.convert) {
            records_ = run.ReportProblems(env_.settings, counter_);
            form_ = run.FormName();
            return Checked();
        }
        HeldProblems warnings;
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
        if (warnings.AllHeld()) {
            for (const Problem& warning : warnings.held)
                counter_.AddProblem(warning);
        } else if (ReportAgain() == Outcome::Invalid) {
            // The extract changed between the readings: nothing is written.
            run.Discard();
            return Outcome::Invalid;
        }
        EnvironmentImportFolder recorder(env_);
        const std::vector<std::string> instructions = run.Commit(recorder, ConversionRun::FolderForm::Absolute);
        importFile_ = run.ImportFile();
        if (!options_.json)
            out_ << JoinLines(instructions, "\n") << '\n';
        return Checked();
    }

    // Reads the extract once more for the report of all its problems.
    Outcome ReportAgain()
    {
        ConversionRun again = ConversionRun::Load(path_);
        records_ = again.ReportProblems(env_.settings, counter_);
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
    Json problems_;
    ReportPrinter printer_;
    ProblemLimiter limiter_;
    CountEverything counter_;
    std::optional<std::uint64_t> records_;
    std::string form_;
    std::string importFile_;
};

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t more;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            if (i + k >= s.size())
                return false;
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

} // namespace

std::string JsonText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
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

int RunExtractCommands(const ExtractCommandOptions& options, const std::vector<std::string>& files,
                       std::ostream& out, std::ostream& err, const CliEnvironment& env)
{
    Outcome worst = Outcome::Ok;
    Json extracts = Json::array();
    std::uint64_t records = 0, errors = 0, warnings = 0;
    for (const std::string& file : files) {
        ExtractCommand command(options, file, out, env);
        const Outcome outcome = command.Run();
        worst = std::max(worst, outcome);
        records += command.Records();
        errors += command.Errors();
        warnings += command.Warnings();
        if (options.json)
            extracts.push_back(command.ToJson(outcome));
    }
    if (options.json) {
        Json report;
        report["version"] = 1;
        report["command"] = options.convert ? "convert" : "check";
        report["status"] = std::string(OutcomeName(worst));
        report["exitStatus"] = ExitStatus(worst);
        Json summary;
        summary["extracts"] = files.size();
        summary["records"] = records;
        summary["errors"] = errors;
        summary["warnings"] = warnings;
        summary["regional"] = RegionalJson(env.settings.regional, env.settings.currentYear);
        report["summary"] = summary;
        report["extracts"] = extracts;
        out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    // A report that could not be written must not pass for a clean one.
    out.flush();
    if (!out && ExitStatus(worst) < 3) {
        err << TerminalText(ErrorBoxText(StreamWriteErrorMessage())) << '\n';
        return 3;
    }
    return ExitStatus(worst);
}

} // namespace ov
