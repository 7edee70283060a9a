/*
 * Turns the problems a ProblemHolder holds into the texts the program shows or writes: the count
 * line, a short list of warnings, CSV bytes and command-line warning lines. It also builds the
 * modal Problems dialog. The constructor creates the parts, connects the signals, fills the list
 * and then selects the first row, which fires currentItemChanged and so fills the detail pane
 * through ShowDetail. Row i of the list is always Listed()[i], and ShowDetail and bRecordsClick
 * index the holder by row on that basis. The dialog holds the holder by reference and never copies
 * it. The detail pane can read a cut value again from the extract file.
 */
#include "app/problems_window.h"

#include "app/records_window.h"
#include "checks/value_checks.h"
#include "conversion/conversion_service.h"
#include "extract/problems/extract_messages.h"
#include "extract/problems/problem_line.h"
#include "extract/reading/line_reader.h"
#include "platform/safe_file.h"
#include "ui/auto_size.h"
#include "ui/error_handler.h"
#include "ui/qt_text.h"
#include "ui/wait_cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace ov {

namespace {

// The texts of the window and of its save dialog. The filter is in the form the save dialog
// wrapper takes.
const QString kCaption = QStringLiteral("Problems");
const QString kSaveTitle = QStringLiteral("Save Problems as CSV");
const QString kSaveFilter = QStringLiteral("CSV files (*.csv)|*.csv|All files (*.*)|*.*");
const QString kSaveDefaultExt = QStringLiteral("csv");
// Appended to the extract's base name to propose a CSV name.
const QString kProposedSuffix = QStringLiteral(" problems.csv");

// Any kind other than Error reads as "Warning".
QString KindText(ProblemKind kind)
{
    return kind == ProblemKind::Error ? QStringLiteral("Error") : QStringLiteral("Warning");
}

// A place in the extract; 0 means the problem has none.
QString PlaceText(std::uint64_t place)
{
    return place == 0 ? QString() : QString::number(place);
}

// Only exactly 1 takes the singular, so 0 reads "0 errors".
QString CountOf(std::uint64_t count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st".
QString Ordinal(int n)
{
    // The 11–13 rule works on the last two digits: 112 gives lastTwo 12, keeps "th" and reads
    // "112th", while 22 gives lastTwo 22 and last 2 and reads "22nd".
    const int lastTwo = n % 100;
    const int last = n % 10;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13)
        suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return QString::number(n) + QLatin1String(suffix);
}

// The field by both of its numbers: its position on the form, as the
// template lists it, and its place among the supplied fields, as the box's
// "Field #" counts it: "Nonemployee compensation (field 17, the 3rd supplied)".
QString FieldText(const Problem& problem)
{
    // A problem with no form position gets an empty cell, even when it has a label.
    if (problem.position <= 0)
        return QString();
    QString text = ui::ToQString(problem.label) + QStringLiteral(" (field ") + QString::number(problem.position);
    // A field number of 0 leaves out the "supplied" part and gives "Name (field 1)".
    if (problem.field > 0)
        text += QStringLiteral(", the ") + Ordinal(problem.field) + QStringLiteral(" supplied");
    return text + QLatin1Char(')');
}

// What was found and what is expected, behind the error box's headline
// when the message has one; a problem without an explanation shows its
// message on one line.
QString ExplanationText(const Problem& problem)
{
    // The explanation goes behind the headline as a sentence of its own, so its first letter is
    // raised only when a headline goes before it.
    if (!problem.explanation.empty()) {
        QString text = ui::DisplayText(problem.explanation);
        const std::string_view headline = MessageHeadline(problem.message);
        if (headline.empty())
            return text;
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return ui::DisplayText(headline) + QLatin1Char(' ') + text;
    }
    // simplified() turns the CR LF pairs, now spaces, and any other run of white space into single
    // spaces, which keeps a multi-line message on one row.
    return ui::DisplayText(problem.message).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified();
}

// A tip that shows `text` as it is: Qt reads a tip that looks like markup as
// markup, and values come from the customer's data.
QString PlainToolTip(const QString& text)
{
    // Qt renders the escaped entities only as rich text, and the "<qt>" wrapper makes sure the tip
    // is read that way. A value such as "<b>" then shows as typed.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// One CSV field: a text that a spreadsheet would run as a formula (it starts
// with "=", "+", "-", "@", a tab or a CR) behind an apostrophe, so that it is
// shown as text; quoted when it holds a separator, a quote or a line break.
QString CsvField(const QString& field)
{
    // The apostrophe goes on before the quoting test, so "=a,b" becomes "'=a,b" and then, because
    // of the comma, "\"'=a,b\"". "-5" becomes "'-5" and needs no quotes.
    static const QString kFormulaStart = QStringLiteral("=+-@\t\r");
    const QString text = !field.isEmpty() && kFormulaStart.contains(field.front()) ? QLatin1Char('\'') + field : field;
    static const QString kSpecial = QStringLiteral(",\"\r\n");
    // A quote inside the field is doubled: say "hi" is written as "say ""hi""".
    for (const QChar c : text)
        if (kSpecial.contains(c))
            return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\""))
                   + QLatin1Char('"');
    return text;
}

} // namespace

