// The spreadsheet window: a CSV or XLSX sheet shown as the sheet road reads
// it (the form guessed from its header row, each column's field, the
// problems located in the sheet) and turned into a data extract, and from
// there into the import file, only when the clerk says so.
#pragma once

#include "conversion/conversion_service.h"
#include "sheet/sheet_road.h"
#include "ui/top_most_dialogs.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace ov {

// True when the file at `path` is to be read as a sheet rather than as a
// data extract: an XLSX file (IsXlsxFile), or one whose first line is no
// FORM line (it does not begin with "FORM ", letter case ignored, as the
// extract road reads line 1). A file that cannot be read is none: the
// extract road reports it. Never fails.
[[nodiscard]] bool IsSheetFile(const std::string& path);


// The columns of the mapping table, from the left.
enum SheetMappingColumn { kSheetColumnColumn, kSheetHeaderColumn, kSheetSamplesColumn, kSheetFieldColumn };
// The columns of the problems list, from the left.
enum SheetProblemColumn { kSheetKindColumn, kSheetRowColumn, kSheetProblemColumnColumn, kSheetProblemHeaderColumn,
                          kSheetExplanationColumn };

class TfmSheet : public QDialog {
    Q_OBJECT
public:
    explicit TfmSheet(QWidget* parent = nullptr);
    ~TfmSheet() override;

    // Controls, in declaration order.
    QLabel* lSheet;
    QComboBox* coForm;  // the offered forms, those whose labels match most headers first
    QLabel* lFormNote;  // how the form was chosen, or why it must be
    QTableWidget* tbMapping;
    QLabel* lCount;     // "3 records, 1 error, 2 warnings"
    QTreeWidget* lvProblems;
    // The current problem in full, wrapped: the list's cells cut long texts.
    QLabel* lDetail;
    QPushButton* bCheck;
    // "Show &Records...": the extract's records as the import file gets them,
    // each bad value marked, in the Records window.
    QPushButton* bRecords;
    QPushButton* bSaveMapping;
    QPushButton* bSaveExtract;
    QPushButton* bConvert;
    QPushButton* bClose;
    ui::TTopMostSaveDialog SaveDialog;

    // Opens `sheet` (the path's bytes, made absolute): reads its header row
    // and first rows, offers the mapping file saved beside it for the same
    // header row, chooses the form and checks the sheet. A sheet that cannot
    // be read shows why in the problems list. Throws nothing a box would not
    // show: PlatformError when the check's spool file cannot be made.
    void OpenSheet(const std::string& sheet);

    // Event handlers.
    void coFormChange();
    // The field box of mapping row `row` (from 0) changed.
    void FieldChange(int row);
    void bCheckClick();
    void bSaveExtractClick();
    void bConvertClick();
    void bSaveMappingClick();
    void bRecordsClick();

    [[nodiscard]] const std::string& SheetFile() const { return FSheet; }
    [[nodiscard]] const SheetRoadRequest& Request() const { return FRequest; }
    // The latest check; none before a sheet is open.
    [[nodiscard]] const SheetExtract* Extract() const { return FExtract.get(); }
    // The problems of the latest check, in the order the road found them
    // (their extractProblem left out); at most kListedProblems.
    [[nodiscard]] const std::vector<SheetProblem>& Problems() const { return FProblems; }
    // Each mapping row's field position (from 1; 0: left out), in header order.
    [[nodiscard]] const std::vector<int>& Positions() const { return FPositions; }
    // The form index of the entry at `entry` of coForm, or -1.
    [[nodiscard]] int FormIndexOf(int entry) const;
    [[nodiscard]] int SelectedFormIndex() const;

    // Where Convert records the import file's folder: the registry unless a
    // test installs its own. Not owned.
    ImportFolderRecorder* FolderRecorder = &FRegistry;

    // A check lists at most this many problems; the count line counts all.
    static constexpr std::size_t kListedProblems = 1000;

private:
    class ProblemList;

    void CreateControls();
    void CreateMappingTable();
    void CreateProblemList(); // lCount, lvProblems and lDetail
    void CreateButtonsAndLayout();
    void ConnectControls();
    // 1100 by 700 pixels, less where the screen is smaller.
    void FitToScreen();
    void OfferMappingFile();
    // coForm in the order of the header row's matches, the best selected
    // unless several tie or none matches.
    void FillFormChoice();
    void SelectForm(int formIndex);
    // The mapping of the form chosen: the request's entries matched to the
    // header row, the table rebuilt from it.
    void MatchHeaderRow();
    void FillMappingTable();
    // The field box of mapping row `row`, on its position.
    QComboBox* MakeFieldBox(int row, const QStringList& fieldTexts, bool enabled);
    // The labels nearest to a column left out, for its tip; empty for none.
    [[nodiscard]] QString NearestLabelsTip(const std::string& column) const;
    void Check();
    void ShowProblems();
    void ShowDetail(int problem);
    void UpdateButtons();
    // Throws std::runtime_error when `path` is the sheet: nothing the
    // window writes ever replaces it.
    void RefuseToReplaceTheSheet(const std::string& path, std::string_view what) const;
    // Writes the checked extract to `path`, which must not be the sheet.
    void WriteExtractTo(const std::string& path) const;

    std::string FSheet;
    SheetRoadRequest FRequest;
    VerifySettings FSettings;
    SheetRow FHeader;
    std::vector<SheetRow> FSamples;
    std::vector<int> FPositions;
    std::optional<ColumnMatch> FMatch;
    // Why the heading could not be read, when it could not.
    std::optional<SheetProblem> FHeadingFault;
    std::unique_ptr<SheetExtract> FExtract;
    std::vector<SheetProblem> FProblems;
    // The extract road's problems of the latest check, for the Records
    // window's marks and filter.
    ProblemHolder FExtractProblems;
    std::uint64_t FErrors = 0;
    std::uint64_t FWarnings = 0;
    bool FFilling = false;
    RegistryImportFolder FRegistry;
};

} // namespace ov
