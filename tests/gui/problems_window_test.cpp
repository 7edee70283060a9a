// The Problems window on problems made here: its rows and count, the list
// cut at its limit, "&Save as CSV..." with the saved bytes, and a failed save.
#include "fake_dialogs.h"

#include "app/problems_window.h"
#include "conversion/conversion_service.h"
#include "platform/safe_file.h"
#include "ui/error_handler.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace ov;

namespace {

// Holds the file name as raw bytes, the form in which a path reaches TfmProblems; the tests expect
// the window to show it decoded as UTF-8, and to build the proposed CSV name from it.
const QByteArray kExtract = "/data/Relev\xC3\xA9 2021.txt"; // a file name in UTF-8

// A problem with a line but no record, field or value, so its row leaves those cells empty. Its
// kind keeps the default, which the rows show as Error. The expected rows show the Explanation
// cell built from the message's first line followed by this explanation, capitalised.
Problem LayoutError()
{
    Problem p;
    p.fault = "KeyChecksum";
    p.line = 2;
    p.message = "KEY segment checksum error.\r\n\r\nEXTRACT = /data/nec.txt";
    p.explanation = "the KEY announces 28 flags and carries 27; expected 28 flags of 0 or 1";
    return p;
}

// An error on a given value in record 2, at position 17, the third supplied field. The value goes
// into the explanation as it stands, so any commas, quotes or markup in it reach both the Value
// and Explanation cells and the saved CSV.
Problem ValueError(std::string value)
{
    Problem p;
    p.fault = "BadValue";
    p.line = 9;
    p.record = 2;
    p.position = 17;
    p.field = 3;
    p.label = "Nonemployee compensation";
    p.typeCode = '$';
    p.value = value;
    p.message = "EXTRACT = /data/nec.txt\r\n\r\nRecord # 2, Field # 3\r\nDestination field ...";
    p.explanation = "\"" + value + "\" is not an amount; expected an amount such as 1234.56";
    return p;
}

// A warning whose label itself holds a comma and quotes, so the CSV must quote the label and
// double its inner quotes. It has no message, so its explanation is shown alone, uncapitalised.
Problem Warning(std::string value)
{
    Problem p;
    p.kind = ProblemKind::Warning;
    p.fault = "MinusDropped";
    p.line = 13;
    p.record = 3;
    p.position = 1;
    p.field = 1;
    p.label = "Name, \"line\" 1";
    p.typeCode = 'T';
    p.value = value;
    p.explanation = "the minus sign of " + value + " is dropped: this amount cannot be negative";
    return p;
}

// A problem with a message only, its lines joined by CR LF.
Problem MessageOnly()
{
    Problem p;
    p.fault = "EndNotFound";
    p.line = 14;
    // The fourth expected row shows this message with its CR LF runs folded into single spaces in
    // the Explanation cell.
    p.message = "{END DATA} not found.\r\n\r\nEXTRACT = /data/nec.txt";
    return p;
}

// Adds the problems in order to a holder with the given limit. Problems past the limit are counted
// by the holder but not listed, which the count, CSV and warning-text tests rely on.
ProblemHolder ListOf(const std::vector<Problem>& problems, std::size_t limit = kListedProblems)
{
    ProblemHolder list(limit);
    for (const Problem& p : problems)
        list.AddProblem(p);
    return list;
}

// Returns one string per column even when the row does not exist. Row -1 therefore yields as many
// placeholders as the tree has columns, which is how the header check counts columns.
QStringList RowTexts(const QTreeWidget* tree, int row)
{
    QStringList texts;
    const QTreeWidgetItem* item = tree->topLevelItem(row);
    for (int column = 0; column < tree->columnCount(); ++column)
        texts << (item != nullptr ? item->text(column) : QStringLiteral("<no row>"));
    return texts;
}

// A cell's tip as the user reads it.
QString ShownToolTip(const QTreeWidgetItem* item, int column)
{
    // Renders the tip's HTML and takes the text a reader would see. A value holding tags comes
    // back as literal tags only if the window escaped them.
    QTextDocument document;
    document.setHtml(item->toolTip(column));
    return document.toPlainText();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // Returns a marker on failure, so a missing file fails the comparison visibly instead of
    // matching an expected empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Files larger than `bytes` cannot be written by this process while it lives.
class FileSizeLimit {
public:
    // The old limit and the old SIGXFSZ handler are saved first so the destructor can put both
    // back. SIGXFSZ is ignored because a write past RLIMIT_FSIZE would otherwise kill the test
    // process; with the signal ignored, the write just fails with an error the save code must
    // handle.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        // Only the soft limit changes and the hard limit is kept, so a process without privileges
        // may lower it.
        limit.rlim_cur = bytes;
        // Callers check Set(): with the limit not in force, the save would succeed and the failure
        // path would go untested.
        FSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Restores the saved values whether or not setrlimit succeeded; if it failed, these are
        // the values already in force.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // Copies are deleted so that only one object writes the saved limit and handler back.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return FSet; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
    bool FSet = false;
};

} // namespace

class ProblemsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The failed-save test expects this title as the caption of its error box.
    void initTestCase() { ui::SetApplicationTitle("Orvane Data Merge Module "); }
    void init()
    {
        // Each test gets a fresh directory and fresh fake dialogs. The tests set
        // FDialogs->SaveAnswer to choose a save path and read the calls and boxes the fake
        // recorded.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FDialogs = std::make_unique<test::FakeDialogs>();
    }
    void cleanup()
    {
        // The dialogs go first, then the directory along with any files the test saved into it.
        FDialogs.reset();
        FDir.reset();
    }

