// A whole verification from bytes: FORM, KEY, data block and the comma text of
// every import line. Byte 1 sets the regional settings and the reading chunk
// (bit 0: decimal comma; bits 1-2: date order; bit 3: date separator ".";
// bits 4-5: chunk of 1, 7, 64 or 4096 bytes); the rest is the extract.
//
// Each input is verified four ways: in one piece on the caller's thread by the
// plain reading of every rule and again by the fast paths, in small chunks on
// worker threads, and going on past bad values. All four must agree, and the
// outcome must agree with a plain reading of the layout: a successful run
// yields one import line per record, each with one value per field of the
// form, each value within its type's rule. The problem report must tell the
// same story in file order, by either reading, and handing warnings on must
// not change a run; a report that also writes the import lines must tell the
// same problems and, for a passing extract, give the run's import lines.
#include "checks/text_primitives.h"
#include "checks/value_checks.h"
#include "extract/problems/extract_error.h"
#include "extract/reading/extract_format.h"
#include "extract/problems/problem_report.h"
#include "extract/verification/verification.h"
#include "fuzz/fuzz_util.h"
#include "schema/schema.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using ov::fuzz::Require;

namespace {

constexpr const char* kExtractName = "fuzz extract.txt";

struct Outcome {
    bool ok = false;
    std::uint64_t records = 0;
    std::vector<std::string> lines;
    std::optional<ov::ExtractFault> fault;
    std::string message;
    bool keyRead = false;
    std::string formName;
    std::vector<std::string> fields;
    std::string flags;

    bool SameAs(const Outcome& o) const
    {
        return ok == o.ok && records == o.records && lines == o.lines && fault == o.fault && message == o.message;
    }
};

class ProblemList : public ov::ProblemSink {
public:
    void AddProblem(const ov::Problem& problem) override { problems.push_back(problem); }
    std::vector<ov::Problem> problems;
};

// The problem report of the text, read in `chunk` bytes; with `lines`, the
// import lines written in the same reading.
std::vector<ov::Problem> Report(const std::string& text, const ov::VerifySettings& settings, std::size_t chunk,
                                ov::ImportLineList* lines = nullptr)
{
    ProblemList list;
    ov::VerificationRun run = ov::VerificationRun::LoadText(kExtractName, text, chunk);
    try {
        run.ReadFormSegment();
        run.ReadKeySegment();
    } catch (const ov::ExtractError& e) {
        list.AddProblem(run.SegmentProblem(e));
        return list.problems;
    }
    run.ReportDataBlockProblems(settings, list, lines);
    return list.problems;
}

bool SameProblem(const ov::Problem& a, const ov::Problem& b)
{
    return a.kind == b.kind && a.fault == b.fault && a.line == b.line && a.record == b.record
           && a.position == b.position && a.field == b.field && a.label == b.label && a.typeCode == b.typeCode
           && a.value == b.value && a.message == b.message && a.explanation == b.explanation;
}

Outcome Verify(const std::string& text, const ov::VerifySettings& settings, std::size_t chunk,
               ov::ProblemSink* warnings = nullptr)
{
    Outcome outcome;
    ov::ImportLineList sink;
    try {
        ov::VerificationRun run = ov::VerificationRun::LoadText(kExtractName, text, chunk);
        run.ReadFormSegment();
        outcome.formName = run.FormName();
        outcome.fields = run.FormFields();
        run.ReadKeySegment();
        outcome.keyRead = true;
        outcome.flags = run.KeyFlags();
        outcome.records = run.VerifyDataBlock(settings, sink, warnings);
        outcome.ok = true;
        outcome.lines = std::move(sink.lines);
    } catch (const ov::ExtractError& e) {
        outcome.fault = e.fault();
        outcome.message = e.what();
    }
    return outcome;
}

// The extract's lines by the line rules, written out plainly.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// One import line taken apart; nullopt when it breaks the comma text rule (a
// bare value that needed quotes, quotes around one that did not, a stray quote).
std::optional<std::vector<std::string>> ParseCommaText(std::string_view line)
{
    const auto needsQuotes = [](std::string_view v) {
        return std::any_of(v.begin(), v.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',';
        });
    };
    std::vector<std::string> values;
    std::size_t i = 0;
    for (;;) {
        std::string value;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size())
                    return std::nullopt;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line[i++];
            }
            if (!needsQuotes(value))
                return std::nullopt;
        } else {
            const std::size_t comma = std::min(line.find(',', i), line.size());
            value = std::string(line.substr(i, comma - i));
            i = comma;
            if (needsQuotes(value))
                return std::nullopt;
        }
        values.push_back(std::move(value));
        if (i == line.size())
            return values;
        if (line[i] != ',')
            return std::nullopt;
        ++i;
    }
}

bool IsDigits(std::string_view v, std::size_t length)
{
    return v.size() == length && ov::IsAllDigits(v);
}

