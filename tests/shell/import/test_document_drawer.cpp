#include "ImportTestSupport.h"

#include "TRDocumentDrawer.h"
#include "TRPrintingNotifications.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

namespace {

class TestPrinterList : public TRPrinterList {
public:
    QStringList printers() const override { return ids; }
    QStringList printerNames() const override { return names; }
    // Gives -1 when the selected id is not in the list, as indexOf does.
    int selectedPrinterIndex() const override { return int(ids.indexOf(selected)); }
    QString selectedPrinterID() const override { return selected; }
    bool selectPrinterByID(const QString& id) override
    {
        // Noted before the check, so a refused id shows up too and a test can prove that nothing
        // was asked at all.
        chosen << id;
        if (!ids.contains(id))
            return false;
        // Changed before the notification goes out, so that observers who read the selection back
        // get the new one.
        selected = id;
        fnd::NotificationCenter::defaultCenter().post(TRSelectedPrinterChangedNotification, id);
        return true;
    }
    int printerDPI(const QString&) const override { return 203; }

    QStringList ids{"N0001-A", "N0002-B"};
    QStringList names{"M2 (1)", "M2 (2)"};
    QString selected{"N0002-B"};
    QStringList chosen;
};

// The printer list is set before the drawer is built and taken away after it is gone. The function
// handed to the drawer counts, in fills, how often the drawer asks for the record to be filled in.
class RecordDrawer : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        addText("<<FirstName>>");
        TRPrinterList::setShared(&printers);
        window.setCentralWidget(new QWidget);
        window.setGeometry(50, 100, 500, 300);
        window.show();
        drawer = std::make_unique<TRDocumentDrawer>(&window, [this] { ++fills; });
        drawer->setLabelDocument(documents.document);
    }
    void TearDown() override
    {
        drawer.reset();
        TRPrinterList::setShared(nullptr);
    }

    // Emptying the undo stack lets a test's undo reach the drawer's changes without touching the
    // adding of the records.
    void addRecords(const QList<QVariantMap>& records)
    {
        doc().addLabelDataRecords(records);
        doc().undoManager().removeAllActions();
    }
    QList<bool> printFlags()
    {
        QList<bool> flags;
        for (const QVariantMap& r : doc().labelData())
            flags << r.value(TRDocument::kRecordPrintKey).toBool();
        return flags;
    }
    // The id under which the printing notifications name a record; the index must be in range.
    QString reference(int i) { return doc().labelData()[i].value(TRDocument::kRecordUUIDKey).toString(); }
    QPushButton* button(const char* name) { return drawer->panel()->findChild<QPushButton*>(name); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString summary(int row) { return drawer->list()->model()->index(row, 1).data().toString(); }
    // The notification's object is the id of the printer selected at the start.
    void post(const QString& name, const QVariantMap& info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, QStringLiteral("N0002-B"), info);
    }
    void setDirectPrinting(bool on)
    {
        // The setting alone tells nobody, so the notification after it makes the drawer rebuild
        // its pop-up.
        fnd::UserDefaults::standard().setInteger(kUseDirectPrinting, on ? 1 : 0);
        fnd::NotificationCenter::defaultCenter().post(TRPrinterConfigurationChangedNotification, printers.ids);
    }
    QStringList menuItems()
    {
        QStringList items;
        for (int i = 0; i < drawer->printerMenu()->count(); ++i)
            items << drawer->printerMenu()->itemText(i);
        return items;
    }

    TestPrinterList printers;
    QMainWindow window;
    std::unique_ptr<TRDocumentDrawer> drawer;
    int fills = 0;
};

