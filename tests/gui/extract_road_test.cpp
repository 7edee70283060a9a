// The main window's extract road: the command-line run, "&Verify an Extract"
// and a dropped file, each from the extract on disk to the import file, the
// registry file and the boxes the user sees, and every way a run can end.
#include "fake_dialogs.h"
#include "road_test_scene.h"
#include "gui_test_util.h"

#include "app/main_window.h"
#include "app/problems_window.h"
#include "extract/problems/extract_messages.h"
#include "platform/registry_store.h"
#include "schema/schema.h"
#include "ui/error_handler.h"
#include "ui/qt_text.h"
#include "ui/read_progress.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace ov;

namespace {

// The tests compare captions exactly, including the trailing blank of kErrorCaption.
const QString kErrorCaption = QStringLiteral("Orvane Data Merge Module ");
// The main caption carries the year 2021, the same year the summary reports and the import file
// names begin with.
const QString kMainCaption = QStringLiteral("Orvane Data Merge Module [ 2021 ]");
const QString kSummaryBox = QStringLiteral("Successful Verification");
const QString kInstructionsBox = QStringLiteral("Data Extract Import Instructions");

// 1099-NEC with fields 1, 8 and 17 supplied, two records.
const QByteArray kNec = "FORM 1099-NEC\r\n"
                        "KEY 0281000000100000000100000000000\r\n"
                        "{BEGIN DATA}\r\n"
                        "PAYEE ONE\r\n"
                        "7\r\n"
                        "$950.50\r\n"
                        "PAYEE TWO\r\n"
                        "\r\n"
                        "+75\r\n"
                        "{END DATA}\r\n";
// One line per record with one column per field, 28 in all: the quoted name, the delivery point
// "7" as "07", N/A in the eleventh column, the amount without its "$", 0.00 in several unsupplied
// columns; record 2's empty delivery point stays empty and "+75" imports as 75.
const QByteArray kNecImport =
    "\"PAYEE ONE\",,,,,,,07,,,N/A,,,,,,950.50,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n"
    "\"PAYEE TWO\",,,,,,,,,,N/A,,,,,,75,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n";
// Zero-based rows of positions 1, 8 and 17, the rows ticked once the KEY has been read.
const QList<int> kNecTicks = {0, 7, 16};
// Row 10 is position 11, whose N/A the import lines carry in their eleventh column.
constexpr int kNecTinTypeRow = 10;

// 1098-E with fields 1, 12 and 15 supplied, one record.
const QByteArray kStudentLoan = "FORM 1098-E\r\n"
                                "KEY 0191000000000010010000\r\n"
                                "{BEGIN DATA}\r\n"
                                "STUDENT ONE\r\n"
                                "12-3456789\r\n"
                                "1234.56\r\n"
                                "{END DATA}\r\n";
// kNec with the first payee's amount and the second's not amounts: the run
// stops at the first, the report finds both.
const QByteArray kNecTwoBadValues = "FORM 1099-NEC\r\n"
                                    "KEY 0281000000100000000100000000000\r\n"
                                    "{BEGIN DATA}\r\n"
                                    "PAYEE ONE\r\n"
                                    "7\r\n"
                                    "ABC\r\n"
                                    "PAYEE TWO\r\n"
                                    "\r\n"
                                    "7.5.0\r\n"
                                    "{END DATA}\r\n";
// kNec whose second amount loses its minus sign on import: it passes with a
// warning on line 9.
const QByteArray kNecWithWarning = QByteArray(kNec).replace("+75\r\n", "-75.25\r\n");
// The only difference from kNecImport is record 2's amount: "-75.25" imports as 75.25.
const QByteArray kNecWithWarningImport =
    "\"PAYEE ONE\",,,,,,,07,,,N/A,,,,,,950.50,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n"
    "\"PAYEE TWO\",,,,,,,,,,N/A,,,,,,75.25,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n";

// One line of 19 columns: EIN in column 11, "12-3456789" written as 123456789 in column 12, and
// the amount in column 15.
const QByteArray kStudentLoanImport = "\"STUDENT ONE\",,,,,,,,,,EIN,123456789,,,1234.56,,,,\r\n";

// text is taken by value, so the constant passed in keeps its bytes.
QByteArray Replaced(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    return text.replace(from, to);
}

// The boxes join their lines with CR LF; a text without one gives a single line.
QStringList Lines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

// The destination rows that are ticked, in row order.
QList<int> TickedRows()
{
    QList<int> rows;
    for (int i = 0; i < Form1->FieldCount(); ++i)
        if (Form1->FieldTicked(i))
            rows << i;
    return rows;
}

// -1 when no row is current.
int CurrentRow()
{
    return Form1->lvDestination->indexOfTopLevelItem(Form1->lvDestination->currentItem());
}

QString HintOf(char typeCode)
{
    return ui::ToQString(TypeHint(typeCode));
}

// nullopt when the file cannot be opened, so a missing import file is told apart from an empty
// one.
std::optional<QByteArray> FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The folder the latest written run left in the registry, or nothing when no run wrote it.
std::optional<std::string> RegistryFolder()
{
    return ReadUserRegistryString(kImportKeyPath, kTextDirectoryValue);
}

// The bytes the file system knows `path` by, as the window keeps them.
QString AsKept(const QString& path)
{
    // The path's bytes in the file system's encoding, read back as the window's own text, for
    // comparison with ExtractFile.
    return ui::ToQString(QFile::encodeName(path).toStdString());
}

// Lets the queued work of the window (the command-line run, a dropped file)
// take place.
void RunQueuedWork()
{
    // Posted events are delivered at once, without waiting for an event loop to run.
    QCoreApplication::sendPostedEvents();
}

// Starts the program as its entry does, with `arguments` behind its name, and
// lets the command-line run take place.
void StartProgram(const std::vector<std::string>& arguments = {})
{
    CreateForms();
    // The arguments are in place before show, and the queued work runs only after it.
    Form1->CommandLineArguments = arguments;
    Form1->show();
    RunQueuedWork();
}

// Drags `data` onto the main window and drops it there; true when the window
// took the drop.
bool DropOnWindow(const QMimeData& data)
{
    // The drop is sent only when the drag enter was accepted, as with a real drag.
    const QPoint where(300, 200);
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &drop);
    // A dropped file's run is queued, so it runs here before the result is read.
    RunQueuedWork();
    return drop.isAccepted();
}

} // namespace

class ExtractRoadTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test.
    void initTestCase() { test::StartRoadTests(); }
    void init()
    {
        // Each test gets a new scene with its own temporary folder and fake dialogs.
        FScene = std::make_unique<test::RoadTestScene>();
        QVERIFY(FScene->dir->isValid());
    }
    void cleanup()
    {
        // The forms StartProgram created are destroyed before the scene, so the next test starts
        // with none.
        DestroyForms();
        FScene.reset();
    }

    void commandLineRunWritesImportFileAndEnds();
    void commandLineRunWithoutArgumentDoesNothing_data();
    void commandLineRunWithoutArgumentDoesNothing();
    void commandLineRunOfMissingFileShowsUsage_data();
    void commandLineRunOfMissingFileShowsUsage();
    void failedCommandLineRunLeavesWindowOpen_data();
    void failedCommandLineRunLeavesWindowOpen();
    void outputFailureEndsRunWithPlatformMessage_data();
    void outputFailureEndsRunWithPlatformMessage();
    void buttonRunAsksBeforeWriting_data();
    void buttonRunAsksBeforeWriting();
    void cancelledOpenDialogChangesNothing();
    void buttonRunOfUnopenableFileEmptiesLines_data();
    void buttonRunOfUnopenableFileEmptiesLines();
    void failedButtonRunKeepsWhatItGotTo_data();
    void failedButtonRunKeepsWhatItGotTo();
    void twoButtonRunsInARow();
    void badValueSelectsItsRowAndKeepsEarlierRecords();
    void waitCursorIsGoneWhenBoxShows_data();
    void waitCursorIsGoneWhenBoxShows();
    void markupInMessageIsShownAsPlainText();
    void fileNameBeyondLatin1Opens();
    void fileNameBeyondAsciiShownInEveryBox_data();
    void fileNameBeyondAsciiShownInEveryBox();
    void quotedValueShownInItsOwnCharacterSet_data();
    void quotedValueShownInItsOwnCharacterSet();
    void exitStatusFollowsTheCommandLineExtract_data();
    void exitStatusFollowsTheCommandLineExtract();
    void droppedFileStartsButtonRun();
    void dropOfOtherThanOneFileIsRefused_data();
    void dropOfOtherThanOneFileIsRefused();
    void problemsButtonFollowsTheLatestRun_data();
    void problemsButtonFollowsTheLatestRun();
    void failedRunListsEveryProblem();
    void runWithWarningsSaysSoInItsSummary();
    void commandLineRunWithWarningsStillEnds();
    void longReadingShowsProgressAndCanBeCancelled_data();
    void longReadingShowsProgressAndCanBeCancelled();

private:
    // Writes `bytes` as the extract `name` (in the temporary folder unless
    // `name` is absolute) and returns its path.
    QString WriteExtract(const QString& name, const QByteArray& bytes)
    {
        // Relative names land in the scene's folder; missing parent folders, such as "data dir",
        // are created first.
        const QString path = QDir::isAbsolutePath(name) ? name : FScene->dir->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A write that fails or comes up short ends the whole test program.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static QString ImportPathOf(const QString& extract)
    {
        const QFileInfo info(extract);
        // ".../data dir/nec.txt" gives ".../data dir/2021DM_nec.txt": same folder, prefixed name.
        return info.absolutePath() + QStringLiteral("/2021DM_") + info.fileName();
    }

    // Runs "&Verify an Extract" on `extract`, answering the summary with `answer`.
    void ButtonRun(const QString& extract, QMessageBox::StandardButton answer)
    {
        // The fake open dialog answers with extract, an empty path standing for Cancel; the fake
        // message boxes answer with answer.
        FScene->dialogs->OpenAnswer = extract;
        FScene->dialogs->MessageAnswer = answer;
        QTest::mouseClick(Form1->bVerify, Qt::LeftButton);
    }

    std::unique_ptr<test::RoadTestScene> FScene;
};

void ExtractRoadTest::commandLineRunWritesImportFileAndEnds()
{
    // A folder with a blank in its name, so the path must come through as one argument.
    const QString extract = WriteExtract(QStringLiteral("data dir/nec.txt"), kNec);
    // The argument comes with blanks around it, which are not part of the path.
    StartProgram({" " + QFile::encodeName(extract).toStdString() + "\t "});

    // A command-line run asks nothing: its only box is the instructions, with no beep.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const test::MessageCall& box = FScene->dialogs->Messages[0];
    QCOMPARE(box.caption, kInstructionsBox);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const QStringList lines = Lines(box.text);
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines[0], QStringLiteral("Data Extract \"nec.txt\" has been saved as"));
    QCOMPARE(lines[2], QStringLiteral("FILE:  2021DM_nec.txt"));
    QCOMPARE(lines[3], QStringLiteral("FOLDER:  ") + FScene->dir->filePath(QStringLiteral("data dir/")));
    QCOMPARE(lines[12], QStringLiteral("- Select Form \"1099-NEC\" from the \"Forms\" menu."));
    QCOMPARE(FScene->dialogs->Beeps, 0);

    // The import file holds both records, and the registry holds the extract's folder in the file
    // system's encoding, trailing '/' included.
    QCOMPARE(FileBytes(ImportPathOf(extract)), std::optional<QByteArray>(kNecImport));
    QCOMPARE(RegistryFolder(),
             std::optional<std::string>(QFile::encodeName(FScene->dir->filePath(QStringLiteral("data dir/"))).toStdString()));

    // The run ends the program, with a success for its caller.
    QVERIFY(!Form1->isVisible());
    // The run succeeded, so the caller is not told of a failure.
    QVERIFY(!Form1->CommandLineRunFailed());

    // What the run leaves in the window's state.
    QCOMPARE(ui::ToQString(Form1->ExtractFile), AsKept(extract));
    // Only the FORM and KEY lines are kept, not the data block.
    QCOMPARE(Form1->ExtractLines->size(), std::size_t{2});
    QCOMPARE((*Form1->ExtractLines)[0], std::string("FORM 1099-NEC"));
    QCOMPARE((*Form1->ExtractLines)[1], std::string("KEY 0281000000100000000100000000000"));
    QCOMPARE(Form1->FormName, std::string("1099-NEC"));
    QCOMPARE(Form1->KeyFlags, std::string("1000000100000000100000000000"));
    // Both records were imported; TinTypeIndex is the row that holds N/A among the 28 record
    // values.
    QCOMPARE(Form1->ImportLineCount, std::uint64_t{2});
    QCOMPARE(Form1->TinTypeIndex, kNecTinTypeRow);
    QCOMPARE(Form1->RecordValues->size(), std::size_t{28});
    QCOMPARE((*Form1->RecordValues)[kNecTinTypeRow], std::string("N/A"));
    QCOMPARE((*Form1->RecordValues)[16], std::string("0.00"));
    QCOMPARE(TickedRows(), kNecTicks);
}

void ExtractRoadTest::commandLineRunWithoutArgumentDoesNothing_data()
{
    // Four ways to start with no usable argument: none, an empty one, blanks only, and a tab with
    // a line end.
    QTest::addColumn<bool>("withArgument");
    QTest::addColumn<QByteArray>("argument");
    QTest::newRow("no argument") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray("");
    QTest::newRow("blanks") << true << QByteArray("   ");
    QTest::newRow("tab and line end") << true << QByteArray("\t\r\n");
}

