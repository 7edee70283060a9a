// The spreadsheet window: the form and mapping it shows for a sheet, the
// problems it locates, what it writes (extract, import file, mapping file)
// and when, and the main window handing it a dropped sheet.
#include "fake_dialogs.h"
#include "road_test_scene.h"
#include "gui_test_util.h"

#include <QTest>

#ifdef OV_WITH_SHEETS

#include "app/main_window.h"
#include "app/records_model.h"
#include "app/records_window.h"
#include "app/sheet_window.h"
#include "conversion/conversion_service.h"
#include "platform/registry_store.h"
#include "schema/schema.h"
#include "sheet/mapping_file.h"
#include "sheet/sheet_extract.h"
#include "ui/error_handler.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

using namespace ov;

namespace {

// Caption of the boxes the spreadsheet window raises itself: the question before an extract is
// replaced and the offer of a saved mapping.
const QString kCaption = QStringLiteral("From a spreadsheet");
const QString kInstructionsBox = QStringLiteral("Data Extract Import Instructions");
// Same string that StartRoadTests gives ui::SetApplicationTitle, trailing space included; the
// critical box in nothingReplacesTheSheet is expected to carry it.
const QString kErrorCaption = QStringLiteral("Orvane Data Merge Module ");

// A W-2 sheet as a spreadsheet program saves it, with a column no field
// label names and two cells the extract road rejects: an SSN short of
// digits (row 3) and wages with a letter O (row 4).
const QByteArray kBadW2 =
    "First name,Last name,Social security number,Wages,Federal withheld,Notes\r\n"
    "Anna,M\xC3\xBCller,012-34-5678,52000.5,6240.06,first\r\n"
    "Jos\xC3\xA9,Garc\xC3\xAD" "a,123-45-67,1234567.89,0,\r\n"
    "Zo\xC3\xAB" ",O'Neil,234-56-7890,95O,75.25,late\r\n";

// Two forms' labels match the headers alike.
const QByteArray kTiedSheet = "Bond premium,Market discount,Early withdrawal penalty\r\n"
                              "12.50,3.00,1.25\r\n";

// A W-2 sheet whose wages column is headed by no label: the clerk maps it.
const QByteArray kPaySheet = "Social security number,Pay,Federal withheld\r\n"
                             "012-34-5678,52000.50,6240.06\r\n";

// Returns nullopt when the file cannot be opened, so a comparison with an optional tells a file
// that is missing from one that is present but empty.
std::optional<QByteArray> FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Turns a path into the local file name encoding, the form in which OpenSheet, IsSheetFile,
// ConversionRun::Load and ReadMappingFile take paths here.
std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Index of the W-2 among the offered forms, the value SelectedFormIndex and FormIndexOf are
// compared with.
int W2()
{
    return FindOfferedForm("W-2");
}

// Text of the field combo box on a mapping row, or an empty string when that cell holds no combo
// box.
QString FieldText(const TfmSheet& window, int row)
{
    const auto* box = qobject_cast<const QComboBox*>(window.tbMapping->cellWidget(row, kSheetFieldColumn));
    return box == nullptr ? QString() : box->currentText();
}

// Same cell as FieldText but writable, so a test can pick a field as the clerk would; the result
// is null when the cell holds no combo box.
QComboBox* FieldBox(const TfmSheet& window, int row)
{
    return qobject_cast<QComboBox*>(window.tbMapping->cellWidget(row, kSheetFieldColumn));
}

// "3:C:error" for each problem listed, in order.
QStringList ProblemPlaces(const TfmSheet& window)
{
    QStringList places;
    for (int i = 0; i < window.lvProblems->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = window.lvProblems->topLevelItem(i);
        // A problem with no column, such as a tie between forms, gives an empty middle part, as in
        // "1::Error".
        places << item->text(kSheetRowColumn) + QLatin1Char(':') + item->text(kSheetProblemColumnColumn)
                      + QLatin1Char(':') + item->text(kSheetKindColumn);
    }
    return places;
}

// Where a conversion of the test records the import file's folder.
class KeptFolder final : public ImportFolderRecorder {
public:
    // Keeps only the last folder it is told of; ImportOfExtract never reads it, it only needs some
    // recorder to hand Commit.
    void RecordImportFolder(const std::string& folder) override { Folder = folder; }
    std::string Folder;
};

// The import file of `extract` as the extract road writes it, read with
// "." for decimals and month/day/year dates.
std::optional<QByteArray> ImportOfExtract(const QString& extract)
{
    // Steps in the order a conversion needs them: load, form segment, key segment, then the data
    // block verified, and only then the commit.
    ConversionRun run = ConversionRun::Load(Bytes(extract));
    run.ReadFormSegment();
    run.ReadKeySegment();
    VerifySettings settings = SystemVerifySettings();
    // Regional settings are replaced with the extract's own, so the reference import comes out the
    // same in the "C" and the German rows of the convert test.
    settings.regional = ExtractRegionalSettings();
    run.VerifyDataBlock(settings);
    KeptFolder folder;
    (void)run.Commit(folder);
    return FileBytes(QString::fromStdString(run.ImportFile()));
}

} // namespace