QString ProblemCountText(const ProblemHolder& problems)
{
    QStringList parts;
    // The errors part appears when there are errors, and also when there are no warnings, so an
    // empty holder reads "0 errors". A holder with only warnings reads just "3 warnings".
    if (problems.Errors() > 0 || problems.Warnings() == 0)
        parts << CountOf(problems.Errors(), "error", "errors");
    if (problems.Warnings() > 0)
        parts << CountOf(problems.Warnings(), "warning", "warnings");
    QString text = parts.join(QStringLiteral(", "));
    // For example, 12000 counted with 10000 listed adds ": the first 10000 are listed, and 2000
    // more".
    if (problems.Unlisted() > 0)
        text += QStringLiteral(": the first %1 are listed, and %2 more")
                    .arg(problems.Listed().size())
                    .arg(problems.Unlisted());
    return text;
}

QString WarningsText(const ProblemHolder& problems, std::size_t most)
{
    QStringList lines;
    // Errors are skipped and do not count toward `most`. With `most` 0, the first warning ends the
    // loop at once, and only the count line is left.
    for (const Problem& p : problems.Listed()) {
        if (p.kind != ProblemKind::Warning)
            continue;
        if (static_cast<std::size_t>(lines.size()) == most)
            break;
        QStringList place;
        if (p.line > 0)
            place << QStringLiteral("line ") + QString::number(p.line);
        if (p.record > 0)
            place << QStringLiteral("record ") + QString::number(p.record);
        if (p.position > 0)
            place << FieldText(p);
        lines << place.join(QStringLiteral(", ")) + QStringLiteral(": ") + ExplanationText(p);
    }
    // `rest` covers both the warnings beyond `most` and those counted but not listed. With 7
    // warnings and `most` 5, five lines follow and then "and 2 more warnings, ...".
    const std::uint64_t rest = problems.Warnings() - static_cast<std::uint64_t>(lines.size());
    if (rest > 0)
        lines << QStringLiteral("and %1 more warning%2, listed by \"Problems\" after the answer")
                     .arg(rest)
                     .arg(rest == 1 ? QString() : QStringLiteral("s"));
    return lines.join(QLatin1Char('\n'));
}

