/*
 * Shows the records of a RecordIndex as a Qt table model, with one column per supplied field and
 * one row per record. When FOnlyProblems is set, it shows one row per record that a listed problem
 * names. RecordOfRow and RowOfRecord map between view rows and 0-based record numbers, using the
 * sorted FProblemRecords in problems-only mode. Cells are read through Record(), which reads
 * kRecordsPerRead records at a time into a cache capped at kCachedRows. FCache maps record numbers
 * to entries, and FCacheOrder keeps them most recent first. Cell colors come from each record's
 * marks, and tips come from its problems and from any rewritten value.
 */
#include "app/records_model.h"

#include "ui/qt_text.h"

#include <algorithm>
#include <limits>

namespace ov {

namespace {

// Rows a view can hold: a larger data block is shown by its first records.
constexpr std::uint64_t kMostRows = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

// The tip of the problems of one value (or of the record, field 0).
QString ProblemsTip(const IndexedRecord& record, int field)
{
    // Problems count fields from 1, and field 0 means the record as a whole. Each matching problem
    // adds one line, its kind followed by its explanation.
    QStringList lines;
    for (const Problem& p : record.problems)
        if (p.field == field)
            lines << (p.kind == ProblemKind::Error ? QStringLiteral("Error: ") : QStringLiteral("Warning: "))
                         + ui::DisplayText(p.explanation);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString PlainTip(const QString& text)
{
    // An empty tip stays a null QString, so no tip appears at all. Line feeds become "<br>"
    // because rich text would fold them into spaces.
    return text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

TRecordsModel::TRecordsModel(std::unique_ptr<RecordIndex> index, const ProblemHolder* problems, QObject* parent)
    : QAbstractTableModel(parent), FIndex(std::move(index)), FProblems(problems)
{
    // Problem record numbers count from 1, with 0 for none, and are kept 0-based. Records 5, 2, 5
    // give {1, 4} once sorted and made unique. Only listed problems count, so a record whose
    // problems were only counted does not appear in the problems-only view.
    if (FProblems != nullptr)
        for (const Problem& p : FProblems->Listed())
            if (p.record > 0)
                FProblemRecords.push_back(p.record - 1);
    std::sort(FProblemRecords.begin(), FProblemRecords.end());
    FProblemRecords.erase(std::unique(FProblemRecords.begin(), FProblemRecords.end()), FProblemRecords.end());
}

TRecordsModel::~TRecordsModel() = default;

int TRecordsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Qt counts rows in int, so larger blocks show only their first int-max records.
    const std::uint64_t rows = FOnlyProblems ? FProblemRecords.size() : FIndex->RecordCount();
    return static_cast<int>(std::min(rows, kMostRows));
}

int TRecordsModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent gets no columns, which keeps the model a flat table.
    return parent.isValid() ? 0 : static_cast<int>(FIndex->Fields().size());
}

const IndexedRecord* TRecordsModel::Record(std::uint64_t record) const
{
    // On a hit, the entry moves to the front. splice keeps the list iterators valid, so each
    // entry's `place` stays right.
    if (const auto found = FCache.find(record); found != FCache.end()) {
        FCacheOrder.splice(FCacheOrder.begin(), FCacheOrder, found->second.place);
        // A null pointer marks a record that could not be read.
        return found->second.record ? &*found->second.record : nullptr;
    }
    // The rows around it come in the same read: a view asks for a
    // screenful, and a read costs about the same for one record or many.
    const std::uint64_t first = record / kRecordsPerRead * kRecordsPerRead;
    std::vector<IndexedRecord> read = FIndex->ReadRecords(first, kRecordsPerRead);
    FRecordsRead += read.size();
    // The last block stops at RecordCount(), and records already cached keep their entries.
    for (std::uint64_t n = first; n < first + kRecordsPerRead && n < FIndex->RecordCount(); ++n) {
        const std::size_t i = static_cast<std::size_t>(n - first);
        if (FCache.count(n) != 0)
            continue;
        // The least recently used entry, at the back, is dropped before a new one is added.
        if (FCacheOrder.size() >= kCachedRows) {
            FCache.erase(FCacheOrder.back());
            FCacheOrder.pop_back();
        }
        FCacheOrder.push_front(n);
        // The entry is created empty, and the read record is moved in only when the read returned
        // one for this place.
        CachedRecord& cached = FCache[n];
        // A record that could not be read is kept as such, not read again
        // for every cell.
        if (i < read.size())
            cached.record = std::move(read[i]);
        // The iterator is stored so that later hits and evictions can reach the entry without
        // searching.
        cached.place = FCacheOrder.begin();
    }
    // This relies on the loop having just cached `record`, so `record` must be below
    // RecordCount(), as the rows that RecordOfRow gives are.
    const auto found = FCache.find(record);
    FCacheOrder.splice(FCacheOrder.begin(), FCacheOrder, found->second.place);
    return found->second.record ? &*found->second.record : nullptr;
}

QVariant TRecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Only text, color and tip are answered; any other role asks nothing of the cache.
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ToolTipRole)
        return {};
    const std::int64_t recordNumber = RecordOfRow(index.row());
    if (recordNumber < 0)
        return {};
    const IndexedRecord* record = Record(static_cast<std::uint64_t>(recordNumber));
    const auto column = static_cast<std::size_t>(index.column());
    // An unreadable record, or a column past its values, shows "?" with no color or tip.
    if (record == nullptr || column >= record->imported.size())
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("?")) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return ui::DisplayText(record->imported[column]);
    case Qt::BackgroundRole:
        // The mark colors the cell; a value with no mark keeps the view's own background.
        switch (record->marks[column]) {
        case ValueMark::Error: return ErrorColor();
        case ValueMark::Warning: return WarningColor();
        case ValueMark::None: return {};
        }
        return {};
    default: {
        // Column 0 is field 1 for problems, which keep field 0 for the whole record.
        QString tip = ProblemsTip(*record, static_cast<int>(column) + 1);
        // A value the rule rewrote shows as written, too.
        if (record->written[column] != record->imported[column]) {
            const QString written = QStringLiteral("As written: \"") + ui::DisplayText(record->written[column])
                                    + QLatin1Char('"');
            tip = tip.isEmpty() ? written : tip + QLatin1Char('\n') + written;
        }
        return PlainTip(tip);
    }
    }
}

