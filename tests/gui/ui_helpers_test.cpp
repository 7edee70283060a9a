// The window helpers, the dialogs seam and the top-level error handler.
#include "fake_dialogs.h"
#include "gui_test_util.h"

#include "extract/problems/extract_error.h"
#include "extract/problems/extract_messages.h"
#include "ui/auto_size.h"
#include "ui/dialogs.h"
#include "ui/error_handler.h"
#include "ui/top_most_dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace ov;

namespace {

// The trailing space is part of the title; captions are compared against it exactly.
const char* const kTitle = "Orvane Data Merge Module ";

// An object whose every event handling fails, as a faulty handler would.
class FailingObject : public QObject {
public:
    // Only QEvent::User throws; every other event goes to QObject::event, which lets the test send
    // a harmless follow-up event.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Handler failed");
        return QObject::event(event);
    }
};

} // namespace

class UiHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::SetApplicationTitle(kTitle); }

    void errorBoxGetsFullStopByLastCharacter();
    void errorBoxDecodesFileNameAndValueEachOnItsOwn_data();
    void errorBoxDecodesFileNameAndValueEachOnItsOwn();
    void longUnbrokenValueKeepsBoxWithinScreen();
    void guardedShowsErrorInStopBox();
    void silentCancelShowsNothing();
    void errorEscapingAnEventIsShown();
    void messageBoxShowsMarkupAsPlainText();

    void autoSizeFixesClientAreaAtFirstShow();
    void autoSizeFollowsItsBoundsUntilShown();
    void autoSizeLeavesWindowAloneAfterFirstShow();
    void autoSizeWithoutWindowOwnerIsRefused();
    void deletedAutoSizeNoLongerSizes();

    void filtersBecomeQtNameFilters();
    void saveDialogCarriesItsSettings();
    void cancelledSaveDialogReportsNoFile();
    void openDialogSettlesTypedName();
    void openDialogTakesExistingFileForNameWithoutExtension_data();
    void openDialogTakesExistingFileForNameWithoutExtension();
};

void UiHelpersTest::errorBoxGetsFullStopByLastCharacter()
{
    struct Case {
        const char* message;
        QString shown;
    };
    // A full stop is added when the last character's code is above the full stop's 46 and left off
    // otherwise. For example, '?' (63) gives "Save?." while ',' (44), ')' (41) and '\n' (10) add
    // nothing. An empty message stays empty.
    const Case cases[] = {
        {"Bad value", "Bad value."},
        {"Record 3", "Record 3."},
        {"Failed to open data extract:", "Failed to open data extract:."},
        {"Save?", "Save?."},
        {"C:\\DATA\\", "C:\\DATA\\."},
        {"ends in slash/", "ends in slash/."},       // code 47, one above the full stop
        {"Done.", "Done."},
        {"line\r\n", "line\r\n"},
        {"blank ", "blank "},
        {"quoted \"x\"", "quoted \"x\""},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"(paren)", "(paren)"},
        {"", ""},
        {"caf\xE9", QStringLiteral("caf\u00E9.")},  // a byte above 127 counts by its code
    };
    test::FakeDialogs dialogs;
    for (const Case& c : cases) {
        // Guarded catches the exception and reports it through the fake dialogs; back() reads the
        // box from this case.
        ui::Guarded([&] { throw std::runtime_error(c.message); });
        QVERIFY2(!dialogs.Messages.empty() && dialogs.Messages.back().text == c.shown, c.message);
    }
}

void UiHelpersTest::errorBoxDecodesFileNameAndValueEachOnItsOwn_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<QString>("shownValue");
    const QString releve = QStringLiteral("/data/Relev\u00E9 f\u00E9vrier.txt");
    QTest::newRow("UTF-8 name, Latin-1 value")
        << releve.toUtf8() << QByteArray("Caf\xE9") << releve << QStringLiteral("Caf\u00E9");
    QTest::newRow("UTF-8 name, UTF-8 value")
        << releve.toUtf8() << QStringLiteral("Zo\u00EB").toUtf8() << releve << QStringLiteral("Zo\u00EB");
    QTest::newRow("Latin-1 name, UTF-8 value")
        << releve.toLatin1() << QStringLiteral("Zo\u00EB").toUtf8() << releve << QStringLiteral("Zo\u00EB");
    QTest::newRow("ASCII name, bytes that are no UTF-8")
        << QByteArray("/data/nec.txt") << QByteArray("\xC3\x28\xA0") << QStringLiteral("/data/nec.txt")
        << QStringLiteral("\u00C3(\u00A0");
}

