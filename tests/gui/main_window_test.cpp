// The main window: start state, the form choice with its completion, the
// field selection list with its ticks and hints, and "&Display Template".
#include "fake_dialogs.h"
#include "gui_test_util.h"

#include "app/main_window.h"
#include "schema/schema.h"
#include "template/template_window.h"
#include "ui/error_handler.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

using namespace ov;

namespace {

// Header caption of the field list while no form is chosen; once a form fills the list it changes
// to kFieldCaption, as the typing cases check.
const QString kFirstCaption =
    QStringLiteral("TO CREATE A NEW TEMPLATE, SELECT A TAX FORM FROM THE DROP DOWN LIST");
const QString kFieldCaption = QStringLiteral("CHECK ALL FIELDS FOR WHICH YOU WILL BE SUPPLYING DATA");

// Types `keys` into the form choice as the user does.
void TypeIntoForm(const QString& keys)
{
    // Focus goes to the form choice first so the key clicks arrive as the user's typing would,
    // through its edit field, which is what drives the completion.
    Form1->coForm->setFocus();
    QTest::keyClicks(Form1->coForm->lineEdit(), keys);
}

// Selects all the current text before typing, so the title replaces whatever the edit holds
// instead of being appended to it; the comparison then proves the completion settled on exactly
// that title.
void ChooseForm(const QString& title)
{
    Form1->coForm->lineEdit()->selectAll();
    TypeIntoForm(title);
    QCOMPARE(Form1->coForm->currentText(), title);
}

// Clicks the check box of row `row` (from 0).
void ClickCheckBox(int row)
{
    // Asks the list's own style where the check indicator lies in the row, so the click hits the
    // box under any style instead of relying on a fixed offset.
    QTreeWidget* list = Form1->lvDestination;
    QTreeWidgetItem* item = list->topLevelItem(row);
    // Scrolls first so a row below the visible part, such as row 14 of 1098-E's 19 rows, has an
    // on-screen rectangle in viewport coordinates.
    list->scrollToItem(item);
    const QRect rowRect = list->visualItemRect(item);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = rowRect;
    // Without HasCheckIndicator the style would report no indicator rectangle for this option.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// Clicks the caption of row `row`, away from its check box.
void ClickCaption(int row)
{
    QTreeWidget* list = Form1->lvDestination;
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    const QRect rowRect = list->visualItemRect(item);
    // Clicks 120 pixels into the row, clear of the indicator, so the row is selected and its hint
    // shown but its tick is left alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rowRect.left() + 120, rowRect.center().y()));
}

int RowOf(const QString& label)
{
    // Matches column 0 exactly; gives -1 when no row has the label and the first row when several
    // do.
    const auto found = Form1->lvDestination->findItems(label, Qt::MatchExactly, 0);
    return found.isEmpty() ? -1 : Form1->lvDestination->indexOfTopLevelItem(found[0]);
}

QStringList RowLabels()
{
    QStringList labels;
    // Built from the window's FieldCount and FieldLabel rather than the tree items, so it can be
    // compared directly with the label lines of the template document.
    for (int i = 0; i < Form1->FieldCount(); ++i)
        labels << QString::fromStdString(Form1->FieldLabel(i));
    return labels;
}

// Shows the template with "&Display Template" and returns the document
// lines and where the window stood, closing it with "&Close".
struct ShownTemplate {
    QStringList lines;
    QPoint position;
    QSize clientSize;
    bool shown = false;
};
// Registers the handler before clicking, because the template window is modal; the document lines,
// position and size are read inside the handler while the window is still up, and bClose then ends
// it. Modals other than fmTemplate are ignored, and if the template never comes up, shown stays
// false.
ShownTemplate DisplayTemplate()
{
    ShownTemplate seen;
    test::WhenModalShown([&](QWidget* modal) {
        if (modal != fmTemplate)
            return;
        seen.shown = true;
        seen.lines = fmTemplate->Lines();
        seen.position = fmTemplate->pos();
        seen.clientSize = fmTemplate->size();
        QTest::mouseClick(fmTemplate->bClose, Qt::LeftButton);
    });
    QTest::mouseClick(Form1->bDisplay, Qt::LeftButton);
    return seen;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The trailing space is intended: the error-box caption test expects this exact text, while
    // the main window title adds a bracketed suffix after it.
    void initTestCase() { ui::SetApplicationTitle("Orvane Data Merge Module "); }
    void init()
    {
        // Each test gets freshly created forms, so a form choice or ticks left by one test cannot
        // reach the next; cleanup destroys them again.
        CreateForms();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void cleanup() { DestroyForms(); }

    void startsEmptyWithFormsOffered();
    void windowHasFixedDesignedLayout();
    void dropDownShowsAllFormsWithoutScrollBar();
    void typingCompletesToFirstMatchingTitle();
    void erasingDoesNotComplete();
    void pickingFromListFillsRows();
    void newChoiceDropsTicks();
    void tickShowsHintOfItsType();
    void tickingSelectsRowAndEnablesDisplay();
    void untickingClearsPaneAndFollowsCount();
    void clickingCaptionShowsHintWithoutTicking();
    void displayWritesExampleDocument();
    void displayWithAllRowsTicked();
    void displayTwiceGivesSameDocument();
    void displayErrorGoesToErrorBox();
};

void MainWindowTest::startsEmptyWithFormsOffered()
{
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Orvane Data Merge Module [ 2021 ]"));
    // 35 entries, from 1094 to W-2G; the loop below checks that three names are kept out of the
    // choice.
    QCOMPARE(Form1->coForm->count(), 35);
    QCOMPARE(Form1->coForm->itemText(0), QStringLiteral("1094"));
    QCOMPARE(Form1->coForm->itemText(34), QStringLiteral("W-2G"));
    for (const char* hidden : {"Clients", "Sponsors", "ALE Group"})
        QVERIFY2(Form1->coForm->findText(QLatin1String(hidden), Qt::MatchFixedString) < 0, hidden);
    // Nothing is chosen at start, which is why the list is empty and Display is disabled.
    QCOMPARE(Form1->coForm->currentIndex(), -1);
    QCOMPARE(Form1->coForm->currentText(), QString());
    QCOMPARE(Form1->lvDestination->topLevelItemCount(), 0);
    QCOMPARE(Form1->lvDestination->headerItem()->text(0), kFirstCaption);
    QCOMPARE(Form1->TypeStatus->text(), QString());
    QVERIFY(!Form1->bDisplay->isEnabled());
    QVERIFY(Form1->bVerify->isEnabled());
    QCOMPARE(Form1->bDisplay->text(), QStringLiteral("&Display Template"));
    QCOMPARE(Form1->bVerify->text(), QStringLiteral("&Verify an Extract"));
    // Until a run has problems to show, the window is the designed window.
    QVERIFY(Form1->bProblems->isHidden());
    QCOMPARE(Form1->bProblems->text(), QStringLiteral("&Problems"));
    // Both buffers exist from the start, and no import lines have been counted yet.
    QVERIFY(Form1->ExtractLines && Form1->RecordValues);
    QCOMPARE(Form1->ImportLineCount, std::uint64_t{0});
    // The template window is created along with the forms but stays hidden until Display is used.
    QVERIFY(fmTemplate != nullptr && !fmTemplate->isVisible());
}

void MainWindowTest::windowHasFixedDesignedLayout()
{
    // Minimum and maximum equal to the size fix the window at 678 by 419; it has no minimise or
    // maximise button, only close.
    QCOMPARE(Form1->size(), QSize(678, 419));
    QCOMPARE(Form1->minimumSize(), QSize(678, 419));
    QCOMPARE(Form1->maximumSize(), QSize(678, 419));
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    struct Case {
        QWidget* control;
        QRect bounds;
    };
    // Bounds are in parent coordinates; bProblems sits below bVerify, in space the designed window
    // leaves free while it is hidden.
    const Case cases[] = {
        {Form1->coForm, {8, 10, 102, 21}},
        {Form1->bDisplay, {8, 333, 102, 25}},
        {Form1->bVerify, {8, 364, 102, 25}},
        {Form1->lvDestination, {118, 10, 549, 380}},
        {Form1->TypeStatus, {118, 394, 552, 20}},
        {Form1->bProblems, {8, 392, 102, 25}},
    };
    for (const Case& c : cases)
        QVERIFY2(c.control->geometry() == c.bounds, qPrintable(c.control->objectName()));

    // Tab order: the form choice, the two buttons, the list, and round again.
    Form1->bDisplay->setEnabled(true);
    // The window must be active for the Tab presses to move focus.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->coForm->setFocus();
    const QWidget* const order[] = {Form1->bDisplay, Form1->bVerify, Form1->lvDestination,
                                    Form1->coForm};
    for (const QWidget* expected : order) {
        // Each Tab goes to whatever holds the focus; four presses come back round to the form
        // choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The form choice takes the focus in its edit field.
        const QWidget* focused = QApplication::focusWidget();
        if (focused == Form1->coForm->lineEdit())
            focused = Form1->coForm;
        QVERIFY2(focused == expected, qPrintable(expected->objectName() + QStringLiteral(" / ")
                                                + (focused ? focused->metaObject()->className() : "none")));
    }
}

void MainWindowTest::dropDownShowsAllFormsWithoutScrollBar()
{
    Form1->coForm->showPopup();
    QAbstractItemView* view = Form1->coForm->view();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(view->model()->rowCount(), 35);
    // A scroll bar maximum of 0 means all 35 rows fit in the drop-down at once.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    Form1->coForm->hidePopup();
}

void MainWindowTest::typingCompletesToFirstMatchingTitle()
{
    struct Case {
        const char* typed;
        const char* shown;     // text of the form choice afterwards
        const char* completed; // the part completed and left selected
        int rows;
    };
    // Example: typing W completes to the first title in list order starting with W, W-2, leaving
    // -2 selected so the next key replaces it; lower case matches too and the shown text takes the
    // title's case. A trailing space still matches, so 1095-B plus space gives 1095-B CI. With no
    // match, as for X, the text stays as typed, the list is empty and currentIndex equals
    // findText's -1.
    const Case cases[] = {
        {"W", "W-2", "-2", 63},
        {"w", "W-2", "-2", 63},
        {"w-2c", "W-2C", "", 98},
        {"1095-B", "1095-B", "", 39},
        {"1095-B ", "1095-B CI", "CI", 22},
        {"1098-", "1098-C", "C", 32},
        {"1099-m", "1099-MISC", "ISC", 40},
        {"5498-e", "5498-ESA", "SA", 19},
        {"X", "X", "", 0},
        {"1099-Z", "1099-Z", "", 0},
    };
    for (const Case& c : cases) {
        // Recreated for each case so no earlier completion or form choice carries over.
        DestroyForms();
        CreateForms();
        Form1->show();
        TypeIntoForm(QLatin1String(c.typed));
        const QString shown = QLatin1String(c.shown);
        QVERIFY2(Form1->coForm->currentText() == shown, c.typed);
        QVERIFY2(Form1->coForm->lineEdit()->selectedText() == QLatin1String(c.completed), c.typed);
        QVERIFY2(Form1->lvDestination->topLevelItemCount() == c.rows, c.typed);
        const int entry = Form1->coForm->findText(shown);
        QVERIFY2(Form1->coForm->currentIndex() == entry, c.typed);
        QVERIFY2(Form1->lvDestination->headerItem()->text(0) == kFieldCaption, c.typed);
    }
}

void MainWindowTest::erasingDoesNotComplete()
{
    struct Case {
        const char* typed;
        int backspaces;
        const char* shown;
        int rows;
    };
    const Case cases[] = {
        {"W", 1, "W", 0},       // the completion "-2" goes, nothing is selected
        {"W", 2, "", 0},
        {"W-2C", 1, "W-2", 63}, // what is left is a title: it is selected
        {"1099-MISC", 4, "1099-", 0},
    };
    for (const Case& c : cases) {
        DestroyForms();
        CreateForms();
        Form1->show();
        TypeIntoForm(QLatin1String(c.typed));
        // A tick is set before erasing so the case can check that erasing always leaves Display
        // disabled, whether the list empties or refills.
        Form1->SetFieldTicked(0, true);
        for (int i = 0; i < c.backspaces; ++i)
            QTest::keyClick(Form1->coForm->lineEdit(), Qt::Key_Backspace);
        QVERIFY2(Form1->coForm->currentText() == QLatin1String(c.shown), c.typed);
        QVERIFY2(Form1->lvDestination->topLevelItemCount() == c.rows, c.typed);
        QVERIFY2(Form1->coForm->currentIndex() == Form1->coForm->findText(QLatin1String(c.shown)),
                 c.typed);
        QVERIFY2(!Form1->bDisplay->isEnabled(), c.typed);
    }
}

void MainWindowTest::pickingFromListFillsRows()
{
    struct Case {
        int entry;
        const char* title;
        int rows;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {0, "1094", 72, "Client ID", "DEC Column (d)"},
        {34, "W-2G", 32, "Name line 1", "Client ID"},
        {7, "1098-E", 19, "Name line 1", "Client ID"},
    };
    for (const Case& c : cases) {
        Form1->coForm->setFocus();
        // Up and Down pick the neighbouring entry as the list does.
        Form1->coForm->setCurrentIndex(c.entry == 0 ? 1 : c.entry - 1);
        QTest::keyClick(Form1->coForm, c.entry == 0 ? Qt::Key_Up : Qt::Key_Down);
        QVERIFY2(Form1->coForm->currentText() == QLatin1String(c.title), c.title);
        QVERIFY2(Form1->FieldCount() == c.rows, c.title);
        QVERIFY2(Form1->FieldLabel(0) == c.first, c.title);
        QVERIFY2(Form1->FieldLabel(c.rows - 1) == c.last, c.title);
    }
    // Each row holds its label and type code, the descriptor split at character 1.
    std::vector<std::string> descriptors;
    // The last case leaves entry 7, 1098-E, chosen, and its rows are compared with the descriptors
    // of form number 10.
    GetFormFields(10, descriptors);
    QCOMPARE(Form1->FieldCount(), static_cast<int>(descriptors.size()));
    for (int i = 0; i < Form1->FieldCount(); ++i) {
        // Character 0 of each descriptor is the type code and the rest is the label.
        QCOMPARE(Form1->FieldTypeCode(i), descriptors[static_cast<std::size_t>(i)][0]);
        QCOMPARE(Form1->FieldLabel(i), descriptors[static_cast<std::size_t>(i)].substr(1));
        QVERIFY(!Form1->FieldTicked(i));
    }
    QVERIFY(Form1->lvDestination->isColumnHidden(1));
}

void MainWindowTest::newChoiceDropsTicks()
{
    ChooseForm(QStringLiteral("1098-E"));
    ClickCheckBox(0);
    ClickCheckBox(3);
    QCOMPARE(Form1->CheckedFieldCount(), 2);

    // The same form again refills too.
    emit Form1->coForm->activated(Form1->coForm->currentIndex());
    QCOMPARE(Form1->FieldCount(), 19);
    QCOMPARE(Form1->CheckedFieldCount(), 0);
    QVERIFY(!Form1->bDisplay->isEnabled());

    ClickCheckBox(1);
    // Row 1 is ticked just before this choice to prove a different form drops ticks too.
    ChooseForm(QStringLiteral("W-2G"));
    QCOMPARE(Form1->FieldCount(), 32);
    QCOMPARE(Form1->CheckedFieldCount(), 0);
    QVERIFY(!Form1->bDisplay->isEnabled());
}

void MainWindowTest::tickShowsHintOfItsType()
{
    // Codes that differ only in letter case show different hints.
    struct Case {
        // Compared case-sensitively: 'C' and 'c' must give different hints.
        char code;
        const char* hint;
    };
    const Case cases[] = {
        {'C', "CURRENCY - Negative amounts reflect losses"},
        {'c', "CURRENCY - Cannot be negative"},
        {'D', "DATE - Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)"},
        {'d', "DATE - Not Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)"},
        {'N', "TAXPAYER ID NUMBER - Enter as 9 digits, XX-XXXXXX, or XXX-XX-XXXX"},
        {'n', "SOCIAL SECURITY NUMBER - Enter as 9 digits or XXX-XX-XXXX"},
        {'O', "REQUIRED - Origin of Health Coverage Code (A-G)"},
        {'o', "Offer of Coverage Code (1A - 1S)"},
        {'Y', "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Required"},
        {'y', "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Not Required"},
        {'I', "INDICATOR: { Y, YES, T, TRUE, 1 }=TRUE, { N, NO, F, FALSE, 0 }=FALSE"},
        {'E', "Identifiable Event Code -- Refer to Instructions for Form 1099-C"},
    };
    for (const Case& c : cases) {
        // The first offered form with a field of that code, and that field's row.
        int form = -1;
        int row = -1;
        // Searches the offered forms in order for the first field with this code; row < 0 in both
        // loop conditions stops both loops at the first hit.
        for (int f = kFirstOfferedForm; f < kFormNameCount && row < 0; ++f) {
            std::vector<std::string> descriptors;
            GetFormFields(static_cast<unsigned char>(f), descriptors);
            for (std::size_t i = 0; i < descriptors.size() && row < 0; ++i)
                if (descriptors[i][0] == c.code) {
                    form = f;
                    row = static_cast<int>(i);
                }
        }
        QVERIFY2(row >= 0, c.hint);
        ChooseForm(QString::fromLatin1(FormNames[static_cast<std::size_t>(form)].data(),
                                       static_cast<qsizetype>(FormNames[static_cast<std::size_t>(form)].size())));
        // Cleared first so a passing comparison proves the tick wrote the hint.
        Form1->TypeStatus->clear();
        ClickCheckBox(row);
        QVERIFY2(Form1->FieldTicked(row), c.hint);
        QVERIFY2(Form1->TypeStatus->text() == QLatin1String(c.hint), c.hint);
    }
}

void MainWindowTest::tickingSelectsRowAndEnablesDisplay()
{
    ChooseForm(QStringLiteral("1098-E"));
    const int interest = RowOf(QStringLiteral("Box 1 - Student loan interest received"));
    const int name = RowOf(QStringLiteral("Name line 1"));
    QVERIFY(interest > 0 && name == 0);

    ClickCaption(name);
    // A caption click only selects: the STRING DATA hint shows but nothing is ticked, so Display
    // stays disabled.
    QCOMPARE(Form1->TypeStatus->text(), QStringLiteral("STRING DATA - No special formatting required"));
    QVERIFY(!Form1->bDisplay->isEnabled());

    // Ticked from the keyboard on another row: the selection moves to it.
    Form1->lvDestination->setFocus();
    {
        // With selection signals blocked and NoUpdate, the current row moves to the interest row
        // without selecting it, so the Space press alone must tick it and move the selection
        // there.
        const QSignalBlocker blocker(Form1->lvDestination->selectionModel());
        Form1->lvDestination->setCurrentItem(Form1->lvDestination->topLevelItem(interest),
                                             0, QItemSelectionModel::NoUpdate);
    }
    QTest::keyClick(Form1->lvDestination, Qt::Key_Space);
    QVERIFY(Form1->FieldTicked(interest));
    QCOMPARE(Form1->lvDestination->selectedItems(),
             QList<QTreeWidgetItem*>{Form1->lvDestination->topLevelItem(interest)});
    QCOMPARE(Form1->TypeStatus->text(), QStringLiteral("CURRENCY - Cannot be negative"));
    QVERIFY(Form1->bDisplay->isEnabled());
    QCOMPARE(Form1->CheckedFieldCount(), 1);
}

void MainWindowTest::untickingClearsPaneAndFollowsCount()
{
    ChooseForm(QStringLiteral("1098-E"));
    ClickCheckBox(0);
    ClickCheckBox(14);
    QCOMPARE(Form1->CheckedFieldCount(), 2);

    // Unticking a row clears the hint pane, while row 0 still ticked keeps Display enabled.
    ClickCheckBox(14);
    QVERIFY(!Form1->FieldTicked(14));
    QCOMPARE(Form1->TypeStatus->text(), QString());
    QVERIFY(Form1->bDisplay->isEnabled());

    ClickCheckBox(0);
    QCOMPARE(Form1->TypeStatus->text(), QString());
    QCOMPARE(Form1->CheckedFieldCount(), 0);
    QVERIFY(!Form1->bDisplay->isEnabled());

    // A single tick on any row enables Display again.
    ClickCheckBox(11);
    QVERIFY(Form1->bDisplay->isEnabled());
}

void MainWindowTest::clickingCaptionShowsHintWithoutTicking()
{
    ChooseForm(QStringLiteral("1098-E"));
    ClickCheckBox(0);
    // A caption click on row 14 shows its hint without ticking it, and row 0's tick is kept.
    ClickCaption(14);
    QCOMPARE(Form1->TypeStatus->text(), QStringLiteral("CURRENCY - Cannot be negative"));
    QVERIFY(!Form1->FieldTicked(14));
    QVERIFY(Form1->FieldTicked(0));
    ClickCaption(11);
    QCOMPARE(Form1->TypeStatus->text(),
             QStringLiteral("TAXPAYER ID NUMBER - Enter as 9 digits, XX-XXXXXX, or XXX-XX-XXXX"));
    QCOMPARE(Form1->CheckedFieldCount(), 1);
}

void MainWindowTest::displayWritesExampleDocument()
{
    ChooseForm(QStringLiteral("1098-E"));
    ClickCheckBox(0);
    ClickCheckBox(11);
    ClickCheckBox(14);
    // Moved away from its start so the position comparison below shows the template really follows
    // the main window.
    Form1->move(40, 30);

    const ShownTemplate seen = DisplayTemplate();
    QVERIFY(seen.shown);
    QVERIFY(!fmTemplate->isVisible());
    // The document has 37 fixed lines plus one label per ticked row: 3 ticks give 40.
    QCOMPARE(seen.lines.size(), 37 + 3);
    // The key line is 019, the row count, followed by one digit per row with 1 at rows 0, 11 and
    // 14, the same pattern as the all-ticked case's 072 plus 72 ones.
    const QStringList opening = {
        "FORM 1098-E", "KEY 0191000000000010010000", "{BEGIN DATA}", "Name line 1",
        "Taxpayer id", "Box 1 - Student loan interest received", "{END DATA}",
    };
    QCOMPARE(seen.lines.mid(0, 7), opening);
    QVERIFY(seen.lines.contains(
        QStringLiteral("   Name this file as you like (1098-E_EXTRACT.txt is suggested).")));
    // The call line names the running executable's file name, so it is built at run time instead
    // of being written out.
    const QString callLine = QStringLiteral("   ") + QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                             + QStringLiteral(" \"File specification\"");
    QVERIFY2(seen.lines.contains(callLine), qPrintable(callLine));
    QCOMPARE(seen.lines.last(),
             QStringLiteral("   This is easily implemented using Windows ShellExecute() function."));

    // The template window opens over the main window, at its client size.
    QCOMPARE(seen.position, Form1->pos());
    // Client size is 688 by 446, not the main window's 678 by 419.
    QCOMPARE(seen.clientSize, QSize(688, 446));

    // Closing it keeps the document.
    QCOMPARE(fmTemplate->Lines(), seen.lines);
}

void MainWindowTest::displayWithAllRowsTicked()
{
    ChooseForm(QStringLiteral("1094"));
    for (int i = 0; i < Form1->FieldCount(); ++i)
        Form1->SetFieldTicked(i, true);
    const ShownTemplate seen = DisplayTemplate();
    QCOMPARE(seen.lines.size(), 72 + 37);
    // 72 ticked rows give 72 + 37 lines, and the key is 072 followed by 72 ones.
    QCOMPARE(seen.lines[1], QStringLiteral("KEY 072") + QString(72, QLatin1Char('1')));
    QCOMPARE(seen.lines.mid(3, 72), RowLabels());
}

void MainWindowTest::displayTwiceGivesSameDocument()
{
    ChooseForm(QStringLiteral("W-2"));
    ClickCheckBox(2);
    const ShownTemplate first = DisplayTemplate();
    Form1->move(200, 120);
    const ShownTemplate second = DisplayTemplate();
    QCOMPARE(second.lines, first.lines);
    // One ticked row gives 37 + 1 lines.
    QCOMPARE(second.lines.size(), 38);
    // The second display opens at the main window's new position, while the document stays the
    // same.
    QCOMPARE(second.position, QPoint(200, 120));
}

void MainWindowTest::displayErrorGoesToErrorBox()
{
    // Installed before the click so the error box is recorded instead of shown; its destructor
    // puts back the previous dialogs.
    test::FakeDialogs dialogs;
    ChooseForm(QStringLiteral("W-2"));
    ClickCheckBox(2);
    // With the template window gone, Display must report the problem in a critical box captioned
    // with the bare application title, and the main window must stay up.
    delete fmTemplate;
    QTest::mouseClick(Form1->bDisplay, Qt::LeftButton);
    QCOMPARE(dialogs.Messages.size(), std::size_t{1});
    QCOMPARE(dialogs.Messages[0].icon, QMessageBox::Critical);
    QCOMPARE(dialogs.Messages[0].caption, QStringLiteral("Orvane Data Merge Module "));
    QCOMPARE(dialogs.Messages[0].text, QStringLiteral("The template window does not exist."));
    QVERIFY(Form1->isVisible());
}

// Creates the application and runs each private slot as a test, with init before and cleanup after
// each one.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