QByteArray ProblemsCsv(const ProblemHolder& problems)
{
    const QString header = QStringLiteral("Kind,Fault,Line,Record,Field,Label,Value,Explanation\r\n");
    // The UTF-8 byte-order mark comes before the header.
    QByteArray csv = QByteArrayLiteral("\xEF\xBB\xBF") + header.toUtf8();
    for (const Problem& p : problems.Listed()) {
        // These eight fields must stay in the order and number of the header's columns. The Field
        // column holds only the position, and Label holds the label.
        const std::array<QString, 8> fields = {
            KindText(p.kind),
            ui::ToQString(p.fault),
            PlaceText(p.line),
            PlaceText(p.record),
            p.position > 0 ? QString::number(p.position) : QString(),
            ui::ToQString(p.label),
            ui::DisplayText(p.value),
            ExplanationText(p),
        };
        QStringList line;
        for (const QString& field : fields)
            line << CsvField(field);
        // Data lines end in CR LF like the header.
        csv += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return csv;
}

std::string RunWarningLines(const ProblemHolder& problems, std::string_view extractFile)
{
    std::string text;
    std::uint64_t written = 0;
    for (const Problem& p : problems.Listed()) {
        if (p.kind != ProblemKind::Warning)
            continue;
        // `written` counts only the listed warnings. The last line covers those counted but not
        // listed: 5 counted with 3 listed adds "PATH: and 2 more warnings, not listed".
        text += ProblemLine(extractFile, p) + '\n';
        ++written;
    }
    if (problems.Warnings() > written)
        text += std::string(extractFile) + ": and " + std::to_string(problems.Warnings() - written)
                + " more warnings, not listed\n";
    return text;
}

// CustomizeWindowHint limits the frame to the hints named with it: title, system menu and close
// button. RunSettings starts from the system's settings, as the header says.
TfmProblems::TfmProblems(const ProblemHolder& problems, const std::string& extractFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      RunSettings(SystemVerifySettings()), FProblems(problems), FExtractFile(extractFile)
{
    setObjectName(QStringLiteral("fmProblems"));
    setWindowTitle(kCaption);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    setModal(true);
    // The parts must exist before CreateButtonsAndLayout puts them into the layout.
    CreateLabels(extractFile);
    CreateList();
    CreateDetail();
    CreateButtonsAndLayout();
    PrepareSaveDialog(extractFile);

    // Each click runs inside ui::Guarded. bSaveClick, for one, throws PlatformError when it cannot
    // write the file.
    connect(bSave, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bSaveClick(); }); });
    connect(bClose, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bCloseClick(); }); });
    connect(bRecords, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bRecordsClick(); }); });
    // A null item, as when nothing is current, gives -1, and ShowDetail clears the pane for it.
    connect(lvProblems, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ShowDetail(lvProblems->indexOfTopLevelItem(item)); });

    // The list must be filled and the signal connected before the first row is made current, so
    // that the pane shows the first problem on opening. With no problems, nothing is selected and
    // the pane stays empty.
    FillList();
    if (QTreeWidgetItem* first = lvProblems->topLevelItem(0))
        lvProblems->setCurrentItem(first);
    ui::ResizeWithinScreen(*this, QSize(960, 460));
}

void TfmProblems::CreateLabels(const std::string& extractFile)
{
    // A long path wraps rather than widening the window past the screen.
    lExtract = new QLabel(ui::BreakableText(QStringLiteral("EXTRACT: ") + ui::DisplayText(extractFile)), this);
    lExtract->setObjectName(QStringLiteral("lExtract"));
    // Plain text, so a path holding markup characters shows as it is.
    lExtract->setTextFormat(Qt::PlainText);
    lExtract->setWordWrap(true);
    // The path can be selected and copied, though not edited.
    lExtract->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The count and the list are made once, here and in FillList, so later changes to the holder
    // do not show.
    lCount = new QLabel(ProblemCountText(FProblems), this);
    lCount->setObjectName(QStringLiteral("lCount"));
    lCount->setTextFormat(Qt::PlainText);
}

void TfmProblems::CreateList()
{
    lvProblems = new QTreeWidget(this);
    lvProblems->setObjectName(QStringLiteral("lvProblems"));
    // These labels must follow the order of ProblemColumn, because the sizes below and FillList
    // address columns by that enum.
    lvProblems->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Line"), QStringLiteral("Record"),
                                 QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Explanation")});
    lvProblems->setRootIsDecorated(false);
    lvProblems->setItemsExpandable(false);
    lvProblems->setUniformRowHeights(true);
    lvProblems->setAlternatingRowColors(true);
    // Many rows can be selected, but only the current row drives the detail pane and the Records
    // window.
    lvProblems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvProblems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProblems->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = lvProblems->header();
    header->setSectionsMovable(false);
    // The Explanation column takes whatever width is left.
    header->setStretchLastSection(true);
    header->resizeSection(kKindColumn, 82);
    header->resizeSection(kLineColumn, 52);
    header->resizeSection(kRecordColumn, 56);
    header->resizeSection(kFieldColumn, 250);
    header->resizeSection(kValueColumn, 110);
}

