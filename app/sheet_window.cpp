/*
 * Turns a spreadsheet into an extract. OpenSheet reads the header row and a few sample rows,
 * offers a saved mapping file, ranks the forms by how many headers match, matches the columns to
 * fields and runs the check. Every change of form or of a column's field rebuilds
 * FRequest.mapping, then reruns MatchHeaderRow, which fills FPositions and the mapping table, and
 * then Check. Check builds a SheetExtract whose problems ProblemList counts and keeps, and
 * ShowProblems and UpdateButtons show the result. FFilling silences the field and form box
 * handlers while the table is refilled and while the window is taken apart.
 */
#include "app/sheet_window.h"

#include "app/records_window.h"
#include "checks/ascii.h"
#include "extract/problems/extract_messages.h"
#include "extract/reading/extract_format.h"
#include "platform/platform_error.h"
#include "platform/safe_file.h"
#include "schema/schema.h"
#include "sheet/mapping_file.h"
#include "sheet/sheet_extract.h"
#include "sheet/text_encoding.h"
#include "ui/auto_size.h"
#include "ui/dialogs.h"
#include "ui/error_handler.h"
#include "ui/qt_text.h"
#include "ui/wait_cursor.h"

#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ov {

namespace {

const QString kCaption = QStringLiteral("From a spreadsheet");
const QString kLeftOut = QStringLiteral("(left out)");
const QString kChooseForm = QStringLiteral("Choose the form");
const QString kSaveExtractTitle = QStringLiteral("Save Extract");
const QString kSaveExtractFilter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
const QString kSaveMappingTitle = QStringLiteral("Save Mapping");
const QString kSaveMappingFilter = QStringLiteral("Mapping files (*.mapping.json)|*.mapping.json|All files (*.*)|*.*");
const QString kNotPassedTip =
    QStringLiteral("The sheet has errors: the extract is written only when every check passes.");
// The rows shown under each column's header.
constexpr std::size_t kSampleRows = 5;
// At most this many of the kSampleRows sample rows appear in a column's Samples cell.
constexpr std::size_t kSamplesShown = 3;

// A text of the sheet (Windows-1252) for display.
QString SheetText(std::string_view text)
{
    // Converted to UTF-8 first, because fromStdString reads its bytes as UTF-8.
    return QString::fromStdString(Windows1252ToUtf8(text));
}

QString CountOf(std::uint64_t count, const char* one, const char* many)
{
    // Unlike the Records window's count, there is no grouping: 1200 gives "1200 records".
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString FormTitle(int formIndex)
{
    // A negative index means no form is chosen and gives an empty title. Any other index must lie
    // within FormNames.
    return formIndex < 0 ? QString() : ui::ToQString(FormNames[static_cast<std::size_t>(formIndex)]);
}

// Labels come in the order of GetFormFields' descriptors, so label i belongs to form position i +
// 1, which is also its entry in a Field box.
std::vector<std::string> FieldLabels(int formIndex)
{
    std::vector<std::string> labels;
    if (formIndex < 0)
        return labels;
    std::vector<std::string> descriptors;
    GetFormFields(static_cast<unsigned char>(formIndex), descriptors);
    for (const std::string& d : descriptors)
        labels.emplace_back(SplitDescriptor(d).label);
    return labels;
}

// The name a mapping names a column by: its header text when no other
// column has the same, otherwise its letters.
std::string ColumnKey(const SheetRow& header, std::size_t cell)
{
    const SheetCell& c = header.cells[cell];
    // The count includes the cell itself, so `same` is at least 1. Two cells headed "Amount" both
    // fall back to their letters, and so does an empty header.
    const auto same = std::count_if(header.cells.begin(), header.cells.end(),
                                    [&](const SheetCell& other) { return other.text == c.text; });
    return !c.text.empty() && same == 1 ? c.text : c.column;
}

// The names a mapping file saved for `header` gives its columns, sorted.
std::vector<std::string> MappingKeysOf(const SheetRow& header)
{
    std::vector<std::string> keys;
    for (const SheetCell& c : header.cells)
        keys.push_back(c.text.empty() ? c.column : c.text);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The first rows of the sheet as they are, the header row first, whatever
// that row matches: read as data under a mapping that cannot fail, since
// which form the header row names is the window's question
// (RankFormsByHeader), not a fault.
SheetHeading ReadRowsAsTheyAre(const SheetRoadRequest& request, std::size_t rows)
{
    // Only the mapping differs from the request: the first offered form, with column A mapped to
    // position 1.
    SheetRoadRequest asData = request;
    asData.mapping = MappingRequest{std::string(FormNames[kFirstOfferedForm]), {{"A", 1}}, false};
    return ReadSheetHeading(asData, rows);
}

// The sample values of `column` in `rows`, joined.
QString SamplesOf(const std::vector<SheetRow>& rows, const std::string& column)
{
    QStringList values;
    for (const SheetRow& row : rows) {
        if (static_cast<std::size_t>(values.size()) == kSamplesShown)
            break;
        const auto cell = std::find_if(row.cells.begin(), row.cells.end(),
                                       [&](const SheetCell& c) { return c.column == column; });
        // A row with no cell in the column still adds an empty value, so the separators keep the
        // rows apart, as in "x |  | z".
        values << (cell == row.cells.end() ? QString() : SheetText(cell->text));
    }
    return values.join(QStringLiteral(" | "));
}

QString PlainToolTip(const QString& text)
{
    // Escaped and then wrapped in <qt>, so Qt treats the tip as rich text whose only content is
    // the escaped value. A value such as "<b>" then shows exactly as typed.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// Row 0 and an empty column mean no place in the sheet. ShowProblems and ShowDetail then leave the
// place out.
SheetProblem SheetFault(std::uint64_t row, std::string column, std::string explanation)
{
    SheetProblem p;
    p.row = row;
    p.column = std::move(column);
    p.fault = "SheetFault";
    p.explanation = std::move(explanation);
    return p;
}

} // namespace

bool IsSheetFile(const std::string& path)
{
    std::error_code error;
    // A missing path or a folder is not a sheet. The error_code keeps filesystem errors from
    // throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    if (IsXlsxFile(path))
        return true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The FORM line as the extract road finds it: "FORM " in any letter case.
    std::string start(kFormPrefix.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    // Any regular file that is not xlsx counts as a sheet unless it starts with the FORM prefix,
    // in any letter case. A file shorter than the prefix, even an empty one, therefore counts as a
    // sheet.
    return UpperCaseAscii(start) != kFormPrefix;
}


// Receives the check's problems: every one counted, the first
// kListedProblems kept for the list.
class TfmSheet::ProblemList final : public SheetProblemSink {
public:
    explicit ProblemList(TfmSheet& window) : FWindow(window) {}
    void AddSheetProblem(const SheetProblem& problem) override
    {
        (problem.kind == ProblemKind::Error ? FWindow.FErrors : FWindow.FWarnings)++;
        // Every extract problem goes into FExtractProblems, even past the list's limit, and the
        // Records window later filters by them.
        if (problem.extractProblem)
            FWindow.FExtractProblems.AddProblem(*problem.extractProblem);
        // Past kListedProblems only the counting goes on, which lets ShowProblems tell that more
        // exist than are listed.
        if (FWindow.FProblems.size() >= kListedProblems)
            return;
        FWindow.FProblems.push_back(problem);
        // The listed copy is stored with extractProblem cleared; that problem is reached through
        // FExtractProblems instead.
        FWindow.FProblems.back().extractProblem = nullptr;
    }

private:
    TfmSheet& FWindow;
};

TfmSheet::TfmSheet(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmSheet"));
    setWindowTitle(kCaption);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    CreateControls();
    ConnectControls();
    // Runs before any sheet is open, while FSheet is still empty, so every action button starts
    // disabled.
    UpdateButtons();
    FitToScreen();
}

TfmSheet::~TfmSheet()
{
    // The controls go after this body and the members; their last signals
    // must not reach handlers of a window that is being taken apart.
    FFilling = true;
    // Drops every connection from a child to this window, which includes the lambda connections
    // made with this window as context.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfmSheet::CreateControls()
{
    lSheet = new QLabel(this);
    lSheet->setObjectName(QStringLiteral("lSheet"));
    lSheet->setTextFormat(Qt::PlainText);
    lSheet->setWordWrap(true);
    lSheet->setTextInteractionFlags(Qt::TextSelectableByMouse);

    coForm = new QComboBox(this);
    coForm->setObjectName(QStringLiteral("coForm"));
    coForm->setMinimumWidth(240);
    // The dropdown lists every offered form without scrolling.
    coForm->setMaxVisibleItems(kOfferedFormCount);
    // Shown while no entry is current, as after setCurrentIndex(-1) in FillFormChoice.
    coForm->setPlaceholderText(kChooseForm);
    lFormNote = new QLabel(this);
    lFormNote->setObjectName(QStringLiteral("lFormNote"));
    lFormNote->setTextFormat(Qt::PlainText);
    lFormNote->setWordWrap(true);

    CreateMappingTable();
    CreateProblemList();
    CreateButtonsAndLayout();
}

void TfmSheet::CreateMappingTable()
{
    // Four columns. The last one holds one combo box per row, which FillMappingTable puts in.
    tbMapping = new QTableWidget(0, 4, this);
    tbMapping->setObjectName(QStringLiteral("tbMapping"));
    tbMapping->setHorizontalHeaderLabels(
        {QStringLiteral("Column"), QStringLiteral("Header"), QStringLiteral("Samples"), QStringLiteral("Field")});
    tbMapping->verticalHeader()->hide();
    tbMapping->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbMapping->setSelectionMode(QAbstractItemView::SingleSelection);
    tbMapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbMapping->setWordWrap(false);
    QHeaderView* header = tbMapping->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(kSheetColumnColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kSheetHeaderColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(kSheetSamplesColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kSheetFieldColumn, QHeaderView::Interactive);
    header->resizeSection(kSheetHeaderColumn, 220);
    header->resizeSection(kSheetFieldColumn, 340);
}

void TfmSheet::CreateProblemList()
{
    lCount = new QLabel(this);
    lCount->setObjectName(QStringLiteral("lCount"));
    lCount->setTextFormat(Qt::PlainText);

    lvProblems = new QTreeWidget(this);
    lvProblems->setObjectName(QStringLiteral("lvProblems"));
    lvProblems->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Row"), QStringLiteral("Column"),
                                 QStringLiteral("Header"), QStringLiteral("Explanation")});
    lvProblems->setRootIsDecorated(false);
    lvProblems->setItemsExpandable(false);
    lvProblems->setUniformRowHeights(true);
    lvProblems->setAlternatingRowColors(true);
    lvProblems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = lvProblems->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    header->resizeSection(kSheetKindColumn, 82);
    header->resizeSection(kSheetRowColumn, 52);
    header->resizeSection(kSheetProblemColumnColumn, 60);
    header->resizeSection(kSheetProblemHeaderColumn, 200);

    lDetail = new QLabel(this);
    lDetail->setObjectName(QStringLiteral("lDetail"));
    lDetail->setTextFormat(Qt::PlainText);
    lDetail->setWordWrap(true);
    lDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lDetail->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lDetail->setAutoFillBackground(true);
    lDetail->setBackgroundRole(QPalette::Base);
    lDetail->setMargin(3);
    lDetail->setMinimumHeight(3 * lDetail->fontMetrics().lineSpacing() + 8);
}

void TfmSheet::CreateButtonsAndLayout()
{
    // Auto-default is off, so no button takes over Enter when it gains focus.
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    bCheck = button("bCheck", QStringLiteral("C&heck Again"));
    bRecords = button("bRecords", QStringLiteral("Show &Records..."));
    bSaveMapping = button("bSaveMapping", QStringLiteral("Save &Mapping..."));
    bSaveExtract = button("bSaveExtract", QStringLiteral("Save &Extract..."));
    bConvert = button("bConvert", QStringLiteral("&Convert"));
    bClose = button("bClose", QStringLiteral("C&lose"));

    auto* formLabel = new QLabel(QStringLiteral("&Form:"), this);
    formLabel->setBuddy(coForm);
    auto* formRow = new QHBoxLayout;
    formRow->addWidget(formLabel);
    formRow->addWidget(coForm);
    formRow->addWidget(lFormNote, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bCheck);
    buttons->addWidget(bRecords);
    buttons->addStretch(1);
    buttons->addWidget(bSaveMapping);
    buttons->addWidget(bSaveExtract);
    buttons->addWidget(bConvert);
    buttons->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lSheet);
    layout->addLayout(formRow);
    // The mapping table and the problem list share spare height three to two.
    layout->addWidget(tbMapping, 3);
    layout->addWidget(lCount);
    layout->addWidget(lvProblems, 2);
    layout->addWidget(lDetail);
    layout->addLayout(buttons);
}

void TfmSheet::ConnectControls()
{
    // Changes made while FFilling is set are ignored. QSignalBlocker in FillFormChoice and
    // SelectForm also keeps program-made changes away from this handler.
    connect(coForm, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!FFilling)
            ui::Guarded([this] { coFormChange(); });
    });
    connect(bCheck, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bCheckClick(); }); });
    connect(bSaveMapping, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bSaveMappingClick(); }); });
    connect(bSaveExtract, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bSaveExtractClick(); }); });
    connect(bConvert, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bConvertClick(); }); });
    connect(bRecords, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bRecordsClick(); }); });
    connect(bClose, &QPushButton::clicked, this, [this] { close(); });
    // A problem's column is shown in the mapping.
    connect(lvProblems, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ShowDetail(lvProblems->indexOfTopLevelItem(item)); });
}