    void rowsShowEachProblemDecoded();
    void countSaysWhatIsListed_data();
    void countSaysWhatIsListed();
    void listStopsAtItsLimit();
    void markupInValuesIsShownAsText();
    void savedCsvHoldsTheListedRows();
    void csvCellsThatLookLikeFormulasAreText();
    void warningsTextListsTheFirstAndCountsTheRest();
    void commandLineRunWritesItsWarningsAsOvdmPrintsThem();
    void detailShowsTheWholeValueAtItsStrayByte_data();
    void detailShowsTheWholeValueAtItsStrayByte();
    void windowFitsTheScreenWhateverThePath_data();
    void windowFitsTheScreenWhateverThePath();
    void saveProposesNameBesideExtract();
    void cancelledSaveWritesNothing();
    void failedSaveKeepsOldFile();
    void saveIntoMissingFolderShowsError();
    void closeButtonClosesWindow();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<test::FakeDialogs> FDialogs;
};

void ProblemsWindowTest::rowsShowEachProblemDecoded()
{
    // Each value in its own character set: Latin-1 beside UTF-8.
    const ProblemHolder list = ListOf({LayoutError(), ValueError("9\xE9"), Warning("-7\xC3\xA9"), MessageOnly()});
    // The window takes the extract name as bytes and decodes it itself, as the next comparisons
    // check.
    TfmProblems window(list, kExtract.toStdString(), nullptr);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Problems"));
    QCOMPARE(window.lExtract->text(), QStringLiteral("EXTRACT: /data/Relev\u00E9 2021.txt"));
    // Three of the four problems are errors (layout, value, message-only) and one is a warning.
    QCOMPARE(window.lCount->text(), QStringLiteral("3 errors, 1 warning"));

    const QTreeWidget* tree = window.lvProblems;
    QCOMPARE(tree->topLevelItemCount(), 4);
    const QStringList header = {QStringLiteral("Kind"), QStringLiteral("Line"), QStringLiteral("Record"),
                                QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Explanation")};
    // Checks that the tree has exactly as many columns as the header list, not only that the first
    // six match.
    QCOMPARE(RowTexts(tree, -1).size(), header.size());
    for (int column = 0; column < header.size(); ++column)
        QCOMPARE(tree->headerItem()->text(column), header[column]);

    // Row two shows the Latin-1 value and row three the UTF-8 one, both decoded to the same
    // character. The Field cell reads label, position and the ordinal of the supplied field.
    const QList<QStringList> expected = {
        {QStringLiteral("Error"), QStringLiteral("2"), QString(), QString(), QString(),
         QStringLiteral("KEY segment checksum error. The KEY announces 28 flags and carries 27; expected 28 flags "
                       "of 0 or 1")},
        {QStringLiteral("Error"), QStringLiteral("9"), QStringLiteral("2"),
         QStringLiteral("Nonemployee compensation (field 17, the 3rd supplied)"), QStringLiteral("9\u00E9"),
         QStringLiteral("\"9\u00E9\" is not an amount; expected an amount such as 1234.56")},
        {QStringLiteral("Warning"), QStringLiteral("13"), QStringLiteral("3"), QStringLiteral("Name, \"line\" 1 (field 1, the 1st supplied)"),
         QStringLiteral("-7\u00E9"),
         QStringLiteral("the minus sign of -7\u00E9 is dropped: this amount cannot be negative")},
        {QStringLiteral("Error"), QStringLiteral("14"), QString(), QString(), QString(),
         QStringLiteral("{END DATA} not found. EXTRACT = /data/nec.txt")},
    };
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(RowTexts(tree, row), expected[row]);
    // A cut cell can be read whole in its tip, and below the list for the
    // current row, the first at the start.
    QCOMPARE(ShownToolTip(tree->topLevelItem(1), kExplanationColumn), expected[1][kExplanationColumn]);
    // At the start the first row is current. It has no value, so the detail holds only its
    // explanation, with no "Value:" line.
    QCOMPARE(window.lDetail->toPlainText(), expected[0][kExplanationColumn]);
    window.lvProblems->setCurrentItem(window.lvProblems->topLevelItem(2));
    // Once a row with a value is current, the detail adds a "Value:" line ahead of the
    // explanation.
    QCOMPARE(window.lDetail->toPlainText(), QStringLiteral("Value: -7\u00E9\n") + expected[2][kExplanationColumn]);
}

void ProblemsWindowTest::countSaysWhatIsListed_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("count");
    // Each row gives errors, warnings, the holder's limit, and the count text expected both from
    // ProblemCountText and in the window.
    QTest::newRow("one error") << 1 << 0 << 10 << QStringLiteral("1 error");
    QTest::newRow("warnings only") << 0 << 2 << 10 << QStringLiteral("2 warnings");
    QTest::newRow("both") << 2 << 1 << 10 << QStringLiteral("2 errors, 1 warning");
    // With nothing at all the text still names errors, in the plural.
    QTest::newRow("none") << 0 << 0 << 10 << QStringLiteral("0 errors");
    // There are eight problems and six are listed, so the text adds "and 2 more".
    QTest::newRow("cut") << 5 << 3 << 6
                         << QStringLiteral("5 errors, 3 warnings: the first 6 are listed, and 2 more");
}