QVariant TRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // A column header shows the label over its form position, and its tip shows both on one
        // line.
        if (section < 0 || static_cast<std::size_t>(section) >= FIndex->Fields().size())
            return {};
        const SuppliedField& field = FIndex->Fields()[static_cast<std::size_t>(section)];
        const QString label = ui::ToQString(field.label);
        const QString place = QStringLiteral("(field ") + QString::number(field.position) + QLatin1Char(')');
        if (role == Qt::DisplayRole)
            return label + QLatin1Char('\n') + place;
        if (role == Qt::ToolTipRole)
            return PlainTip(label + QLatin1Char(' ') + place);
        return {};
    }
    const std::int64_t recordNumber = RecordOfRow(section);
    if (recordNumber < 0)
        return {};
    // RowNumbers, when set, maps the 1-based record number to the number shown; otherwise the
    // number shown is record + 1.
    if (role == Qt::DisplayRole)
        return QString::number(RowNumbers ? RowNumbers(static_cast<std::uint64_t>(recordNumber) + 1)
                                          : static_cast<std::uint64_t>(recordNumber) + 1);
    if (role != Qt::BackgroundRole && role != Qt::ToolTipRole)
        return {};
    // A problem of the whole record (every value empty) marks its number.
    const IndexedRecord* record = Record(static_cast<std::uint64_t>(recordNumber));
    if (record == nullptr)
        return {};
    // Problems of the whole record color the row's number with WarningColor, errors included.
    const QString tip = ProblemsTip(*record, 0);
    if (tip.isEmpty())
        return {};
    return role == Qt::ToolTipRole ? QVariant(PlainTip(tip)) : QVariant(WarningColor());
}

void TRecordsModel::SetOnlyProblems(bool only)
{
    // The model is reset only on a real change, because a reset drops the view's selection and
    // scroll position.
    if (only == FOnlyProblems)
        return;
    // A reset because both the row count and the mapping from rows to records change completely.
    beginResetModel();
    FOnlyProblems = only;
    endResetModel();
}

std::int64_t TRecordsModel::RecordOfRow(int row) const
{
    // rowCount() already includes the int cap and the problems-only mode.
    if (row < 0 || row >= rowCount())
        return -1;
    // In problems-only mode with FProblemRecords {1, 4}, row 1 is record 4; otherwise row n is
    // record n.
    return static_cast<std::int64_t>(FOnlyProblems ? FProblemRecords[static_cast<std::size_t>(row)]
                                                    : static_cast<std::uint64_t>(row));
}

int TRecordsModel::RowOfRecord(std::uint64_t record) const
{
    // Past the int cap, a record has no row and gives -1.
    if (!FOnlyProblems)
        return record < static_cast<std::uint64_t>(rowCount()) ? static_cast<int>(record) : -1;
    // FProblemRecords is sorted, so a binary search finds the record. A record with no listed
    // problem gives -1.
    const auto found = std::lower_bound(FProblemRecords.begin(), FProblemRecords.end(), record);
    if (found == FProblemRecords.end() || *found != record)
        return -1;
    return static_cast<int>(found - FProblemRecords.begin());
}

int TRecordsModel::ColumnOfPosition(int position) const
{
    const std::vector<SuppliedField>& fields = FIndex->Fields();
    // The search is linear over the supplied fields and returns -1 when the form position was not
    // supplied.
    for (std::size_t j = 0; j < fields.size(); ++j)
        if (fields[j].position == position)
            return static_cast<int>(j);
    return -1;
}

} // namespace ov