void TfmSheet::FitToScreen()
{
    // A sheet's rows never widen the window past the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setMaximumSize(screen->availableGeometry().size());
    ui::ResizeWithinScreen(*this, QSize(1100, 700));
}

void TfmSheet::OpenSheet(const std::string& sheet)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(sheet, error);
    // Uses the absolute path when one can be made, and otherwise the path as given.
    FSheet = error ? sheet : absolute.string();
    FRequest = SheetRoadRequest{};
    FRequest.sheet = FSheet;
    // The verify settings are read afresh for each sheet.
    FSettings = SystemVerifySettings();
    FHeader = SheetRow{};
    FSamples.clear();
    FHeadingFault.reset();
    lSheet->setText(ui::BreakableText(QStringLiteral("SHEET: ") + ui::DisplayText(FSheet)));
    SaveDialog.FileName.clear();

    if (!std::filesystem::is_regular_file(FSheet, error)) {
        // Tells a folder apart from a path where nothing exists.
        FHeadingFault = SheetFault(0, "", std::filesystem::is_directory(FSheet, error)
                                              ? "the path names a folder, not a sheet"
                                              : "there is no sheet " + FSheet);
    } else {
        try {
            // Reads one row more than kSampleRows because the header row comes first among the
            // samples. It is erased below, which leaves up to five sample rows.
            SheetHeading heading = ReadRowsAsTheyAre(FRequest, kSampleRows + 1);
            FHeader = heading.header;
            if (!heading.samples.empty())
                heading.samples.erase(heading.samples.begin());
            FSamples = std::move(heading.samples);
        } catch (const SheetError& e) {
            // A fault while reading the heading is kept with its place in the sheet, and Check
            // later lists it as the only problem.
            FHeadingFault = SheetFault(e.Row(), e.Column(), e.what());
        } catch (const SheetCannotOpen& e) {
            FHeadingFault = SheetFault(0, "", e.what());
        }
    }
    // A mapping file is offered only when the header row could be read.
    if (!FHeadingFault)
        OfferMappingFile();
    // The steps run in this order: FillFormChoice selects the form of a mapping accepted just
    // before, MatchHeaderRow needs that form, and Check needs the match.
    FillFormChoice();
    MatchHeaderRow();
    Check();
}

