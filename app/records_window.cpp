/*
 * Builds the Records dialog, which shows an extract's records through TRecordsModel, and a helper
 * that adds a Show records button to chosen message boxes. Open first indexes the extract under a
 * progress window that can be cancelled, then constructs the dialog. The dialog builds its
 * controls, wires the filter check box and Close, and sizes itself within the screen. SelectCell
 * and SelectProblem turn a record and field position, both counted from 1, into a model cell, and
 * turn the problems-only filter off when it hides that record. cbOnlyProblemsClick keeps the
 * current record current across a change of filter. TShowRecordsButton watches every Show event in
 * the application while it lives.
 */
#include "app/records_window.h"

#include "ui/auto_size.h"
#include "ui/dialogs.h"
#include "ui/error_handler.h"
#include "ui/qt_text.h"
#include "ui/read_progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace ov {

namespace {

const QString kCaption = QStringLiteral("Records");
const QString kIndexingText = QStringLiteral("Reading the records of the extract...");

// The singular word is used only for exactly 1, so 0 gives "0 records" and 1 gives "1 record".
QString CountOf(std::uint64_t count, const char* one, const char* many)
{
    // Grouped by thousands whatever the user's settings: "2,000,000".
    static const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    return grouping.toString(static_cast<qulonglong>(count)) + QLatin1Char(' ')
           + QLatin1String(count == 1 ? one : many);
}

// The text of a fault that keeps the extract from being shown: the error's
// message as the error box shows it, or its explanation.
QString FaultText(const Problem& fault)
{
    // An empty message falls back to the explanation, so a fault with only an explanation still
    // tells something.
    const std::string& text = fault.message.empty() ? fault.explanation : fault.message;
    return ui::DisplayText(text);
}

// A selected cell that is marked shows its mark mixed into the selection's
// colour, so that choosing a problem's cell does not hide what is wrong with it.
class TMarkedSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs for each cell that is painted. The base class fills the option from the model first,
    // and only a selected cell whose BackgroundRole converts to QColor has its highlight replaced.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!option->state.testFlag(QStyle::State_Selected))
            return;
        const QVariant mark = index.data(Qt::BackgroundRole);
        if (!mark.canConvert<QColor>())
            return;
        const QColor a = mark.value<QColor>();
        const QColor b = option->palette.color(QPalette::Highlight);
        // Weights the mark two to one over the highlight, channel by channel. The error mark (255,
        // 196, 196) over a highlight of, say, (0, 120, 215) gives (170, 170, 202).
        const QColor mixed((a.red() * 2 + b.red()) / 3, (a.green() * 2 + b.green()) / 3, (a.blue() * 2 + b.blue()) / 3);
        option->palette.setColor(QPalette::Highlight, mixed);
        // Selected text is drawn in the normal text colour, as on an unselected cell, over the
        // lighter mixed background.
        option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::Text));
    }
};

} // namespace

QString RecordCountText(std::uint64_t records, const ProblemHolder* problems)
{
    QString text = CountOf(records, "record", "records");
    // A null holder leaves only the record count, since there is nothing to count problems from.
    if (problems != nullptr)
        text += QStringLiteral(", ") + CountOf(problems->Errors(), "error", "errors") + QStringLiteral(", ")
                + CountOf(problems->Warnings(), "warning", "warnings");
    return text;
}

TfmRecords::TfmRecords(std::unique_ptr<RecordIndex> index, const ProblemHolder* problems, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmRecords"));
    setWindowTitle(kCaption);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    setModal(true);
    // Read before the move on the next line, after which `index` no longer holds the index.
    const std::string extractFile = index->ExtractFile();
    // The model is parented to the dialog and made before CreateControls, which reads its record
    // count and hands it to the table.
    Model = new TRecordsModel(std::move(index), problems, this);
    CreateControls(extractFile, problems);
    // A change made by SelectCell through setChecked also reaches cbOnlyProblemsClick through this
    // connection.
    connect(cbOnlyProblems, &QCheckBox::toggled, this, [this] { ui::Guarded([this] { cbOnlyProblemsClick(); }); });
    connect(bClose, &QPushButton::clicked, this, [this] { close(); });
    ui::ResizeWithinScreen(*this, QSize(960, 560));
}

