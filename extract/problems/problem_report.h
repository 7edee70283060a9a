// The problem report: every problem of an extract, error or warning, located
// and explained, handed one at a time to a sink the caller provides, so that
// memory does not grow with the number of problems.
#pragma once

#include "checks/value_checks.h"
#include "checks/value_warnings.h"
#include "extract/problems/extract_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

enum class ProblemKind { Error, Warning };

// One problem. Numbers count from 1; 0 means the problem has no such place
// (a layout problem has no record or field; a missing file has no line).
struct Problem {
    ProblemKind kind = ProblemKind::Error;
    std::string_view fault;       // the fault's name: ExtractFaultName or WarningName
    std::uint64_t line = 0;       // line of the extract
    std::uint64_t record = 0;     // record of the data block
    int position = 0;             // the field's position in the form
    int field = 0;                // the field's place among the record's supplied fields
    std::string label;            // the field's label
    char typeCode = '\0';         // the field's type code
    std::string value;            // the value line as supplied, cut to kDisplayedValueBytes
    std::string message;          // errors: the error's message, CR LF between lines (the box shows
                                  // ErrorBoxText of it, byte for byte); warnings: empty
    std::string explanation;      // one line: what was found and what is expected, or why it warns
};

// Receives the problems of a run in file order, one at a time.
class ProblemSink {
public:
    virtual ~ProblemSink() = default;
    virtual void AddProblem(const Problem& problem) = 0;
};

// Counts every problem and hands on at most `maxProblems` of them (0: no
// limit), leaving warnings out when `withWarnings` is false.
class ProblemLimiter : public ProblemSink {
public:
    ProblemLimiter(ProblemSink& next, std::uint64_t maxProblems, bool withWarnings);
    void AddProblem(const Problem& problem) override;

    [[nodiscard]] std::uint64_t Errors() const { return errors_; }     // every error counted
    [[nodiscard]] std::uint64_t Warnings() const { return warnings_; } // every warning counted, shown or not
    [[nodiscard]] std::uint64_t Passed() const { return passed_; }     // handed on to the next sink
    // True when a problem that would have been handed on was held back by the limit.
    [[nodiscard]] bool LimitReached() const { return limitReached_; }

private:
    ProblemSink& next_;
    std::uint64_t maxProblems_;
    bool withWarnings_;
    std::uint64_t errors_ = 0;
    std::uint64_t warnings_ = 0;
    std::uint64_t passed_ = 0;
    bool limitReached_ = false;
};

// The problems of a run as a program keeps them to show: the first `limit`
// in full, every one counted, so that memory stays bounded however many
// problems an extract has.
inline constexpr std::size_t kListedProblems = 10000;
class ProblemHolder final : public ProblemSink {
public:
    explicit ProblemHolder(std::size_t limit = kListedProblems) : limit_(limit) {}

    void AddProblem(const Problem& problem) override;
    // Forgets every problem and count.
    void Clear();

    [[nodiscard]] const std::vector<Problem>& Listed() const { return listed_; }
    [[nodiscard]] std::uint64_t Errors() const { return errors_; }
    [[nodiscard]] std::uint64_t Warnings() const { return warnings_; }
    [[nodiscard]] std::uint64_t Total() const { return errors_ + warnings_; }
    // The problems counted but not kept.
    [[nodiscard]] std::uint64_t Unlisted() const { return Total() - listed_.size(); }
    [[nodiscard]] bool Empty() const { return Total() == 0; }

private:
    std::size_t limit_;
    std::vector<Problem> listed_;
    std::uint64_t errors_ = 0;
    std::uint64_t warnings_ = 0;
};

// The name of a fault as reports print it ("BeginNotFound"). Never fails.
std::string_view ExtractFaultName(ExtractFault fault);

// A report shows a value line cut by CutForDisplay to this many bytes.
inline constexpr std::size_t kDisplayedValueBytes = 100;

// The explanation of a rejected value: what was found, what the type expects
// under `settings`, and the type's hint, e.g. "\"12O.00\" is not an amount;
// expected an amount such as 1234.56 or $1,234.56 (CURRENCY - Cannot be
// negative)". `supplied` is the trimmed value, `normalized` what the type's
// normaliser made of it. Never fails.
std::string ValueErrorExplanation(char typeCode, std::string_view supplied, std::string_view normalized,
                                  const RegionalSettings& settings);

// A problem for a rejected value at the place `fault` gives (its value is
// not read): `supplied` is the extract's line as it stands, passed as it lies
// so that a huge line is not copied, `normalized` what the type's normaliser
// made of it, `message` its error's message. Never fails.
[[nodiscard]] Problem ValueErrorProblem(const ValueFault& fault, std::string_view supplied, std::string_view normalized,
                          std::string message, const RegionalSettings& settings);

// A problem for a warning on a value of a record. `where` gives the line,
// record, field and value; its kind, message and explanation are set here.
Problem WarningProblem(const ValueWarning& warning, Problem where);

} // namespace ov