void ExtractRoadTest::commandLineRunWithoutArgumentDoesNothing()
{
    QFETCH(bool, withArgument);
    QFETCH(QByteArray, argument);
    StartProgram(withArgument ? std::vector<std::string>{argument.toStdString()} : std::vector<std::string>{});
    // No box, no extract, no form and no failure: the window just opens for use.
    QVERIFY(FScene->dialogs->Messages.empty());
    QVERIFY(Form1->isVisible());
    QVERIFY(Form1->ExtractFile.empty());
    QCOMPARE(Form1->coForm->currentText(), QString());
    QCOMPARE(Form1->FieldCount(), 0);
    QVERIFY(!Form1->CommandLineRunFailed());
}

void ExtractRoadTest::commandLineRunOfMissingFileShowsUsage_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("nothing there") << QStringLiteral("missing.txt");
    QTest::newRow("a folder") << QStringLiteral("folder.txt");
}

void ExtractRoadTest::commandLineRunOfMissingFileShowsUsage()
{
    QFETCH(QString, name);
    // The folder is made in every row, so "a folder" finds folder.txt as a folder, not a file.
    QDir(FScene->dir->path()).mkdir(QStringLiteral("folder.txt"));
    const QString path = FScene->dir->filePath(name);
    // The blanks around the argument are dropped, so the box shows the bare path.
    StartProgram({"  " + QFile::encodeName(path).toStdString() + " "});

    // The box and nothing after it: no error box for the silent cancel.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const test::MessageCall& box = FScene->dialogs->Messages[0];
    QCOMPARE(box.caption, kMainCaption);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The usage names the program's own file name.
    const QStringList expected = {
        QStringLiteral("Failed to open data extract:"),
        QString(),
        path,
        QString(),
        QStringLiteral("Usage: ") + ui::ToQString(ui::ProgramFileName())
            + QStringLiteral(" \"File specification\""),
        QString(),
        QStringLiteral("\"File specification\" = fully qualified file name of your data extract!"),
    };
    QCOMPARE(Lines(box.text), expected);

    // The window opens for use; the caller learns that nothing was done.
    QVERIFY(Form1->isVisible());
    QCOMPARE(ui::ToQString(Form1->ExtractFile), path);
    QCOMPARE(Form1->FieldCount(), 0);
    // The caller learns of the failure; nothing reached the registry and the problems button stays
    // hidden.
    QVERIFY(Form1->CommandLineRunFailed());
    QVERIFY(!RegistryFolder());
    QVERIFY(Form1->bProblems->isHidden());
}

void ExtractRoadTest::failedCommandLineRunLeavesWindowOpen_data()
{
    QTest::addColumn<QByteArray>("extract");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("lastLine"); // "PATH" stands for the extract's path
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("ticked");

    // An unknown form: the message shows the title upper-cased, and no form or rows follow.
    QTest::newRow("form unknown")
        << Replaced(kNec, "1099-NEC", "1099-xyz") << QStringLiteral("FORM 1099-XYZ not found.")
        << QStringLiteral("EXTRACT = PATH.") << QString() << 0 << QList<int>();
    // The KEY counts 29 flags but carries 28: the form is set and its 28 rows shown, none ticked.
    QTest::newRow("key checksum")
        << Replaced(kNec, "KEY 028", "KEY 029") << QStringLiteral("KEY segment checksum error.")
        << QStringLiteral("EXTRACT = PATH.") << QStringLiteral("1099-NEC") << 28 << QList<int>();
    // A count of 27 with one flag taken away agrees with itself but not with the form's 28 fields.
    QTest::newRow("key of another form")
        << Replaced(kNec, "KEY 0281", "KEY 0271").replace("00000\r\n{BEGIN", "0000\r\n{BEGIN")
        << QStringLiteral("1099-NEC (2021) checksum error in KEY segment.")
        << QStringLiteral("EXTRACT = PATH.") << QStringLiteral("1099-NEC") << 28 << QList<int>();
    // Without its end marker the block fails after the KEY was read, so the ticks are in place.
    QTest::newRow("end marker missing")
        << Replaced(kNec, "{END DATA}\r\n", "") << QStringLiteral("{END DATA} not found.")
        << QStringLiteral("EXTRACT = PATH.") << QStringLiteral("1099-NEC") << 28 << kNecTicks;
    // With "+75" gone, five values remain for three fields per record.
    QTest::newRow("field allocation")
        << Replaced(kNec, "+75\r\n", "") << QStringLiteral("Field allocation error.")
        << QStringLiteral("EXTRACT = PATH.") << QStringLiteral("1099-NEC") << 28 << kNecTicks;
    // A bad value's box begins with the extract and ends with the value as written, its trailing
    // blank included.
    QTest::newRow("bad value")
        << Replaced(kNec, "\r\n+75\r\n", "\r\n7.5.0 \r\n") << QStringLiteral("EXTRACT = PATH")
        << QStringLiteral("Destination field \"Nonemployee compensation\" maps to an invalid "
                          "currency value \"7.5.0 \"")
        << QStringLiteral("1099-NEC") << 28 << kNecTicks;
}

void ExtractRoadTest::failedCommandLineRunLeavesWindowOpen()
{
    QFETCH(QByteArray, extract);
    QFETCH(QString, firstLine);
    QFETCH(QString, lastLine);
    QFETCH(QString, form);
    QFETCH(int, rows);
    QFETCH(QList<int>, ticked);
    const QString path = WriteExtract(QStringLiteral("nec.txt"), extract);
    StartProgram({QFile::encodeName(path).toStdString()});

    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const test::MessageCall& box = FScene->dialogs->Messages[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, QMessageBox::Critical);
    const QStringList lines = Lines(box.text);
    // PATH in the expected text becomes the real path.
    QCOMPARE(lines.front(), QString(firstLine).replace(QStringLiteral("PATH"), path));
    QCOMPARE(lines.back(), QString(lastLine).replace(QStringLiteral("PATH"), path));

    // The window stays with the form and the ticks as far as the run got.
    QVERIFY(Form1->isVisible());
    QVERIFY(Form1->CommandLineRunFailed());
    QCOMPARE(Form1->coForm->currentText(), form);
    QCOMPARE(Form1->FieldCount(), rows);
    QCOMPARE(TickedRows(), ticked);
    // Display is enabled exactly when some row is ticked.
    QCOMPARE(Form1->bDisplay->isEnabled(), !ticked.isEmpty());
    QCOMPARE(ui::ToQString(Form1->ExtractFile), path);
    QVERIFY(!QFile::exists(ImportPathOf(path)));
    QVERIFY(!RegistryFolder());

    // Then the button that lists the problems; the first error is the box's.
    QVERIFY(Form1->bProblems->isVisible());
    // The problem list holds at least the error the box showed.
    QVERIFY(Form1->Problems().Errors() >= 1);
    const auto& listed = Form1->Problems().Listed();
    const auto firstError = std::find_if(listed.begin(), listed.end(),
                                         [](const Problem& p) { return p.kind == ProblemKind::Error; });
    QVERIFY(firstError != listed.end());
    // The box's text is the display text of the first listed error, so box and list agree.
    QCOMPARE(ui::DisplayText(ErrorBoxText(firstError->message)), box.text);
}