void ProblemsWindowTest::countSaysWhatIsListed()
{
    QFETCH(int, errors);
    QFETCH(int, warnings);
    QFETCH(int, limit);
    QFETCH(QString, count);
    ProblemHolder list(static_cast<std::size_t>(limit));
    for (int i = 0; i < errors; ++i)
        list.AddProblem(ValueError("x"));
    for (int i = 0; i < warnings; ++i)
        list.AddProblem(Warning("-1"));
    QCOMPARE(ProblemCountText(list), count);
    TfmProblems window(list, "/data/nec.txt", nullptr);
    QCOMPARE(window.lCount->text(), count);
    // The tree holds only the listed problems, the smaller of the limit and the total.
    QCOMPARE(window.lvProblems->topLevelItemCount(), std::min(limit, errors + warnings));
}

void ProblemsWindowTest::listStopsAtItsLimit()
{
    // Problems past the limit are counted, not kept.
    ProblemHolder list;
    // Seven problems past the default limit.
    const std::size_t total = kListedProblems + 7;
    for (std::size_t i = 0; i < total; ++i) {
        Problem p = ValueError(std::to_string(i));
        // Record numbers run from 1. The last listed record equal to kListedProblems proves the
        // first problems are kept and the later ones dropped.
        p.record = i + 1;
        list.AddProblem(p);
    }
    QCOMPARE(list.Listed().size(), kListedProblems);
    QCOMPARE(list.Errors(), std::uint64_t{total});
    QCOMPARE(list.Unlisted(), std::uint64_t{7});
    QCOMPARE(list.Listed().back().record, std::uint64_t{kListedProblems});
    // The literal ties this text to kListedProblems being 10000.
    QCOMPARE(ProblemCountText(list), QStringLiteral("10007 errors: the first 10000 are listed, and 7 more"));

    // Clear resets the counts as well as the list: after one new warning the errors read zero.
    list.Clear();
    QVERIFY(list.Empty());
    QVERIFY(list.Listed().empty());
    list.AddProblem(Warning("-1"));
    QCOMPARE(list.Warnings(), std::uint64_t{1});
    QCOMPARE(list.Errors(), std::uint64_t{0});
}