// Each test opens a sheet written into the scene's folder and checks the window's widgets, the
// fake dialogs' records and the files left in the folder.
class SheetWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test, so the title, the locale and the quit rule hold for every
    // test.
    void initTestCase() { test::StartRoadTests(); }
    void init()
    {
        // A new scene per test sets XDG_CONFIG_HOME to a fresh folder, so registry values and
        // dialog answers from one test never reach the next.
        FScene = std::make_unique<test::RoadTestScene>();
        // QTemporaryDir reports false here when it could not make the folder; nothing after would
        // have a place to write.
        QVERIFY(FScene->dir->isValid());
    }
    void cleanup()
    {
        // A test may have read the sheet under other settings.
        qputenv("LC_ALL", "C");
        // Windows go first and the scene after, so no window outlives the folder and the dialogs
        // it used.
        DestroyForms();
        FScene.reset();
    }

    void badCellsAreLocatedAndNothingIsWritten();
    void convertGivesTheImportFileOfTheExtractRoad_data();
    void convertGivesTheImportFileOfTheExtractRoad();
    void convertAsksBeforeReplacingAnExtract_data();
    void convertAsksBeforeReplacingAnExtract();
    void nothingReplacesTheSheet_data();
    void nothingReplacesTheSheet();
    void longListsAreCutButCountEveryProblem();
    void changedFieldIsCheckedAgain();
    void savedMappingIsOfferedAgain_data();
    void savedMappingIsOfferedAgain();
    void tiedFormsComeFirstAndOneMustBeChosen();
    void unreadableSheetSaysWhy_data();
    void unreadableSheetSaysWhy();
    void windowFitsTheScreen();
    void sheetOrExtractByContent_data();
    void sheetOrExtractByContent();
    void droppedSheetOpensTheWindowAndConvertsNothing();
    void recordsShowTheBadCellsMarked();

private:
    // Opening WriteOnly empties an existing file, which savedMappingIsOfferedAgain uses to write
    // pay.csv again; a failed open or a short write ends the whole program with qFatal.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FScene->dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString CopyFixture(const QString& name)
    {
        // QFINDTESTDATA gives an empty string when the fixture is not found, which the check below
        // turns into a fatal error.
        const QString source = QFINDTESTDATA(QStringLiteral("../sheet/data/libreoffice/") + name);
        const QString path = FScene->dir->filePath(name);
        // QFile::copy refuses an existing destination; the fresh folder of each test keeps that
        // from happening.
        if (source.isEmpty() || !QFile::copy(source, path))
            qFatal("cannot copy the fixture %s", qPrintable(name));
        return path;
    }

    // Set by init and reset by cleanup, so it exists only while a test runs.
    std::unique_ptr<test::RoadTestScene> FScene;
};

