/*
 * Drives the sheet in which records are typed in, one record at a time with a table row for each
 * field. The tests put records into the document, open the sheet, type into the cell editors and
 * then read the result back from the document, not from the table. What matters most is where an
 * open edit ends up when the user steps on, closes the sheet, or the document changes underneath.
 * The controller is shared between the tests, so the fixture closes the sheet and takes the
 * document away after each one.
 */
#include "ImportTestSupport.h"

#include "TRDataEntryWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

namespace {

// The label text puts LastName before FirstName, yet the sheet is expected to list FirstName as
// row 0 and LastName as row 1. The row numbers in the tests rest on that order.
class DataEntrySheet : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        addText("<<LastName>>, <<FirstName>>");
        parent.show();
    }
    // The controller outlives the fixture's document, so it has to let go of it. The sheet is
    // closed first, while the document is still set.
    void TearDown() override
    {
        if (sheet()->isVisible())
            sheet()->done(0);
        controller().setLabelDocument(nullptr);
    }

    static TRDataEntryWindowController& controller() { return TRDataEntryWindowController::sharedController(); }
    static QDialog* sheet() { return controller().window(); }
    template <class W> static W* child(const char* name) { return sheet()->findChild<W*>(name); }
    static QTableWidget* table() { return child<QTableWidget>("_tableView"); }
    static QString position() { return child<QLabel>("_recordCount")->text(); }
    static void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    // The sheet is made the active window because type() finds its editor through the
    // application's focus widget, and there is none while no window is active.
    void open()
    {
        controller().beginSheet(&parent, documents.document);
        QApplication::setActiveWindow(sheet());
    }
    // The undo stack is emptied so that an undo in a test takes back what the sheet did and never
    // the adding of these records.
    void addRecords(const QList<QVariantMap>& records)
    {
        doc().addLabelDataRecords(records);
        doc().undoManager().removeAllActions();
    }
    // The index must be in range, as QList::at() checks it only by assertion. A field the record
    // lacks reads as an empty string, the same as a blank one.
    QString value(int record, const QString& field) { return doc().labelData().at(record).value(field).toString(); }
    // Clicks the value cell of a row and types over it.
    static void type(int row, const QString& text)
    {
        QTableWidget* t = table();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, 1)).center());
        // The cell editor exists only while editing, so it is picked up by its focus; null means
        // that the click began no edit.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Selecting the old text makes the typing replace it. The edit is left open on purpose,
        // and the caller decides what ends it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
};

TEST_F(DataEntrySheet, OpeningWithoutRecordsAddsOneBlankStep)
{
    open();
    EXPECT_EQ(controller().dataFields(), (QStringList{"FirstName", "LastName"}));
    ASSERT_EQ(doc().labelData().size(), 1);
    EXPECT_EQ(value(0, "FirstName"), "");
    EXPECT_EQ(position(), "1 of 1");
    EXPECT_EQ(table()->item(1, 0)->text(), "LastName");
    sheet()->done(0);
    // Closes the running undo group, so that the undo after it takes back the whole opening: the
    // blank record goes and the document is empty again.
    doc().undoManager().endAutomaticGroup();
    doc().undoManager().undo();
    EXPECT_TRUE(doc().labelData().isEmpty());
}