void ExtractRoadTest::outputFailureEndsRunWithPlatformMessage_data()
{
    QTest::addColumn<bool>("registryBlocked"); // else the import file is
    QTest::newRow("import file cannot be created") << false;
    QTest::newRow("registry key cannot be created") << true;
}

void ExtractRoadTest::outputFailureEndsRunWithPlatformMessage()
{
    QFETCH(bool, registryBlocked);
    const QString extract = WriteExtract(QStringLiteral("nec.txt"), kNec);
    // Before the run, either a plain file takes the place of the folder the registry key is
    // expected to need, or a folder takes the import file's place.
    const QString importFile = ImportPathOf(extract);
    if (registryBlocked)
        WriteExtract(QStringLiteral("config/ORVANE"), "a file where the key's folder belongs");
    else
        QVERIFY(QDir().mkpath(importFile)); // a folder in the import file's place
    StartProgram({QFile::encodeName(extract).toStdString()});

    // The platform's message, and no instructions.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const test::MessageCall& box = FScene->dialogs->Messages[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, QMessageBox::Critical);
    if (registryBlocked) {
        // The key path in the message is written with backslashes.
        QCOMPARE(box.text, QStringLiteral("Failed to create key Import\\OV2021."));
        // The details say that the import file is there.
        QVERIFY2(box.details.contains(QStringLiteral("the import file \"") + importFile
                                      + QStringLiteral("\" is saved and stays in place")),
                 qPrintable(box.details));
        // The import file was written before the registry failed, and stays.
        QCOMPARE(FileBytes(importFile), std::optional<QByteArray>(kNecImport));
    } else {
        // The message starts with the import file's path, followed by the platform's reason.
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot create file \"") + importFile
                                     + QStringLiteral("\". ")),
                 qPrintable(box.text));
        // The import file failed first, so nothing reached the registry.
        QVERIFY(!RegistryFolder());
    }
    QVERIFY(Form1->isVisible());
    // Either failure keeps the window open and reports the run as failed.
    QVERIFY(Form1->CommandLineRunFailed());
}

void ExtractRoadTest::buttonRunAsksBeforeWriting_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void ExtractRoadTest::buttonRunAsksBeforeWriting()
{
    QFETCH(int, answer);
    const bool yes = answer == QMessageBox::Yes;
    StartProgram();
    const QString extract = WriteExtract(QStringLiteral("nec.txt"), kNec);
    ButtonRun(extract, QMessageBox::StandardButton(answer));

    // Yes gives the summary and then the instructions; No gives the summary only.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t(yes ? 2 : 1));
    const test::MessageCall& summary = FScene->dialogs->Messages[0];
    QCOMPARE(summary.caption, kSummaryBox);
    QCOMPARE(summary.icon, QMessageBox::Question);
    QCOMPARE(summary.buttons, QMessageBox::Yes | QMessageBox::No);
    // One beep comes before the summary is shown.
    QCOMPARE(summary.beepsBefore, 1);
    const QStringList expected = {
        QStringLiteral("EXTRACT: ") + extract,
        QString(),
        QStringLiteral("RETURNS: 1099-NEC"),
        QStringLiteral("RECORDS: 2"),
        QString(),
        QStringLiteral("REPORTING YEAR: 2021"),
        QString(),
        QStringLiteral("Do you want to save the output for merging with Orvane?"),
    };
    QCOMPARE(Lines(summary.text), expected);

    if (yes) {
        QCOMPARE(FScene->dialogs->Messages[1].caption, kInstructionsBox);
        QCOMPARE(FileBytes(ImportPathOf(extract)), std::optional<QByteArray>(kNecImport));
        // The registry holds the scene's folder with a trailing '/'.
        QCOMPARE(RegistryFolder(), std::optional<std::string>(QFile::encodeName(FScene->dir->path() + "/").toStdString()));
    } else {
        QVERIFY(!QFile::exists(ImportPathOf(extract)));
        QVERIFY(!RegistryFolder());
    }
    // Either way the window shows the extract's form and ticks, and stays.
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->coForm->currentText(), QStringLiteral("1099-NEC"));
    QCOMPARE(TickedRows(), kNecTicks);
    QVERIFY(Form1->bDisplay->isEnabled());
    // A button run does not mark the command-line run as failed.
    QVERIFY(!Form1->CommandLineRunFailed());
}

void ExtractRoadTest::cancelledOpenDialogChangesNothing()
{
    StartProgram();
    const QString extract = WriteExtract(QStringLiteral("nec.txt"), kNec);
    // The first run, answered No, writes nothing but sets the extract, form, ticks and line count.
    ButtonRun(extract, QMessageBox::No);
    FScene->dialogs->Messages.clear();

    // An empty open answer is a cancel: no box, no new beep, and everything from the first run
    // stays as it was.
    ButtonRun(QString(), QMessageBox::Yes); // cancelled
    QVERIFY(FScene->dialogs->Messages.empty());
    QCOMPARE(FScene->dialogs->Beeps, 1);
    QCOMPARE(ui::ToQString(Form1->ExtractFile), extract);
    QCOMPARE(Form1->coForm->currentText(), QStringLiteral("1099-NEC"));
    QCOMPARE(TickedRows(), kNecTicks);
    QCOMPARE(Form1->ImportLineCount, std::uint64_t{2});
    QVERIFY(!QFile::exists(ImportPathOf(extract)));
}

void ExtractRoadTest::buttonRunOfUnopenableFileEmptiesLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("nothing there") << QStringLiteral("missing.txt");
    QTest::newRow("a folder") << QStringLiteral("folder.txt");
}

void ExtractRoadTest::buttonRunOfUnopenableFileEmptiesLines()
{
    QFETCH(QString, name);
    QDir(FScene->dir->path()).mkdir(QStringLiteral("folder.txt"));
    StartProgram();
    // A first run sets a form, so the test can see that the failing run keeps it.
    ButtonRun(WriteExtract(QStringLiteral("nec.txt"), kNec), QMessageBox::No);
    FScene->dialogs->Messages.clear();

    const QString path = FScene->dir->filePath(name);
    ButtonRun(path, QMessageBox::Yes);
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const test::MessageCall& box = FScene->dialogs->Messages[0];
    QCOMPARE(box.caption, kErrorCaption);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ")),
             qPrintable(box.text));
    QCOMPARE(ui::ToQString(Form1->ExtractFile), path);
    // The kept lines are emptied, while the form and ticks of the earlier run remain.
    QVERIFY(Form1->ExtractLines->empty());
    // The earlier run's form stays: this run never reached the FORM segment.
    QCOMPARE(Form1->coForm->currentText(), QStringLiteral("1099-NEC"));
    QCOMPARE(TickedRows(), kNecTicks);
}