void SheetWindowTest::badCellsAreLocatedAndNothingIsWritten()
{
    const QString sheet = Write(QStringLiteral("w2.csv"), kBadW2);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));

    // The form is guessed and leads the choice.
    QCOMPARE(window.SelectedFormIndex(), W2());
    // FormIndexOf(0) is the first entry of the form choice; the guessed form leads it, while every
    // offered form is still listed.
    QCOMPARE(window.FormIndexOf(0), W2());
    QCOMPARE(window.coForm->count(), kOfferedFormCount);

    // One mapping row per column: letters, header, samples, field.
    QCOMPARE(window.tbMapping->rowCount(), 6);
    // Each field reads as its position, two spaces, then its label; a column mapped to nothing
    // reads "(left out)".
    const QStringList fields = {QStringLiteral("2  First name"), QStringLiteral("4  Last name"),
                                QStringLiteral("19  Social security number"), QStringLiteral("20  Wages"),
                                QStringLiteral("21  Federal withheld"), QStringLiteral("(left out)")};
    for (int row = 0; row < 6; ++row) {
        // Column letters run from 'A': row 0 is A and row 5, the Notes column, is F.
        QCOMPARE(window.tbMapping->item(row, kSheetColumnColumn)->text(), QString(QChar('A' + row)));
        QCOMPARE(FieldText(window, row), fields[row]);
        // A column left out is marked so.
        QCOMPARE(window.tbMapping->item(row, kSheetHeaderColumn)->font().italic(), row == 5);
    }
    QCOMPARE(window.tbMapping->item(1, kSheetHeaderColumn)->text(), QStringLiteral("Last name"));
    QCOMPARE(window.tbMapping->item(1, kSheetSamplesColumn)->text(),
             QStringLiteral("M\u00FCller | Garc\u00EDa | O'Neil"));
    // Positions holds 0 for the left-out column, matching the "(left out)" text of row 5.
    QCOMPARE(window.Positions(), (std::vector<int>{2, 4, 19, 20, 21, 0}));

    // The problems where they are in the sheet.
    QCOMPARE(ProblemPlaces(window), (QStringList{QStringLiteral("1:F:Warning"), QStringLiteral("3:C:Error"),
                                                 QStringLiteral("4:D:Error")}));
    // A problem carries the header of its column as the sheet has it.
    QCOMPARE(window.lvProblems->topLevelItem(1)->text(kSheetProblemHeaderColumn),
             QStringLiteral("Social security number"));
    // The explanation begins with the offending cell value in quotes.
    QVERIFY(window.lvProblems->topLevelItem(2)->text(kSheetExplanationColumn).startsWith(QStringLiteral("\"95O\"")));
    // Records count the data rows only, so the header row does not count: 3 records with 2 errors
    // and 1 warning, the warning being the unmatched Notes header.
    QCOMPARE(window.lCount->text(), QStringLiteral("3 records, 2 errors, 1 warning"));
    // The first problem is shown in full, and its column in the mapping.
    QVERIFY(window.lDetail->text().startsWith(QStringLiteral("Row 1, column F (\"Notes\"): ")));
    // Column F is row 5 of the mapping, so the first problem, on the Notes header, selects that
    // row.
    QCOMPARE(window.tbMapping->currentRow(), 5);

    // Nothing can be written, and the buttons say why.
    QVERIFY(!window.bSaveExtract->isEnabled());
    QVERIFY(!window.bConvert->isEnabled());
    QVERIFY(!window.bSaveExtract->toolTip().isEmpty());
    // Cell errors do not keep the mapping from being saved; a bad mapping does, as
    // changedFieldIsCheckedAgain shows.
    QVERIFY(window.bSaveMapping->isEnabled());
    // Problems go to the list and the buttons' tooltips; no box is raised for them.
    QVERIFY(FScene->dialogs->Messages.empty());
    // Only the sheet itself is in the folder, so nothing was written beside it.
    QCOMPARE(QDir(FScene->dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("w2.csv")});
}

void SheetWindowTest::convertGivesTheImportFileOfTheExtractRoad_data()
{
    // The extract is verified in the conventions it was written in, whatever
    // the clerk's regional settings.
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C") << QByteArray("C");
    // The German locale writes decimals with a comma, unlike the extract.
    QTest::newRow("German") << QByteArray("de_DE.UTF-8");
}

void SheetWindowTest::convertGivesTheImportFileOfTheExtractRoad()
{
    QFETCH(QByteArray, locale);
    // Set before the window reads the sheet; cleanup puts "C" back for the next test.
    qputenv("LC_ALL", locale);
    const QString sheet = CopyFixture(QStringLiteral("W-2_en.xlsx"));
    // Hand-written extract of the same records, whose import is the reference for the window's.
    const QString handWritten = CopyFixture(QStringLiteral("W-2_EXTRACT.txt"));
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    QCOMPARE(window.SelectedFormIndex(), W2());
    QCOMPARE(window.lCount->text(), QStringLiteral("3 records, 0 errors, 0 warnings"));
    QVERIFY(window.bConvert->isEnabled());

    // The click runs the whole conversion; the fake dialogs record each box instead of showing it.
    QTest::mouseClick(window.bConvert, Qt::LeftButton);

    // The instructions box of the extract road, and nothing before it.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    QCOMPARE(FScene->dialogs->Messages[0].caption, kInstructionsBox);
    QCOMPARE(FScene->dialogs->Messages[0].icon, QMessageBox::NoIcon);
    // The extract takes the sheet's base name with ".txt".
    QVERIFY(FScene->dialogs->Messages[0].text.startsWith(QStringLiteral("Data Extract \"W-2_en.txt\" has been saved as")));

    const QString extract = FScene->dir->filePath(QStringLiteral("W-2_en.txt"));
    // Import file name expected beside the sheet for this extract.
    const std::optional<QByteArray> import = FileBytes(FScene->dir->filePath(QStringLiteral("2021DM_W-2_en.txt")));
    QVERIFY(FileBytes(extract).has_value());
    QVERIFY(import.has_value());
    // Same bytes as the extract road gives for the hand-written extract, in either locale.
    QCOMPARE(import, ImportOfExtract(handWritten));
    // The conversion records the sheet's folder, with a trailing slash, in the registry store,
    // whose file lives in this test's config home.
    QCOMPARE(ReadUserRegistryString(kImportKeyPath, kTextDirectoryValue),
             std::optional<std::string>(Bytes(FScene->dir->path() + QLatin1Char('/'))));
}