void TfmSheet::OfferMappingFile()
{
    const std::string path = SheetMappingPath(FSheet);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    MappingRequest saved;
    try {
        // Any MappingFileError means the file is not offered.
        ReadMappingFile(path, saved);
    } catch (const MappingFileError&) {
        // Not one the window saved; it offers only a mapping it can use.
        return;
    }
    std::vector<std::string> columns;
    for (const MappingEntry& e : saved.entries)
        columns.push_back(e.column);
    std::sort(columns.begin(), columns.end());
    // Offered only when the mapping was saved with a header row and its sorted columns are exactly
    // this header's names. A column added, removed or renamed means it is not offered.
    if (!saved.header || columns != MappingKeysOf(FHeader))
        return;
    const QString text = QStringLiteral("The mapping saved for this header row is beside the sheet:\r\n\r\n")
                         + ui::DisplayText(path) + QStringLiteral("\r\n\r\nForm: ") + SheetText(saved.form)
                         + QStringLiteral("\r\n\r\nUse its form and columns?");
    if (ui::MessageDlg(text, kCaption, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, this)
        == QMessageBox::Yes)
        FRequest.mapping = saved;
}

void TfmSheet::FillFormChoice()
{
    const std::vector<FormRank> ranks = RankFormsByHeader(FHeader);
    {
        // Keeps the clear, the new entries and the reset to no entry from reaching coFormChange.
        const QSignalBlocker blocker(coForm);
        coForm->clear();
        for (const FormRank& rank : ranks) {
            QString text = FormTitle(rank.formIndex);
            if (rank.matches > 0)
                text += QStringLiteral("  (%1 matching %2)")
                            .arg(rank.matches)
                            .arg(rank.matches == 1 ? QStringLiteral("header") : QStringLiteral("headers"));
            coForm->addItem(text, rank.formIndex);
        }
        coForm->setCurrentIndex(-1);
    }
    // Counts the leading ranks that have a nonzero match count equal to the first one's. Match
    // counts 4, 4, 2 give 2; 3, 1 give 1; 0, 0 give 0.
    std::size_t tied = 0;
    while (tied < ranks.size() && ranks[tied].matches > 0 && ranks[tied].matches == ranks.front().matches)
        ++tied;
    // A form named by the mapping file takes precedence over any guess. A name that is not among
    // the choices gives -1, and the note asks the clerk to choose.
    if (!FRequest.mapping.form.empty()) {
        const int formIndex = FindOfferedForm(FRequest.mapping.form);
        SelectForm(formIndex);
        lFormNote->setText(formIndex < 0 ? QStringLiteral("The mapping file names no form of the choice: choose the form.")
                                         : QStringLiteral("From the mapping file saved beside the sheet."));
    } else if (tied == 1) {
        // Only a single best match is written into the mapping. A tie or no match leaves the form
        // empty until the clerk chooses one.
        FRequest.mapping.form = FormNames[static_cast<std::size_t>(ranks.front().formIndex)];
        SelectForm(ranks.front().formIndex);
        lFormNote->setText(QStringLiteral("Guessed from the header row: its labels match the most headers."));
    } else if (tied > 1) {
        // The clerk chooses among the tied forms, which lead the choice.
        lFormNote->setText(QStringLiteral("The headers match the labels of %1 forms alike: choose the form.").arg(tied));
    } else {
        lFormNote->setText(QStringLiteral("No header matches a field label of any form: choose the form."));
    }
}

