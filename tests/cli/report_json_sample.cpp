// Prints, as one JSON object, the report pieces that ovdm's JSON is built
// from, made by the real functions from real problems, so that a test can
// check them against the documented JSON Schema:
//   {"problems": [...], "regional": [...]}
#include "../extract/nec_value_fault.h"
#include "cli/report_output.h"

#include "checks/value_warnings.h"
#include "extract/problems/extract_messages.h"
#include "extract/problems/layout_details.h"

#include <iostream>

int main()
{
    using Json = nlohmann::ordered_json;
    const ov::RegionalSettings us{};
    const ov::RegionalSettings german{',', '.', ov::DateOrder::DayMonthYear};
    Json out;
    out["problems"] = Json::array();

    const ov::ValueFault fault = NecValueFault(2, 9, " 12O.00\xE9");
    const ov::Problem error = ov::ValueErrorProblem(
        fault, fault.value, "12O.00\xE9",
        ov::BadValueMessage("/data/nec.txt", 2, 3, fault.label, "to an invalid currency value ", fault.value), us);
    out["problems"].push_back(ov::ProblemJson(error));

    ov::Problem layout;
    layout.fault = ov::ExtractFaultName(ov::ExtractFault::FieldAllocation);
    layout.line = 16;
    layout.message = ov::FieldAllocationMessage(3, 14, "/data/nec.txt");
    layout.explanation = ov::FieldAllocationDetail(3, 14, 4);
    out["problems"].push_back(ov::ProblemJson(layout));

    ov::Problem where = error;
    where.line = 6;
    where.record = 1;
    for (const auto& warning : ov::FindValueWarnings('c', "-1.5e3", "1.5e3", us, 2022))
        out["problems"].push_back(ov::ProblemJson(ov::WarningProblem(warning, where)));

    ov::Problem record;
    record.line = 4;
    record.record = 1;
    const std::string_view empty[] = {"", " "};
    out["problems"].push_back(ov::ProblemJson(ov::WarningProblem(*ov::FindEmptyRecordWarning(empty), record)));

    out["regional"] = Json::array({ov::RegionalJson(us, 2022), ov::RegionalJson(german, 2021)});
    std::cout << out.dump(2) << '\n';
    return std::cout ? 0 : 1;
}
