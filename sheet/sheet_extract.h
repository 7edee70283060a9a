// A sheet's rows turned into a data extract: FORM, a KEY of the matched
// fields and one record per row, each value as the sheet means it and
// written in the one form the extract is then verified in ("." as decimal
// separator, "/" and month-day-year for dates).
#pragma once

#include "platform/regional_format.h"
#include "sheet/column_matching.h"
#include "sheet/sheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ov {

// Something a spreadsheet has probably done to a value already, or a row
// that is probably not a recipient: reported, and the extract is still written.
struct SheetWarning {
    std::uint64_t row = 0;
    std::string column; // empty: the row as a whole
    std::string header;
    std::string fault;  // a name for reports ("LeadingZerosLost")
    std::string explanation;
};

// A date as a CSV sheet under `sheet` would write it, from the form the
// extract has it in ("03/15/19" gives "15.03.19" under day-month-year with
// "."), so that a warning can quote the sheet's terms; a text of another form
// is returned as it is. Never fails.
[[nodiscard]] std::string DateInSheetOrder(std::string_view fixedOrder, const RegionalSettings& sheet);

// The regional settings the extract is written and verified in.
[[nodiscard]] RegionalSettings ExtractRegionalSettings();

// Where a supplied field of the extract comes from in the sheet.
struct SuppliedColumn {
    int position = 0; // in the form, from 1
    std::string column;
    std::string header;
    std::string label;
    char typeCode = '\0';
    bool zip = false; // the label names a ZIP or postal code
};

// The sheet row each record of an extract came from, kept as the runs where
// the rows skip (blank rows): memory grows with the skips, not the rows.
class RecordRows {
public:
    // Notes that the next record came from sheet row `row`. Never fails.
    void Add(std::uint64_t row);
    // The row record `record` (from 1) came from; 0 for a record not added.
    // Never fails.
    [[nodiscard]] std::uint64_t RowOf(std::uint64_t record) const;
    [[nodiscard]] std::uint64_t Count() const { return records_; }

private:
    // Record `first` came from `row`, and the records after it from the
    // rows after it, up to the next run.
    struct Run {
        std::uint64_t first;
        std::uint64_t row;
    };
    std::vector<Run> runs_;
    std::uint64_t records_ = 0;
};

class SheetExtractBuilder {
public:
    // `sheetSettings` are the conventions CSV amounts and dates are read in
    // (the regional settings in use); `csv` says whether cells are text as
    // typed (CSV) or values with a kind (XLSX). Never fails.
    SheetExtractBuilder(const ColumnMatch& match, const RegionalSettings& sheetSettings, int currentYear, bool csv);

    // Adds one data row as a record. Throws SheetError for a cell that cannot
    // be one extract line: a line break, a NUL byte, the end marker's text,
    // or (in a CSV amount field) a "." or "," the sheet's conventions do not
    // explain.
    void AddRow(const SheetRow& row);

    // The extract's bytes built since the last call, lines ended by CR LF:
    // taken piece by piece, a large sheet's extract is never held whole.
    [[nodiscard]] std::string TakeBytes();
    // Ends the extract with its end marker and returns the bytes not taken
    // yet: the whole extract when TakeBytes was never called.
    [[nodiscard]] const std::string& Extract();
    [[nodiscard]] const std::vector<SuppliedColumn>& Supplied() const { return supplied_; }
    [[nodiscard]] std::uint64_t RecordCount() const { return rows_.Count(); }
    // The sheet rows the records came from.
    [[nodiscard]] const RecordRows& Rows() const { return rows_; }
    // The warnings since the last ClearWarnings, in sheet order.
    [[nodiscard]] const std::vector<SheetWarning>& Warnings() const { return warnings_; }
    void ClearWarnings() { warnings_.clear(); }

private:
    // Adds the value `cell` gives the field (nothing for no cell) to the extract.
    void AppendCellValue(const SheetRow& row, const SheetCell* cell, const SuppliedColumn& field);
    // The value, valid until the next call.
    std::string_view CellValue(const SheetRow& row, const SheetCell& cell, const SuppliedColumn& field);
    // Warns where a spreadsheet has probably changed the cell's value already.
    void WarnOfChangedValue(const SheetRow& row, const SheetCell& cell, const SuppliedColumn& field);
    void Warn(const SheetRow& row, const SuppliedColumn* field, std::string fault, std::string explanation);
    void CheckTotalRow(const SheetRow& row);

    std::string extract_;
    std::string converted_; // a cell's value written in the extract's form
    std::vector<SuppliedColumn> supplied_;
    std::vector<long> suppliedIndex_; // the column index of each supplied field
    RecordRows rows_;
    std::vector<const SheetCell*> cellAt_; // the current row's cells by column index
    std::vector<SheetWarning> warnings_;
    RegionalSettings sheetSettings_;
    int currentYear_;
    bool csv_;
    bool finished_ = false;
};

} // namespace ov