void TfmSheet::SelectForm(int formIndex)
{
    // Blocked so that selecting a form from code does not clear the mapping through coFormChange.
    const QSignalBlocker blocker(coForm);
    coForm->setCurrentIndex(coForm->findData(formIndex));
}

int TfmSheet::FormIndexOf(int entry) const
{
    // Turns a box entry into the form index stored as its data, and returns -1 when there is no
    // entry, as when currentIndex is -1.
    if (entry < 0 || entry >= coForm->count())
        return -1;
    return coForm->itemData(entry).toInt();
}

int TfmSheet::SelectedFormIndex() const
{
    return FormIndexOf(coForm->currentIndex());
}

void TfmSheet::MatchHeaderRow()
{
    FMatch.reset();
    if (!FHeadingFault) {
        try {
            // When a SheetError is thrown, FMatch stays empty, which also disables Save Mapping.
            FMatch = MatchColumns(FHeader, FRequest.mapping);
        } catch (const SheetError&) {
            // The check reports it, located in the sheet.
        }
    }
    // resize keeps the existing positions and gives any new cell 0, which means left out.
    FPositions.resize(FHeader.cells.size(), 0);
    if (FMatch) {
        for (std::size_t i = 0; i < FHeader.cells.size(); ++i) {
            const auto column = std::find_if(FMatch->columns.begin(), FMatch->columns.end(),
                                             [&](const MatchedColumn& c) { return c.column == FHeader.cells[i].column; });
            // A header cell the match does not use gets position 0 and shows as left out.
            FPositions[i] = column == FMatch->columns.end() ? 0 : column->position;
        }
    } else if (FRequest.mapping.entries.empty()) {
        // With no match and no entries, every column shows as left out. With entries but no match,
        // the positions the clerk chose stay as they were.
        std::fill(FPositions.begin(), FPositions.end(), 0);
    }
    FillMappingTable();
}