void TfmRecords::CreateControls(const std::string& extractFile, const ProblemHolder* problems)
{
    lExtract = new QLabel(ui::BreakableText(QStringLiteral("EXTRACT: ") + ui::DisplayText(extractFile)), this);
    lExtract->setObjectName(QStringLiteral("lExtract"));
    lExtract->setTextFormat(Qt::PlainText);
    lExtract->setWordWrap(true);
    lExtract->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The count is of every record in the index, whatever the filter shows later.
    lCount = new QLabel(RecordCountText(Model->Index().RecordCount(), problems), this);
    lCount->setObjectName(QStringLiteral("lCount"));
    lCount->setTextFormat(Qt::PlainText);

    cbOnlyProblems = new QCheckBox(QStringLiteral("Only records with &problems"), this);
    cbOnlyProblems->setObjectName(QStringLiteral("cbOnlyProblems"));
    // Disabled when there are no problems, because the filter would then show no row.
    cbOnlyProblems->setEnabled(problems != nullptr && !problems->Empty());

    lFilterNote = new QLabel(this);
    lFilterNote->setObjectName(QStringLiteral("lFilterNote"));
    lFilterNote->setTextFormat(Qt::PlainText);
    // The note gets text only when some problems are unlisted. For example, 1000 listed and 250
    // unlisted gives "the records of the first 1000 problems; 250 more are not listed". Otherwise
    // the note stays empty, and cbOnlyProblemsClick never shows an empty note.
    if (problems != nullptr && problems->Unlisted() > 0)
        lFilterNote->setText(QStringLiteral("(the records of the first %1 problems; %2 more are not listed)")
                                 .arg(problems->Listed().size())
                                 .arg(problems->Unlisted()));
    // Stays hidden until the filter is turned on.
    lFilterNote->hide();

    CreateTable();

    bClose = new QPushButton(QStringLiteral("&Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    // The default button, so that Enter closes the window.
    bClose->setDefault(true);

    auto* filter = new QHBoxLayout;
    filter->addWidget(lCount);
    filter->addStretch(1);
    filter->addWidget(lFilterNote);
    filter->addWidget(cbOnlyProblems);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lExtract);
    layout->addLayout(filter);
    layout->addWidget(tvRecords, 1);
    layout->addLayout(buttons);
}

void TfmRecords::CreateTable()
{
    tvRecords = new QTableView(this);
    tvRecords->setObjectName(QStringLiteral("tvRecords"));
    tvRecords->setModel(Model);
    // One cell at a time and read only: the current cell is what SelectCell and the filter keep.
    tvRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    tvRecords->setSelectionBehavior(QAbstractItemView::SelectItems);
    tvRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvRecords->setWordWrap(false);
    tvRecords->setTextElideMode(Qt::ElideRight);
    tvRecords->setItemDelegate(new TMarkedSelectionDelegate(tvRecords));
    // Every row alike: a view of millions of rows then measures none of them.
    QHeaderView* rows = tvRecords->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // One height for all rows, taken from the font plus a fixed margin.
    rows->setDefaultSectionSize(tvRecords->fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QHeaderView* columns = tvRecords->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setDefaultSectionSize(140);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionsMovable(false);
}

void TfmRecords::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a non-spontaneous show, the one sent by show() or exec(), scrolls again. A spontaneous
    // show from the window system leaves the scroll where the user left it.
    if (!event->spontaneous() && tvRecords->currentIndex().isValid())
        tvRecords->scrollTo(tvRecords->currentIndex(), QAbstractItemView::PositionAtCenter);
}

std::unique_ptr<TfmRecords> TfmRecords::Open(const std::string& extractFile, const VerifySettings& settings,
                                             const ProblemHolder* problems, QWidget* parent)
{
    // The progress window lives only in the inner block, so it is gone before any message box or
    // the dialog appears.
    RecordIndex::BuildResult built;
    {
        // The progress window of every long reading, with Cancel.
        ui::TReadProgress progress(parent, kIndexingText);
        // A copy of the settings, so the caller's settings never point at the progress window,
        // which is destroyed at the end of the block.
        VerifySettings reading = settings;
        reading.progress = &progress;
        built = RecordIndex::Build(extractFile, reading);
    }
    switch (built.outcome) {
    case RecordIndex::Outcome::Cancelled:
        return nullptr;
    // This branch relies on `built.fault` being set whenever the outcome is Fault.
    case RecordIndex::Outcome::Fault:
        ui::MessageDlg(FaultText(*built.fault), kCaption, QMessageBox::Warning, QMessageBox::Ok, parent);
        return nullptr;
    case RecordIndex::Outcome::Built:
        break;
    }
    return std::make_unique<TfmRecords>(std::move(built.index), problems, parent);
}

bool TfmRecords::SelectCell(std::uint64_t record, int position)
{
    // Record 0 and records past the end return false without touching the filter. Record 1 is
    // model record 0.
    if (record == 0 || record > Model->Index().RecordCount())
        return false;
    int row = Model->RowOfRecord(record - 1);
    // Unchecking refilters at once through the toggled connection, so the second lookup sees every
    // record.
    if (row < 0 && Model->OnlyProblems()) {
        cbOnlyProblems->setChecked(false);
        row = Model->RowOfRecord(record - 1);
    }
    if (row < 0)
        return false;
    // A position with no supplied column gives -1, which is clamped to the first column.
    const int column = std::max(Model->ColumnOfPosition(position), 0);
    const QModelIndex cell = Model->index(row, column);
    // This may happen before the window is shown, which is why showEvent scrolls again.
    tvRecords->setCurrentIndex(cell);
    tvRecords->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    return true;
}

bool TfmRecords::SelectProblem(const Problem& problem)
{
    // Record 0 marks a problem without a record. The short circuit keeps it away from SelectCell.
    return problem.record > 0 && SelectCell(problem.record, problem.position);
}

void TfmRecords::cbOnlyProblemsClick()
{
    // The current record stays current when it is among the rows shown.
    const QModelIndex current = tvRecords->currentIndex();
    // Taken before the model changes, because after SetOnlyProblems the same row shows a different
    // record.
    const std::int64_t record = current.isValid() ? Model->RecordOfRow(current.row()) : -1;
    const int column = current.isValid() ? current.column() : 0;
    Model->SetOnlyProblems(cbOnlyProblems->isChecked());
    lFilterNote->setVisible(cbOnlyProblems->isChecked() && !lFilterNote->text().isEmpty());
    if (record >= 0) {
        const int row = Model->RowOfRecord(static_cast<std::uint64_t>(record));
        // When the new rows do not include the record, no cell is made current here.
        if (row >= 0) {
            tvRecords->setCurrentIndex(Model->index(row, column));
            tvRecords->scrollTo(Model->index(row, column), QAbstractItemView::PositionAtCenter);
        }
    }
}

const QString TShowRecordsButton::kCaption = QStringLiteral("Show records...");

TShowRecordsButton::TShowRecordsButton(QString caption, std::function<void(QWidget*)> show)
    : FCaption(std::move(caption)), FShow(std::move(show))
{
    // Filtering at application level sees the events of every object, including message boxes
    // created later anywhere. The destructor removes the filter again.
    qApp->installEventFilter(this);
}

TShowRecordsButton::~TShowRecordsButton()
{
    qApp->removeEventFilter(this);
}

bool TShowRecordsButton::eventFilter(QObject* watched, QEvent* event)
{
    // Before the box's own handling of its showing, which settles its
    // default and escape buttons among all of them.
    if (event->type() != QEvent::Show)
        return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    // The property marks a box that already has the button, so a box shown a second time gets no
    // second button. Boxes with another title are left alone.
    if (box == nullptr || box->windowTitle() != FCaption || box->property("ovShowRecords").toBool())
        return false;
    box->setProperty("ovShowRecords", true);
    QPushButton* button = box->addButton(kCaption, QMessageBox::ActionRole);
    button->setObjectName(QStringLiteral("bShowRecords"));
    // A box closes on any of its buttons: this one is taken from the box's
    // handling, so that it answers nothing.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    // The box is the context object, so the connection ends with the box. FShow gets the box as
    // parent.
    connect(button, &QAbstractButton::clicked, box, [this, box] { ui::Guarded([this, box] { FShow(box); }); });
    // Returns false so that the box still handles the Show event itself, settling its buttons with
    // the new one among them.
    return false;
}

} // namespace ov