void UiHelpersTest::errorBoxDecodesFileNameAndValueEachOnItsOwn()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, value);
    QFETCH(QString, shownPath);
    QFETCH(QString, shownValue);
    test::FakeDialogs dialogs;
    ui::Guarded([&] {
        ValueFault fault;
        fault.record = 1;
        fault.field = 1;
        fault.label = "Last name";
        // The message is built from the path, the fault's record, field and label, the raw value
        // and a fixed phrase.
        throw BadValueError(path.toStdString(), fault, value.toStdString(), "to an invalid name ");
    });
    QCOMPARE(dialogs.Messages.size(), std::size_t{1});
    // QStringList::value returns an empty string past the end, so a message with too few lines
    // fails the comparison instead of crashing.
    const QStringList lines = dialogs.Messages[0].text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), QStringLiteral("EXTRACT = ") + shownPath);
    QCOMPARE(lines.value(3), QStringLiteral("Destination field \"Last name\" maps to an invalid name \"") + shownValue
                                 + QStringLiteral("\""));
}

void UiHelpersTest::longUnbrokenValueKeepsBoxWithinScreen()
{
    // The real box, as users see it.
    const QString value(1500, QLatin1Char('X'));
    // 1500 letters with no space give the box nothing to wrap at.
    const QString text = QStringLiteral("FORM ") + value + QStringLiteral(" not found.\r\n\r\nEXTRACT = /data/x.txt.");
    int boxWidth = 0;
    int screenWidth = 0;
    test::WhenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return;
        // The frame geometry includes the window frame, so the whole box is compared with the
        // screen's available width.
        boxWidth = box->frameGeometry().width();
        screenWidth = box->screen()->availableGeometry().width();
        box->button(QMessageBox::Ok)->click();
    });
    ui::MessageDlg(text, QStringLiteral("Caption"), QMessageBox::Critical, QMessageBox::Ok);
    QVERIFY(screenWidth > 0);
    QVERIFY2(boxWidth <= screenWidth, qPrintable(QStringLiteral("box %1, screen %2").arg(boxWidth).arg(screenWidth)));
}