QString TfmSheet::NearestLabelsTip(const std::string& column) const
{
    if (!FMatch)
        return {};
    // Gives a tip only for a column the match ignored and for which it found nearest labels.
    // Labels Amount and Amt give: No field label matches; nearest: "Amount", "Amt".
    for (const IgnoredColumn& c : FMatch->ignored) {
        if (c.column != column || c.nearestLabels.empty())
            continue;
        QStringList nearest;
        for (const std::string& label : c.nearestLabels)
            nearest << QLatin1Char('"') + ui::ToQString(label) + QLatin1Char('"');
        return QStringLiteral("No field label matches; nearest: ") + nearest.join(QStringLiteral(", "));
    }
    return {};
}

QComboBox* TfmSheet::MakeFieldBox(int row, const QStringList& fieldTexts, bool enabled)
{
    // Made without a parent; setCellWidget in FillMappingTable then gives it to the table.
    auto* field = new QComboBox;
    field->addItems(fieldTexts);
    field->setMaxVisibleItems(20);
    field->setEnabled(enabled);
    const int position = FPositions[static_cast<std::size_t>(row)];
    // A position outside the box's entries, such as one from a form with fewer fields, shows as
    // left out.
    field->setCurrentIndex(position >= 0 && position < field->count() ? position : 0);
    // The row is captured by value; FieldChange checks it against FPositions before using it.
    connect(field, &QComboBox::currentIndexChanged, this, [this, row](int) {
        if (!FFilling)
            ui::Guarded([this, row] { FieldChange(row); });
    });
    return field;
}