TEST_F(DataEntrySheet, RowsStepsAndRemoving)
{
    addRecords({{{"FirstName", "Ann"}, {"Custom", "c1"}}, {{"FirstName", "Bob"}}, {{"FirstName", "Cy"}}});
    open();
    // A field only the records hold comes after the label's.
    EXPECT_EQ(controller().dataFields(), (QStringList{"FirstName", "LastName", "Custom"}));
    EXPECT_EQ(position(), "1 of 3");
    // The slider counts from 1 as the label does, while the document's index counts from 0.
    EXPECT_EQ(child<QSlider>("_recordSlider")->maximum(), 3);
    // Back at the first record stays there. Likewise the three steps forward go 0, 1, 2 and then
    // stay at 2.
    click("_backward");
    EXPECT_EQ(doc().currentRecordIndex(), 0);
    click("_forward");
    click("_forward");
    click("_forward");
    EXPECT_EQ(doc().currentRecordIndex(), 2);
    EXPECT_EQ(position(), "3 of 3");
    EXPECT_EQ(table()->item(0, 1)->text(), "Cy");

    click("_remove"); // the last: the new last is shown
    EXPECT_EQ(doc().labelData().size(), 2);
    EXPECT_EQ(position(), "2 of 2");
    EXPECT_EQ(table()->item(0, 1)->text(), "Bob");
    // Slider value 1 is record 0, Ann, the one record with a value in Custom, which is row 2.
    child<QSlider>("_recordSlider")->setValue(1);
    EXPECT_EQ(table()->item(2, 1)->text(), "c1");
    type(2, "c2"); // a field of the records alone is edited as any other
    click("_forward");
    EXPECT_EQ(value(0, "Custom"), "c2");
    click("_backward");
    // Two records are left, so two removals empty the document. The table keeps its rows, but with
    // no record to write to they cannot be edited.
    click("_remove");
    click("_remove");
    EXPECT_TRUE(doc().labelData().isEmpty());
    EXPECT_EQ(position(), "0 of 0");
    EXPECT_FALSE(table()->item(0, 1)->flags() & Qt::ItemIsEditable);
    click("_remove"); // nothing left to remove
    EXPECT_EQ(position(), "0 of 0");
    click("_add");
    EXPECT_EQ(position(), "1 of 1");
    EXPECT_TRUE(table()->item(0, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(DataEntrySheet, TypedTextThenNextLandsInTheFirstRecordOnly)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    open();
    type(0, "Zoe");
    // Tab ends the edit and begins one on the next row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    QTest::keyClicks(next, "Lee");
    // Stepping on has to store the open edit before the record changes, or "Lee" would be lost or
    // land in Bob's record.
    click("_forward");
    EXPECT_EQ(value(0, "LastName"), "Lee");
    doc().undoManager().endAutomaticGroup();
    EXPECT_EQ(value(0, "FirstName"), "Zoe");
    EXPECT_EQ(value(1, "FirstName"), "Bob");
    EXPECT_EQ(table()->item(0, 1)->text(), "Bob");

    // The record changes under an open edit (a label being printed): the
    // edit still belongs to the record it was begun on.
    type(1, "Kay");
    // Moves from record 1 to record 0 with "Kay" still in the editor, so the edit has to be stored
    // in record 1 before the table is filled again.
    doc().setCurrentRecordIndex(0);
    EXPECT_EQ(value(1, "LastName"), "Kay");
    EXPECT_EQ(value(0, "LastName"), "Lee");
    EXPECT_EQ(table()->item(0, 1)->text(), "Zoe");

    // Each edit is one step of the document's own.
    sheet()->done(0);
    doc().undoManager().endAutomaticGroup();
    // Takes back "Kay" alone. Bob had no last name before, so his reads as empty again, while the
    // earlier "Zoe" stays.
    doc().undoManager().undo();
    EXPECT_EQ(value(1, "LastName"), "");
    EXPECT_EQ(value(0, "FirstName"), "Zoe");
}

TEST_F(DataEntrySheet, TabStepsDownTheValuesOneRowAtATime)
{
    addText("<<ZIP>>");
    addRecords({{{"FirstName", "Ann"}}});
    open();
    ASSERT_EQ(controller().dataFields(), (QStringList{"FirstName", "LastName", "ZIP"}));
    // The focus goes Zoe in row 0, Lee in row 1, 123 in row 2, then back up to row 1. A Tab that
    // skipped a row or lost an edit would show in the values at the end.
    type(0, "Zoe");
    for (const char* text : {"Lee", "123"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << text;
        QTest::keyClicks(editor, text);
    }
    // Shift-Tab goes back up a row; Tab at the last row ends the edit there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    auto* back = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "Lee");
    QTest::keyClicks(back, "Kay"); // over the selected text
    // Done is clicked with "Kay" still in the editor, so closing has to store it too.
    click("_doneButton");
    EXPECT_EQ(value(0, "FirstName"), "Zoe");
    EXPECT_EQ(value(0, "LastName"), "Kay");
    EXPECT_EQ(value(0, "ZIP"), "123");
}

TEST_F(DataEntrySheet, ARecordUpdatedUnderAnOpenEditKeepsTheTyping)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    open();
    type(0, "Zoe");
    // The label has printed and its tick clears while the user types.
    QVariantMap printed = doc().labelData()[0];
    printed.insert(TRDocument::kRecordPrintKey, false);
    doc().replaceLabelDataRecord(printed, 0);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Zoe");
    click("_doneButton");
    // Both changes must survive: storing the edit may not bring back the old print flag by writing
    // a record remembered from when the edit began.
    EXPECT_EQ(value(0, "FirstName"), "Zoe");
    EXPECT_FALSE(doc().labelData()[0].value(TRDocument::kRecordPrintKey).toBool());
}

TEST_F(DataEntrySheet, ClosingWhilePreviewingShowsTheEditedValues)
{
    addRecords({{{"FirstName", "Ann"}, {"LastName", "Lee"}}});
    doc().beginPreviewMode();
    doc().setCurrentRecordIndex(0);
    // These tests have no drawer, so the record is put on the label by hand.
    doc().loadRecordAtIndex(0);
    auto text = std::dynamic_pointer_cast<TRTextItem>(doc().labelItems().front());
    ASSERT_EQ(text->contents().string(), "Lee, Ann");
    open();
    type(1, "Kay");
    click("_doneButton");
    EXPECT_FALSE(sheet()->isVisible());
    // The label is compared through the text item itself: only the last name was edited, so "Lee,
    // Ann" becomes "Kay, Ann" and preview mode stays on.
    EXPECT_EQ(text->contents().string(), "Kay, Ann");
    EXPECT_EQ(doc().editMode(), TREditModePreview);
}

} // namespace

namespace {

TEST_F(DataEntrySheet, AWindowGoneWithTheSheetDropsItAndTheNextOpeningBuildsItAnew)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    // On the heap, because the test deletes it while the sheet, its child, is open with an edit in
    // progress.
    auto* window = new QWidget;
    window->show();
    controller().beginSheet(window, documents.document);
    QApplication::setActiveWindow(sheet());
    type(0, "Zoe");
    delete window; // the sheet goes with it
    doc().setCurrentRecordIndex(1); // the document goes on posting
    // Removes Ann, which leaves Bob as the one record the new sheet has to show.
    doc().removeLabelDataRecordAtIndex(0);
    open();
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(position(), "1 of 1");
    EXPECT_EQ(table()->item(0, 1)->text(), "Bob");
}

} // namespace
