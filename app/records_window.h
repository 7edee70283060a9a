// The Records window: the records of an extract as a grid, one row per
// record and one column per supplied field, each value as the import file
// gets it, marked where the rules find an error or a warning.
#pragma once

#include "app/records_model.h"
#include "extract/problems/problem_report.h"
#include "extract/verification/verification.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QTableView;

namespace ov {

// The count line: "2,000,000 records, 3 errors, 12 warnings"; without
// `problems` the records only.
QString RecordCountText(std::uint64_t records, const ProblemHolder* problems);

class TfmRecords : public QDialog {
    Q_OBJECT
public:
    // Shows the records of `index`; `problems`, the run's problems of the
    // same extract, are counted and make the filter's rows (may be null);
    // the window keeps a reference to them, which must outlive it.
    TfmRecords(std::unique_ptr<RecordIndex> index, const ProblemHolder* problems, QWidget* parent);

    // Indexes `extractFile` (the path's bytes) under `settings` and makes
    // the window, with the progress window of a long reading and its Cancel.
    // Returns null when the user cancels, or when the extract cannot be
    // indexed, which a message box has then told.
    static std::unique_ptr<TfmRecords> Open(const std::string& extractFile, const VerifySettings& settings,
                                            const ProblemHolder* problems, QWidget* parent);

    // Controls, in declaration order.
    QLabel* lExtract;
    QLabel* lCount;
    QCheckBox* cbOnlyProblems;
    QLabel* lFilterNote; // tells when the filter shows the records of the listed problems only
    QTableView* tvRecords;
    QPushButton* bClose;
    TRecordsModel* Model;

    // Makes the value of field `position` (on the form, from 1) of record
    // `record` (from 1) the current cell and scrolls it into view; a record
    // the filter hides is shown by turning the filter off. False when the
    // extract has no such record; a field that is not supplied selects the
    // record's first value.
    bool SelectCell(std::uint64_t record, int position);
    // Selects the cell of `problem`, or its record, or nothing for a problem
    // without a record (a layout problem).
    bool SelectProblem(const Problem& problem);

    void cbOnlyProblemsClick();

protected:
    // The current cell, chosen before the view had its size, is brought to
    // the middle once the window is up.
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls(const std::string& extractFile, const ProblemHolder* problems);
    void CreateTable();
};

// While it lives, a message box with the caption `caption` that comes up
// gets a "Show records..." button; pressing it calls `show` with the box as
// parent and leaves the box open, its question unanswered.
class TShowRecordsButton : public QObject {
    Q_OBJECT
public:
    static const QString kCaption;

    TShowRecordsButton(QString caption, std::function<void(QWidget*)> show);
    ~TShowRecordsButton() override;
    TShowRecordsButton(const TShowRecordsButton&) = delete;
    TShowRecordsButton& operator=(const TShowRecordsButton&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FCaption;
    std::function<void(QWidget*)> FShow;
};

} // namespace ov