// An empty first name is skipped without leaving a space, giving "Lee". Without names or company
// the values follow in key order, so City comes before ZIP and gives "Town 123". The record's id
// and print flag are never part of the summary, so a record holding nothing else gives an empty
// one.
TEST(RecordSummary, NamesElseCompanyElseAllValues)
{
    const QString uuid = TRDocument::kRecordUUIDKey, print = TRDocument::kRecordPrintKey;
    const struct {
        QVariantMap record;
        QString summary;
    } cases[] = {
        {{{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Company", "Co"}}, "Ann Lee"},
        {{{"FirstName", ""}, {"LastName", "Lee"}}, "Lee"},
        {{{"Company", "Co"}, {"City", "Town"}}, "Co"},
        {{{"City", "Town"}, {"ZIP", "123"}, {uuid, "X-1"}, {print, true}}, "Town 123"},
        {{{uuid, "X-1"}, {print, true}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRDocumentDrawer::summaryOfRecord(c.record), c.summary);
}

TEST_F(RecordDrawer, RowsFollowTheRecordsAndTheSelection)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    drawer->reloadData();
    ASSERT_EQ(drawer->list()->model()->rowCount(), 2);
    EXPECT_EQ(summary(1), "Bob");
    drawer->setSelectedIndex(1);
    EXPECT_EQ(doc().currentRecordIndex(), 1);
    EXPECT_TRUE(button("_removeButton")->isEnabled());

    // A replaced record changes its row; the document's current record moves the selection.
    QVariantMap bob = doc().labelData()[1];
    // Works on a copy, which keeps the record's id and print flag, so only the name differs when
    // it is put back.
    bob.insert("FirstName", "Rob");
    doc().replaceLabelDataRecord(bob, 1);
    EXPECT_EQ(summary(1), "Rob");
    doc().setCurrentRecordIndex(0);
    EXPECT_EQ(drawer->selectedIndex(), 0);

    // The tick box of a row is the record's print flag, undoably.
    clickTickBox(drawer->list(), 1);
    // Neither record was added with a print flag. Both count as ticked until one click clears the
    // second, hence true and false.
    EXPECT_EQ(printFlags(), (QList<bool>{true, false}));
}

TEST_F(RecordDrawer, SelectNoneThenUndoInOneStep)
{
    QList<QVariantMap> records;
    // Records 0, 2 and 4 are ticked, so neither "all on" nor "all off" could pass for the state
    // the undo has to bring back.
    for (int i = 0; i < 5; ++i)
        records.push_back({{"FirstName", QString::number(i)}, {TRDocument::kRecordPrintKey, i % 2 == 0}});
    addRecords(records);
    drawer->reloadData();
    click("_selectNoneButton");
    EXPECT_EQ(printFlags(), (QList<bool>{false, false, false, false, false}));
    EXPECT_EQ(drawer->list()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The button changed three flags, and ending the group makes them one step, so a single undo
    // restores the pattern.
    doc().undoManager().endAutomaticGroup();
    doc().undoManager().undo();
    EXPECT_EQ(printFlags(), (QList<bool>{true, false, true, false, true}));
    click("_selectAllButton");
    EXPECT_EQ(printFlags(), (QList<bool>{true, true, true, true, true}));
}

TEST_F(RecordDrawer, TheLabelShowsTheSelectedRecordAsEditedUndoneAndRedone)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    // In preview the label shows the values of a record, not the field tokens; the text item is
    // what the checks below read.
    doc().beginPreviewMode();
    drawer->reloadData();
    drawer->setSelectedIndex(1);
    auto text = std::dynamic_pointer_cast<TRTextItem>(doc().labelItems().front());
    ASSERT_EQ(text->contents().string(), "Bob");
    QVariantMap edited = doc().labelData()[1];
    edited.insert("FirstName", "Zed");
    // Replacing the record shown must refresh the label at once, and so must undoing and redoing
    // it, with no new selection made.
    doc().replaceLabelDataRecord(edited, 1);
    EXPECT_EQ(text->contents().string(), "Zed");
    doc().undoManager().endAutomaticGroup();
    doc().undoManager().undo();
    EXPECT_EQ(text->contents().string(), "Bob");
    doc().undoManager().redo();
    EXPECT_EQ(text->contents().string(), "Zed");
    // Another record's change leaves the label alone.
    QVariantMap other = doc().labelData()[0];
    other.insert("FirstName", "Amy");
    doc().replaceLabelDataRecord(other, 0);
    EXPECT_EQ(text->contents().string(), "Zed");
    EXPECT_EQ(drawer->selectedIndex(), 1);
}

TEST_F(RecordDrawer, AfterSavingTheLabelShowsWhatTheDrawerShows)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    doc().beginPreviewMode();
    drawer->reloadData();
    auto text = std::dynamic_pointer_cast<TRTextItem>(doc().labelItems().front());
    QString error;
    // The error text is captured by reference, so a failed save can print its reason in the
    // assertion.
    auto saveAs = [&](const QString& name) {
        return doc().writeWithBackupToFile(dir.filePath(name), "Label", SaveOperationSaveAs, error);
    };
    drawer->setSelectedIndex(1);
    ASSERT_TRUE(saveAs("chosen.trvLabel")) << error.toStdString();
    EXPECT_EQ(text->contents().string(), "Bob");

    // No row chosen: the fields, before and after the save.
    drawer->setSelectedIndex(-1);
    ASSERT_EQ(text->contents().string(), "<<FirstName>>");
    ASSERT_TRUE(saveAs("fields.trvLabel")) << error.toStdString();
    EXPECT_EQ(text->contents().string(), "<<FirstName>>");
    EXPECT_EQ(drawer->selectedIndex(), -1);
    EXPECT_EQ(doc().editMode(), TREditModePreview);
    // A row chosen afterwards shows its record.
    drawer->setSelectedIndex(0);
    EXPECT_EQ(text->contents().string(), "Ann");
}

TEST_F(RecordDrawer, FollowsThePrintQueue)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}, {{"FirstName", "Cy"}}});
    drawer->reloadData();
    // The list is locked while the queue runs, so the user cannot change the selection underneath
    // it.
    post(TRPrintingStartedNotification, {{"Count", 2}});
    EXPECT_FALSE(drawer->list()->isEnabled());

    post(TRPrintingLabelStartedNotification, {{"Reference", reference(1)}, {"Copies", 1}});
    EXPECT_EQ(doc().currentRecordIndex(), 1);
    EXPECT_EQ(drawer->selectedIndex(), 1);
    // Status 0 means the label was printed, and the record loses its tick, so Bob's flag turns
    // false while the other two stay.
    post(TRPrintingLabelFinishedNotification, {{"Reference", reference(1)}, {"Status", 0}, {"Error", ""}});
    EXPECT_EQ(printFlags(), (QList<bool>{true, false, true}));

    // A reference of no record changes nothing.
    post(TRPrintingLabelStartedNotification, {{"Reference", "NO-SUCH-RECORD"}, {"Copies", 1}});
    post(TRPrintingLabelFinishedNotification, {{"Reference", "NO-SUCH-RECORD"}, {"Status", 0}, {"Error", ""}});
    // An error clears no tick, as Cy's label was not finished, and does not unlock the list: that
    // waits for the end of the whole job.
    post(TRPrintingErrorNotification, {{"Reference", reference(2)}, {"Status", -1}});
    EXPECT_EQ(doc().currentRecordIndex(), 1);
    EXPECT_EQ(printFlags(), (QList<bool>{true, false, true}));
    EXPECT_FALSE(drawer->list()->isEnabled());

    post(TRPrintingFinishedNotification, {{"Status", 0}, {"Error", ""}});
    EXPECT_TRUE(drawer->list()->isEnabled());
    doc().undoManager().endAutomaticGroup();
    // The tick cleared by printing can be undone like a change made by hand.
    doc().undoManager().undo();
    EXPECT_EQ(printFlags(), (QList<bool>{true, true, true}));
}

