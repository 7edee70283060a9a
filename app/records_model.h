// The records of an extract as a table: one row per record, one column per
// supplied field, the values as the import file gets them. The model reads
// from a record index, a few rows at a time: the file is never held whole.
#pragma once

#include "extract/problems/problem_report.h"
#include "extract/verification/record_index.h"

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ov {

class TRecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Shows the records of `index`. `problems`, the run's problems of the
    // same extract, give the rows of the filter (none: the filter shows no
    // row); the model keeps a reference, which must outlive it.
    TRecordsModel(std::unique_ptr<RecordIndex> index, const ProblemHolder* problems, QObject* parent = nullptr);
    ~TRecordsModel() override;

    // The number a record (from 1) is shown by: its own unless set (a sheet's
    // records show the sheet's row they came from).
    std::function<std::uint64_t(std::uint64_t)> RowNumbers;

    // Cell backgrounds of a value with an error and with a warning.
    static QColor ErrorColor() { return {255, 196, 196}; }
    static QColor WarningColor() { return {255, 226, 158}; }
    // Rows read from the file and kept, the most recently shown.
    static constexpr std::size_t kCachedRows = 512;
    // Records read from the file at a time, aligned to the index's steps.
    static constexpr std::uint64_t kRecordsPerRead = RecordIndex::kRecordsPerStep;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Only the records that the run's problems list, in record order.
    void SetOnlyProblems(bool only);
    [[nodiscard]] bool OnlyProblems() const { return FOnlyProblems; }
    // The record (from 0) shown in `row`; -1 for no such row.
    [[nodiscard]] std::int64_t RecordOfRow(int row) const;
    // The row that shows record `record` (from 0), or -1 when none does.
    [[nodiscard]] int RowOfRecord(std::uint64_t record) const;
    // The column of the supplied field at form position `position`, or -1.
    [[nodiscard]] int ColumnOfPosition(int position) const;

    [[nodiscard]] const RecordIndex& Index() const { return *FIndex; }
    // Records read from the file so far (a row shown again from the cache
    // is not counted), for tests and the benchmark.
    [[nodiscard]] std::uint64_t RecordsRead() const { return FRecordsRead; }
    [[nodiscard]] std::size_t CachedRows() const { return FCacheOrder.size(); }

private:
    // Record `record`, read from the cache or the file; nullptr when it can
    // no longer be read.
    const IndexedRecord* Record(std::uint64_t record) const;

    std::unique_ptr<RecordIndex> FIndex;
    const ProblemHolder* FProblems;
    bool FOnlyProblems = false;
    std::vector<std::uint64_t> FProblemRecords; // records (from 0) the problems list, ascending

    struct CachedRecord {
        std::optional<IndexedRecord> record;
        std::list<std::uint64_t>::iterator place;
    };
    mutable std::list<std::uint64_t> FCacheOrder; // most recent first
    mutable std::unordered_map<std::uint64_t, CachedRecord> FCache;
    mutable std::uint64_t FRecordsRead = 0;
};

// A tip that shows `text` as it is: Qt reads a tip that looks like markup as
// markup, and values come from the customer's data.
QString PlainTip(const QString& text);

} // namespace ov