void ExtractRoadTest::failedButtonRunKeepsWhatItGotTo_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("keyFlags");
    // The first run, for 1099-NEC, leaves its form, ticks, FORM and KEY.
    const QString necFlags = QStringLiteral("1000000100000000100000000000");
    // An unknown form stops the second run before it replaces anything the first run left.
    QTest::newRow("form") << Replaced(kStudentLoan, "1098-E", "1098-Z") << QStringLiteral("1099-NEC")
                          << kNecTicks << QStringLiteral("1099-NEC") << necFlags;
    // A KEY whose count is no number: the form becomes 1098-E with no ticks, while the kept flags
    // stay those of 1099-NEC.
    QTest::newRow("key") << Replaced(kStudentLoan, "KEY 019", "KEY ABC") << QStringLiteral("1098-E")
                         << QList<int>() << QStringLiteral("1098-E") << necFlags;
    // A renamed start marker: FORM and KEY are read, so the 1098-E ticks at rows 0, 11 and 14 and
    // its flags are in place.
    QTest::newRow("data block") << Replaced(kStudentLoan, "{BEGIN DATA}", "{BEGIN}")
                                << QStringLiteral("1098-E") << QList<int>{0, 11, 14}
                                << QStringLiteral("1098-E") << QStringLiteral("1000000000010010000");
}

void ExtractRoadTest::failedButtonRunKeepsWhatItGotTo()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, form);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, formName);
    QFETCH(QString, keyFlags);
    StartProgram();
    ButtonRun(WriteExtract(QStringLiteral("nec.txt"), kNec), QMessageBox::No);
    FScene->dialogs->Messages.clear();

    const QString path = WriteExtract(QStringLiteral("loan.txt"), second);
    ButtonRun(path, QMessageBox::Yes);
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    QCOMPARE(FScene->dialogs->Messages[0].icon, QMessageBox::Critical);
    // Each failure box ends with the extract it came from.
    QCOMPARE(Lines(FScene->dialogs->Messages[0].text).back(), QStringLiteral("EXTRACT = ") + path + ".");
    QCOMPARE(Form1->coForm->currentText(), form);
    QCOMPARE(TickedRows(), ticked);
    QCOMPARE(ui::ToQString(Form1->FormName), formName);
    QCOMPARE(ui::ToQString(Form1->KeyFlags), keyFlags);
    // A failed run writes no import file.
    QVERIFY(!QFile::exists(ImportPathOf(path)));
}

void ExtractRoadTest::twoButtonRunsInARow()
{
    StartProgram();
    const QString first = WriteExtract(QStringLiteral("one/nec.txt"), kNec);
    const QString second = WriteExtract(QStringLiteral("two/loan.txt"), kStudentLoan);
    ButtonRun(first, QMessageBox::Yes);
    ButtonRun(second, QMessageBox::Yes);

    // Each run gives a summary and instructions, so box 2 is the second run's summary.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{4});
    const QStringList summary = Lines(FScene->dialogs->Messages[2].text);
    QCOMPARE(summary[0], QStringLiteral("EXTRACT: ") + second);
    QCOMPARE(summary[2], QStringLiteral("RETURNS: 1098-E"));
    QCOMPARE(summary[3], QStringLiteral("RECORDS: 1"));
    QCOMPARE(FScene->dialogs->Messages[3].caption, kInstructionsBox);
    // One beep per summary.
    QCOMPARE(FScene->dialogs->Beeps, 2);

    QCOMPARE(FileBytes(ImportPathOf(first)), std::optional<QByteArray>(kNecImport));
    QCOMPARE(FileBytes(ImportPathOf(second)), std::optional<QByteArray>(kStudentLoanImport));
    // The registry now points at the second extract's folder.
    QCOMPARE(RegistryFolder(), std::optional<std::string>(QFile::encodeName(FScene->dir->filePath("two/")).toStdString()));
    // Only the second form's rows, ticked as its KEY says.
    QCOMPARE(Form1->coForm->currentText(), QStringLiteral("1098-E"));
    // 1098-E has 19 rows, ticked at positions 1, 12 and 15.
    QCOMPARE(Form1->FieldCount(), 19);
    QCOMPARE(TickedRows(), (QList<int>{0, 11, 14}));
    QCOMPARE(Form1->ImportLineCount, std::uint64_t{1});
    QCOMPARE(Form1->TinTypeIndex, 10);
}

void ExtractRoadTest::badValueSelectsItsRowAndKeepsEarlierRecords()
{
    StartProgram();
    // The USPS Delivery Point of record 2, not the last ticked row, fails.
    const QString path = WriteExtract(QStringLiteral("nec.txt"),
                                      Replaced(kNec, "PAYEE TWO\r\n\r\n", "PAYEE TWO\r\n100\r\n"));
    ButtonRun(path, QMessageBox::Yes);

    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const QStringList lines = Lines(FScene->dialogs->Messages[0].text);
    QCOMPARE(lines.size(), 4);
    // The box's third line names record 2 and its second supplied field.
    QCOMPARE(lines[2], QStringLiteral("Record # 2, Field # 2"));
    QCOMPARE(lines[3], QStringLiteral("Destination field \"USPS Delivery Point\" maps to an invalid "
                                      "USPS Delivery Point \"100\""));
    // Row 7 is position 8, the field of the bad value; it is selected and its type hint shown in
    // the status.
    QCOMPARE(CurrentRow(), 7);
    QVERIFY(Form1->lvDestination->topLevelItem(7)->isSelected());
    QCOMPARE(Form1->TypeStatus->text(), HintOf('u'));
    QCOMPARE(TickedRows(), kNecTicks);
    // The records before the failing one were verified; none is written.
    QCOMPARE(Form1->ImportLineCount, std::uint64_t{1});
    // Record 1 passed before the failure, yet no import file is written.
    QVERIFY(!QFile::exists(ImportPathOf(path)));
}

void ExtractRoadTest::waitCursorIsGoneWhenBoxShows_data()
{
    QTest::addColumn<QByteArray>("extract");
    QTest::addColumn<QString>("caption");
    // Both kinds of failure box and the summary box.
    QTest::newRow("bad value") << Replaced(kNec, "$950.50", "ABC") << kErrorCaption;
    QTest::newRow("layout") << Replaced(kNec, "{END DATA}", "{END}") << kErrorCaption;
    QTest::newRow("success") << kNec << kSummaryBox;
}

