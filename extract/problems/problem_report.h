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
    std::string value;            // the value line as supplied, cut by DisplayedValue
    std::string message;          // errors: the error's message, CR LF between lines (the box shows
                                  // ErrorBoxText of it, byte for byte); warnings: empty
    std::string explanation;      // one line: what was found and what is expected, or why it warns
};

// Receives the problems of a run in file order, one at a time.
class ProblemSink {
public:
    virtual ~ProblemSink() = default;
    virtual void AddProblem(const Problem& problem) = 0;
    // False once the sink needs no further problem; the run may then stop
    // looking. By default every problem is wanted.
    virtual bool WantsMore() const { return true; }
};

// Counts every problem and hands on at most `maxProblems` of them (0: no
// limit), leaving warnings out when `withWarnings` is false. Once the limit
// is reached it still wants problems until it has counted an error, so that
// a run whose first problems are warnings is not taken for a passed one.
class ProblemLimiter : public ProblemSink {
public:
    ProblemLimiter(ProblemSink& next, std::uint64_t maxProblems, bool withWarnings);
    void AddProblem(const Problem& problem) override;
    bool WantsMore() const override;

    std::uint64_t Errors() const { return errors_; }     // every error counted
    std::uint64_t Warnings() const { return warnings_; } // every warning counted, shown or not
    std::uint64_t Passed() const { return passed_; }     // handed on to the next sink
    // True when a problem that would have been handed on was held back by the limit.
    bool LimitReached() const { return limitReached_; }

private:
    ProblemSink& next_;
    std::uint64_t maxProblems_;
    bool withWarnings_;
    std::uint64_t errors_ = 0;
    std::uint64_t warnings_ = 0;
    std::uint64_t passed_ = 0;
    bool limitReached_ = false;
};

// The name of a fault as reports print it ("BeginNotFound"). Never fails.
std::string_view ExtractFaultName(ExtractFault fault);

// A value line cut for display: at most kDisplayedValueBytes bytes, not
// inside a UTF-8 sequence, followed by "..." when cut. Never fails.
inline constexpr std::size_t kDisplayedValueBytes = 100;
std::string DisplayedValue(std::string_view valueLine);

// The explanation of a rejected value: what was found, what the type expects
// under `settings`, and the type's hint, e.g. "\"12O.00\" is not an amount;
// expected an amount such as 1234.56 or $1,234.56 (CURRENCY - Cannot be
// negative)". `supplied` is the trimmed value, `normalized` what the type's
// normaliser made of it. Never fails.
std::string ValueErrorExplanation(char typeCode, std::string_view supplied, std::string_view normalized,
                                  const RegionalSettings& settings);

// A problem for a rejected value, from the fault the verification reports;
// `message` is its error's message. Never fails.
Problem ValueErrorProblem(const ValueFault& fault, std::string_view normalized, std::string message,
                          const RegionalSettings& settings);
// The same with the extract's line given as `supplied` instead of in
// fault.value, which is not read: a huge line is then not copied.
Problem ValueErrorProblem(const ValueFault& fault, std::string_view supplied, std::string_view normalized,
                          std::string message, const RegionalSettings& settings);

// A problem for a warning on a value of a record. `where` gives the line,
// record, field and value; its kind, message and explanation are set here.
Problem WarningProblem(const ValueWarning& warning, Problem where);

} // namespace ov