TEST_F(RecordDrawer, RemoveAddAndEdit)
{
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}, {{"FirstName", "Cy"}}});
    drawer->reloadData();
    // Removing the last of three leaves index 2 past the end, so the selection falls back to 1.
    // Removing the first keeps index 0, which is then Bob.
    drawer->setSelectedIndex(2);
    click("_removeButton");
    EXPECT_EQ(doc().labelData().size(), 2);
    EXPECT_EQ(drawer->selectedIndex(), 1);
    drawer->setSelectedIndex(0);
    click("_removeButton");
    EXPECT_EQ(summary(0), "Bob");
    EXPECT_EQ(drawer->selectedIndex(), 0);
    click("_removeButton");
    EXPECT_TRUE(doc().labelData().isEmpty());
    EXPECT_EQ(drawer->selectedIndex(), -1);
    EXPECT_FALSE(button("_removeButton")->isEnabled());
    click("_removeButton"); // nothing selected: nothing happens
    // None of the removals may ask for a record to be filled in; from here on the count rises by
    // one for each add and for the double click.
    EXPECT_EQ(fills, 0);

    click("_addButton");
    ASSERT_EQ(doc().labelData().size(), 1);
    EXPECT_EQ(doc().currentRecordIndex(), 0);
    EXPECT_EQ(fills, 1);
    addRecords({{{"FirstName", "Dee"}}});
    // With the first blank record and Dee there are two, so the new one is index 2 and becomes
    // both current and selected.
    click("_addButton"); // a blank record at the end
    EXPECT_EQ(doc().labelData().size(), 3);
    EXPECT_EQ(doc().currentRecordIndex(), 2);
    EXPECT_EQ(doc().labelData()[2].value("FirstName"), "");
    EXPECT_EQ(drawer->selectedIndex(), 2);

    QTableView* list = drawer->list();
    const QPoint row1 = list->visualRect(list->model()->index(1, 1)).center();
    // The plain click comes first, as a Qt item view needs the item pressed before it reports a
    // double click on it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(doc().currentRecordIndex(), 1);
    // Two adds and one double click on a row make three; the plain click did not count.
    EXPECT_EQ(fills, 3);
}

