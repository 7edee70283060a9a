// The Problems window: every problem of the latest run, errors and warnings,
// with where it is and what is expected, to be read or saved as CSV.
#pragma once

#include "checks/value_checks.h"
#include "extract/problems/problem_report.h"
#include "extract/verification/verification.h"
#include "ui/top_most_dialogs.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <string>
#include <string_view>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace ov {

// The columns of the window's list, from the left.
enum ProblemColumn { kKindColumn, kLineColumn, kRecordColumn, kFieldColumn, kValueColumn, kExplanationColumn };

// The count above the list: "2 errors, 1 warning", and how many are not
// listed when the list is cut.
QString ProblemCountText(const ProblemHolder& problems);

// The listed problems as a CSV file in UTF-8 (with its byte-order mark, so
// that spreadsheet programs read it as such), lines ended by CR LF, a header
// line first. Texts are decoded as the window shows them.
// The first `most` warnings held, one line each ("line 13, record 3, Name
// (field 1, the 1st supplied): the minus sign of ..."), and a last line
// counting the rest; empty without warnings.
QString WarningsText(const ProblemHolder& problems, std::size_t most);

QByteArray ProblemsCsv(const ProblemHolder& problems);

// The warnings of a command-line run as it writes them to standard error:
// one line each as ovdm prints them ("PATH:LINE: warning: record 3, ..."),
// each ended by a line feed, and a last line counting those not held.
// Empty without warnings. Never fails.
std::string RunWarningLines(const ProblemHolder& problems, std::string_view extractFile);

class TfmProblems : public QDialog {
    Q_OBJECT
public:
    // Lists `problems` of the run of `extractFile` (the path's bytes); the
    // window keeps a reference to `problems`, which must outlive it.
    TfmProblems(const ProblemHolder& problems, const std::string& extractFile, QWidget* parent);

    // Controls, in declaration order.
    QLabel* lExtract;
    QLabel* lCount;
    QTreeWidget* lvProblems;
    // The current row's value and explanation in full, wrapped anywhere and
    // scrolled to the byte that makes an amount wrong: the list's cells and
    // the report cut long values, so a cut value is read again from the
    // extract.
    QPlainTextEdit* lDetail;
    QPushButton* bSave;
    // "Show &records...": the Records window on the same extract, at the
    // cell of the current row's problem.
    QPushButton* bRecords;
    QPushButton* bClose;
    ui::TTopMostSaveDialog SaveDialog;

    // Asks for a file name and writes ProblemsCsv there through a temporary
    // file renamed over it, so a failed save keeps the file it would have
    // replaced. Throws PlatformError when the file cannot be written.
    void bSaveClick();
    void bCloseClick();
    void bRecordsClick();

    // What the Records window judges values by, and the detail pane reads an
    // amount by: the system's settings when the window was made, unless the
    // caller sets the run's.
    VerifySettings RunSettings;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts of the window, top to bottom.
    void CreateLabels(const std::string& extractFile);
    void CreateList();
    void CreateDetail();
    void CreateButtonsAndLayout();
    void PrepareSaveDialog(const std::string& extractFile);
    void FillList();
    void ShowDetail(int row);

    const ProblemHolder& FProblems;
    std::string FExtractFile;
};

} // namespace ov
