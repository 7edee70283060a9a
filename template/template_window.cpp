/*
 * Builds the dialog that shows a Data Extract Template as read-only, unwrapped, fixed-pitch text
 * and lets the user print it or save it as a text file. The constructor lays out the text area, a
 * bottom panel and three buttons at fixed pixel positions and wires each button to its handler. It
 * then sizes the dialog to the main window, and showEvent moves it onto the main window each time
 * the program shows it. SetDocument fills the text area, and the print and save handlers both read
 * it back through Lines, using its first line for the print job name, the save dialog title and
 * the proposed file name. The global fmTemplate points at one instance and is cleared when that
 * instance is destroyed.
 */
#include "template/template_window.h"

#include "platform/platform_error.h"
#include "platform/safe_file.h"
#include "template/text_printer.h"
#include "ui/error_handler.h"
#include "ui/qt_text.h"
#include "ui/wait_cursor.h"

#include <QFile>
#include <QFont>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <stdexcept>

namespace ov {

// Not set in this file. The destructor resets it only while it still points at the instance being
// destroyed, so no stale pointer is left behind.
TfmTemplate* fmTemplate = nullptr;

namespace {

// Texts of the template window.
const QString kCaption = QStringLiteral("Data Extract Template");
// Each %1 below is filled with the document's first line, or with nothing when the document is
// empty, which gives for example a title of "SAVE  TEMPLATE".
const QString kSaveTitle = QStringLiteral("SAVE %1 TEMPLATE");
const QString kProposedName = QStringLiteral("%1 TEMPLATE.txt");
const QString kSaveFilter = QStringLiteral("Text Files|*.txt");
const QString kSaveDefaultExt = QStringLiteral("txt");
const QString kJobName = QStringLiteral("%1 DATA EXTRACT TEMPLATE");

// Places a 75 by 25 button at x = `left`, 9 pixels below the top of `parent`; the Qt parent owns
// the button and deletes it.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 9, 75, 25);
    return button;
}

} // namespace

TfmTemplate::TfmTemplate(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Printer(QPrinter::HighResolution), FMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("fmTemplate"));
    setWindowTitle(kCaption);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setGeometry(0, 0, 688, 405);
    RzMemo1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    RzMemo1->setLineWidth(1);
    QFont memoFont(QStringLiteral("DejaVu Sans Mono"), 10, QFont::Bold);
    memoFont.setStyleHint(QFont::TypeWriter);
    memoFont.setFixedPitch(true);
    RzMemo1->setFont(memoFont);
    RzMemo1->setReadOnly(true);
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RzMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setFocusPolicy(Qt::ClickFocus);

    AutoSize1 = new ui::TAutoSize(this);
    AutoSize1->SetBounds(686, 444, 2, 2);

    // The panel starts at y = 405, where the 405-high text area ends, so the two together are 446
    // pixels high.
    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setGeometry(0, 405, 688, 41);
    auto* bump = new QFrame(RzPanel1);
    bump->setFrameStyle(QFrame::HLine | QFrame::Raised);
    bump->setGeometry(0, 0, 688, 2);

    bPrint = MakeButton(RzPanel1, "bPrint", QStringLiteral("&Print"), 10);
    bSave = MakeButton(RzPanel1, "bSave", QStringLiteral("&Save"), 93);
    bClose = MakeButton(RzPanel1, "bClose", QStringLiteral("&Close"), 604);
    setTabOrder(bPrint, bSave);
    setTabOrder(bSave, bClose);

    SaveDialog.DefaultExt = kSaveDefaultExt;
    SaveDialog.Filter = kSaveFilter;
    SaveDialog.OverwritePrompt = true;

    // Each slot calls its handler inside ui::Guarded, so whatever a handler throws goes to Guarded
    // and not back out through Qt's signal dispatch.
    connect(bPrint, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bPrintClick(); }); });
    connect(bSave, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bSaveClick(); }); });
    connect(bClose, &QPushButton::clicked, this, [this] { ui::Guarded([this] { bCloseClick(); }); });

    FormCreate();
}

TfmTemplate::~TfmTemplate()
{
    if (fmTemplate == this)
        fmTemplate = nullptr;
}

void TfmTemplate::SetDocument(const std::vector<std::string>& lines)
{
    QStringList text;
    text.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        text << ui::ToQString(line);
    // Lines are joined with '\n'. An empty vector, or one holding a single empty line, leaves the
    // text area empty, and Lines then returns no lines at all.
    RzMemo1->setPlainText(text.join(QLatin1Char('\n')));
}

QStringList TfmTemplate::Lines() const
{
    // Block by block: the document's plain text would turn non-breaking
    // spaces into blanks.
    const QTextDocument* document = RzMemo1->document();
    if (document->isEmpty())
        return {};
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void TfmTemplate::FormCreate()
{
    // The main window's outer size, title bar and border included, becomes this dialog's fixed
    // size. Without a main window, no fixed size is set.
    if (FMainWindow != nullptr)
        setFixedSize(FMainWindow->frameGeometry().size());
}

void TfmTemplate::FormShow()
{
    if (FMainWindow != nullptr)
        move(FMainWindow->frameGeometry().topLeft());
}

void TfmTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore after
    // minimising. Only a show that the program asks for moves the dialog back over the main
    // window.
    if (!event->spontaneous())
        ui::Guarded([this] { FormShow(); });
}

void TfmTemplate::bSaveClick()
{
    const QString firstLine = Lines().value(0);
    SaveDialog.Title = kSaveTitle.arg(firstLine);
    SaveDialog.FileName = kProposedName.arg(firstLine);
    // A cancelled dialog writes nothing.
    if (!SaveDialog.Execute(this))
        return;

    QByteArray bytes;
    // Each line becomes Latin-1 bytes followed by CR LF, the last line included, so a three-line
    // document ends up with three CR LF pairs.
    for (const QString& line : Lines())
        bytes += line.toLatin1() + "\r\n";
    // The writer of the import file: a failed save leaves an existing file as
    // it was, and a replaced one keeps its permissions.
    SafeFileWriter file(QFile::encodeName(SaveDialog.FileName).toStdString());
    file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    file.Commit();
}

void TfmTemplate::bPrintClick()
{
    // The hourglass while the dialog is prepared; the dialog itself shows the
    // normal cursor (ui/dialogs.cpp).
    bool confirmed = false;
    {
        const ui::TWaitCursor wait;
        confirmed = TopMostPrinterSetupDialog1.Execute(Printer, this);
    }
    // Nothing is printed unless the setup dialog is confirmed.
    if (!confirmed)
        return;
    const QStringList lines = Lines();
    Printer.setDocName(kJobName.arg(lines.value(0)));
    // Printed with the text area's own font, so the printout keeps the same fixed-pitch bold
    // columns as the screen.
    PrintTextLines(Printer, RzMemo1->font(), lines);
}

void TfmTemplate::bCloseClick()
{
    close();
}

} // namespace ov