void ProblemsWindowTest::markupInValuesIsShownAsText()
{
    const ProblemHolder list = ListOf({ValueError("<b>75</b>")});
    // Markup is also placed in the extract path, which the label must show as typed.
    TfmProblems window(list, "/data/a<i>b.txt", nullptr);
    // With plain text format, the label cannot render the "<i>" in the path.
    QCOMPARE(window.lExtract->textFormat(), Qt::PlainText);
    const QTreeWidgetItem* row = window.lvProblems->topLevelItem(0);
    QCOMPARE(row->text(kValueColumn), QStringLiteral("<b>75</b>"));
    // The tips are rich text, so the window must escape the value; otherwise the rendered tip
    // would lose its tags.
    QCOMPARE(ShownToolTip(row, kValueColumn), QStringLiteral("<b>75</b>"));
    QCOMPARE(ShownToolTip(row, kExplanationColumn),
             QStringLiteral("\"<b>75</b>\" is not an amount; expected an amount such as 1234.56"));
}

void ProblemsWindowTest::savedCsvHoldsTheListedRows()
{
    // The listed problems only: the one past the limit is counted, not saved.
    const ProblemHolder list =
        ListOf({LayoutError(), ValueError("9\xE9,5"), Warning("-7\xC3\xA9"), MessageOnly(), ValueError("x")}, 4);
    TfmProblems window(list, kExtract.toStdString(), nullptr);
    window.show();
    // Set before the click, so the fake save dialog returns this path rather than cancelling.
    FDialogs->SaveAnswer = FDir->filePath(QStringLiteral("problems.csv"));
    QTest::mouseClick(window.bSave, Qt::LeftButton);

    // A UTF-8 byte order mark, a header row, CR LF line ends and all text in UTF-8, the Latin-1
    // value included. Cells holding a comma or quote are quoted with inner quotes doubled. The
    // value starting with a minus sign gets a leading apostrophe.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Kind,Fault,Line,Record,Field,Label,Value,Explanation\r\n"
        "Error,KeyChecksum,2,,,,,KEY segment checksum error. The KEY announces 28 flags and carries 27; expected 28 "
        "flags of 0 or 1\r\n"
        "Error,BadValue,9,2,17,Nonemployee compensation,\"9\xC3\xA9,5\","
        "\"\"\"9\xC3\xA9,5\"\" is not an amount; expected an amount such as 1234.56\"\r\n"
        "Warning,MinusDropped,13,3,1,\"Name, \"\"line\"\" 1\",'-7\xC3\xA9,"
        "the minus sign of -7\xC3\xA9 is dropped: this amount cannot be negative\r\n"
        "Error,EndNotFound,14,,,,,{END DATA} not found. EXTRACT = /data/nec.txt\r\n";
    QCOMPARE(ReadAll(FDialogs->SaveAnswer), expected);
    // No message box appeared, so the save reported success.
    QVERIFY(FDialogs->Messages.empty());
    // Saving leaves the window open.
    QVERIFY(window.isVisible());
}