// Whether a stored value keeps its type's rule; `line` is the value's data line
// (nullopt for a field the extract does not supply).
bool WithinRule(const ov::TypeCodeInfo& type, const std::string& v, std::optional<std::string_view> line,
                const ov::VerifySettings& settings)
{
    using R = ov::TypeRule;
    if (!line) {
        if (type.rule == R::TinType)
            return v == type.defaultValue || v == "EIN" || v == "SSN";
        return v == type.defaultValue;
    }
    const std::string_view trimmed = ov::TrimControls(*line);
    switch (type.rule) {
    case R::Keep:
    case R::EventCode:
        return v == trimmed;
    case R::UpperCase:
        return v == ov::UpperCaseAscii(trimmed);
    case R::Currency:
        return ov::ReadCurrency(v, settings.regional).has_value();
    case R::NonNegativeCurrency: {
        // Only an exponent's minus is left.
        const auto amount = ov::ReadCurrency(v, settings.regional);
        return amount && *amount >= 0;
    }
    case R::WholeNumber:
        return ov::ReadInteger(v).has_value();
    case R::Float:
        return ov::ReadDecimal(v, settings.regional).has_value();
    case R::Indicator:
        return v.empty() || v == "X";
    case R::RequiredDate:
        return IsDigits(v, 8);
    case R::OptionalDate:
        return v.empty() || IsDigits(v, 8);
    case R::RequiredYear:
        return !v.empty() && v.size() <= 4;
    case R::OptionalYear:
        return v.size() <= 4;
    case R::Ssn:
    case R::Tin:
        return v.empty() || IsDigits(v, 9);
    case R::TinType:
        return !v.empty();
    case R::DeliveryPoint:
        return v.empty() || IsDigits(v, 2);
    case R::WagerCode:
        return v.size() == 1 && v[0] >= '1' && v[0] <= '9';
    }
    return false;
}

std::string Describe(const Outcome& o)
{
    if (o.ok)
        return std::to_string(o.records) + " records, " + std::to_string(o.lines.size()) + " lines";
    return "fault " + std::to_string(static_cast<int>(*o.fault)) + ": " + ov::fuzz::Printable(o.message);
}