void SheetWindowTest::convertAsksBeforeReplacingAnExtract_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    // Yes lets the earlier extract be replaced; No keeps it and stops the conversion.
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void SheetWindowTest::convertAsksBeforeReplacingAnExtract()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    const QString sheet = CopyFixture(QStringLiteral("W-2_en.xlsx"));
    // An extract already in the place where the conversion would write one.
    const QByteArray earlier = "FORM W-2\r\nan extract of another day\r\n";
    const QString extract = Write(QStringLiteral("W-2_en.txt"), earlier);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    // Set before the click, so the question box is answered with it.
    FScene->dialogs->MessageAnswer = static_cast<QMessageBox::StandardButton>(answer);
    QTest::mouseClick(window.bConvert, Qt::LeftButton);

    QVERIFY(!FScene->dialogs->Messages.empty());
    QCOMPARE(FScene->dialogs->Messages[0].caption, kCaption);
    QCOMPARE(FScene->dialogs->Messages[0].icon, QMessageBox::Question);
    // The question names the full path of the extract it would replace.
    QVERIFY(FScene->dialogs->Messages[0].text.contains(extract));
    // After Yes the instructions box follows as a second message; after No the question is the
    // only one.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t(replaced ? 2 : 1));
    // The file differs from the earlier extract exactly when it was replaced.
    QCOMPARE(FileBytes(extract) != std::optional<QByteArray>(earlier), replaced);
    // The import file is written only when the conversion goes on.
    QCOMPARE(QFile::exists(FScene->dir->filePath(QStringLiteral("2021DM_W-2_en.txt"))), replaced);
}

void SheetWindowTest::nothingReplacesTheSheet_data()
{
    QTest::addColumn<QString>("button");
    // Each row names a button by its object name, found with findChild.
    QTest::newRow("Convert") << QStringLiteral("bConvert");
    QTest::newRow("Save Extract") << QStringLiteral("bSaveExtract");
    QTest::newRow("Save Mapping") << QStringLiteral("bSaveMapping");
}

void SheetWindowTest::nothingReplacesTheSheet()
{
    QFETCH(QString, button);
    // A sheet saved as text: its extract would have its very name, and the
    // clerk may pick it in a save dialog.
    const QString sheet = Write(QStringLiteral("w2.txt"), kPaySheet);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    // Any save dialog is answered with the sheet's own path.
    FScene->dialogs->SaveAnswer = sheet;
    auto* pressed = window.findChild<QPushButton*>(button);
    // The pay sheet's one warning leaves all three buttons enabled, so the refusal comes from the
    // target path.
    QVERIFY(pressed != nullptr && pressed->isEnabled());
    QTest::mouseClick(pressed, Qt::LeftButton);

    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    QCOMPARE(FScene->dialogs->Messages[0].caption, kErrorCaption);
    // Refused with a critical box under the application title, not with the window's own caption.
    QCOMPARE(FScene->dialogs->Messages[0].icon, QMessageBox::Critical);
    QVERIFY(FScene->dialogs->Messages[0].text.contains(QStringLiteral("would replace the sheet")));
    // The sheet keeps its bytes, and no other file appears.
    QCOMPARE(FileBytes(sheet), std::optional<QByteArray>(kPaySheet));
    QCOMPARE(QDir(FScene->dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("w2.txt")});
}