void TfmSheet::FillMappingTable()
{
    // Stays set while the boxes are rebuilt, so no index change reaches FieldChange or
    // coFormChange.
    FFilling = true;
    const int formIndex = SelectedFormIndex();
    const std::vector<std::string> labels = FieldLabels(formIndex);
    // Entry 0 is left out and entry i + 1 is field i + 1. With labels Name and Amount the box
    // offers "(left out)", "1  Name" and "2  Amount", so an entry's index equals a form position.
    QStringList fieldTexts{kLeftOut};
    for (std::size_t i = 0; i < labels.size(); ++i)
        fieldTexts << QString::number(i + 1) + QStringLiteral("  ") + ui::ToQString(labels[i]);
    QFont leftOutFont = font();
    leftOutFont.setItalic(true);
    const QBrush leftOutBrush = palette().brush(QPalette::Disabled, QPalette::Text);

    tbMapping->clearContents();
    tbMapping->setRowCount(static_cast<int>(FHeader.cells.size()));
    for (std::size_t i = 0; i < FHeader.cells.size(); ++i) {
        const int row = static_cast<int>(i);
        const SheetCell& cell = FHeader.cells[i];
        const bool leftOut = FPositions[i] == 0;
        const QString tip = NearestLabelsTip(cell.column);
        const std::array<QString, 3> texts = {ui::ToQString(cell.column), SheetText(cell.text),
                                              SamplesOf(FSamples, cell.column)};
        for (int column = kSheetColumnColumn; column <= kSheetSamplesColumn; ++column) {
            auto* item = new QTableWidgetItem(texts[static_cast<std::size_t>(column)]);
            if (leftOut) {
                item->setFont(leftOutFont);
                item->setForeground(leftOutBrush);
            }
            // A cell's tip is the nearest-labels hint when there is one, and otherwise its own
            // text, which can be longer than the narrow cell shows.
            item->setToolTip(PlainToolTip(tip.isEmpty() ? item->text() : tip));
            tbMapping->setItem(row, column, item);
        }
        // Disabled until a form is chosen, since there are then no fields to offer.
        QComboBox* field = MakeFieldBox(row, fieldTexts, formIndex >= 0);
        if (leftOut) {
            field->setFont(leftOutFont);
            // A left-out box gets only a nearest-labels tip, and an empty one otherwise.
            field->setToolTip(tip.isEmpty() ? QString() : PlainToolTip(tip));
        }
        tbMapping->setCellWidget(row, kSheetFieldColumn, field);
    }
    FFilling = false;
}

void TfmSheet::coFormChange()
{
    const int formIndex = SelectedFormIndex();
    FRequest.mapping.form = formIndex < 0 ? std::string() : std::string(FormNames[static_cast<std::size_t>(formIndex)]);
    // Positions of another form's fields say nothing of this one's.
    FRequest.mapping.entries.clear();
    lFormNote->setText(QStringLiteral("Chosen."));
    MatchHeaderRow();
    Check();
}

void TfmSheet::FieldChange(int row)
{
    const auto* field = qobject_cast<const QComboBox*>(tbMapping->cellWidget(row, kSheetFieldColumn));
    if (field == nullptr || row < 0 || static_cast<std::size_t>(row) >= FPositions.size())
        return;
    // An index of -1 counts as left out.
    FPositions[static_cast<std::size_t>(row)] = std::max(0, field->currentIndex());
    // The table is the mapping now: every column as it shows it.
    FRequest.mapping.entries.clear();
    for (std::size_t i = 0; i < FHeader.cells.size(); ++i)
        FRequest.mapping.entries.push_back({ColumnKey(FHeader, i), FPositions[i]});
    MatchHeaderRow();
    Check();
}

void TfmSheet::bCheckClick()
{
    // Rereads the system's verify settings before checking again.
    FSettings = SystemVerifySettings();
    Check();
}

void TfmSheet::Check()
{
    // Each check starts from nothing: the previous extract, problems and counts go first. A build
    // that throws therefore leaves no extract, and the buttons that need one are disabled.
    FExtract.reset();
    FProblems.clear();
    FExtractProblems.Clear();
    FErrors = 0;
    FWarnings = 0;
    if (FHeadingFault) {
        // A heading fault is the only problem, counted as one error, and no extract is built.
        FProblems.push_back(*FHeadingFault);
        FErrors = 1;
    } else {
        const ui::TWaitCursor wait;
        // The sink writes straight into this window's counters and lists.
        ProblemList list(*this);
        try {
            // SheetExtract reports to `list` while it is built. An exception ends the build with
            // FExtract still null, and the fault is listed like any other problem.
            FExtract = std::make_unique<SheetExtract>(FRequest, FSettings, SheetExtractPath(FSheet), list);
        } catch (const SheetCannotOpen& e) {
            list.AddSheetProblem(SheetFault(0, "", e.what()));
        } catch (const PlatformError& e) {
            // The platform's detail is appended to the message, and the fault name is taken from
            // the platform fault.
            SheetProblem p = SheetFault(0, "", e.what() + std::string(" ") + e.detail());
            p.fault = PlatformFaultName(e.fault());
            list.AddSheetProblem(p);
        }
    }
    ShowProblems();
    UpdateButtons();
}

