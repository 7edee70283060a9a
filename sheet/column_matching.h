// Which column of a sheet supplies which field of a form: the header row's
// texts matched to the form's field labels, a mapping the user gives, or
// both, the mapping taking precedence.
#pragma once

#include "sheet/sheet.h"

#include <string>
#include <string_view>
#include <vector>

namespace ov {

// A text as headers and labels are compared: letters folded to lower case
// and digits kept, blanks, punctuation and underscores dropped; bytes beyond
// ASCII kept as they are. Never fails.
[[nodiscard]] std::string MatchKey(std::string_view text);

// One entry of a mapping: a column, named by its header text or its letters,
// and the field position (from 1) it supplies; 0 leaves the column out.
struct MappingEntry {
    std::string column;
    int position = 0;
};

// What the user gives besides the sheet. A header text is looked for first,
// then column letters.
struct MappingRequest {
    std::string form;                   // a title in any letter case; empty: the best-matching form
    std::vector<MappingEntry> entries;  // override what the header row gives
    bool header = true;                 // false: the first row is data and only letters map
};

struct MatchedColumn {
    std::string column;      // letters
    std::string header;      // the header text, empty without a header row
    int position = 0;        // the field position (from 1), 0: left out
    bool fromMapping = false;
};

// A column left out, with the labels nearest to its header.
struct IgnoredColumn {
    std::string column;
    std::string header;
    std::vector<std::string> nearestLabels;
};

struct ColumnMatch {
    int formIndex = -1;
    bool formGuessed = false;
    std::vector<MatchedColumn> columns; // every column of the header row (or of the mapping without one)
    std::vector<IgnoredColumn> ignored; // columns with a header that supply no field
};

// How many header texts of a row match a form's field labels.
struct FormRank {
    int formIndex = -1;
    int matches = 0;
};

// Every offered form with the number of `header`'s cells whose text matches
// one of its field labels (as MatchKey compares them), the most matches
// first and forms with as many in catalogue order; the guess of the form
// takes the first. Never fails.
[[nodiscard]] std::vector<FormRank> RankFormsByHeader(const SheetRow& header);

// Matches `header` (the first row's cells; any cells of the first row when
// request.header is false, only their letters counting) against the form the
// request names, or the offered form whose labels match the most headers.
// Throws SheetError located in row 1: an unknown form, no form matching any
// header, a tie between forms (naming them), a field supplied by two columns,
// a mapping entry naming no column or a position outside the form, no column
// supplying any field.
[[nodiscard]] ColumnMatch MatchColumns(const SheetRow& header, const MappingRequest& request);

// The offered form whose title equals `title` in any letter case; -1 for none.
[[nodiscard]] int FindOfferedForm(std::string_view title);

} // namespace ov
