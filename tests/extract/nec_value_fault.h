// A rejected value of the 1099-NEC worked example for the problem report's
// tests: field 17 ("c", Nonemployee compensation), the third supplied field.
#pragma once

#include "extract/problems/extract_error.h"

#include <cstdint>
#include <string>

inline ov::ValueFault NecValueFault(std::uint64_t record, std::uint64_t line, std::string value)
{
    ov::ValueFault fault;
    fault.record = record;
    fault.field = 3;
    fault.position = 17;
    fault.label = "Nonemployee compensation";
    fault.typeCode = 'c';
    fault.value = std::move(value);
    fault.lineNumber = line;
    return fault;
}