TEST_F(RecordDrawer, PrinterPopUp)
{
    fnd::UserDefaults::standard().setString(kPrinterID, "N0002-B");
    setDirectPrinting(false);
    EXPECT_EQ(menuItems(), QStringList{"Print via the system print service"});
    // Without direct printing the single entry names no printer, so choosing it must neither reach
    // the printer list nor overwrite the stored printer.
    drawer->choosePrinter(0);
    EXPECT_TRUE(printers.chosen.isEmpty());
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(kPrinterID), "N0002-B");

    setDirectPrinting(true);
    EXPECT_EQ(menuItems(), printers.names);
    EXPECT_EQ(drawer->printerMenu()->currentIndex(), 1);
    drawer->choosePrinter(0);
    EXPECT_EQ(printers.chosen, QStringList{"N0001-A"});
    EXPECT_EQ(drawer->printerMenu()->currentIndex(), 0);
    // Only two entries exist, so index 5 is dropped before it reaches the printer list, which
    // would have noted it.
    drawer->choosePrinter(5); // no such printer
    EXPECT_EQ(printers.chosen, QStringList{"N0001-A"});
}

TEST_F(RecordDrawer, OpeningFitsTheScreenAndClosingRestores)
{
    const QRect screen = window.screen()->availableGeometry();
    // All the rectangles below are worked out for a screen starting at 0 and 800 wide; on another
    // they would fail for no fault of the drawer.
    ASSERT_EQ(screen.x(), 0) << "the offscreen screen";
    ASSERT_EQ(screen.width(), 800) << "the offscreen screen";
    drawer->setContentWidth(150);
    window.setGeometry(50, 100, 700, 300);
    drawer->openDrawer();
    EXPECT_TRUE(drawer->isOpen());
    // Opening adds 170 to the width, 20 more than the content. Here 700 + 170 is 870, too wide for
    // the screen, so the window takes the full 800 from 0. With 50 free on both sides the panel
    // goes to the right.
    EXPECT_EQ(window.geometry(), QRect(0, 100, 800, 300));
    EXPECT_EQ(window.dockWidgetArea(static_cast<QDockWidget*>(drawer->panel())), Qt::RightDockWidgetArea);
    // A window manager reporting the drawer's own move late is not the user moving the window.
    QMoveEvent late(window.pos(), QPoint(50, 100));
    // The event carries the position the window already has, so it must not count as a move;
    // otherwise closing would not restore the old rectangle.
    QApplication::sendEvent(&window, &late);
    drawer->closeDrawer();
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(window.geometry(), QRect(50, 100, 700, 300));

    // More room on the left: the panel opens there.
    window.setGeometry(500, 100, 250, 300);
    drawer->openDrawer();
    // There is 500 free on the left and 50 on the right, so the window grows leftwards: 500 - 170
    // is 330, and 250 + 170 is 420.
    EXPECT_EQ(window.geometry(), QRect(330, 100, 420, 300));
    EXPECT_EQ(window.dockWidgetArea(static_cast<QDockWidget*>(drawer->panel())), Qt::LeftDockWidgetArea);
    drawer->closeDrawer();
    EXPECT_EQ(window.geometry(), QRect(500, 100, 250, 300));

    // Standing partly off the screen, or unable to be as narrow as the room
    // left: the widened window is kept on the screen.
    const struct {
        QRect before;
        int minimumWidth;
        QRect open;
    } offScreen[] = {
        {QRect(600, 100, 300, 300), 0, QRect(330, 100, 470, 300)},
        {QRect(-100, 100, 300, 300), 0, QRect(0, 100, 470, 300)},
        {QRect(100, 100, 640, 300), 700, QRect(0, 100, 800, 300)},
    };
    // Row by row: 470 wide pushed back from the right edge starts at 800 - 470 = 330; the one off
    // the left edge starts at 0; and 640 + 170 = 810 is cut to the full 800.
    for (const auto& row : offScreen) {
        window.setMinimumWidth(row.minimumWidth);
        window.setGeometry(row.before);
        drawer->openDrawer();
        EXPECT_EQ(window.geometry(), row.open) << row.before.x() << " " << row.minimumWidth;
        drawer->closeDrawer();
    }
    // The last row left a minimum of 700, which would keep the window from becoming 300 wide
    // below.
    window.setMinimumWidth(0);

    // Moved by the user while open: closing leaves it where it is.
    window.setGeometry(50, 100, 300, 300);
    drawer->openDrawer();
    EXPECT_EQ(window.geometry(), QRect(50, 100, 470, 300));
    window.move(60, 120);
    // Taken after the move but with the drawer open, so it includes the widened 470: closing must
    // keep both the new place and that width.
    const QRect moved = window.geometry();
    drawer->closeDrawer();
    EXPECT_EQ(window.geometry(), moved);
}

