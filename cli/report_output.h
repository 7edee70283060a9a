// The problem report as ovdm prints it: one line per problem in the form
// editors and CI logs understand, one summary line, and the JSON of a
// problem and of the regional settings (see docs/ovdm-json.md).
#pragma once

#include "checks/value_checks.h"
#include "extract/problems/problem_line.h"
#include "extract/problems/problem_report.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {


// "1 error", "2 errors": `n` and the word for its number. Never fails.
[[nodiscard]] std::string Count(std::uint64_t n, std::string_view one, std::string_view many);

// PATH: 2 records, 1 error, 1 warning; decimal separator ".", date separator
// "/", date order MDY. `records` is left out when not known. Never fails.
std::string SummaryLine(std::string_view path, std::optional<std::uint64_t> records, std::uint64_t errors,
                        std::uint64_t warnings, const RegionalSettings& settings);

// A message as JSON lines: split at CR LF. The box's added full stop is not
// part of a message, so ErrorBoxText of the lines joined by CR LF is the
// box's text. Never fails.
std::vector<std::string> MessageLines(std::string_view message);

// One problem as the documented JSON object. Never fails.
nlohmann::ordered_json ProblemJson(const Problem& problem);

// The regional settings and the current year as the documented JSON object.
nlohmann::ordered_json RegionalJson(const RegionalSettings& settings, int currentYear);

} // namespace ov
