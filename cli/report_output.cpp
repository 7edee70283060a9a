/*
 * Builds the pieces of the problem report: the summary line, the CRLF-separated lines of a
 * message, a problem's JSON object and the regional settings' JSON object. Texts going into JSON
 * pass through JsonText so that bytes which are not UTF-8 survive, and places numbered 0 become
 * null.
 */
#include "cli/report_output.h"

#include "checks/terminal_text.h"
#include "checks/value_explanations.h"
#include "cli/extract_commands.h"
#include "schema/schema.h"

namespace ov {

std::string Count(std::uint64_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

namespace {

// A place that is not known is null.
template <typename Number>
nlohmann::ordered_json Place(Number n)
{
    return n == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(n);
}

nlohmann::ordered_json TextOrNull(std::string_view text, bool known)
{
    return known ? nlohmann::ordered_json(JsonText(text)) : nlohmann::ordered_json();
}

} // namespace

std::string SummaryLine(std::string_view path, std::optional<std::uint64_t> records, std::uint64_t errors,
                        std::uint64_t warnings, const RegionalSettings& settings)
{
    std::string line = std::string(path) + ": ";
    if (records)
        line += Count(*records, "record", "records") + ", ";
    line += Count(errors, "error", "errors") + ", " + Count(warnings, "warning", "warnings") + "; "
            + DescribeRegionalSettings(settings);
    // The whole line is escaped, so control characters in the path cannot reach the output.
    return EscapeControlCharacters(line);
}

std::vector<std::string> MessageLines(std::string_view message)
{
    std::vector<std::string> lines;
    // Splits only on CRLF, so a lone LF stays inside its line. A message with no CRLF gives one
    // line, an empty message gives one empty line, and "a\r\nb\r\n" gives "a", "b" and "".
    for (std::size_t at; (at = message.find("\r\n")) != std::string_view::npos; message.remove_prefix(at + 2))
        lines.emplace_back(message.substr(0, at));
    lines.emplace_back(message);
    return lines;
}

nlohmann::ordered_json ProblemJson(const Problem& problem)
{
    using Json = nlohmann::ordered_json;
    // Position 0 means the problem is on no field, so label, type and value are null then.
    const bool onField = problem.position != 0;
    Json j;
    j["kind"] = problem.kind == ProblemKind::Error ? "error" : "warning";
    j["fault"] = std::string(problem.fault);
    j["line"] = Place(problem.line);
    j["record"] = Place(problem.record);
    j["position"] = Place(problem.position);
    j["field"] = Place(problem.field);
    j["label"] = TextOrNull(problem.label, onField);
    j["typeCode"] = TextOrNull(std::string(1, problem.typeCode), onField && problem.typeCode != '\0');
    j["typeName"] = TextOrNull(TypeName(problem.typeCode), onField && !TypeName(problem.typeCode).empty());
    j["value"] = TextOrNull(problem.value, onField);
    // Only errors carry their message lines; a warning's message is an empty array.
    j["message"] = Json::array();
    if (problem.kind == ProblemKind::Error)
        for (const std::string& line : MessageLines(problem.message))
            j["message"].push_back(JsonText(line));
    j["explanation"] = JsonText(problem.explanation);
    return j;
}

nlohmann::ordered_json RegionalJson(const RegionalSettings& settings, int currentYear)
{
    nlohmann::ordered_json j;
    j["decimalSeparator"] = JsonText(std::string(1, settings.decimalSeparator));
    j["dateSeparator"] = JsonText(std::string(1, settings.dateSeparator));
    j["dateOrder"] = std::string(DateOrderCode(settings.dateOrder));
    j["currentYear"] = currentYear;
    return j;
}

} // namespace ov
