// The main window: the form choice, the field selection list and the
// buttons of both roads; it owns the working state of the extract road.
#pragma once

#include "extract/problems/problem_report.h"
#include "conversion/conversion_service.h"
#include "ui/auto_size.h"
#include "ui/top_most_dialogs.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QShowEvent;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ov {

class TfmTemplate;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // Controls, in declaration order.
    QPushButton* bDisplay;
    QComboBox* coForm;
    ui::TAutoSize* AutoSize1;
    QTreeWidget* lvDestination;
    QLabel* TypeStatus;
    QPushButton* bVerify;
    ui::TTopMostOpenDialog OpenDialog;
    // "&Problems": hidden unless the latest run failed its checks or passed
    // with warnings; opens the Problems window on that run's problems.
    QPushButton* bProblems;

    // Event handlers.
    void FormCreate();
    void FormDestroy();
    void coFormChange();
    void lvDestinationCheckStateChange(QTreeWidgetItem* item);
    void lvDestinationSelectItem(QTreeWidgetItem* item, bool selected);
    void bDisplayClick();
    void FormShow();
    void bVerifyClick();
    void bProblemsClick();

    // The field selection list. One row per field of the selected form, in
    // field order; no rows while no form is selected.
    void FillFieldList();
    void ShowTypeHint(QTreeWidgetItem* item);
    [[nodiscard]] std::int32_t CheckedFieldCount() const;

    // The form choice as the extract road sets and reads it. SetFormText
    // shows `text` and selects the first entry whose title begins with it
    // (letter case ignored), or none; it does not refill the list.
    void SetFormText(std::string_view text);
    [[nodiscard]] std::string FormText() const;
    // The selected entry's form index, or -1 when no entry is selected.
    [[nodiscard]] int SelectedFormIndex() const;

    // The rows by position (from 0): label, type code, tick. Setting a tick
    // runs the tick handler as a click on the check box does.
    [[nodiscard]] int FieldCount() const;
    [[nodiscard]] std::string FieldLabel(int row) const;
    [[nodiscard]] char FieldTypeCode(int row) const;
    [[nodiscard]] bool FieldTicked(int row) const;
    void SetFieldTicked(int row, bool ticked);

    // Selects row `row` (from 0) and shows its hint, scrolling it into view.
    void SelectField(int row);

    // The program's command-line arguments behind its own name, as bytes;
    // FormShow reads the first. Set by the program entry before the window
    // is first shown.
    std::vector<std::string> CommandLineArguments;
    // True from the start of a command-line run until the import file of
    // the extract it names has been written and its folder recorded, by that
    // run or by a later button run of the same extract: the program then
    // ends with exit status 1.
    [[nodiscard]] bool CommandLineRunFailed() const { return FCommandLineRunFailed; }

    // The extract road, run by the conversion service (ConversionRun). Each
    // step either completes or throws the error that ends the run
    // (ExtractError, PlatformError) carrying its whole message.
    // A button run from the load on: verifies `extractFile` into the
    // temporary import file, sounds the beep, asks with the summary and puts
    // the import file in place on Yes, removes it on No. bVerifyClick and a
    // file dropped onto the window start it.
    void VerifyExtract(std::string extractFile);
    // Loads ExtractFile: the run opens it and ExtractLines gets its lines 1
    // and 2, the FORM and KEY segments; the data block is streamed by the
    // run and never held whole.
    void LoadExtract();
    // The form named by line 1 becomes the form choice; its rows, unticked.
    void ReadFormSegment();
    // Keeps the KEY's flags and ticks the supplied rows through the list.
    void ReadKeySegment();
    // Verifies the data block under the wait cursor into the temporary
    // import file; ImportLineCount gets the number of records verified. A
    // rejected value's row is selected.
    void VerifyDataBlock();
    // RecordValues becomes one record as every record starts: each field at
    // its type's default; TinTypeIndex the form's TIN type field or -1. The
    // records themselves are built by the run.
    void PrepareRecord();
    // Puts the verified import file in place beside the extract, records its
    // folder through FolderRecorder and shows the import instructions.
    void WriteImportFile();

    // Working state of the extract road; the string lists exist from
    // FormCreate to FormDestroy. The import lines themselves go to the
    // import file as they are verified: only their number is kept.
    std::string ExtractFile;
    std::unique_ptr<std::vector<std::string>> ExtractLines;
    std::unique_ptr<std::vector<std::string>> RecordValues;
    std::uint64_t ImportLineCount = 0;
    std::string FormName;
    std::string KeyFlags;
    std::int32_t TinTypeIndex = -1;
    // The problems of the latest run: the warnings of a run that passed, or
    // every problem of the extract of a run that failed its checks. Emptied
    // as each run starts.
    [[nodiscard]] const ProblemHolder& Problems() const { return FProblems; }
    // Where a written import file's folder is recorded: the registry unless
    // a test installs its own. Not owned.
    ImportFolderRecorder* FolderRecorder = &FRegistry;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The window's controls with their settings, then their signals.
    void CreateControls();
    void CreateFormCombo();
    void CreateFieldList(); // lvDestination and TypeStatus below it
    void ConnectControls();
    // Load, FORM, KEY and data block of ExtractFile; the extract is closed
    // again however the run ends, and a failed run leaves no temporary file.
    void VerifyExtractFile();
    // Ends the run in progress, removing what it has not put in place.
    void EndRun() noexcept;
    // Runs `run`, a whole run from its load on, with the problems of the
    // run collected: an error leaving it is shown in the error box first,
    // then, for a failed check of the extract, the extract is reported once
    // more into Problems(); bProblems shows when Problems() is not empty.
    template <class F>
    void RunCollectingProblems(F&& run);
    // The Records window on the extract of the run in progress, over
    // `parent` (the confirmation box).
    void ShowRecords(QWidget* parent);
    void ReportFailedChecks();
    void coFormTextEdited(const QString& text);
    void SelectFormEntry(int index, const QString& text, bool complete);
    void RememberEditState();
    void UpdateDisplayButton();

    bool FFilling = false;
    bool FShown = false;
    bool FCommandLineRunFailed = false;
    // The extract named on the command line, as the run kept it.
    std::string FCommandLineExtract;
    // The run in progress, from its load until it is written or discarded.
    std::unique_ptr<ConversionRun> FRun;
    RegistryImportFolder FRegistry;
    // The regional settings and year of the run in progress, read at its load.
    VerifySettings FRunSettings;
    ProblemHolder FProblems;
    // The edit field's length and selected length before the current edit:
    // an edit that adds characters is completed, one that removes them is not.
    qsizetype FEditLength = 0;
    qsizetype FEditSelected = 0;
};

// The program's main window.
extern TForm1* Form1;

// Creates the main window Form1 and then the hidden template window
// fmTemplate, as the program entry does.
void CreateForms();
// Destroys both windows (the template window first) and clears the pointers.
void DestroyForms();

} // namespace ov
