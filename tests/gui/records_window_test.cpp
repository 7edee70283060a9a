// The Records window on small extracts written here: the model's values,
// marks, tips and header, its bounded cache, the filter of records with
// problems, the selection of a problem's cell, the window on an 800 x 600
// screen, and the two ways in: the Problems window's "Show records..." and
// the confirmation box's, which leaves the box open.
#include "fake_dialogs.h"
#include "gui_test_util.h"

#include "app/main_window.h"
#include "app/problems_window.h"
#include "app/records_window.h"
#include "conversion/conversion_service.h"
#include "ui/error_handler.h"
#include "ui/read_progress.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ov;

namespace {

// 1099-NEC with Name line 1 (field 1), USPS Delivery Point (field 8) and
// Nonemployee compensation (field 17) supplied.
std::string NecKey()
{
    // Twenty-eight flags, all cleared, then three set by position from 1, hence the minus one.
    std::string flags(28, '0');
    for (const std::size_t position : {1u, 8u, 17u})
        flags[position - 1] = '1';
    return "KEY 028" + flags;
}

// Record n (from 1) of an extract of `count` records, with the values of
// `special` where it names the record.
using Special = std::function<std::vector<std::string>(std::size_t)>;
std::string NecExtract(std::size_t count, const Special& special = {})
{
    // Each record holds three values, one per supplied field, in field order.
    std::string text = "FORM 1099-NEC\r\n" + NecKey() + "\r\n{BEGIN DATA}\r\n";
    for (std::size_t n = 1; n <= count; ++n) {
        // A special that is unset, or that returns nothing for a record, leaves that record with
        // the default values.
        std::vector<std::string> values = special ? special(n) : std::vector<std::string>();
        if (values.empty())
            values = {"PAYEE " + std::to_string(n), std::to_string(n % 100), std::to_string(n) + ".25"};
        for (const std::string& value : values)
            text += value + "\r\n";
    }
    return text + "{END DATA}\r\n";
}

// Record 70 holds an amount that is none, record 80 a negative amount,
// record 90 a name with markup and blanks around it.
std::vector<std::string> ProblemRecords(std::size_t n)
{
    switch (n) {
    // A letter O in place of a zero.
    case 70: return {"PAYEE 70", "7", "12O.00"};
    case 80: return {"PAYEE 80", "8", "-5.00"};
    // Blanks around the name, to check that the model shows the value trimmed and the tip shows it
    // as written.
    case 90: return {" <b>PAYEE</b> ", "9", "90.25"};
    default: return {};
    }
}

VerifySettings Settings()
{
    // The report and the index are built with the same settings, so their record numbers agree.
    VerifySettings settings;
    settings.currentYear = 2021;
    settings.workerThreads = 0;
    return settings;
}

std::string WriteExtract(const QTemporaryDir& dir, const std::string& text)
{
    const QString path = dir.filePath(QStringLiteral("nec.txt"));
    QFile file(path);
    // Returns an empty path on failure; callers verify it is not empty.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0)
        return {};
    // Returned as encoded bytes, the form the conversion code takes for paths.
    return QFile::encodeName(path).toStdString();
}

std::unique_ptr<TRecordsModel> ModelOf(const std::string& path, const ProblemHolder* problems)
{
    // Returns null unless the index was built. The problems pointer may be null, giving a model
    // without marks.
    RecordIndex::BuildResult built = RecordIndex::Build(path, Settings());
    if (built.outcome != RecordIndex::Outcome::Built)
        return nullptr;
    return std::make_unique<TRecordsModel>(std::move(built.index), problems);
}

// Runs `action` once the active modal window is one that `wanted` accepts;
// gives up after about five seconds.
void WhenModal(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> action)
{
    // Polls every 10 ms, so the 500 tries come to about five seconds. The modal window's own event
    // loop runs this timer while the test's call is blocked. The timer has no parent and deletes
    // itself once done. The counter sits behind a shared pointer so the lambda's copy can change
    // it.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, wanted, action] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal->isVisible() && wanted(modal);
        if (found || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (found)
                action(modal);
        }
    });
    timer->start(10);
}

} // namespace

class RecordsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void modelShowsImportValuesMarksAndTips_data();
    void modelShowsImportValuesMarksAndTips();
    void headerShowsLabelAndPosition();
    void cacheStaysBounded();
    void filterShowsTheRecordsWithProblems();
    void countLineGroupsThousands_data();
    void countLineGroupsThousands();
    void selectsTheCellOfAProblem();
    void windowFitsTheSmallScreen();
    void problemsWindowShowsRecordsAtTheCurrentProblem();
    void confirmationBoxShowsRecordsAndStaysOpen();
    void layoutFaultIsToldAndNoWindowIsMade();
    void cancelledIndexingMakesNoWindowAndNoBox();

private:
    // Shared by every test: the directory, the 100-record extract and its problems are made once
    // in initTestCase.
    QTemporaryDir FDir;
    std::string FExtract;
    ProblemHolder FProblems;
};

void RecordsWindowTest::initTestCase()
{
    ui::SetApplicationTitle("Orvane Data Merge Module ");
    QVERIFY(FDir.isValid());
    // A hundred records, with the problems of records 70, 80 and 90.
    FExtract = WriteExtract(FDir, NecExtract(100, ProblemRecords));
    QVERIFY(!FExtract.empty());
    ReportExtractProblems(FExtract, Settings(), FProblems);
    // Record 70's amount is the one error and record 80's minus sign the one warning; record 90's
    // markup is no problem.
    QCOMPARE(FProblems.Errors(), 1u);
    QCOMPARE(FProblems.Warnings(), 1u);
}

void RecordsWindowTest::modelShowsImportValuesMarksAndTips_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("mark"); // 0 none, 1 warning, 2 error
    QTest::addColumn<QString>("tipHolds");
    QTest::newRow("a plain amount") << 0 << 2 << QStringLiteral("1.25") << 0 << QString();
    // Rows count from 0, so row 64 is record 65 and row 69 is record 70.
    QTest::newRow("the record after a step") << 64 << 0 << QStringLiteral("PAYEE 65") << 0 << QString();
    // An empty shown text means the displayed value is not checked, only the mark and tip.
    QTest::newRow("an amount that is none") << 69 << 2 << QString() << 2 << QStringLiteral("Error: ");
    // The value "7" is shown padded to "07", and its tip gives the value as written.
    QTest::newRow("a delivery point, padded, beside the error") << 69 << 1 << QStringLiteral("07") << 0 << QStringLiteral("As written: &quot;7&quot;");
    QTest::newRow("a minus sign dropped") << 79 << 2 << QStringLiteral("5.00") << 1
                                          << QStringLiteral("Warning: &quot;-5.00&quot; read as &quot;5.00&quot;");
    QTest::newRow("markup in a value is text") << 89 << 0 << QStringLiteral("<b>PAYEE</b>") << 0
                                               << QStringLiteral("As written: &quot; &lt;b&gt;PAYEE&lt;/b&gt; &quot;");
}

void RecordsWindowTest::modelShowsImportValuesMarksAndTips()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, shown);
    QFETCH(int, mark);
    QFETCH(QString, tipHolds);
    const auto model = ModelOf(FExtract, &FProblems);
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 100);
    QCOMPARE(model->columnCount(), 3);
    const QModelIndex cell = model->index(row, column);
    // Shown text is compared only when a row gives one.
    if (!shown.isEmpty())
        QCOMPARE(model->data(cell, Qt::DisplayRole).toString(), shown);
    const QVariant background = model->data(cell, Qt::BackgroundRole);
    const QColor expected = mark == 2 ? TRecordsModel::ErrorColor() : TRecordsModel::WarningColor();
    // A cell without a mark has no background value at all, not a default colour.
    if (mark == 0)
        QVERIFY(!background.isValid());
    else
        QCOMPARE(background.value<QColor>(), expected);
    const QString tip = model->data(cell, Qt::ToolTipRole).toString();
    if (tipHolds.isEmpty()) {
        QVERIFY2(tip.isEmpty(), qPrintable(tip));
    } else {
        QVERIFY2(tip.contains(tipHolds), qPrintable(tip));
        // Markup in a value appears escaped in the tip, never as a raw tag.
        QVERIFY2(!tip.contains(QStringLiteral("<b>")), qPrintable(tip));
    }
}