TEST_F(RecordDrawer, AWindowGoneFirstTakesThePanelWithIt)
{
    // On the heap, so it can be deleted before the drawer that stands on it, the reverse of the
    // fixture's own order.
    auto* other = new QMainWindow;
    auto lone = std::make_unique<TRDocumentDrawer>(other, [] {});
    lone->setLabelDocument(documents.document);
    delete other;
    // The panel went with the window. These calls, and the notifications further down, must pass
    // without touching it, and the drawer must report itself as closed.
    lone->openDrawer();
    lone->closeDrawer();
    EXPECT_FALSE(lone->isOpen());
    addRecords({{{"FirstName", "Ann"}}, {{"FirstName", "Bob"}}});
    lone->reloadData();
    post(TRPrintingStartedNotification);
    post(TRPrintingLabelStartedNotification, {{"Reference", reference(1)}});
    post(TRPrintingLabelFinishedNotification, {{"Reference", reference(1)}});
    setDirectPrinting(true);
    // The fixture's own drawer watches the same document and follows the queue to record 1, while
    // the drawer without a panel has no selection to report.
    EXPECT_EQ(doc().currentRecordIndex(), 1);
    EXPECT_EQ(lone->selectedIndex(), -1);
    // Destroyed within the test, so that taking down a drawer whose window is already gone is
    // covered too.
    lone.reset();
}

} // namespace