void ExtractRoadTest::waitCursorIsGoneWhenBoxShows()
{
    QFETCH(QByteArray, extract);
    QFETCH(QString, caption);
    StartProgram();
    ButtonRun(WriteExtract(QStringLiteral("nec.txt"), extract), QMessageBox::No);
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    QCOMPARE(FScene->dialogs->Messages[0].caption, caption);
    // The fake box notes whether a wait cursor was up when it showed; none may remain afterwards.
    QVERIFY(!FScene->dialogs->Messages[0].waitCursor);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void ExtractRoadTest::markupInMessageIsShownAsPlainText()
{
    // The boxes of Qt itself, not the fake ones.
    FScene->dialogs.reset();
    // Both the file name and the value carry markup that a rich-text label would render.
    const QString path = WriteExtract(QStringLiteral("a<i>b&amp;.txt"),
                                      Replaced(kNec, "\r\n+75\r\n", "\r\n<b>75</b>\r\n"));
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    // Reads the real box's label and its format, then clicks Ok so the run can go on.
    test::WhenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return;
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shownText = label->text();
            shownFormat = label->textFormat();
        }
        box->button(QMessageBox::Ok)->click();
    });
    StartProgram({QFile::encodeName(path).toStdString()});

    // The label is plain text, so "<b>75</b>" shows as written.
    QCOMPARE(shownFormat, Qt::PlainText);
    const QStringList lines = Lines(shownText);
    // Four lines, as a bad value's box has with the fake dialogs.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("EXTRACT = ") + path);
    QVERIFY2(lines[3].endsWith(QStringLiteral("\"<b>75</b>\"")), qPrintable(lines[3]));
    QVERIFY(Form1->isVisible());
}

void ExtractRoadTest::fileNameBeyondLatin1Opens()
{
    StartProgram();
    // A Cyrillic name is opened, verified and written.
    const QString extract = WriteExtract(QStringLiteral("Отчёт 2021.txt"), kNec);
    ButtonRun(extract, QMessageBox::Yes);
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{2});
    QCOMPARE(FScene->dialogs->Messages[0].caption, kSummaryBox);
    QCOMPARE(FileBytes(ImportPathOf(extract)), std::optional<QByteArray>(kNecImport));
}

void ExtractRoadTest::fileNameBeyondAsciiShownInEveryBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin letters") << QStringLiteral("Relev\u00E9 f\u00E9vrier.txt");
    QTest::newRow("Cyrillic") << QStringLiteral("\u041E\u0442\u0447\u0451\u0442.txt");
}

void ExtractRoadTest::fileNameBeyondAsciiShownInEveryBox()
{
    // Each box names the file as the file manager shows it, so that the user
    // finds the file the instructions name.
    QFETCH(QString, name);
    // A folder with an accented name holds every file of the test.
    const QString folder = FScene->dir->filePath(QStringLiteral("donn\u00E9es"));
    const QString extract = WriteExtract(folder + QLatin1Char('/') + name, kNec);
    const QString missing = folder + QStringLiteral("/manquant \u00E9t\u00E9.txt");
    // A missing command-line extract comes first, so the usage box shows its path.
    StartProgram({QFile::encodeName(missing).toStdString()});
    ButtonRun(extract, QMessageBox::Yes);
    const QString bad = WriteExtract(folder + QStringLiteral("/bad ") + name, Replaced(kNec, "+75", "7.5.0"));
    ButtonRun(bad, QMessageBox::Yes);

    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{4});
    // The usage box puts the path on its third line.
    QCOMPARE(Lines(FScene->dialogs->Messages[0].text).value(2), missing);
    QCOMPARE(Lines(FScene->dialogs->Messages[1].text).value(0), QStringLiteral("EXTRACT: ") + extract);
    const QStringList instructions = Lines(FScene->dialogs->Messages[2].text);
    QCOMPARE(instructions.value(0), QStringLiteral("Data Extract \"") + name + QStringLiteral("\" has been saved as"));
    QCOMPARE(instructions.value(2), QStringLiteral("FILE:  2021DM_") + name);
    QCOMPARE(instructions.value(3), QStringLiteral("FOLDER:  ") + folder + QLatin1Char('/'));
    // The fourth box is the failure of the bad extract.
    QCOMPARE(Lines(FScene->dialogs->Messages[3].text).value(0), QStringLiteral("EXTRACT = ") + bad);
    // The file the instructions name is there.
    QCOMPARE(FileBytes(folder + QStringLiteral("/2021DM_") + name), std::optional<QByteArray>(kNecImport));
}

void ExtractRoadTest::quotedValueShownInItsOwnCharacterSet_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shown");
    // A lone 0xE9 is not UTF-8 and reads as Latin-1 é; the two-byte UTF-8 form gives the same
    // letter; a lone 0xC3 is not UTF-8 either and shows as Latin-1 Ã.
    QTest::newRow("Latin-1") << QByteArray("9\xE9") << QStringLiteral("9\u00E9");
    QTest::newRow("UTF-8") << QByteArray("9\xC3\xA9") << QStringLiteral("9\u00E9");
    QTest::newRow("neither") << QByteArray("9\xC3") << QStringLiteral("9\u00C3");
}

void ExtractRoadTest::quotedValueShownInItsOwnCharacterSet()
{
    // A value written in UTF-8 shows as such, any other as Latin-1, beside a
    // file name in UTF-8 that shows right either way.
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    // The file name is in UTF-8 and the value is written as the row gives it.
    const QString extract = WriteExtract(QStringLiteral("Relev\u00E9.txt"), Replaced(kNec, "+75", value));
    StartProgram({QFile::encodeName(extract).toStdString()});
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    const QStringList lines = Lines(FScene->dialogs->Messages[0].text);
    QCOMPARE(lines.value(0), QStringLiteral("EXTRACT = ") + extract);
    QCOMPARE(lines.value(3), QStringLiteral("Destination field \"Nonemployee compensation\" maps to an invalid "
                                            "currency value \"") + shown + QStringLiteral("\""));
}

void ExtractRoadTest::exitStatusFollowsTheCommandLineExtract_data()
{
    QTest::addColumn<bool>("sameExtract");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("failed");
    // Only writing the import file of the extract named on the command line clears the failure.
    QTest::newRow("same extract written") << true << int(QMessageBox::Yes) << false;
    QTest::newRow("same extract not written") << true << int(QMessageBox::No) << true;
    QTest::newRow("another extract written") << false << int(QMessageBox::Yes) << true;
}

void ExtractRoadTest::exitStatusFollowsTheCommandLineExtract()
{
    // The calling application learns whether the import file of the extract
    // it named was written before the program ended.
    QFETCH(bool, sameExtract);
    QFETCH(int, answer);
    QFETCH(bool, failed);
    const QString path = WriteExtract(QStringLiteral("nec.txt"), Replaced(kNec, "+75", "7.5.0"));
    // The command-line extract has a bad amount, so its run fails.
    StartProgram({QFile::encodeName(path).toStdString()});
    QVERIFY(Form1->CommandLineRunFailed());

    // The user mends the extract (or picks another) and converts it with the button.
    const QString other = WriteExtract(QStringLiteral("other/nec.txt"), kNec);
    // The command-line extract is rewritten good before the button run.
    WriteExtract(QStringLiteral("nec.txt"), kNec);
    ButtonRun(sameExtract ? path : other, QMessageBox::StandardButton(answer));
    // The failure box, the summary and, on Yes, the instructions.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t(answer == QMessageBox::Yes ? 3 : 2));
    QCOMPARE(Form1->CommandLineRunFailed(), failed);
    // The command-line extract's import file exists exactly when the failure was cleared.
    QCOMPARE(FileBytes(ImportPathOf(path)).has_value(), !failed);
}