void RecordsWindowTest::headerShowsLabelAndPosition()
{
    const auto model = ModelOf(FExtract, &FProblems);
    QVERIFY(model);
    // The label, then the field's position on a second line.
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Name line 1\n(field 1)"));
    QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Nonemployee compensation\n(field 17)"));
    // The row header is the record number from 1.
    QCOMPARE(model->headerData(69, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("70"));
}

void RecordsWindowTest::cacheStaysBounded()
{
    QTemporaryDir dir;
    // Two thousand default records with no problems, enough to pass the cache's size.
    const std::string path = WriteExtract(dir, NecExtract(2000));
    const auto model = ModelOf(path, nullptr);
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 2000);
    // Reading every row once, in order, reads each record exactly once.
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->data(model->index(row, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("PAYEE ") + QString::number(row + 1));
    QCOMPARE(model->RecordsRead(), 2000u);
    // The cache never holds more than kCachedRows rows.
    QCOMPARE(model->CachedRows(), TRecordsModel::kCachedRows);
    // A row just shown comes from the cache; one long gone is read again,
    // with the rows of its read.
    (void)model->data(model->index(1999, 2), Qt::DisplayRole);
    QCOMPARE(model->RecordsRead(), 2000u);
    (void)model->data(model->index(0, 2), Qt::DisplayRole);
    QCOMPARE(model->RecordsRead(), 2000u + TRecordsModel::kRecordsPerRead);
    QCOMPARE(model->CachedRows(), TRecordsModel::kCachedRows);
}

void RecordsWindowTest::filterShowsTheRecordsWithProblems()
{
    const auto model = ModelOf(FExtract, &FProblems);
    QVERIFY(model);
    // Only records 70 and 80 have problems; record 90 does not.
    model->SetOnlyProblems(true);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->RecordOfRow(0), 69);
    QCOMPARE(model->RecordOfRow(1), 79);
    QCOMPARE(model->RowOfRecord(79), 1);
    // A record the filter hides has no row.
    QCOMPARE(model->RowOfRecord(0), -1);
    QCOMPARE(model->data(model->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("5.00"));
    // Row 1 keeps record 80 as its header.
    QCOMPARE(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("80"));
    model->SetOnlyProblems(false);
    QCOMPARE(model->rowCount(), 100);

    // Without the run's problems the filter has no row.
    const auto alone = ModelOf(FExtract, nullptr);
    // With no problems given, no record has one, so the filter leaves no rows.
    alone->SetOnlyProblems(true);
    QCOMPARE(alone->rowCount(), 0);
}

void RecordsWindowTest::countLineGroupsThousands_data()
{
    QTest::addColumn<qulonglong>("records");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("text");
    // Thousands are grouped with commas.
    QTest::newRow("millions") << 2000000ull << 3 << 12 << QStringLiteral("2,000,000 records, 3 errors, 12 warnings");
    // One of each is written in the singular; zero keeps the plural.
    QTest::newRow("one of each") << 1ull << 1 << 1 << QStringLiteral("1 record, 1 error, 1 warning");
    QTest::newRow("none") << 0ull << 0 << 0 << QStringLiteral("0 records, 0 errors, 0 warnings");
}

void RecordsWindowTest::countLineGroupsThousands()
{
    QFETCH(qulonglong, records);
    QFETCH(int, errors);
    QFETCH(int, warnings);
    QFETCH(QString, text);
    ProblemHolder problems;
    // The first problems are errors and the rest warnings; their other fields stay at defaults.
    for (int i = 0; i < errors + warnings; ++i) {
        Problem p;
        p.kind = i < errors ? ProblemKind::Error : ProblemKind::Warning;
        problems.AddProblem(p);
    }
    QCOMPARE(RecordCountText(records, &problems), text);
}

void RecordsWindowTest::selectsTheCellOfAProblem()
{
    // Returns null when no window can be made.
    const auto window = TfmRecords::Open(FExtract, Settings(), &FProblems, nullptr);
    QVERIFY(window);
    QCOMPARE(window->lCount->text(), QStringLiteral("100 records, 1 error, 1 warning"));
    // The holder lists problems in the order reported: the error first, then the warning.
    const Problem& warning = FProblems.Listed().at(1);
    QCOMPARE(warning.record, 80u);
    // The warning's cell is record 80, in the amount column.
    QVERIFY(window->SelectProblem(warning));
    QCOMPARE(window->tvRecords->currentIndex().row(), 79);
    QCOMPARE(window->tvRecords->currentIndex().column(), 2);

    // The filter keeps the current record; a record it hides turns it off.
    window->cbOnlyProblems->setChecked(true);
    // With the filter on, record 80 becomes row 1 and stays current.
    QCOMPARE(window->tvRecords->currentIndex().row(), 1);
    // Record 5, field 8: the record has no problem, so selecting it turns the filter off. Field 8
    // is the second supplied field, so column 1.
    QVERIFY(window->SelectCell(5, 8));
    QVERIFY(!window->cbOnlyProblems->isChecked());
    QCOMPARE(window->tvRecords->currentIndex().row(), 4);
    QCOMPARE(window->tvRecords->currentIndex().column(), 1);

    Problem layout;
    layout.line = 3;
    // A problem with only a line names no cell.
    QVERIFY(!window->SelectProblem(layout));
    // Record 101 is past the 100 records.
    QVERIFY(!window->SelectCell(101, 1));
}

void RecordsWindowTest::windowFitsTheSmallScreen()
{
    const auto window = TfmRecords::Open(FExtract, Settings(), &FProblems, nullptr);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect screen = window->screen()->availableGeometry();
    // The screen size comes from the configuration set in main.
    QCOMPARE(window->screen()->size(), QSize(800, 600));
    // The frame includes decorations, so the whole window is what must fit.
    const QRect frame = window->frameGeometry();
    QVERIFY2(frame.width() <= screen.width() && frame.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(frame.width()).arg(frame.height()).arg(screen.width()).arg(screen.height())));
    const QRect close(window->bClose->mapToGlobal(QPoint(0, 0)), window->bClose->size());
    QVERIFY2(screen.contains(close), qPrintable(QStringLiteral("Close at %1,%2").arg(close.x()).arg(close.y())));
    window->close();
}