void TfmProblems::CreateDetail()
{
    lDetail = new QPlainTextEdit(this);
    lDetail->setObjectName(QStringLiteral("lDetail"));
    lDetail->setReadOnly(true);
    lDetail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A value of thousands of digits has no blank to break at.
    lDetail->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The fixed height keeps the pane at five lines, so the list, stretched in the layout, takes
    // the room when the window grows.
    lDetail->setFixedHeight(5 * lDetail->fontMetrics().lineSpacing() + 12);
    // eventFilter watches this pane for Resize and Show.
    lDetail->installEventFilter(this);
}

void TfmProblems::CreateButtonsAndLayout()
{
    bSave = new QPushButton(QStringLiteral("&Save as CSV..."), this);
    bSave->setObjectName(QStringLiteral("bSave"));
    bRecords = new QPushButton(QStringLiteral("Show &records..."), this);
    bRecords->setObjectName(QStringLiteral("bRecords"));
    bClose = new QPushButton(QStringLiteral("&Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    // Enter closes the window.
    bClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bSave);
    buttons->addWidget(bRecords);
    buttons->addStretch(1);
    buttons->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lExtract);
    layout->addWidget(lCount);
    layout->addWidget(lvProblems, 1);
    layout->addWidget(lDetail);
    layout->addLayout(buttons);
}

void TfmProblems::PrepareSaveDialog(const std::string& extractFile)
{
    SaveDialog.Title = kSaveTitle;
    SaveDialog.Filter = kSaveFilter;
    SaveDialog.DefaultExt = kSaveDefaultExt;
    SaveDialog.OverwritePrompt = true;
    // The path arrives as bytes, and decodeName turns them into a QString as the platform decodes
    // file names.
    const QFileInfo extract(QFile::decodeName(QByteArray::fromStdString(extractFile)));
    // The proposal sits beside the extract: "/data/payees.txt" gives "/data/payees problems.csv",
    // and completeBaseName keeps inner dots, so "a.b.txt" gives "a.b problems.csv".
    SaveDialog.FileName = extract.dir().filePath(extract.completeBaseName() + kProposedSuffix);
}

void TfmProblems::FillList()
{
    // The icons are fetched once rather than for each row.
    const QIcon errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The rows are built first and then added in a single call rather than one at a time.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(FProblems.Listed().size()));
    for (const Problem& p : FProblems.Listed()) {
        auto* row = new QTreeWidgetItem;
        row->setText(kKindColumn, KindText(p.kind));
        row->setIcon(kKindColumn, p.kind == ProblemKind::Error ? errorIcon : warningIcon);
        row->setText(kLineColumn, PlaceText(p.line));
        row->setText(kRecordColumn, PlaceText(p.record));
        row->setText(kFieldColumn, FieldText(p));
        row->setText(kValueColumn, ui::DisplayText(p.value));
        row->setText(kExplanationColumn, ExplanationText(p));
        for (const int column : {kLineColumn, kRecordColumn})
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // Long texts are cut in their cells; the tip shows them whole.
        for (const int column : {kFieldColumn, kValueColumn, kExplanationColumn})
            row->setToolTip(column, PlainToolTip(row->text(column)));
        rows << row;
    }
    // The rows are added in Listed() order, which keeps row i as Listed()[i].
    lvProblems->addTopLevelItems(rows);
}