void SheetWindowTest::longListsAreCutButCountEveryProblem()
{
    QByteArray sheet = "Social security number,Wages\r\n";
    // One error row per listed problem plus two more: with N listed, N + 2 rows give N + 2 errors,
    // of which only N are listed.
    const int rows = static_cast<int>(TfmSheet::kListedProblems) + 2;
    for (int i = 0; i < rows; ++i)
        sheet += "012-34-5678,12O.00\r\n";
    TfmSheet window;
    window.OpenSheet(Bytes(Write(QStringLiteral("many.csv"), sheet)));
    QCOMPARE(window.lvProblems->topLevelItemCount(), static_cast<int>(TfmSheet::kListedProblems));
    // Both %1 receive the same number, since each row has exactly one error and records equal
    // errors.
    QCOMPARE(window.lCount->text(), QStringLiteral("%1 records, %1 errors, 0 warnings: the first %2 are listed")
                                        .arg(rows)
                                        .arg(TfmSheet::kListedProblems));
    QVERIFY(!window.bConvert->isEnabled());
}

void SheetWindowTest::changedFieldIsCheckedAgain()
{
    const QString sheet = Write(QStringLiteral("pay.csv"), kPaySheet);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    QCOMPARE(window.SelectedFormIndex(), W2());
    // The "Pay" header matches no label, so column B starts left out, with position 0.
    QCOMPARE(window.Positions(), (std::vector<int>{19, 0, 21}));
    // An unmatched header is a warning on row 1, the header row.
    QCOMPARE(ProblemPlaces(window), QStringList{QStringLiteral("1:B:Warning")});

    // "Pay" is the wages.
    FieldBox(window, 1)->setCurrentIndex(20);
    QCOMPARE(window.Positions(), (std::vector<int>{19, 20, 21}));
    // All three columns are now mapped, so the request has three entries.
    QCOMPARE(window.Request().mapping.entries.size(), std::size_t{3});
    QVERIFY(ProblemPlaces(window).isEmpty());
    QCOMPARE(window.lCount->text(), QStringLiteral("1 record, 0 errors, 0 warnings"));
    // Once mapped, the column loses its left-out italics.
    QVERIFY(!window.tbMapping->item(1, kSheetHeaderColumn)->font().italic());

    // Two columns for one field is the sheet's fault, shown as such.
    FieldBox(window, 0)->setCurrentIndex(20);
    // Mapping A to wages as well puts the error on B, the second column for one field, in the
    // header row.
    QCOMPARE(ProblemPlaces(window), QStringList{QStringLiteral("1:B:Error")});
    QVERIFY(!window.bSaveExtract->isEnabled());
    // Unlike cell errors, a field taken twice also keeps the mapping from being saved.
    QVERIFY(!window.bSaveMapping->isEnabled());
    // Back to the social security number, position 19, which clears the error.
    FieldBox(window, 0)->setCurrentIndex(19);

    // Saved where the clerk says, the extract holds the wages.
    const QString saved = FScene->dir->filePath(QStringLiteral("saved extract.txt"));
    // The save dialog answers with another name than the one it offers.
    FScene->dialogs->SaveAnswer = saved;
    QVERIFY(window.bSaveExtract->isEnabled());
    QTest::mouseClick(window.bSaveExtract, Qt::LeftButton);
    QCOMPARE(FScene->dialogs->Saves.size(), std::size_t{1});
    // The dialog offers the sheet's name with ".txt", in the sheet's folder.
    QCOMPARE(FScene->dialogs->Saves[0].fileName, FScene->dir->filePath(QStringLiteral("pay.txt")));
    const std::optional<QByteArray> extract = FileBytes(saved);
    QVERIFY(extract.has_value());
    QVERIFY(extract->startsWith("FORM W-2\r\n"));
    // The wages stand alone on a CRLF-ended line, written with two decimals.
    QVERIFY(extract->contains("\r\n52000.50\r\n"));
    QVERIFY(FScene->dialogs->Messages.empty());
}

void SheetWindowTest::savedMappingIsOfferedAgain_data()
{
    QTest::addColumn<QByteArray>("reopened"); // the sheet as it is opened again
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<std::vector<int>>("positions");
    // Yes takes the saved mapping, so Pay stays wages at 20.
    QTest::newRow("same header row, used") << kPaySheet << int(QMessageBox::Yes) << true
                                           << std::vector<int>{19, 20, 21};
    // Declining leaves the guess, with Pay left out at 0.
    QTest::newRow("same header row, declined") << kPaySheet << int(QMessageBox::No) << true
                                               << std::vector<int>{19, 0, 21};
    // More data rows under the same header row still get the offer.
    QTest::newRow("other rows below") << QByteArray(kPaySheet).append("111-22-3333,10.00,1.00\r\n")
                                      << int(QMessageBox::Yes) << true << std::vector<int>{19, 20, 21};
    // A different header row gets no offer, and the new Notes column is left out as well.
    QTest::newRow("another header row")
        << QByteArray("Social security number,Pay,Federal withheld,Notes\r\n012-34-5678,1.00,0,\r\n")
        << int(QMessageBox::Yes) << false << std::vector<int>{19, 0, 21, 0};
}

