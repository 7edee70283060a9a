/*
 * Routes problems and builds them. ProblemLimiter sits in front of another sink, counting each
 * problem and handing on those within its limit; ProblemHolder is a final sink that keeps the
 * first problems and counts the rest. The free functions give a fault's printed name and fill a
 * Problem for a rejected value or a warning, putting the text found, the text expected and the
 * type hint into one explanation line.
 */
#include "extract/problems/problem_report.h"

#include "checks/text_primitives.h"
#include "checks/value_explanations.h"
#include "schema/schema.h"

namespace ov {

ProblemLimiter::ProblemLimiter(ProblemSink& next, std::uint64_t maxProblems, bool withWarnings)
    : next_(next), maxProblems_(maxProblems), withWarnings_(withWarnings)
{
}

void ProblemLimiter::AddProblem(const Problem& problem)
{
    // Counting comes before any filter, so Errors and Warnings include problems that are left out
    // or held back by the limit.
    if (problem.kind == ProblemKind::Error)
        ++errors_;
    else
        ++warnings_;
    // Hidden warnings are dropped before the limit check, so they do not use up maxProblems.
    if (problem.kind == ProblemKind::Warning && !withWarnings_)
        return;
    // With maxProblems 2, the third problem that would be handed on sets limitReached_ and is
    // dropped; a limit of 0 never holds anything back.
    if (maxProblems_ != 0 && passed_ >= maxProblems_) {
        limitReached_ = true;
        return;
    }
    ++passed_;
    next_.AddProblem(problem);
}

void ProblemHolder::AddProblem(const Problem& problem)
{
    if (problem.kind == ProblemKind::Error)
        ++errors_;
    else
        ++warnings_;
    // The counts always grow while storage stops at limit_, and Unlisted reports the difference as
    // Total minus the problems kept.
    if (listed_.size() < limit_)
        listed_.push_back(problem);
}

void ProblemHolder::Clear()
{
    listed_.clear();
    // shrink_to_fit asks the vector to release its storage as well as its elements, so a cleared
    // holder can give back the memory of up to limit_ problems.
    listed_.shrink_to_fit();
    errors_ = 0;
    warnings_ = 0;
}

std::string_view ExtractFaultName(ExtractFault fault)
{
    switch (fault) {
    case ExtractFault::CannotOpen: return "CannotOpen";
    case ExtractFault::ReadError: return "ReadError";
    case ExtractFault::FormNotFound: return "FormNotFound";
    case ExtractFault::FormUnknown: return "FormUnknown";
    case ExtractFault::KeyNotFound: return "KeyNotFound";
    case ExtractFault::BadKey: return "BadKey";
    case ExtractFault::KeyChecksum: return "KeyChecksum";
    case ExtractFault::KeyFormChecksum: return "KeyFormChecksum";
    case ExtractFault::BeginNotFound: return "BeginNotFound";
    case ExtractFault::EndNotFound: return "EndNotFound";
    case ExtractFault::EndBeforeBegin: return "EndBeforeBegin";
    case ExtractFault::NoFieldsSelected: return "NoFieldsSelected";
    case ExtractFault::FieldAllocation: return "FieldAllocation";
    case ExtractFault::BadValue: return "BadValue";
    }
    // Reached only for a value outside the listed enumerators, for instance one cast from an
    // integer.
    return "Unknown";
}

namespace {

// The shape of a date under `settings`, such as DD.MM.YYYY.
std::string DateShape(const RegionalSettings& settings)
{
    // Example: DayMonthYear with separator "." gives "DD.MM.YYYY".
    const std::string s(1, settings.dateSeparator);
    switch (settings.dateOrder) {
    case DateOrder::DayMonthYear: return "DD" + s + "MM" + s + "YYYY";
    case DateOrder::YearMonthDay: return "YYYY" + s + "MM" + s + "DD";
    // MonthDayYear leaves the switch to the final return, which also serves any value not listed.
    case DateOrder::MonthDayYear: break;
    }
    return "MM" + s + "DD" + s + "YYYY";
}

} // namespace

std::string ValueErrorExplanation(char typeCode, std::string_view supplied, std::string_view normalized,
                                  const RegionalSettings& settings)
{
    // An empty expected text leaves the "; expected" part out.
    std::string text = FoundValueText(typeCode, supplied, normalized, settings);
    const std::string expected = ExpectedValueText(typeCode, settings);
    if (!expected.empty())
        text += "; expected " + expected;
    const std::string_view hint = TypeHint(typeCode);
    if (hint.empty())
        return text;
    // The hints describe US dates; under other settings the reader is told
    // which shape holds and which text is the hint.
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    // When FindTypeCode returns null the type is not treated as a date, and the hint is shown
    // alone.
    const bool date = info && (info->rule == TypeRule::RequiredDate || info->rule == TypeRule::OptionalDate);
    // Only the US shape, month-day-year with "/", shows the hint alone; any other order or
    // separator puts the shape in force first, e.g. "(DD.MM.YYYY under these regional settings;
    // hint: ...)".
    if (date && (settings.dateOrder != DateOrder::MonthDayYear || settings.dateSeparator != '/'))
        return text + " (" + DateShape(settings) + " under these regional settings; hint: " + std::string(hint) + ")";
    return text + " (" + std::string(hint) + ")";
}

Problem ValueErrorProblem(const ValueFault& fault, std::string_view supplied, std::string_view normalized,
                          std::string message, const RegionalSettings& settings)
{
    Problem p;
    p.kind = ProblemKind::Error;
    p.fault = ExtractFaultName(ExtractFault::BadValue);
    p.line = fault.lineNumber;
    p.record = fault.record;
    p.position = fault.position;
    p.field = fault.field;
    p.label = fault.label;
    p.typeCode = fault.typeCode;
    // The value shown is the untrimmed line cut to kDisplayedValueBytes, while the explanation
    // below is built from the line after TrimControls.
    p.value = CutForDisplay(supplied, kDisplayedValueBytes);
    p.message = std::move(message);
    p.explanation = ValueErrorExplanation(fault.typeCode, TrimControls(supplied), normalized, settings);
    return p;
}

// `where` is taken by value and changed in place; its message is cleared because warnings carry no
// message.
Problem WarningProblem(const ValueWarning& warning, Problem where)
{
    where.kind = ProblemKind::Warning;
    where.fault = WarningName(warning.kind);
    where.message.clear();
    where.explanation = warning.reason;
    return where;
}

} // namespace ov