void TfmProblems::ShowDetail(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= FProblems.Listed().size()) {
        lDetail->clear();
        return;
    }
    const Problem& p = FProblems.Listed()[static_cast<std::size_t>(row)];
    std::string value = p.value;
    QString more;
    // The report keeps a long value's start only ("..." behind it).
    if (value.size() >= kDisplayedValueBytes && value.ends_with("...") && p.line > 0 && !FExtractFile.empty()) {
        try {
            // The wait cursor lasts as long as the read, until the end of the try block.
            const ui::TWaitCursor wait;
            // An empty result, meaning no such line, leaves the value as the report kept it.
            if (const std::optional<FileLine> line = ReadLineOfFile(FExtractFile, p.line)) {
                // The value becomes the bytes the read returns, which can still be cut: for
                // example, 4000 read of 90000 gives " ... (the first 4000 of 90000 bytes)".
                value = line->bytes;
                if (line->bytes.size() < line->length)
                    more = QStringLiteral(" ... (the first %1 of %2 bytes)").arg(line->bytes.size()).arg(line->length);
            }
        } catch (const ReadFailure&) {
            // The extract has gone or changed: the value as the report kept it.
        }
    }
    // The offset of the stray byte below is measured from the start of this prefix, so the value
    // line must come first in the text.
    const QString valuePrefix = QStringLiteral("Value: ");
    QString text = ExplanationText(p);
    if (!value.empty())
        text = valuePrefix + ui::DisplayText(value) + more + QLatin1Char('\n') + text;
    lDetail->setPlainText(text);
    QTextCursor cursor(lDetail->document());
    // Only errors are searched for a stray byte, in the value as it now stands, which may be the
    // text read again.
    if (p.kind == ProblemKind::Error && !value.empty()) {
        if (const std::optional<std::size_t> stray = FirstStrayByte(p.typeCode, value, RunSettings.regional)) {
            // FirstStrayByte counts bytes, but the pane counts characters. The bytes before the
            // stray one are therefore decoded as shown and measured, so that the one-character
            // selection lands on that byte.
            const qsizetype at = valuePrefix.size() + ui::DisplayText(std::string_view(value).substr(0, *stray)).size();
            cursor.setPosition(static_cast<int>(at));
            cursor.setPosition(static_cast<int>(at) + 1, QTextCursor::KeepAnchor);
        }
    }
    // Even without a selection, the cursor is set at the start, so each new row is shown from the
    // top.
    lDetail->setTextCursor(cursor);
    lDetail->ensureCursorVisible();
}

// The deferred call has the pane as its context, so Qt drops it if the pane is destroyed first.
bool TfmProblems::eventFilter(QObject* watched, QEvent* event)
{
    // The pane wraps its text anew at each size: the selected byte is brought
    // into view again once that is done.
    if (watched == lDetail && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, lDetail, [pane = lDetail] { pane->ensureCursorVisible(); });
    // The event still goes on to the pane; the filter only adds the deferred scroll.
    return QDialog::eventFilter(watched, event);
}

void TfmProblems::bSaveClick()
{
    // A cancelled dialog writes nothing.
    if (!SaveDialog.Execute(this))
        return;
    const QByteArray csv = ProblemsCsv(FProblems);
    // Until Commit, the existing file is left as it is. A throw from Write skips Commit.
    SafeFileWriter file(QFile::encodeName(SaveDialog.FileName).toStdString());
    file.Write(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())));
    file.Commit();
}

void TfmProblems::bCloseClick()
{
    close();
}

void TfmProblems::bRecordsClick()
{
    // The Records window gets the same extract, settings and problems. When Open gives no window,
    // the click does nothing more.
    const std::unique_ptr<TfmRecords> records = TfmRecords::Open(FExtractFile, RunSettings, &FProblems, this);
    if (!records)
        return;
    // The current row indexes Listed() directly because the list mirrors it. Without a current
    // row, the window opens with no problem selected.
    const int row = lvProblems->indexOfTopLevelItem(lvProblems->currentItem());
    if (row >= 0 && static_cast<std::size_t>(row) < FProblems.Listed().size())
        records->SelectProblem(FProblems.Listed()[static_cast<std::size_t>(row)]);
    // The window runs modally here, and the unique_ptr destroys it once it closes.
    records->exec();
}

} // namespace ov