void SheetWindowTest::savedMappingIsOfferedAgain()
{
    QFETCH(QByteArray, reopened);
    QFETCH(int, answer);
    QFETCH(bool, offered);
    QFETCH(std::vector<int>, positions);
    const QString sheet = Write(QStringLiteral("pay.csv"), kPaySheet);
    const QString mapping = FScene->dir->filePath(QStringLiteral("pay.mapping.json"));
    {
        TfmSheet window;
        window.OpenSheet(Bytes(sheet));
        FieldBox(window, 1)->setCurrentIndex(20);
        FScene->dialogs->SaveAnswer = mapping;
        QTest::mouseClick(window.bSaveMapping, Qt::LeftButton);
        QCOMPARE(FScene->dialogs->Saves.size(), std::size_t{1});
        // The dialog offers the sheet's base name with ".mapping.json", the path the answer gives
        // here.
        QCOMPARE(FScene->dialogs->Saves[0].fileName, mapping);
    }
    // The file ovdm reads.
    MappingRequest read;
    // Read back with the mapping file reader, independently of the window.
    ReadMappingFile(Bytes(mapping), read);
    QCOMPARE(read.form, std::string("W-2"));
    QCOMPARE(read.entries.size(), std::size_t{3});
    // An entry names the sheet column by its header text and the field by its position.
    QCOMPARE(read.entries[1].column, std::string("Pay"));
    QCOMPARE(read.entries[1].position, 20);

    Write(QStringLiteral("pay.csv"), reopened);
    // Only messages of the reopened window count for the checks below.
    FScene->dialogs->Messages.clear();
    FScene->dialogs->MessageAnswer = static_cast<QMessageBox::StandardButton>(answer);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t(offered ? 1 : 0));
    if (offered) {
        QCOMPARE(FScene->dialogs->Messages[0].caption, kCaption);
        // The offer is a yes-or-no question naming the mapping file.
        QCOMPARE(FScene->dialogs->Messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
        QVERIFY(FScene->dialogs->Messages[0].text.contains(mapping));
    }
    // Whether or not it was offered, the form stays the guessed W-2.
    QCOMPARE(window.Positions(), positions);
    QCOMPARE(window.SelectedFormIndex(), W2());
}

void SheetWindowTest::tiedFormsComeFirstAndOneMustBeChosen()
{
    const QString sheet = Write(QStringLiteral("interest.csv"), kTiedSheet);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    const int interest = FindOfferedForm("1099-INT");
    const int discount = FindOfferedForm("1099-OID");
    // The tied forms lead the choice, 1099-INT before 1099-OID.
    QCOMPARE(window.FormIndexOf(0), interest);
    QCOMPARE(window.FormIndexOf(1), discount);
    QCOMPARE(window.coForm->count(), kOfferedFormCount);
    // No form is taken for the clerk: the tie is the problem shown.
    QCOMPARE(window.SelectedFormIndex(), -1);
    // The tie is an error of row 1 without a column, naming both forms.
    QCOMPARE(ProblemPlaces(window), QStringList{QStringLiteral("1::Error")});
    QVERIFY(window.lvProblems->topLevelItem(0)->text(kSheetExplanationColumn).contains(QStringLiteral("1099-INT, 1099-OID")));
    QVERIFY(!window.bConvert->isEnabled());
    // With no form chosen, the mapping cannot be saved either.
    QVERIFY(!window.bSaveMapping->isEnabled());

    // Entry 1 of the choice is 1099-OID, as FormIndexOf(1) showed.
    window.coForm->setCurrentIndex(1);
    QCOMPARE(window.SelectedFormIndex(), discount);
    QCOMPARE(window.Request().mapping.form, std::string("1099-OID"));
    // Choosing a form resolves the tie, and the records are checked under it.
    QCOMPARE(window.lCount->text(), QStringLiteral("1 record, 0 errors, 0 warnings"));
    QVERIFY(window.bConvert->isEnabled());
    // The part after the two spaces is the label, here the 1099-OID field matching the first
    // header.
    QCOMPARE(FieldText(window, 0).section(QStringLiteral("  "), 1), QStringLiteral("Bond premium"));
}