void TfmSheet::ShowProblems()
{
    lvProblems->clear();
    const QIcon errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(FProblems.size()));
    for (const SheetProblem& p : FProblems) {
        auto* row = new QTreeWidgetItem;
        const bool error = p.kind == ProblemKind::Error;
        row->setText(kSheetKindColumn, error ? QStringLiteral("Error") : QStringLiteral("Warning"));
        row->setIcon(kSheetKindColumn, error ? errorIcon : warningIcon);
        row->setText(kSheetRowColumn, p.row == 0 ? QString() : QString::number(p.row));
        row->setTextAlignment(kSheetRowColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(kSheetProblemColumnColumn, ui::ToQString(p.column));
        row->setText(kSheetProblemHeaderColumn, SheetText(p.header));
        row->setText(kSheetExplanationColumn, SheetText(p.explanation));
        row->setToolTip(kSheetExplanationColumn, PlainToolTip(row->text(kSheetExplanationColumn)));
        rows << row;
    }
    lvProblems->addTopLevelItems(rows);
    // Selecting the first problem shows its detail through currentItemChanged. An empty list
    // clears the detail directly instead.
    if (QTreeWidgetItem* first = lvProblems->topLevelItem(0))
        lvProblems->setCurrentItem(first);
    else
        ShowDetail(-1);

    QStringList parts;
    // Record and blank-row counts appear only when there is an extract with a match.
    if (FExtract && FExtract->Match()) {
        parts << CountOf(FExtract->Records(), "record", "records");
        if (FExtract->BlankRows() > 0)
            parts << CountOf(FExtract->BlankRows(), "blank row", "blank rows") + QStringLiteral(" skipped");
    }
    parts << CountOf(FErrors, "error", "errors") << CountOf(FWarnings, "warning", "warnings");
    QString count = parts.join(QStringLiteral(", "));
    // The counts include unlisted problems. With 120 errors, 30 warnings and, say, 100 listed, it
    // reads "120 errors, 30 warnings: the first 100 are listed" after any record counts.
    if (FErrors + FWarnings > FProblems.size())
        count += QStringLiteral(": the first %1 are listed").arg(FProblems.size());
    lCount->setText(count);
}

void TfmSheet::ShowDetail(int problem)
{
    if (problem < 0 || static_cast<std::size_t>(problem) >= FProblems.size()) {
        lDetail->clear();
        return;
    }
    const SheetProblem& p = FProblems[static_cast<std::size_t>(problem)];
    QStringList place;
    // Builds the place from the parts present, as in: Row 12, column C ("Amount"): followed by the
    // explanation.
    if (p.row != 0)
        place << QStringLiteral("Row ") + QString::number(p.row);
    if (!p.column.empty())
        place << QStringLiteral("column ") + ui::ToQString(p.column)
                     + (p.header.empty() ? QString() : QStringLiteral(" (\"") + SheetText(p.header) + QStringLiteral("\")"));
    const QString explanation = SheetText(p.explanation);
    lDetail->setText(ui::BreakableText(place.isEmpty() ? explanation
                                                       : place.join(QStringLiteral(", ")) + QStringLiteral(": ") + explanation));
    // The problem's column is shown in the mapping.
    for (std::size_t i = 0; i < FHeader.cells.size(); ++i)
        if (!p.column.empty() && FHeader.cells[i].column == p.column) {
            tbMapping->selectRow(static_cast<int>(i));
            tbMapping->scrollTo(tbMapping->model()->index(static_cast<int>(i), kSheetColumnColumn));
        }
}

void TfmSheet::bRecordsClick()
{
    if (!FExtract)
        return;
    // The extract lives in an unnamed spool file; the Records window reads it
    // through the name the system gives an open file.
    const std::optional<std::string> path = FExtract->ExtractReadPath();
    if (!path)
        throw std::runtime_error("The records cannot be shown before the extract is saved on this system");
    // The check's settings are used, but read with the extract's regional conventions, the same
    // ones bConvertClick verifies in.
    VerifySettings settings = FSettings;
    settings.regional = ExtractRegionalSettings();
    // The Records window holds a pointer to FExtractProblems. It is destroyed when this method
    // returns, so it never outlives the problems it shows.
    const std::unique_ptr<TfmRecords> records = TfmRecords::Open(*path, settings, &FExtractProblems, this);
    if (!records)
        return;
    // The sheet's path replaces the spool file's path in the label.
    records->lExtract->setText(ui::BreakableText(QStringLiteral("SHEET: ") + ui::DisplayText(FSheet)));
    // Rows are numbered as the sheet numbers them.
    records->Model->RowNumbers = [extract = FExtract.get()](std::uint64_t record) { return extract->RowOfRecord(record); };
    records->exec();
}