// The layout as a plain reading of the lines sees it, for a run that got past
// the KEY: the fault it must end with, or the record count.
void CheckLayout(const Outcome& run, std::string_view text, const ov::VerifySettings& settings)
{
    const auto lines = SplitLines(text);
    std::size_t begin = 0, end = 0; // line numbers from 1; 0 when absent
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (begin == 0 && ov::EqualsIgnoringCase(lines[i], ov::kBeginDataLine))
            begin = i + 1;
        if (end == 0 && ov::EqualsIgnoringCase(lines[i], ov::kEndDataLine))
            end = i + 1;
    }
    std::vector<std::size_t> supplied;
    for (std::size_t p = 0; p < run.flags.size(); ++p)
        if (run.flags[p] == ov::kSuppliedFlag)
            supplied.push_back(p);
    const std::size_t k = supplied.size();
    using F = ov::ExtractFault;
    std::optional<F> expected;
    if (begin == 0)
        expected = F::BeginNotFound;
    else if (end == 0)
        expected = F::EndNotFound;
    else if (end < begin)
        expected = F::EndBeforeBegin;
    else if (k == 0)
        expected = F::NoFieldsSelected;
    else if ((end - begin - 1) % k != 0)
        expected = F::FieldAllocation;
    if (expected) {
        Require(!run.ok && run.fault == expected, "the layout fault is the first one a plain reading finds", text,
                Describe(run));
        return;
    }
    if (!run.ok) {
        Require(run.fault == F::BadValue, "a run with a sound layout fails only on a value", text, Describe(run));
        return;
    }
    const std::size_t records = (end - begin - 1) / k;
    Require(run.records == records && run.lines.size() == records, "one import line per record", text,
            Describe(run) + ", expected " + std::to_string(records));

    std::vector<const ov::TypeCodeInfo*> types;
    for (const std::string& descriptor : run.fields)
        types.push_back(ov::FindTypeCode(ov::SplitDescriptor(descriptor).typeCode));
    for (std::size_t r = 0; r < records; ++r) {
        const auto values = ParseCommaText(run.lines[r]);
        Require(values.has_value(), "every import line is valid comma text", text, run.lines[r]);
        Require(values->size() == run.fields.size(), "every import line has one value per field of the form", text,
                std::to_string(values->size()) + " values in \"" + ov::fuzz::Printable(run.lines[r]) + "\"");
        for (std::size_t p = 0; p < run.fields.size(); ++p) {
            const auto at = std::find(supplied.begin(), supplied.end(), p);
            std::optional<std::string_view> line;
            if (at != supplied.end())
                line = lines[begin + r * k + static_cast<std::size_t>(at - supplied.begin())];
            Require(types[p] != nullptr && WithinRule(*types[p], (*values)[p], line, settings),
                    "every value keeps its type's rule", text,
                    "record " + std::to_string(r + 1) + ", field " + run.fields[p] + ": \"" +
                        ov::fuzz::Printable((*values)[p]) + "\"");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    ov::VerifySettings settings;
    settings.regional.decimalSeparator = (options & 1) ? ',' : '.';
    settings.regional.dateOrder = static_cast<ov::DateOrder>(std::min((options >> 1) & 3, 2));
    settings.regional.dateSeparator = (options & 8) ? '.' : '/';
    settings.currentYear = 2022;
    static constexpr std::size_t kChunks[] = {1, 7, 64, 4096};
    const std::size_t chunk = kChunks[(options >> 4) & 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    settings.workerThreads = 0;
    // One chunk that holds the whole text: read in one piece, one batch, by
    // the plain reading of every rule; the runs below take the fast paths.
    ov::VerifySettings plain = settings;
    plain.reading = ov::Reading::Plain;
    const Outcome whole = Verify(text, plain, text.size() + 1);
    Require(Verify(text, settings, text.size() + 1).SameAs(whole), "the fast paths give what the plain reading gives",
            text, Describe(whole));
    if (!whole.ok) {
        Require(!whole.message.empty(), "every failure carries a message", text);
        Require(whole.message.find(std::string("EXTRACT = ") + kExtractName) != std::string::npos,
                "every failure names the extract", text, whole.message);
    }
    if (whole.keyRead)
        CheckLayout(whole, text, settings);

    ov::VerifySettings threaded = settings;
    threaded.workerThreads = 2;
    const Outcome pieces = Verify(text, threaded, chunk);
    Require(pieces.SameAs(whole), "small chunks and worker threads give the same outcome", text,
            Describe(pieces) + " against " + Describe(whole));

    ProblemList warnings;
    const Outcome warned = Verify(text, threaded, chunk, &warnings);
    Require(warned.SameAs(whole), "handing warnings on changes nothing", text, Describe(warned));

    const std::vector<ov::Problem> problems = Report(text, threaded, chunk);
    const std::vector<ov::Problem> plainProblems = Report(text, plain, chunk);
    Require(std::equal(problems.begin(), problems.end(), plainProblems.begin(), plainProblems.end(), SameProblem),
            "the fast paths report what the plain reading reports", text,
            std::to_string(problems.size()) + " problems against " + std::to_string(plainProblems.size()));
    ov::ImportLineList reportLines;
    const std::vector<ov::Problem> writing = Report(text, threaded, chunk, &reportLines);
    Require(std::equal(writing.begin(), writing.end(), problems.begin(), problems.end(), SameProblem),
            "writing the import lines changes no problem of the report", text,
            std::to_string(writing.size()) + " problems against " + std::to_string(problems.size()));
    if (whole.ok)
        Require(reportLines.lines == whole.lines, "the report's import lines are those of the passing run", text,
                std::to_string(reportLines.lines.size()) + " lines against " + std::to_string(whole.lines.size()));
    std::vector<std::string> errors;
    std::uint64_t lastLine = 0;
    for (const ov::Problem& p : problems) {
        Require(p.line >= lastLine, "problems come in file order", text, std::to_string(p.line));
        lastLine = p.line;
        if (p.kind == ov::ProblemKind::Error)
            errors.push_back(p.message);
        else
            Require(!p.explanation.empty() && p.explanation.find('\n') == std::string::npos,
                    "a warning says why in one line", text, std::string(p.fault));
    }
    if (whole.ok) {
        Require(errors.empty(), "a run that passes has no error in its report", text, Describe(whole));
        // ovdm convert prints the warnings a passing run handed on instead of
        // reading the extract again for its report.
        Require(std::equal(warnings.problems.begin(), warnings.problems.end(), problems.begin(), problems.end(),
                           SameProblem),
                "a run that passes hands on exactly the problems of its report", text,
                std::to_string(warnings.problems.size()) + " handed on against " + std::to_string(problems.size()));
    } else if (whole.fault == ov::ExtractFault::BadValue) {
        Require(!errors.empty() && errors.front() == whole.message,
                "the report's first error is the one that stopped the run", text,
                std::to_string(errors.size()) + " errors; stopped by " + whole.message);
        std::vector<std::uint64_t> badRecords;
        for (const ov::Problem& p : problems)
            if (p.kind == ov::ProblemKind::Error && (badRecords.empty() || badRecords.back() != p.record))
                badRecords.push_back(p.record);
        Require(std::is_sorted(badRecords.begin(), badRecords.end()) && badRecords.front() >= 1,
                "the report's rejected values stand in records of the block, in order", text,
                std::to_string(badRecords.size()) + " bad records");
    } else {
        Require(problems.size() == 1 && errors.size() == 1 && errors.front() == whole.message
                    && problems.front().fault == ov::ExtractFaultName(*whole.fault)
                    && !problems.front().explanation.empty(),
                "a layout fault is the report's one problem, with its facts", text, Describe(whole));
    }
    return 0;
}