void RecordsWindowTest::problemsWindowShowsRecordsAtTheCurrentProblem()
{
    TfmProblems problems(FProblems, FExtract, nullptr);
    // The window needs the run's settings to index the extract.
    problems.RunSettings = Settings();
    // Row 1 is the warning, record 80.
    problems.lvProblems->setCurrentItem(problems.lvProblems->topLevelItem(1));
    QModelIndex shown;
    QString count;
    // Armed before the click, since the records window opens modal and blocks the click until it
    // closes.
    WhenModal([](QWidget* w) { return qobject_cast<TfmRecords*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* records = qobject_cast<TfmRecords*>(w);
                  shown = records->tvRecords->currentIndex();
                  count = records->lCount->text();
                  // Closing ends its modal loop so that the click returns.
                  records->close();
              });
    QTest::mouseClick(problems.bRecords, Qt::LeftButton);
    QCOMPARE(shown.row(), 79);
    QCOMPARE(shown.column(), 2);
    QCOMPARE(count, QStringLiteral("100 records, 1 error, 1 warning"));
}

void RecordsWindowTest::confirmationBoxShowsRecordsAndStaysOpen()
{
    QTemporaryDir dir;
    // Passes, with one warning.
    const std::string path = WriteExtract(dir, NecExtract(100, [](std::size_t n) {
                                              return n == 80 ? std::vector<std::string>{"PAYEE", "8", "-5.00"}
                                                             : std::vector<std::string>();
                                          }));
    TForm1 form;
    QString boxText;
    QStringList buttons;
    bool sawRecords = false;
    QString recordsCount;
    bool boxOpenAfterRecords = false;
    WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        boxText = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        auto* show = box->findChild<QPushButton*>(QStringLiteral("bShowRecords"));
        // Without the button, answering No keeps the test from hanging; the checks after it then
        // fail.
        if (show == nullptr)
            return box->button(QMessageBox::No)->click();
        // Armed before the click, since the records window blocks inside it.
        WhenModal([](QWidget* m) { return qobject_cast<TfmRecords*>(m) != nullptr; }, [&](QWidget* m) {
            sawRecords = true;
            recordsCount = qobject_cast<TfmRecords*>(m)->lCount->text();
            m->close();
        });
        show->click();
        // The box is still shown after the records window has closed.
        boxOpenAfterRecords = box->isVisible();
        box->button(QMessageBox::No)->click();
    });
    form.VerifyExtract(path);
    QVERIFY2(boxText.contains(QStringLiteral("RECORDS: 100")), qPrintable(boxText));
    QVERIFY2(buttons.contains(TShowRecordsButton::kCaption), qPrintable(buttons.join(QLatin1Char('|'))));
    QVERIFY(sawRecords);
    QCOMPARE(recordsCount, QStringLiteral("100 records, 0 errors, 1 warning"));
    QVERIFY(boxOpenAfterRecords);
    // Answered No: nothing was written.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("2021DM_nec.txt"))));
}