void ProblemsWindowTest::csvCellsThatLookLikeFormulasAreText()
{
    // A spreadsheet runs a cell that starts with one of these as a formula.
    const struct {
        const char* value;
        QByteArray cell;
    } cases[] = {
        {"=2+3", "'=2+3"},
        {"+1", "'+1"},
        {"-52000.00", "'-52000.00"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t7", "'\t7"},
        {"\r7", "\"'\r7\""},
        {"1,5", "\"1,5\""},
        {"75", "75"},
    };
    for (const auto& c : cases) {
        const QByteArray csv = ProblemsCsv(ListOf({ValueError(c.value)}));
        // Skips the header line to reach the single data row.
        const QByteArray row = csv.mid(csv.indexOf("\r\n") + 2);
        // The trailing comma ensures the whole cell matches, not just its start.
        const QByteArray expectedStart = "Error,BadValue,9,2,17,Nonemployee compensation," + c.cell + ",";
        QVERIFY2(row.startsWith(expectedStart), row.constData());
    }
}

void ProblemsWindowTest::warningsTextListsTheFirstAndCountsTheRest()
{
    // A list with no warnings gives an empty text.
    QCOMPARE(WarningsText(ListOf({LayoutError()}), 2), QString());
    const ProblemHolder list = ListOf({Warning("-1"), ValueError("x"), Warning("-2"), Warning("-3")});
    // Lists at most two warnings and skips the error. The third warning is only counted in the
    // closing line.
    const QStringList lines = WarningsText(list, 2).split(QLatin1Char('\n'));
    const QStringList expected = {
        QStringLiteral("line 13, record 3, Name, \"line\" 1 (field 1, the 1st supplied): the minus sign of -1 is "
                       "dropped: this amount cannot be negative"),
        QStringLiteral("line 13, record 3, Name, \"line\" 1 (field 1, the 1st supplied): the minus sign of -2 is "
                       "dropped: this amount cannot be negative"),
        QStringLiteral("and 1 more warning, listed by \"Problems\" after the answer"),
    };
    QCOMPARE(lines, expected);
}

void ProblemsWindowTest::commandLineRunWritesItsWarningsAsOvdmPrintsThem()
{
    // Errors alone give no output.
    QCOMPARE(RunWarningLines(ListOf({LayoutError(), ValueError("x")}), "/data/nec.txt"), std::string());
    // Two of three warnings held: the third is counted.
    const ProblemHolder list = ListOf({Warning("-1"), ValueError("x"), Warning("-2\x1B[2J"), Warning("-3")}, 3);
    // Each line reads path, line, "warning:", record, quoted label, field and explanation. The ESC
    // byte in the value is written out as the four characters of its hex escape.
    const std::string expected =
        "/data/nec.txt:13: warning: record 3, \"Name, \"line\" 1\" (field 1, TIN type): the minus sign of -1 is dropped: "
        "this amount cannot be negative\n"
        "/data/nec.txt:13: warning: record 3, \"Name, \"line\" 1\" (field 1, TIN type): the minus sign of -2\\x1b[2J is "
        "dropped: this amount cannot be negative\n"
        "/data/nec.txt: and 1 more warnings, not listed\n";
    const std::string actual = RunWarningLines(list, "/data/nec.txt");
    QVERIFY2(actual == expected, actual.c_str());
}

void ProblemsWindowTest::windowFitsTheScreenWhateverThePath_data()
{
    QTest::addColumn<QString>("extract");
    QTest::newRow("short path") << QString::fromUtf8(kExtract);
    // A path with no blanks cannot wrap at a space, so the label must still keep the window within
    // the screen.
    QTest::newRow("long path without blanks")
        << QStringLiteral("/data/") + QString(3000, QLatin1Char('x')) + QStringLiteral(".txt");
    // Every fifth character becomes a blank, giving the label places to wrap.
    QTest::newRow("long path with blanks") << QStringLiteral("/data/") + QString(300, QLatin1Char('y')).replace(
                                                  QStringLiteral("yyyyy"), QStringLiteral("yyyy ")) + QStringLiteral(".txt");
}

void ProblemsWindowTest::windowFitsTheScreenWhateverThePath()
{
    QFETCH(QString, extract);
    // A 1501-character value tests that a long cell does not widen the window either.
    const ProblemHolder list = ListOf({LayoutError(), ValueError(std::string(1500, '9') + "X")});
    TfmProblems window(list, QFile::encodeName(extract).toStdString(), nullptr);
    window.show();
    // Waits until the window is shown, so its size and position are final before they are
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY2(window.width() <= screen.width() && window.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(window.width()).arg(window.height()).arg(screen.width()).arg(screen.height())));
    // The Close button lies on the screen.
    const QRect close(window.bClose->mapToGlobal(QPoint(0, 0)), window.bClose->size());
    QVERIFY2(screen.contains(close), qPrintable(QStringLiteral("Close at %1,%2").arg(close.x()).arg(close.y())));
}