void ExtractRoadTest::droppedFileStartsButtonRun()
{
    StartProgram();
    const QString extract = WriteExtract(QStringLiteral("nec.txt"), kNec);
    // The drop starts a button run, whose summary is answered Yes.
    FScene->dialogs->MessageAnswer = QMessageBox::Yes;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(extract)});
    QVERIFY(DropOnWindow(data));

    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{2});
    QCOMPARE(FScene->dialogs->Messages[0].caption, kSummaryBox);
    QCOMPARE(Lines(FScene->dialogs->Messages[0].text)[0], QStringLiteral("EXTRACT: ") + extract);
    QCOMPARE(FScene->dialogs->Messages[1].caption, kInstructionsBox);
    QCOMPARE(FileBytes(ImportPathOf(extract)), std::optional<QByteArray>(kNecImport));
    // The open dialog then proposes the dropped file.
    QCOMPARE(Form1->OpenDialog.FileName, extract);
}

void ExtractRoadTest::dropOfOtherThanOneFileIsRefused_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("text");
    QTest::newRow("two files") << QStringList{QStringLiteral("nec.txt"), QStringLiteral("loan.txt")}
                               << QString();
    QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.com/nec.txt")}
                                   << QString();
    QTest::newRow("text only") << QStringList() << QStringLiteral("FORM 1099-NEC");
}

void ExtractRoadTest::dropOfOtherThanOneFileIsRefused()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, text);
    StartProgram();
    WriteExtract(QStringLiteral("nec.txt"), kNec);
    WriteExtract(QStringLiteral("loan.txt"), kStudentLoan);
    QMimeData data;
    // URLs with a colon are taken as written; other names become local files in the scene's
    // folder.
    QList<QUrl> list;
    for (const QString& url : urls)
        list << (url.contains(QLatin1Char(':')) ? QUrl(url) : QUrl::fromLocalFile(FScene->dir->filePath(url)));
    if (!list.isEmpty())
        data.setUrls(list);
    if (!text.isEmpty())
        data.setText(text);
    // The window refuses the drop at enter, shows no box and keeps no extract.
    QVERIFY(!DropOnWindow(data));
    QVERIFY(FScene->dialogs->Messages.empty());
    QVERIFY(Form1->ExtractFile.empty());
}

void ExtractRoadTest::problemsButtonFollowsTheLatestRun_data()
{
    QTest::addColumn<QByteArray>("first");  // empty: no first run
    QTest::addColumn<QByteArray>("second"); // empty: the open dialog is cancelled
    QTest::addColumn<bool>("shown");
    QTest::addColumn<std::uint64_t>("errors");
    QTest::addColumn<std::uint64_t>("warnings");
    QTest::newRow("clean") << QByteArray() << kNec << false << std::uint64_t{0} << std::uint64_t{0};
    // kNecTwoBadValues: the report finds both bad amounts, though the run stops at the first.
    QTest::newRow("failed") << QByteArray() << kNecTwoBadValues << true << std::uint64_t{2} << std::uint64_t{0};
    QTest::newRow("warnings") << QByteArray() << kNecWithWarning << true << std::uint64_t{0} << std::uint64_t{1};
    QTest::newRow("clean after failed") << kNecTwoBadValues << kNec << false << std::uint64_t{0}
                                        << std::uint64_t{0};
    QTest::newRow("clean after warnings") << kNecWithWarning << kNec << false << std::uint64_t{0}
                                          << std::uint64_t{0};
    QTest::newRow("warnings after failed") << kNecTwoBadValues << kNecWithWarning << true << std::uint64_t{0}
                                           << std::uint64_t{1};
    // A missing end marker gives one layout error and no value problems.
    QTest::newRow("layout failure after warnings")
        << kNecWithWarning << Replaced(kNec, "{END DATA}\r\n", "") << true << std::uint64_t{1} << std::uint64_t{0};
    // A cancelled open keeps the earlier run's problems and button.
    QTest::newRow("cancelled after failed") << kNecTwoBadValues << QByteArray() << true << std::uint64_t{2}
                                            << std::uint64_t{0};
}

void ExtractRoadTest::problemsButtonFollowsTheLatestRun()
{
    // The button shows the latest run's problems only, and never before that
    // run's boxes have been answered.
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, shown);
    QFETCH(std::uint64_t, errors);
    QFETCH(std::uint64_t, warnings);
    StartProgram();
    QList<bool> shownAtBox;
    // At each box, OnMessage notes whether the problems button is visible.
    FScene->dialogs->OnMessage = [&shownAtBox](const test::MessageCall&) { shownAtBox << Form1->bProblems->isVisible(); };
    if (!first.isEmpty())
        ButtonRun(WriteExtract(QStringLiteral("first.txt"), first), QMessageBox::No);
    // The first run's boxes are dropped, so only the second run's count.
    shownAtBox.clear();
    ButtonRun(second.isEmpty() ? QString() : WriteExtract(QStringLiteral("second.txt"), second), QMessageBox::No);

    QCOMPARE(Form1->bProblems->isVisible(), shown);
    QCOMPARE(Form1->Problems().Errors(), errors);
    QCOMPARE(Form1->Problems().Warnings(), warnings);
    // Every answer is No, so the second run shows one box, or none when its open was cancelled,
    // and at that box the button is not yet visible.
    QCOMPARE(shownAtBox, QList<bool>(second.isEmpty() ? 0 : 1, false));
}

void ExtractRoadTest::failedRunListsEveryProblem()
{
    StartProgram();
    const QString path = WriteExtract(QStringLiteral("Relev\u00E9.txt"), kNecTwoBadValues);
    ButtonRun(path, QMessageBox::Yes);

    // The box of the first bad value, as ever; then the button.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    QCOMPARE(FScene->dialogs->Messages[0].caption, kErrorCaption);
    // The box is that of the first bad value, record 1 field 3.
    QCOMPARE(Lines(FScene->dialogs->Messages[0].text).value(2), QStringLiteral("Record # 1, Field # 3"));
    QVERIFY(Form1->bProblems->isVisible());
    QVERIFY(!QFile::exists(ImportPathOf(path)));

    QStringList extractLine;
    QString count;
    QList<QStringList> rows;
    // Reads the problems window's extract line, count and every cell, then closes it.
    test::WhenModalShown([&](QWidget* modal) {
        auto* window = qobject_cast<TfmProblems*>(modal);
        if (window == nullptr)
            return;
        extractLine << window->lExtract->text();
        count = window->lCount->text();
        for (int row = 0; row < window->lvProblems->topLevelItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < window->lvProblems->columnCount(); ++column)
                cells << window->lvProblems->topLevelItem(row)->text(column);
            rows << cells;
        }
        window->bClose->click();
    });
    // The click opens the problems window; the handler above reads and closes it.
    QTest::mouseClick(Form1->bProblems, Qt::LeftButton);

    QCOMPARE(extractLine, QStringList{QStringLiteral("EXTRACT: ") + path});
    QCOMPARE(count, QStringLiteral("2 errors"));
    QCOMPARE(rows.size(), 2);
    // Each row gives kind, line, record, the field with its position and rank among the supplied
    // fields, and the value.
    const QStringList where[] = {
        {QStringLiteral("Error"), QStringLiteral("6"), QStringLiteral("1"),
         QStringLiteral("Nonemployee compensation (field 17, the 3rd supplied)"), QStringLiteral("ABC")},
        {QStringLiteral("Error"), QStringLiteral("9"), QStringLiteral("2"),
         QStringLiteral("Nonemployee compensation (field 17, the 3rd supplied)"), QStringLiteral("7.5.0")},
    };
    for (int i = 0; i < rows.size(); ++i) {
        // The columns before the explanation must match, and the explanation must quote the value.
        QCOMPARE(rows[i].mid(0, kExplanationColumn), where[i]);
        QVERIFY2(rows[i][kExplanationColumn].contains(where[i][kValueColumn]), qPrintable(rows[i].join('|')));
    }
    // The window is gone and the run's state is as the box left it.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    // Row 16, position 17, stays current as the failure box left it.
    QCOMPARE(CurrentRow(), 16);
}