void TfmSheet::UpdateButtons()
{
    const bool open = !FSheet.empty();
    const bool passed = FExtract && FExtract->Passed();
    bCheck->setEnabled(open);
    bSaveMapping->setEnabled(FMatch.has_value());
    // Show Records needs a built extract with at least one record.
    bRecords->setEnabled(FExtract && FExtract->Built() && FExtract->Records() > 0);
    for (QPushButton* b : {bSaveExtract, bConvert}) {
        b->setEnabled(passed);
        // The tip explains the disabled buttons only when a sheet is open.
        b->setToolTip(passed || !open ? QString() : kNotPassedTip);
    }
}

void TfmSheet::RefuseToReplaceTheSheet(const std::string& path, std::string_view what) const
{
    std::error_code error;
    // Refuses both equal strings and the same file by filesystem identity. equivalent with an
    // error_code returns false when the target does not exist yet, so a new name is let through.
    if (path == FSheet || std::filesystem::equivalent(path, FSheet, error))
        throw std::runtime_error("The " + std::string(what) + " would replace the sheet " + FSheet
                                 + "; save it under another name");
}

void TfmSheet::WriteExtractTo(const std::string& path) const
{
    RefuseToReplaceTheSheet(path, "extract");
    // Both buttons that lead here are enabled only for a passed extract.
    if (!FExtract || !FExtract->Passed())
        throw std::logic_error(kNotPassedTip.toStdString());
    const ui::TWaitCursor wait;
    FExtract->WriteExtract(path);
}

void TfmSheet::bSaveExtractClick()
{
    SaveDialog.Title = kSaveExtractTitle;
    SaveDialog.Filter = kSaveExtractFilter;
    SaveDialog.DefaultExt = QStringLiteral("txt");
    SaveDialog.OverwritePrompt = true;
    // Proposes the extract path beside the sheet. The name goes through QFile's encoding in both
    // directions so that the path's bytes survive.
    SaveDialog.FileName = QFile::decodeName(QByteArray::fromStdString(SheetExtractPath(FSheet)));
    if (!SaveDialog.Execute(this))
        return;
    WriteExtractTo(QFile::encodeName(SaveDialog.FileName).toStdString());
}

void TfmSheet::bConvertClick()
{
    const std::string extract = SheetExtractPath(FSheet);
    std::error_code error;
    // Asks before replacing an existing extract. When the extract path is the sheet itself, no
    // question is asked and WriteExtractTo refuses.
    if (std::filesystem::exists(extract, error) && !std::filesystem::equivalent(extract, FSheet, error)) {
        const QString question = QStringLiteral("The extract ") + ui::DisplayText(extract)
                                 + QStringLiteral(" exists.\r\n\r\nReplace it?");
        if (ui::MessageDlg(question, kCaption, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, this)
            != QMessageBox::Yes)
            return;
    }
    WriteExtractTo(extract);

    // From the written extract on it is the extract road, verified in the
    // conventions the extract was written in.
    ConversionRun run = ConversionRun::Load(extract);
    run.ReadFormSegment();
    run.ReadKeySegment();
    VerifySettings settings = SystemVerifySettings();
    settings.regional = ExtractRegionalSettings();
    {
        const ui::TWaitCursor wait;
        run.VerifyDataBlock(settings);
    }
    // Commit returns the instructions, which are shown one per line in a message box.
    const std::vector<std::string> instructions = run.Commit(*FolderRecorder);
    ui::MessageDlg(ui::DisplayText(JoinLines(instructions, kCrLf)), ui::ToQString(kInstructionsCaption),
                   QMessageBox::NoIcon, QMessageBox::Ok, this);
}

void TfmSheet::bSaveMappingClick()
{
    if (!FMatch)
        return;
    SaveDialog.Title = kSaveMappingTitle;
    SaveDialog.Filter = kSaveMappingFilter;
    SaveDialog.DefaultExt = QStringLiteral("json");
    SaveDialog.OverwritePrompt = true;
    SaveDialog.FileName = QFile::decodeName(QByteArray::fromStdString(SheetMappingPath(FSheet)));
    if (!SaveDialog.Execute(this))
        return;
    const std::string path = QFile::encodeName(SaveDialog.FileName).toStdString();
    // Checked after the dialog, since the clerk may have picked the sheet's own name.
    RefuseToReplaceTheSheet(path, "mapping file");
    // The text comes from the current match, together with whether the mapping uses a header row.
    const std::string text = MappingFileText(*FMatch, FRequest.mapping.header);
    SafeFileWriter file(path);
    file.Write(text);
    file.Commit();
}

} // namespace ov