void UiHelpersTest::guardedShowsErrorInStopBox()
{
    test::FakeDialogs dialogs;
    bool ranAfter = false;
    // The text ends in 'e', so a full stop follows. The embedded CR LF is kept as it is.
    ui::Guarded([] { throw std::runtime_error("Cannot open file \"x.txt\"\r\nNo such file"); });
    // Reaching this line shows Guarded returned normally rather than rethrowing.
    ranAfter = true;
    QVERIFY(ranAfter);
    QCOMPARE(dialogs.Messages.size(), std::size_t{1});
    const test::MessageCall& box = dialogs.Messages[0];
    QCOMPARE(box.caption, QString::fromLatin1(kTitle));
    QCOMPARE(box.text, QStringLiteral("Cannot open file \"x.txt\"\r\nNo such file."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // A call that does not throw shows no box.
    ui::Guarded([] {});
    QCOMPARE(dialogs.Messages.size(), std::size_t{1});
}

void UiHelpersTest::silentCancelShowsNothing()
{
    test::FakeDialogs dialogs;
    // ESilentCancel is caught like other errors but shows no box.
    ui::Guarded([] { throw ui::ESilentCancel(); });
    QVERIFY(dialogs.Messages.empty());
}

void UiHelpersTest::errorEscapingAnEventIsShown()
{
    test::FakeDialogs dialogs;
    FailingObject receiver;
    QEvent event(QEvent::User);
    // The throw from event() does not reach this test; exactly one box records its text with a
    // full stop.
    QCoreApplication::sendEvent(&receiver, &event);
    QCOMPARE(dialogs.Messages.size(), std::size_t{1});
    QCOMPARE(dialogs.Messages[0].text, QStringLiteral("Handler failed."));

    // The event loop goes on: a later event is handled normally.
    QEvent later(QEvent::None);
    // A QEvent::None goes through QObject::event, so no second box appears.
    QCoreApplication::sendEvent(&receiver, &later);
    QCOMPARE(dialogs.Messages.size(), std::size_t{1});
}

void UiHelpersTest::messageBoxShowsMarkupAsPlainText()
{
    // The real boxes, as users see them.
    const QString text = QStringLiteral("EXTRACT = <b>C:\\x&amp;y.txt</b>");
    QString seenText, seenTitle;
    Qt::TextFormat seenFormat = Qt::AutoText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    test::WhenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return;
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenFormat = box->textFormat();
        seenIcon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    const auto answer = ui::MessageDlg(text, QStringLiteral("Caption"), QMessageBox::Warning,
                                       QMessageBox::Ok);
    QCOMPARE(answer, QMessageBox::Ok);
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenText, text);
    QCOMPARE(seenTitle, QStringLiteral("Caption"));
    QCOMPARE(seenIcon, QMessageBox::Warning);
}

void UiHelpersTest::autoSizeFixesClientAreaAtFirstShow()
{
    QDialog window;
    // The window is given as the helper's constructor argument.
    auto* helper = new ui::TAutoSize(&window);
    // The client size becomes left+width by top+height, here 686+2 by 444+2, giving 688 by 446.
    helper->SetBounds(686, 444, 2, 2);
    // The helper's size wins at the first show over this later fixed size.
    window.setFixedSize(686, 453); // another size set after the helper's
    QVERIFY(!helper->Sized());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(helper->Sized());
    QCOMPARE(window.size(), QSize(688, 446));
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

void UiHelpersTest::autoSizeFollowsItsBoundsUntilShown()
{
    QWidget window;
    auto* helper = new ui::TAutoSize(&window);
    struct Case {
        QRect bounds;
        QSize client;
    };
    // Each case sets the size at once, before any show. For example, 100+10 by 50+20 gives 110 by
    // 70.
    const Case cases[] = {
        {{676, 417, 2, 2}, {678, 419}},
        {{100, 50, 2, 2}, {102, 52}},
        {{100, 50, 10, 20}, {110, 70}},
    };
    for (const Case& c : cases) {
        helper->SetBounds(c.bounds.left(), c.bounds.top(), c.bounds.width(), c.bounds.height());
        QCOMPARE(window.size(), c.client);
    }
}

void UiHelpersTest::autoSizeLeavesWindowAloneAfterFirstShow()
{
    QWidget window;
    auto* helper = new ui::TAutoSize(&window);
    helper->SetBounds(676, 417, 2, 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(678, 419));

    // After the first show, SetBounds no longer resizes, and hiding and showing again does not
    // reapply the size.
    window.setFixedSize(400, 300);
    helper->SetBounds(10, 10, 2, 2);
    QCOMPARE(window.size(), QSize(400, 300));
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(400, 300));
}

void UiHelpersTest::autoSizeWithoutWindowOwnerIsRefused()
{
    QWidget window;
    auto* child = new QLabel(&window);
    // Both a child widget, which is not a window, and nullptr are refused with
    // std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ui::TAutoSize{child});
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ui::TAutoSize{nullptr});
}

void UiHelpersTest::deletedAutoSizeNoLongerSizes()
{
    QWidget window;
    auto* helper = new ui::TAutoSize(&window);
    helper->SetBounds(676, 417, 2, 2);
    // After the helper is deleted, the first show keeps the size set directly on the window.
    delete helper;
    window.setFixedSize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(300, 200));
}

