// The mapping file: which column supplies which field, as a person edits it
// and both programs read and write it. JSON in UTF-8:
//   {"form": "W-2", "header": true, "columns": {"Last name": 4, "Notes": null}}
// A column is named by its header text or, without a header row, its letters;
// null (or 0) leaves it out.
#pragma once

#include "sheet/column_matching.h"

#include <stdexcept>
#include <string>

namespace ov {

// A mapping file that cannot be read or is not one; what() says which and why.
class MappingFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the mapping file at `path` into `request`: its entries are added, its
// form taken when the request names none, and "header": false clears
// request.header. Texts become Windows-1252, as the sheet's headers are.
// Throws MappingFileError: the file cannot be opened, is no JSON, lacks
// "columns", holds a position that is no whole number, or a text Windows-1252
// has not.
void ReadMappingFile(const std::string& path, MappingRequest& request);

// The mapping file's text (UTF-8, two-space indent, a final line break) for
// `match`; `header` says whether the sheet's first row is its header row.
// Never fails.
[[nodiscard]] std::string MappingFileText(const ColumnMatch& match, bool header);

} // namespace ov
