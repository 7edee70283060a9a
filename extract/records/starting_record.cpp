#include "extract/records/starting_record.h"

#include "extract/records/record_builder.h"

#include <string_view>

namespace ov {

StartingRecord StartingRecordOf(const std::vector<std::string>& fields)
{
    // Without supplied fields the builder starts every field at its default.
    RecordBuilder record(fields, std::string_view(), RegionalSettings{}, 0);
    record.PrepareRecord();
    return StartingRecord{record.RecordValues(), record.TinTypeIndex()};
}

} // namespace ov
