// The record every record of a form starts as, before its values are read:
// what a program shows for a form whose data block has not been read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov {

struct StartingRecord {
    std::vector<std::string> values; // one per field, each at its type's default
    std::int32_t tinTypeIndex = -1;  // the form's TIN type field, or -1
};

// The starting record of a form with the field descriptors `fields`. Throws
// std::bad_alloc only.
[[nodiscard]] StartingRecord StartingRecordOf(const std::vector<std::string>& fields);

} // namespace ov