void SheetWindowTest::unreadableSheetSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty name: nothing written
    QTest::addColumn<QString>("explanation");
    QTest::newRow("missing") << QString() << QByteArray() << QStringLiteral("there is no sheet");
    // An empty explanation is contained in any text, so for a broken zip only the kind of problem
    // is checked.
    QTest::newRow("not a zip") << QStringLiteral("broken.xlsx") << QByteArray("no zip at all")
                               << QString();
    QTest::newRow("empty") << QStringLiteral("empty.csv") << QByteArray("\r\n\r\n")
                           << QStringLiteral("no row that is not blank");
    QTest::newRow("no label matches") << QStringLiteral("other.csv") << QByteArray("Foo,Bar\r\n1,2\r\n")
                                      << QStringLiteral("no header matches a field label of any form");
}

void SheetWindowTest::unreadableSheetSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, explanation);
    // For the missing row the path names a file that is never written.
    const QString sheet = name.isEmpty() ? FScene->dir->filePath(QStringLiteral("missing.csv")) : Write(name, bytes);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    // Whatever failed, exactly one problem is listed, and it is an error.
    QCOMPARE(window.lvProblems->topLevelItemCount(), 1);
    QCOMPARE(window.lvProblems->topLevelItem(0)->text(kSheetKindColumn), QStringLiteral("Error"));
    QVERIFY(window.lvProblems->topLevelItem(0)->text(kSheetExplanationColumn).contains(explanation));
    QVERIFY(!window.bConvert->isEnabled());
    QVERIFY(!window.bSaveExtract->isEnabled());
    // An unreadable sheet is reported in the list, never in a box.
    QVERIFY(FScene->dialogs->Messages.empty());
}

void SheetWindowTest::windowFitsTheScreen()
{
    const QString sheet = Write(QStringLiteral("w2.csv"), kBadW2);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    window.show();
    // Waits until the window is exposed, so its geometry includes the frame the window system
    // adds.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect room = window.screen()->availableGeometry();
    // The frame, decorations included, must fit the screen's available area.
    QVERIFY(window.frameGeometry().width() <= room.width());
    QVERIFY(window.frameGeometry().height() <= room.height());
}

void SheetWindowTest::sheetOrExtractByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sheet");
    // The file's content decides, not its name: a first line that starts with a FORM line marks an
    // extract, in any case of letters.
    QTest::newRow("an extract") << QStringLiteral("nec.txt") << QByteArray("FORM 1099-NEC\r\nKEY 028\r\n") << false;
    QTest::newRow("an extract in small letters") << QStringLiteral("nec.txt") << QByteArray("form 1099-nec\r\n")
                                                 << false;
    QTest::newRow("an extract named .csv") << QStringLiteral("nec.csv") << QByteArray("FORM W-2\r\n") << false;
    QTest::newRow("a CSV") << QStringLiteral("w2.csv") << kBadW2 << true;
    QTest::newRow("a CSV named .txt") << QStringLiteral("w2.txt") << kBadW2 << true;
    // "Form" followed by a comma is a header, not a form line.
    QTest::newRow("a header beginning with Form") << QStringLiteral("f.csv") << QByteArray("Form,Wages\r\n") << true;
    // An empty file counts as a sheet.
    QTest::newRow("an empty file") << QStringLiteral("empty.txt") << QByteArray() << true;
    QTest::newRow("a zip named .txt") << QStringLiteral("zip.txt") << QByteArray("PK\x03\x04 and more", 13) << true;
    // An .xlsx name counts as a sheet whatever the file holds.
    QTest::newRow("an XLSX named so") << QStringLiteral("book.xlsx") << QByteArray("FORM W-2\r\n") << true;
    // A file that does not exist is not a sheet.
    QTest::newRow("no file") << QString() << QByteArray() << false;
}

void SheetWindowTest::sheetOrExtractByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sheet);
    const QString path = name.isEmpty() ? FScene->dir->filePath(QStringLiteral("none.csv")) : Write(name, bytes);
    QCOMPARE(IsSheetFile(Bytes(path)), sheet);
    // Holds in every row, since the folder itself is always there.
    QVERIFY(!IsSheetFile(Bytes(FScene->dir->path()))); // a folder is neither
}

