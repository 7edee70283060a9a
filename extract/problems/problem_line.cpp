#include "extract/problems/problem_line.h"

#include "checks/terminal_text.h"
#include "schema/schema.h"

namespace ov {

std::string ProblemLine(std::string_view path, const Problem& problem)
{
    std::string line(path);
    if (problem.line != 0)
        line += ":" + std::to_string(problem.line);
    line += problem.kind == ProblemKind::Error ? ": error: " : ": warning: ";
    if (problem.record != 0) {
        line += "record " + std::to_string(problem.record);
        if (problem.position != 0)
            line += ", \"" + problem.label + "\" (field " + std::to_string(problem.position) + ", "
                    + std::string(TypeName(problem.typeCode)) + ")";
        line += ": ";
    } else if (!problem.message.empty()) {
        // A layout error: the box's first line says what failed, the explanation why.
        // A one-line message may end with its explanation: it is said once.
        std::string first = problem.message.substr(0, problem.message.find("\r\n"));
        if (!problem.explanation.empty() && first.size() > problem.explanation.size()
            && first.ends_with(problem.explanation))
            first.resize(first.size() - problem.explanation.size());
        while (!first.empty() && (first.back() == ' ' || first.back() == '.' || first.back() == ':'))
            first.pop_back();
        line += first;
        if (!problem.explanation.empty())
            line += ": ";
    }
    line += problem.explanation;
    return EscapeControlCharacters(line);
}

} // namespace ov