void ProblemsWindowTest::saveProposesNameBesideExtract()
{
    const ProblemHolder list = ListOf({LayoutError()});
    TfmProblems window(list, kExtract.toStdString(), nullptr);
    // No SaveAnswer is set, so the fake dialog only records the call.
    QTest::mouseClick(window.bSave, Qt::LeftButton);
    QCOMPARE(FDialogs->Saves.size(), std::size_t{1});
    const test::SaveCall& save = FDialogs->Saves[0];
    // Proposes the extract's name without its extension, plus " problems.csv", in the extract's
    // folder.
    QCOMPARE(save.fileName, QStringLiteral("/data/Relev\u00E9 2021 problems.csv"));
    QCOMPARE(save.defaultExt, QStringLiteral("csv"));
    // The filter is given as description|pattern pairs joined by bars.
    QCOMPARE(save.filter, QStringLiteral("CSV files (*.csv)|*.csv|All files (*.*)|*.*"));
    QVERIFY(save.overwritePrompt);
}

void ProblemsWindowTest::cancelledSaveWritesNothing()
{
    const ProblemHolder list = ListOf({LayoutError()});
    TfmProblems window(list, "/data/nec.txt", nullptr);
    QTest::mouseClick(window.bSave, Qt::LeftButton);
    QCOMPARE(FDialogs->Saves.size(), std::size_t{1});
    QVERIFY(FDialogs->Messages.empty());
    // Hidden files are listed too, so a leftover temporary file would also fail this check.
    QVERIFY(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void ProblemsWindowTest::failedSaveKeepsOldFile()
{
    // The write fails half way (the file would grow past the process's file
    // size limit): the old file stays whole and no temporary file is left.
    std::vector<Problem> problems;
    // Two hundred rows make the CSV larger than the 4096-byte limit, as the last check confirms.
    for (int i = 0; i < 200; ++i)
        problems.push_back(ValueError(std::to_string(i)));
    const ProblemHolder list = ListOf(problems);
    TfmProblems window(list, "/data/nec.txt", nullptr);
    window.show();
    FDialogs->SaveAnswer = FDir->filePath(QStringLiteral("problems.csv"));
    // The old file is 3000 bytes, below the limit, so writing it here is not affected.
    const QByteArray old(3000, 'o');
    {
        QFile file(FDialogs->SaveAnswer);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    {
        // The limit is in force only within this block; its destructor lifts it before the second
        // save.
        const FileSizeLimit limit(4096);
        QVERIFY(limit.Set());
        QTest::mouseClick(window.bSave, Qt::LeftButton);
    }
    QCOMPARE(FDialogs->Messages.size(), std::size_t{1});
    const test::MessageCall& box = FDialogs->Messages[0];
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Orvane Data Merge Module "));
    QVERIFY2(!box.text.isEmpty(), "the box says nothing");
    // The old file keeps its 3000 bytes.
    QCOMPARE(ReadAll(FDialogs->SaveAnswer), old);
    // Only the old file remains, with no temporary file beside it.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("problems.csv")});
    QVERIFY(window.isVisible());

    // Without the limit the same save goes through.
    FDialogs->Messages.clear();
    // SaveAnswer still holds the same path, so this save overwrites the old file.
    QTest::mouseClick(window.bSave, Qt::LeftButton);
    QVERIFY(FDialogs->Messages.empty());
    // The file holds exactly the bytes ProblemsCsv produces for the list.
    QCOMPARE(ReadAll(FDialogs->SaveAnswer), ProblemsCsv(list));
    // Proves that the first save would have needed more than the limit allowed.
    QVERIFY(ProblemsCsv(list).size() > 4096);
}

void ProblemsWindowTest::saveIntoMissingFolderShowsError()
{
    const ProblemHolder list = ListOf({LayoutError()});
    TfmProblems window(list, "/data/nec.txt", nullptr);
    window.show();
    // The subfolder is never created, so creating the file fails.
    FDialogs->SaveAnswer = FDir->filePath(QStringLiteral("donn\u00E9es/problems.csv"));
    QTest::mouseClick(window.bSave, Qt::LeftButton);
    QCOMPARE(FDialogs->Messages.size(), std::size_t{1});
    // The message starts with the full path in quotes, followed by ". ".
    const QString start = QStringLiteral("Cannot create file \"") + FDialogs->SaveAnswer + QStringLiteral("\". ");
    QVERIFY2(FDialogs->Messages[0].text.startsWith(start), qPrintable(FDialogs->Messages[0].text));
    QVERIFY(window.isVisible());
}

void ProblemsWindowTest::closeButtonClosesWindow()
{
    const ProblemHolder list = ListOf({LayoutError()});
    TfmProblems window(list, "/data/nec.txt", nullptr);
    window.show();
    QVERIFY(window.isVisible());
    QTest::mouseClick(window.bClose, Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

// Generates the main function that builds the application and runs each private slot, with its
// _data rows, in turn.
QTEST_MAIN(ProblemsWindowTest)
void ProblemsWindowTest::detailShowsTheWholeValueAtItsStrayByte_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("stray"); // the selected text; empty: none
    // The stray byte sits at the end, past the first 100 bytes that the report keeps.
    QTest::newRow("1,500 nines and an X") << QByteArray(1500, '9') + "X" << QStringLiteral("X");
    // A letter O where a digit belongs.
    QTest::newRow("a letter O for a zero") << QByteArrayLiteral("12O.00") << QStringLiteral("O");
    // No stray byte, so the detail must select nothing.
    QTest::newRow("a long value without a stray byte") << QByteArray(300, '9') << QString();
}

// The report keeps a value's first 100 bytes; the detail pane reads the line
// again and shows it whole, scrolled to the byte that makes the amount wrong.
void ProblemsWindowTest::detailShowsTheWholeValueAtItsStrayByte()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, stray);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nec.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A one-record extract whose field holds the value. Its one problem is that value, as the
    // count check below confirms.
    file.write("FORM 1099-NEC\r\nKEY 0281000000100000000100000000000\r\n{BEGIN DATA}\r\nPAYEE\r\n7\r\n" + value
               + "\r\n{END DATA}\r\n");
    file.close();
    ProblemHolder list;
    VerifySettings settings;
    settings.currentYear = 2022;
    ReportExtractProblems(QFile::encodeName(path).toStdString(), settings, list);
    QCOMPARE(list.Listed().size(), std::size_t{1});
    // A listed value shorter than the input shows the report cut it. Values under 100 bytes need
    // not be cut.
    QVERIFY(list.Listed()[0].value.size() < static_cast<std::size_t>(value.size()) || value.size() < 100);

    TfmProblems window(list, QFile::encodeName(path).toStdString(), nullptr);
    // The window reads the line again with the same settings as the report, so both see the same
    // record.
    window.RunSettings = settings;
    // A small window, so a long value runs past the visible area and must be scrolled to.
    window.resize(640, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.lvProblems->setCurrentItem(window.lvProblems->topLevelItem(0));
    const QString detail = window.lDetail->toPlainText();
    QVERIFY2(detail.startsWith(QStringLiteral("Value: ") + QString::fromLatin1(value) + QLatin1Char('\n')),
             qPrintable(detail.left(200)));
    // The selection is exactly the stray byte, or empty when the value has none.
    QCOMPARE(window.lDetail->textCursor().selectedText(), stray);
    if (!stray.isEmpty()) {
        // The selected byte is in view: the pane has scrolled to it when the value is long.
        const QRect where = window.lDetail->cursorRect();
        QVERIFY(window.lDetail->viewport()->rect().intersects(where));
        // Only values over 1000 bytes are sure to need scrolling in a 640 x 400 window.
        if (value.size() > 1000)
            QVERIFY(window.lDetail->verticalScrollBar()->value() > 0);
    }
}

#include "problems_window_test.moc"