void SheetWindowTest::droppedSheetOpensTheWindowAndConvertsNothing()
{
    // Creates the main window Form1; cleanup's DestroyForms removes it after the test.
    CreateForms();
    Form1->show();
    // Lets the shown window process what it queued before the drag arrives.
    QCoreApplication::sendPostedEvents();
    const QString sheet = CopyFixture(QStringLiteral("W-2_en.xlsx"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sheet)});
    const QPoint where(300, 200);
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &enter);
    // The main window must accept the drag before it will take the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &drop);
    QVERIFY(drop.isAccepted());

    // The window comes up modal over the main window with the sheet open.
    QString shownSheet;
    int form = -1;
    bool convertEnabled = false;
    bool seen = false;
    // The callback gets the modal widget; any modal that is not a sheet window is closed so it
    // cannot hold the test.
    test::WhenModalShown([&](QWidget* modal) {
        auto* window = qobject_cast<TfmSheet*>(modal);
        if (window == nullptr) {
            modal->close();
            return;
        }
        seen = true;
        // SheetFile holds the path in local encoding, decoded back for the comparison.
        shownSheet = QFile::decodeName(QByteArray::fromStdString(window->SheetFile()));
        form = window->SelectedFormIndex();
        convertEnabled = window->bConvert->isEnabled();
        // Closing ends the modal window, so control comes back to the test.
        window->close();
    });
    // Flushes what the drop queued, including the modal window the callback watches for.
    QCoreApplication::sendPostedEvents();
    QVERIFY(seen);
    QCOMPARE(shownSheet, sheet);
    QCOMPARE(form, W2());
    QVERIFY(convertEnabled);
    // Nothing was asked, converted or written.
    QVERIFY(FScene->dialogs->Messages.empty());
    // No extract was set on the main window, so nothing was converted.
    QVERIFY(Form1->ExtractFile.empty());
    QCOMPARE(QDir(FScene->dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("W-2_en.xlsx")});
}

#else

// Built without the sheet readers: there is no spreadsheet window.
class SheetWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Skips at run time, so a build without sheet support still has a test to run.
    void withoutSheetReaders() { QSKIP("built without OV_WITH_SHEETS"); }
};

#endif

// Creates the application object and runs every private slot of SheetWindowTest as a test.
QTEST_MAIN(SheetWindowTest)
// The sheet's records as the import file would get them, before anything is
// written: the bad SSN and amount are marked red where they stand.
void SheetWindowTest::recordsShowTheBadCellsMarked()
{
    const QString sheet = Write(QStringLiteral("w2.csv"), kBadW2);
    TfmSheet window;
    window.OpenSheet(Bytes(sheet));
    // The records button is enabled even though the sheet has errors.
    QVERIFY(window.bRecords->isEnabled());

    bool seen = false;
    // The records window is modal, and mouseClick returns only once it has closed; the timer does
    // the checks from inside its loop.
    QTimer watcher;
    watcher.setInterval(10);
    // The window comes up once the extract is indexed.
    connect(&watcher, &QTimer::timeout, [&] {
        auto* records = qobject_cast<TfmRecords*>(QApplication::activeModalWidget());
        // The window is looked for until it is up, and checked once.
        if (records == nullptr || seen)
            return;
        seen = true;
        // Closed before the checks: a failing QCOMPARE returns from the lambda, which would
        // otherwise leave the modal window open.
        records->close();
        // The window names the sheet it shows.
        QVERIFY(records->lExtract->text().contains(QStringLiteral("w2.csv")));
        const TRecordsModel* model = records->Model;
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 5); // the five supplied fields; Notes is left out
        // Record 1 is clean; record 2's SSN (the 3rd supplied field) and
        // record 3's wages (the 4th) are errors.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("M\u00FCller"));
        // Each record by the sheet row it came from.
        QCOMPARE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2"));
        // Row 3 of the model is sheet row 4, the header being row 1.
        QCOMPARE(model->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("4"));
        // A clean cell has no background at all, an invalid value.
        QVERIFY(!model->index(0, 2).data(Qt::BackgroundRole).isValid());
        // Column 2 is the social security number, marked in record 2.
        QCOMPARE(model->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), TRecordsModel::ErrorColor());
        // Column 3 holds the wages, marked in record 3.
        QCOMPARE(model->index(2, 3).data(Qt::BackgroundRole).value<QColor>(), TRecordsModel::ErrorColor());
    });
    watcher.start();
    QTest::mouseClick(window.bRecords, Qt::LeftButton);
    // Stopped after the click returns, once the modal window has closed.
    watcher.stop();
    // Fails if the records window never came up.
    QVERIFY(seen);
    QVERIFY(FScene->dialogs->Messages.empty());
    // Nothing was written to show them.
    QCOMPARE(QDir(FScene->dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("w2.csv")});
}

#include "sheet_window_test.moc"