void ExtractRoadTest::runWithWarningsSaysSoInItsSummary()
{
    StartProgram();
    const QString extract = WriteExtract(QStringLiteral("nec.txt"), kNecWithWarning);
    ButtonRun(extract, QMessageBox::Yes);

    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{2});
    const test::MessageCall& summary = FScene->dialogs->Messages[0];
    QCOMPARE(summary.caption, kSummaryBox);
    QCOMPARE(summary.icon, QMessageBox::Question);
    // A WARNINGS line follows RECORDS when the run found warnings.
    const QStringList expected = {
        QStringLiteral("EXTRACT: ") + extract,
        QString(),
        QStringLiteral("RETURNS: 1099-NEC"),
        QStringLiteral("RECORDS: 2"),
        QStringLiteral("WARNINGS: 1"),
        QString(),
        QStringLiteral("REPORTING YEAR: 2021"),
        QString(),
        QStringLiteral("Do you want to save the output for merging with Orvane?"),
    };
    QCOMPARE(Lines(summary.text), expected);
    // The warning can be read before the answer.
    QVERIFY2(summary.details.startsWith(QStringLiteral("line 9, record 2, Nonemployee compensation (field 17, "))
                 && summary.details.contains(QStringLiteral("-75.25")) && !summary.details.contains(QLatin1Char('\n')),
             qPrintable(summary.details));
    // A warning changes nothing in what is written.
    QCOMPARE(FScene->dialogs->Messages[1].caption, kInstructionsBox);
    QCOMPARE(FileBytes(ImportPathOf(extract)), std::optional<QByteArray>(kNecWithWarningImport));

    // The problems button lists the single warning.
    QVERIFY(Form1->bProblems->isVisible());
    QCOMPARE(Form1->Problems().Listed().size(), std::size_t{1});
    const Problem& warning = Form1->Problems().Listed()[0];
    QCOMPARE(warning.kind, ProblemKind::Warning);
    QCOMPARE(warning.line, std::uint64_t{9});
    QCOMPARE(warning.record, std::uint64_t{2});
    QCOMPARE(warning.position, 17);
    QCOMPARE(warning.value, std::string("-75.25"));
}

void ExtractRoadTest::commandLineRunWithWarningsStillEnds()
{
    const QString extract = WriteExtract(QStringLiteral("nec.txt"), kNecWithWarning);
    StartProgram({QFile::encodeName(extract).toStdString()});
    // Warnings do not stop a command-line run: only the instructions box, the import file, and the
    // window closes.
    QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{1});
    QCOMPARE(FScene->dialogs->Messages[0].caption, kInstructionsBox);
    QCOMPARE(FileBytes(ImportPathOf(extract)), std::optional<QByteArray>(kNecWithWarningImport));
    QVERIFY(!Form1->isVisible());
    QVERIFY(!Form1->CommandLineRunFailed());
}

// QTEST_MAIN defines main, which runs each private slot of the class as a test.
QTEST_MAIN(ExtractRoadTest)
void ExtractRoadTest::longReadingShowsProgressAndCanBeCancelled_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("read to the end") << false;
    QTest::newRow("cancelled") << true;
}

// A large extract read by a button run: the progress window shows (here at
// once) with the share read; Cancel ends the run with no box and no file.
void ExtractRoadTest::longReadingShowsProgressAndCanBeCancelled()
{
    QFETCH(bool, cancel);
    // The header and two records of kNec, then whole three-value records until the text reaches 4
    // << 20 bytes, so the values still divide into records.
    QByteArray bytes = kNec.left(kNec.indexOf("{END DATA}"));
    while (bytes.size() < (4 << 20))
        bytes += "PAYEE\r\n7\r\n$950.50\r\n";
    bytes += "{END DATA}\r\n";
    const QString extract = WriteExtract(QStringLiteral("big.txt"), bytes);
    StartProgram();

    // The show delay is saved and set to 0 so the progress window shows at once, then restored
    // after the run.
    const int showAfter = ui::TReadProgress::ShowAfterMs;
    ui::TReadProgress::ShowAfterMs = 0;
    int shown = 0;
    int highest = 0;
    QTimer watcher;
    // A zero-interval timer looks for the progress window whenever events are processed during the
    // run.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = Form1->findChild<QProgressDialog*>(QStringLiteral("fmReadProgress"));
        if (!dialog || !dialog->isVisible())
            return;
        ++shown;
        highest = std::max(highest, dialog->value());
        // The window's label names the file being read.
        QVERIFY(dialog->labelText().contains(QStringLiteral("big.txt")));
        // In the cancelling row, Cancel is pressed the first time the window is seen.
        if (cancel)
            dialog->cancel();
    });
    watcher.start();
    ButtonRun(extract, QMessageBox::Yes);
    watcher.stop();
    ui::TReadProgress::ShowAfterMs = showAfter;

    QVERIFY(shown > 0);
    // The progress window is gone after the run either way.
    QVERIFY(Form1->findChild<QProgressDialog*>(QStringLiteral("fmReadProgress")) == nullptr);
    if (cancel) {
        // Cancel ends the run with no box, no import file and no problems button.
        QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{0});
        QVERIFY(!QFile::exists(ImportPathOf(extract)));
        QVERIFY(!Form1->bProblems->isVisible());
    } else {
        QVERIFY2(highest > 500, qPrintable(QString::number(highest)));
        // Read to the end, the run shows the summary and the instructions and writes the import
        // file.
        QCOMPARE(FScene->dialogs->Messages.size(), std::size_t{2});
        QCOMPARE(FScene->dialogs->Messages[0].caption, kSummaryBox);
        QVERIFY(QFile::exists(ImportPathOf(extract)));
    }
}

#include "extract_road_test.moc"