void UiHelpersTest::filtersBecomeQtNameFilters()
{
    struct Case {
        QString filter;
        QStringList expected;
    };
    // Each pair of description and pattern becomes "description (patterns)", and ';' turns into a
    // space. A description that already ends in its patterns is not doubled, "*.*" becomes "*",
    // and an empty filter gives no entries.
    const Case cases[] = {
        {"Text Files|*.txt", {"Text Files (*.txt)"}},
        {"Text files (*.txt)|*.txt|All files (*.*)|*.*", {"Text files (*.txt)", "All files (*)"}},
        {"Pictures|*.png;*.jpg", {"Pictures (*.png *.jpg)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        QVERIFY2(ui::QtNameFilters(c.filter) == c.expected, qPrintable(c.filter));
}

void UiHelpersTest::saveDialogCarriesItsSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    const QString chosen = dir.filePath(QStringLiteral("chosen.txt"));

    QString title, suffix, proposed;
    QStringList filters;
    bool confirmsOverwrite = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    test::WhenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return;
        title = dialog->windowTitle();
        suffix = dialog->defaultSuffix();
        filters = dialog->nameFilters();
        // Overwrite is confirmed unless DontConfirmOverwrite is set.
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        mode = dialog->acceptMode();
        // Only the file-name part of the first selected file is compared with the proposed name.
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        // Typed as the user types it: a selection made through the dialog
        // may yet be replaced by the proposed name while the folder loads.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without the edit, rejecting ends the dialog, so the test fails at Execute instead of
        // waiting.
        if (edit == nullptr) {
            dialog->reject();
            return;
        }
        edit->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    ui::TTopMostSaveDialog save;
    save.Title = QStringLiteral("SAVE FORM W-2 TEMPLATE");
    save.FileName = QStringLiteral("FORM W-2 TEMPLATE.txt");
    save.Filter = QStringLiteral("Text Files|*.txt");
    save.DefaultExt = QStringLiteral("txt");
    // On accept, Execute returns true and FileName becomes the typed path.
    QVERIFY(save.Execute(nullptr));
    QCOMPARE(save.FileName, chosen);
    QCOMPARE(title, QStringLiteral("SAVE FORM W-2 TEMPLATE"));
    QCOMPARE(proposed, QStringLiteral("FORM W-2 TEMPLATE.txt"));
    QCOMPARE(filters, QStringList{QStringLiteral("Text Files (*.txt)")});
    QCOMPARE(suffix, QStringLiteral("txt"));
    QVERIFY(confirmsOverwrite);
    QCOMPARE(mode, QFileDialog::AcceptSave);
}

void UiHelpersTest::cancelledSaveDialogReportsNoFile()
{
    test::WhenModalShown([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            dialog->reject();
    });
    ui::TTopMostSaveDialog save;
    save.FileName = QStringLiteral("FORM W-2 TEMPLATE.txt");
    // A rejected dialog returns false and leaves FileName as it was.
    QVERIFY(!save.Execute(nullptr));
    QCOMPARE(save.FileName, QStringLiteral("FORM W-2 TEMPLATE.txt"));
}

void UiHelpersTest::openDialogSettlesTypedName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "both.txt" and "BOTH.TXT" differ only in capitals, and "folder" is a directory, to exercise
    // every rule in the table below.
    for (const char* name : {"nec.txt", "plain", "Report.Txt", "both.txt", "BOTH.TXT"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    struct Case {
        const char* typed;
        const char* opened;
    };
    const Case cases[] = {
        {"nec.txt", "nec.txt"},       // exists as typed
        {"nec", "nec.txt"},           // no extension: the default one, its capitals ignored
        {"NEC", "nec.txt"},
        {"nec.TXT", "nec.txt"},       // the extension in other capitals
        {"plain", "plain"},           // a file without extension exists as typed
        {"report", "Report.Txt"},
        {"BOTH.TXT", "BOTH.TXT"},     // exists as typed
        {"Both", "BOTH.TXT"},         // the first by name of two that differ in capitals
        {"folder", "folder"},         // left for the load to refuse
        {"missing", "missing.TXT"},   // nothing there: the default extension added
        {"missing.csv", "missing.csv"},
    };
    for (const Case& c : cases) {
        // OpenedFileName resolves the typed path against what exists in the folder, using "TXT" as
        // the default extension.
        const QString opened = ui::OpenedFileName(dir.filePath(QLatin1String(c.typed)), QStringLiteral("TXT"));
        QVERIFY2(opened == dir.filePath(QLatin1String(c.opened)), qPrintable(QLatin1String(c.typed) + " -> " + opened));
    }
}

void UiHelpersTest::openDialogTakesExistingFileForNameWithoutExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("no extension") << QStringLiteral("nec");
    QTest::newRow("extension in capitals") << QStringLiteral("nec.TXT");
}

void UiHelpersTest::openDialogTakesExistingFileForNameWithoutExtension()
{
    // The real dialog, as the user types into it.
    QFETCH(QString, typed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("nec.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    test::WhenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return;
        // The folder is set inside the callback, so the typed name resolves there.
        dialog->setDirectory(dir.path());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr) {
            dialog->reject();
            return;
        }
        edit->setText(typed);
        static_cast<QDialog*>(dialog)->accept();
    });
    ui::TTopMostOpenDialog open;
    open.Filter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    // The default extension is given in capitals, yet the file found on disk keeps its own
    // lower-case name.
    open.DefaultExt = QStringLiteral("TXT");
    QVERIFY(open.Execute(nullptr));
    QCOMPARE(open.FileName, dir.filePath(QStringLiteral("nec.txt")));
}

int main(int argc, char** argv)
{
    // The test object runs under ui::TApplication rather than a plain QApplication;
    // errorEscapingAnEventIsShown sends its events through this application.
    ui::TApplication application(argc, argv);
    UiHelpersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_helpers_test.moc"