void RecordsWindowTest::layoutFaultIsToldAndNoWindowIsMade()
{
    QTemporaryDir dir;
    // The data never ends, so indexing fails on the layout.
    const std::string path = WriteExtract(dir, "FORM 1099-NEC\r\n" + NecKey() + "\r\n{BEGIN DATA}\r\nA\r\n");
    QString told;
    WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* w) {
        told = qobject_cast<QMessageBox*>(w)->text();
        // Pressing OK ends the box's modal loop so Open can return.
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    QVERIFY(!TfmRecords::Open(path, Settings(), nullptr, nullptr));
    QVERIFY2(told.startsWith(QStringLiteral("{END DATA} not found.")), qPrintable(told));
}

namespace {

// Presses Cancel on every progress box as it comes up.
class CancelProgress : public QObject {
public:
    // Installed on the whole application, so it sees each progress dialog that any code shows.
    CancelProgress() { qApp->installEventFilter(this); }
    ~CancelProgress() override { qApp->removeEventFilter(this); }
    int Cancelled = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* progress = qobject_cast<QProgressDialog*>(watched)) {
                // Cancels as the dialog appears; returning false lets the show go on.
                progress->cancel();
                ++Cancelled;
            }
        return false;
    }
};

} // namespace

void RecordsWindowTest::cancelledIndexingMakesNoWindowAndNoBox()
{
    test::FakeDialogs dialogs;
    // Zero delay shows the progress dialog at once, so cancelling is possible on this small
    // extract. The old delay is saved and put back after the block.
    const int wait = ui::TReadProgress::ShowAfterMs;
    ui::TReadProgress::ShowAfterMs = 0;
    std::unique_ptr<TfmRecords> window;
    {
        const CancelProgress cancel;
        window = TfmRecords::Open(FExtract, Settings(), &FProblems, nullptr);
        // At least one progress dialog appeared and was cancelled.
        QVERIFY(cancel.Cancelled > 0);
    }
    ui::TReadProgress::ShowAfterMs = wait;
    QVERIFY(!window);
    // Cancelling is not reported as an error.
    QVERIFY(dialogs.Messages.empty());
    // Not cancelled, the same extract opens.
    QVERIFY(TfmRecords::Open(FExtract, Settings(), &FProblems, nullptr));
}

int main(int argc, char** argv)
{
    // An 800 x 600 screen, the smallest the window must fit.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + OV_SMALL_SCREEN_CONFIG);
    ui::TApplication application(argc, argv);
    RecordsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "records_window_test.moc"
