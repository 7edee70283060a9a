/*
 * Implements the dialog layer that the rest of the program reaches through Dialogs(): a global
 * pointer starts at a TQtDialogs instance and SetDialogs can swap it. The three dialog classes'
 * Execute methods only forward to whichever TDialogs is installed. Open and save dialogs share
 * RunFileDialog, which turns the pipe-separated filter into Qt name filters with QtNameFilters
 * and, for open dialogs, resolves the typed name with OpenedFileName. Message boxes and dialogs
 * with no parent attach to the active modal widget or the active window.
 */
#include "ui/dialogs.h"

#include "ui/qt_text.h"

#include "ui/top_most_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

namespace ov::ui {

namespace {

// The default implementation; it lives as long as the program, so gDialogs can always fall back to
// it.
TQtDialogs gQtDialogs;
TDialogs* gDialogs = &gQtDialogs;

// The active modal widget comes before the active window, so a box opened from inside a modal
// dialog stays above that dialog. With neither present the result is null and the box gets no
// parent.
QWidget* ActiveWindowOr(QWidget* parent)
{
    if (parent != nullptr)
        return parent;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Runs a file dialog; on confirmation `fileName` becomes the chosen full path.
// Any name is accepted: opening a missing file reports the fault itself.
bool RunFileDialog(QFileDialog::AcceptMode mode, const QString& title, QString& fileName,
                   const QString& filter, const QString& defaultExt, bool overwritePrompt,
                   QWidget* parent)
{
    QFileDialog fileDialog(ActiveWindowOr(parent), title);
    fileDialog.setAcceptMode(mode);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    fileDialog.setNameFilters(QtNameFilters(filter));
    // An open dialog settles the typed name itself (OpenedFileName): Qt's
    // default suffix would be added to the name of an existing file too.
    if (mode == QFileDialog::AcceptSave)
        fileDialog.setDefaultSuffix(defaultExt);
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    if (!fileName.isEmpty())
        fileDialog.selectFile(fileName);
    // An empty selection is treated as a cancel, so constFirst below never runs on an empty list.
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return false;
    fileName = fileDialog.selectedFiles().constFirst();
    if (mode == QFileDialog::AcceptOpen)
        fileName = OpenedFileName(fileName, defaultExt);
    return true;
}

// A run of this many characters without a blank may be broken anywhere.
} // namespace

QStringList QtNameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in description/pattern pairs, and a trailing description with no patterns is
    // dropped. For example, "Text (*.txt)|*.txt|All|*.*" gives "Text (*.txt)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        const QString shown = QStringLiteral("(") + patterns + QStringLiteral(")");
        // This removes the patterns only when the description ends with exactly the same text, so
        // they are not shown twice.
        if (description.endsWith(shown))
            description = description.left(description.size() - shown.size()).trimmed();
        QStringList qtPatterns;
        for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            qtPatterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*")
                                                                     : pattern.trimmed());
        result << description + QStringLiteral(" (") + qtPatterns.join(QLatin1Char(' '))
                      + QStringLiteral(")");
    }
    return result;
}

QString OpenedFileName(const QString& typed, const QString& defaultExt)
{
    // QFileInfo::exists is also true for a folder, which is returned unchanged.
    if (QFileInfo::exists(typed))
        return typed;
    const QFileInfo info(typed);
    // For example, typed "/data/PAY" with defaultExt "txt" looks for "PAY.txt". If the folder
    // holds "pay.TXT", the result is "/data/pay.TXT". The entries are sorted by name, so the first
    // case-insensitive match wins.
    const QString name = info.suffix().isEmpty() && !defaultExt.isEmpty()
                             ? info.fileName() + QLatin1Char('.') + defaultExt
                             : info.fileName();
    const QDir folder = info.dir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    // When no entry matches, the completed name is returned anyway, and opening it later reports
    // the missing file.
    return folder.filePath(name);
}

bool TTopMostOpenDialog::Execute(QWidget* parent)
{
    return Dialogs().RunOpenDialog(*this, parent);
}

bool TTopMostSaveDialog::Execute(QWidget* parent)
{
    return Dialogs().RunSaveDialog(*this, parent);
}

bool TTopMostPrinterSetupDialog::Execute(QPrinter& printer, QWidget* parent)
{
    return Dialogs().RunPrinterSetupDialog(*this, printer, parent);
}

QMessageBox::StandardButton TQtDialogs::ShowMessage(QWidget* parent, const QString& caption,
                                                    const QString& text,
                                                    QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons,
                                                    const QString& details)
{
    // Messages quote file names and customer data: never read them as markup.
    QMessageBox box(icon, caption, BreakableText(text), buttons, ActiveWindowOr(parent));
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // Application modality blocks every other window, even when the box has no parent.
    box.setWindowModality(Qt::ApplicationModal);
    const int answer = box.exec();
    // exec returns the pressed standard button's value, which is why the cast holds.
    return static_cast<QMessageBox::StandardButton>(answer);
}

bool TQtDialogs::RunOpenDialog(TTopMostOpenDialog& dialog, QWidget* parent)
{
    return RunFileDialog(QFileDialog::AcceptOpen, dialog.Title, dialog.FileName, dialog.Filter,
                         dialog.DefaultExt, false, parent);
}

bool TQtDialogs::RunSaveDialog(TTopMostSaveDialog& dialog, QWidget* parent)
{
    return RunFileDialog(QFileDialog::AcceptSave, dialog.Title, dialog.FileName, dialog.Filter,
                         dialog.DefaultExt, dialog.OverwritePrompt, parent);
}

bool TQtDialogs::RunPrinterSetupDialog(TTopMostPrinterSetupDialog&, QPrinter& printer,
                                       QWidget* parent)
{
    QPrintDialog printDialog(&printer, ActiveWindowOr(parent));
    // The caller's hourglass covers the preparation only: the open dialog
    // waits for the user and shows the normal cursor.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The guard restores the cursor even if exec throws, so the override stack stays balanced.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    return printDialog.exec() == QDialog::Accepted;
}

void TQtDialogs::Beep()
{
    QApplication::beep();
}

TDialogs& Dialogs()
{
    return *gDialogs;
}

TDialogs* SetDialogs(TDialogs* dialogs)
{
    TDialogs* previous = gDialogs;
    // Returning the replaced instance lets a test put it back when it is done.
    gDialogs = dialogs != nullptr ? dialogs : &gQtDialogs;
    return previous;
}

QMessageBox::StandardButton MessageDlg(const QString& text, const QString& caption,
                                       QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons, QWidget* parent,
                                       const QString& details)
{
    // The argument order differs from ShowMessage: text comes first here, parent comes first
    // there.
    return Dialogs().ShowMessage(parent, caption, text, icon, buttons, details);
}

} // namespace ov::ui
