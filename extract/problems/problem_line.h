// A problem of the report as one line of text, as ovdm prints it and the
// desktop program's command-line run writes its warnings.
#pragma once

#include "extract/problems/problem_report.h"

#include <string>
#include <string_view>

namespace ov {

// PATH:LINE: error: record 4, "Label" (field 17, currency): EXPLANATION
// (":LINE" left out when the problem has no line; "warning:" for warnings; a
// layout error gives the first line of its message before the explanation).
// Control characters are escaped; no line end. Never fails.
[[nodiscard]] std::string ProblemLine(std::string_view path, const Problem& problem);

} // namespace ov
