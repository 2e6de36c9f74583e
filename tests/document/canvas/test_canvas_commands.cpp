// Item commands: clipboard and paste cascade, z-order, alignment and size,
// zoom to fit, drags, menu validation, creating items and drawing.
#include "CanvasTestSupport.h"
#include "ServiceScope.h"

#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "TRFrameItem.h"
#include "TRNotifications.h"
#include "TRTextItem.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>

namespace {

fnd::Point origin(const std::shared_ptr<TRLabelItem>& item) { return item->bounds().origin; }

TEST_F(CanvasTest, CopyWritesOnlyThePrivateTypeAsABinaryArchive)
{
    auto a = addBox(10, 10, 30, 30);
    // The clipboard is shared by the whole process, so items copied by an earlier test could still
    // be on it and would make the check below fail.
    QGuiApplication::clipboard()->clear();
    view->copy(); // nothing selected: the clipboard is left alone
    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    // An emptied clipboard may give no data object at all, so a null pointer counts as "left
    // alone" too.
    EXPECT_TRUE(!before || !before->hasFormat(TRLabelDocumentPboardType));

    view->selectLabelItem(a);
    view->copy();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // The whole list is compared, so a text or picture format offered beside the private one would
    // fail. The name is spelled out here to pin the constant's value, since other programs and
    // saved clipboards would know the data by this string.
    EXPECT_EQ(mime->formats(), QStringList{"Tavrel Printer Document Format"});
    // "bplist00" is the header of a binary property list, which tells it from the XML form.
    EXPECT_TRUE(mime->data(TRLabelDocumentPboardType).startsWith("bplist00"));
}

TEST_F(CanvasTest, PastesCascadeByTenPointsAndUndoRestoresTheSelection)
{
    auto a = addBox(10, 10, 30, 30);
    view->selectLabelItem(a);
    view->copy();
    for (int n = 1; n <= 3; ++n) {
        view->paste();
        ASSERT_EQ(document->labelItems().size(), size_t(n + 1));
        // A pasted item goes to the front of the list, so the newest is at index 0. Paste n lies n
        // steps from the copied item: (20, 20), (30, 30), then (40, 40).
        EXPECT_EQ(origin(document->labelItems().front()), (fnd::Point{10.0f + 10 * n, 10.0f + 10 * n}));
        EXPECT_EQ(undo().undoActionName(), "Paste");
    }
    // The list is now third paste, second paste, first paste, original, so index 1 is the second
    // paste. It was the selected item before the third paste, and undoing that paste must select
    // it again.
    auto second = document->labelItems()[1];
    undo().undo();
    EXPECT_EQ(document->labelItems().size(), 3u);
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{second.get()});
}

TEST_F(CanvasTest, DragBetweenPastesContinuesTheStep)
{
    auto a = addBox(10, 10, 30, 30);
    view->selectLabelItem(a);
    view->copy();
    view->paste(); // at (20, 20)
    // The grabbed point lies in both the original and the paste, and the paste is in front, so the
    // paste moves, from (20, 20) to (50, 20).
    drag({25, 25}, {55, 25});
    view->paste();
    // The dragged paste is (40, 10) from the copied item, and that becomes the step. The second
    // paste is two steps away: 10 + 2 x 40 = 90 and 10 + 2 x 10 = 30.
    EXPECT_EQ(origin(document->labelItems().front()), (fnd::Point{90, 30})) << "(80, 20) from the copied item";
}

TEST_F(CanvasTest, PasteAfterAClickElsewhereUsesTenPointSteps)
{
    auto a = addBox(10, 10, 30, 30);
    view->selectLabelItem(a);
    view->copy();
    view->paste();
    drag({25, 25}, {55, 25});
    // No item lies here. The click ends the run that the drag had set up, so the (40, 10) step is
    // forgotten.
    click({200, 100});
    view->paste();
    // Two plain steps from the copied item, 10 + 2 x 10 = 30 both ways, although the first paste
    // now sits at (50, 20).
    EXPECT_EQ(origin(document->labelItems().front()), (fnd::Point{30, 30}));
}

TEST_F(CanvasTest, CutThenPasteBringsTheItemsBackTenPointsAway)
{
    auto a = addBox(10, 10, 30, 30);
    view->selectLabelItem(a);
    view->cut();
    EXPECT_TRUE(document->labelItems().empty());
    EXPECT_TRUE(view->selectedLabelItems().empty());
    EXPECT_EQ(undo().undoActionName(), "Cut");
    view->paste();
    ASSERT_EQ(document->labelItems().size(), 1u);
    // The offset applies even though the original is gone: a cut starts the cascade just as a copy
    // does, unlike contents that the view did not put on the clipboard itself.
    EXPECT_EQ(origin(document->labelItems().front()), (fnd::Point{20, 20}));
}

// An item the archiver refuses to write.
class UnlistedItem : public TRLabelItem {
public:
    using TRLabelItem::TRLabelItem;
    QString className() const override { return QStringLiteral("TRNotOnTheAllowList"); }
};

TEST_F(CanvasTest, CutThatCannotCopyKeepsTheItems)
{
    auto item = std::make_shared<UnlistedItem>(fnd::makeRect(10, 10, 30, 30));
    addItems(item);
    view->selectLabelItem(item);
    int errors = 0;
    // Declared after the counter, so it is destroyed before the variable its callback refers to.
    fnd::ScopedObserver scoped(fnd::NotificationCenter::defaultCenter(),
                               fnd::NotificationCenter::defaultCenter().addObserver(
                                   TRErrorNotification, [&](const fnd::Notification&) { ++errors; }));
    view->cut();
    // Cut must copy first and delete after that succeeds. In the other order a failed copy would
    // lose the items, with nothing on the clipboard to paste back.
    EXPECT_EQ(document->labelItems().size(), 1u);
    EXPECT_EQ(errors, 1);
}

TEST_F(CanvasTest, ForeignContentsPasteAtTheirPlaceFirst)
{
    auto a = addBox(10, 10, 30, 30);
    auto* mime = new QMimeData;
    mime->setData(TRLabelDocumentPboardType, document->dataFromLabelItems({a}));
    // The clipboard takes ownership of the data object, so it is made with new and not deleted
    // here. Setting it directly, not through copy(), is what makes the contents foreign to the
    // view.
    QGuiApplication::clipboard()->setMimeData(mime);
    view->paste();
    view->paste();
    // After two pastes the list is second paste, first paste, original. The first one kept the
    // archived position and the second moved on by ten points.
    EXPECT_EQ(origin(document->labelItems()[1]), (fnd::Point{10, 10}));
    EXPECT_EQ(origin(document->labelItems()[0]), (fnd::Point{20, 20}));
}

TEST_F(CanvasTest, BadClipboardDataPastesNothingAndSaysSo)
{
    QStringList errors;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        TRErrorNotification, [&](const fnd::Notification& n) { errors << n.object.toString(); });
    fnd::ScopedObserver scoped(fnd::NotificationCenter::defaultCenter(), token);
    // Garbage, and a well-formed archive that holds something other than items.
    const QByteArray notItems = fnd::KeyedArchiver::archivedData(fnd::Value(QStringLiteral("text")), "root");
    // Four ways to be bad: the right header with garbage behind it, the start of an XML list,
    // bytes that fit no format, and a readable archive whose root is a string.
    for (const QByteArray& bad : {QByteArray("bplist00garbage"), QByteArray("<plist>"), QByteArray(4096, '\xff'), notItems}) {
        auto* mime = new QMimeData;
        mime->setData(TRLabelDocumentPboardType, bad);
        QGuiApplication::clipboard()->setMimeData(mime);
        view->paste();
    }
    EXPECT_TRUE(document->labelItems().empty());
    // A refused paste must not leave an empty step that the user could undo to no effect.
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(errors.size(), 4);
}

TEST_F(CanvasTest, BringToFrontAndSendToBackKeepTheOrderAmongThemselves)
{
    std::vector<std::shared_ptr<TRLabelItem>> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(addBox(10.0f * i, 0, 10, 10));
    // Boxes are added at the back, so items[0] is in front and items[5] is last. The back one is
    // selected first on purpose: the result must follow the label's order, not the selection's.
    view->selectLabelItem(items[5]);
    view->selectLabelItem(items[2]);
    view->bringToFront();
    EXPECT_EQ(document->labelItems()[0], items[2]);
    EXPECT_EQ(document->labelItems()[1], items[5]);
    EXPECT_EQ(undo().undoActionName(), "Bring To Front");

    view->clearSelection();
    // The list is now 2, 5, 0, 1, 3, 4 by original index, so these are items 2 and 1. They are
    // again selected against their order on the label, and item 2 must stay in front of item 1 at
    // the back.
    auto front = document->labelItems()[0], fourth = document->labelItems()[3];
    view->selectLabelItem(fourth);
    view->selectLabelItem(front);
    view->sendToBack();
    EXPECT_EQ(document->labelItems()[4], front);
    EXPECT_EQ(document->labelItems()[5], fourth);
    EXPECT_EQ(undo().undoActionName(), "Send To Back");
}

struct AlignCase {
    // Becomes the end of the test's name, so it must be unique and made of plain letters or
    // digits.
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*command)(TRDocumentView&);
    const char* actionName;
    fnd::Rect expected; // of the item (20, 30, 30, 10) against the reference (0, 0, 100, 50)
};

class CanvasAlignTest : public CanvasTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(CanvasAlignTest, AlignsToTheFirstSelectedItem)
{
    auto reference = addBox(0, 0, 100, 50);
    auto item = addBox(20, 30, 30, 10);
    auto aligned = addBox(0, 0, 100, 50); // already aligned: no change registered
    view->selectLabelItem(reference);
    view->selectLabelItem(item);
    view->selectLabelItem(aligned);
    // With an empty history to start from, one undo that empties it again proves that the command
    // registered a single step.
    undo().removeAllActions();
    GetParam().command(*view);
    EXPECT_EQ(item->bounds(), GetParam().expected);
    EXPECT_EQ(undo().undoActionName(), GetParam().actionName);
    undo().undo();
    EXPECT_EQ(item->bounds(), fnd::makeRect(20, 30, 30, 10));
    EXPECT_FALSE(undo().canUndo()) << "one step";
}

// The far edges and centres take the item's own size into account: right 100 - 30 = 70, bottom 50
// - 10 = 40, horizontal centre 50 - 15 = 35, vertical centre 25 - 5 = 20. The size commands keep
// the origin.
INSTANTIATE_TEST_SUITE_P(
    Commands, CanvasAlignTest,
    ::testing::Values(AlignCase{"Left", [](TRDocumentView& v) { v.alignLeftEdges(); }, "Align Left Edges", fnd::makeRect(0, 30, 30, 10)},
                      AlignCase{"Right", [](TRDocumentView& v) { v.alignRightEdges(); }, "Align Right Edges", fnd::makeRect(70, 30, 30, 10)},
                      AlignCase{"Top", [](TRDocumentView& v) { v.alignTopEdges(); }, "Align Top Edges", fnd::makeRect(20, 0, 30, 10)},
                      AlignCase{"Bottom", [](TRDocumentView& v) { v.alignBottomEdges(); }, "Align Bottom Edges", fnd::makeRect(20, 40, 30, 10)},
                      AlignCase{"HorizontalCenters", [](TRDocumentView& v) { v.alignHorizontalCenters(); }, "Align Horizontal Centers",
                                fnd::makeRect(35, 30, 30, 10)},
                      AlignCase{"VerticalCenters", [](TRDocumentView& v) { v.alignVerticalCenters(); }, "Align Vertical Centers",
                                fnd::makeRect(20, 20, 30, 10)},
                      AlignCase{"SameWidth", [](TRDocumentView& v) { v.makeSameWidth(); }, "Make Same Width", fnd::makeRect(20, 30, 100, 10)},
                      AlignCase{"SameHeight", [](TRDocumentView& v) { v.makeSameHeight(); }, "Make Same Height", fnd::makeRect(20, 30, 30, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, AlignLeftEdgesFollowsTheSelectionOrder)
{
    auto a = addBox(30, 0, 10, 10);
    auto b = addBox(50, 20, 10, 10);
    auto c = addBox(70, 40, 10, 10);
    // b is selected first although a is in front of it, so b's left edge at 50 is the reference
    // and the other two move to it.
    view->selectLabelItem(b);
    view->selectLabelItem(a);
    view->selectLabelItem(c);
    view->alignLeftEdges();
    EXPECT_FLOAT_EQ(a->bounds().origin.x, 50);
    EXPECT_FLOAT_EQ(c->bounds().origin.x, 50);

    view->clearSelection();
    view->selectLabelItem(a);
    undo().removeAllActions();
    view->alignLeftEdges(); // fewer than two: nothing
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(CanvasTest, SelectAllPutsTheFrontMostItemFirst)
{
    auto a = addBox(0, 0, 10, 10);
    auto b = addBox(20, 0, 10, 10);
    view->selectAll();
    // The order matters because the first selected item is the one that the alignment commands
    // align to.
    EXPECT_EQ(selection(), (std::vector<TRLabelItem*>{a.get(), b.get()}));
}

TEST_F(CanvasTest, DeleteRemovesTheSelectionInEveryModeAsOneStep)
{
    auto a = addBox(0, 0, 10, 10);
    auto b = addBox(20, 0, 10, 10);
    view->selectAll();
    document->setItemsLocked(true);
    // Leaves the deletion as the sole step in the history, so that the last check can show that
    // both items went in one step.
    undo().removeAllActions();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(document->labelItems().empty());
    EXPECT_TRUE(view->selectedLabelItems().empty());
    EXPECT_EQ(undo().undoActionName(), "Delete");
    undo().undo();
    EXPECT_EQ(document->labelItems().size(), 2u);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(CanvasTest, FitToWindowSetsTheSliderToNinetyPercentOfTheFit)
{
    QSlider slider(Qt::Horizontal);
    // A slider's default range ends at 99, which would clamp the fitted value.
    slider.setRange(10, 800);
    QLineEdit text;
    view->setZoomControls(&slider, &text);
    ASSERT_EQ(clip.size(), QSize(600, 400));
    view->fitToWindow(); // 90 x min(600 / 288, 400 / 144) = 187.5
    // The width is the tighter fit, and the half percent is dropped, not rounded up. The view and
    // the text field then show the slider's whole number.
    EXPECT_EQ(slider.value(), 187);
    EXPECT_FLOAT_EQ(view->scalePercent(), 187);
    EXPECT_EQ(text.text(), "187");
}

TEST_F(CanvasTest, LockButtonLocksTheItems)
{
    QWidget holder;
    QPushButton* lock = new QPushButton(&holder);
    view->setLockFieldsButton(lock);
    lock->click();
    EXPECT_TRUE(document->itemsLocked());
    lock->click();
    EXPECT_FALSE(document->itemsLocked());
}

TEST_F(CanvasTest, DragOperationsAndDropsThatChangeNothingAreRefused)
{
    auto a = addBox(10, 10, 30, 30);
    const QString colour = "application/x-color", files = "text/uri-list";
    // A colour needs an item under the pointer to apply to, while files and pictures are also
    // welcome on the empty label. Plain text is refused even over an item.
    EXPECT_EQ(view->dragOperationForFormats({colour}, {20, 20}), Qt::LinkAction);
    EXPECT_EQ(view->dragOperationForFormats({colour}, {200, 100}), Qt::IgnoreAction);
    EXPECT_EQ(view->dragOperationForFormats({files}, {200, 100}), Qt::CopyAction);
    EXPECT_EQ(view->dragOperationForFormats({"image/png"}, {200, 100}), Qt::CopyAction);
    EXPECT_EQ(view->dragOperationForFormats({"text/plain"}, {20, 20}), Qt::IgnoreAction);

    QMimeData mime;
    mime.setData(files, "file:///tmp/x.png\r\n");
    // The event does not own the data, so the data object must outlive it. The drop point lies on
    // a plain box, which has no use for a picture file.
    QDropEvent drop(QPointF(view->widgetPointFromCanvas({20, 20})), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(view, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(document->labelItems().size(), 1u);
}

TEST_F(CanvasTest, MenuValidationFollowsTheSelection)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(0, 0, 50, 20));
    text->setDocument(document.get());
    document->insertLabelItem(text, 0);
    auto box = addBox(60, 0, 10, 10);
    struct Row {
        const char* command;
        bool none, box, text, both;
    };
    // Editing needs exactly one item and aligning edges needs two. The text commands need a text
    // item in the selection, even beside a box, and Paste does not depend on the selection.
    const Row rows[] = {
        {"delete:", false, true, true, true},        {"editItem:", false, true, true, false},
        {"alignLeftEdges:", false, false, false, true}, {"makeNaturalSize:", false, false, true, true},
        {"alignCenter:", false, false, true, true},  {"underline:", false, false, true, true},
        {"paste:", true, true, true, true},
    };
    // The column is passed as a pointer to a member of Row, so one loop serves all four selection
    // states.
    auto check = [&](auto member, const char* state) {
        for (const Row& row : rows)
            EXPECT_EQ(view->validateMenuItem(row.command), row.*member) << row.command << " with " << state;
    };
    check(&Row::none, "nothing");
    view->selectLabelItem(box);
    check(&Row::box, "a box");
    view->clearSelection();
    view->selectLabelItem(text);
    check(&Row::text, "a text item");
    view->selectLabelItem(box);
    check(&Row::both, "both, text first");

    QAction underline;
    // An action that is not checkable ignores setChecked, and the comparison below would then read
    // false whatever the validation did.
    underline.setCheckable(true);
    text->underline();
    view->validateMenuItem("underline:", &underline);
    EXPECT_EQ(underline.isChecked(), text->isUnderlined());
}

// Takes the place of the item sheet without showing anything: it keeps the item and the end
// callback, and the test closes the sheet when it likes by calling didEnd with 1 to accept or 0 to
// cancel.
class RecordingInspector : public TRItemInspector {
public:
    void beginSheet(QWidget*, const std::shared_ptr<TRLabelItem>& item, bool isNew, std::function<void(int)> end) override
    {
        this->item = item;
        this->isNew = isNew;
        didEnd = std::move(end);
    }
    std::shared_ptr<TRLabelItem> item;
    bool isNew = false;
    std::function<void(int)> didEnd;
};

TEST_F(CanvasTest, NewItemIsCutToTheUsableAreaAndUnlocksTheItems)
{
    RecordingInspector inspector;
    // Declared after the inspector, so the scope ends while the inspector still exists.
    trv::test::ServiceScope sharedInspector(&TRItemInspector::setShared, &inspector);
    document->setItemsLocked(true);
    EXPECT_FALSE(view->newItem("TRNoSuchItem"));
    ASSERT_TRUE(view->newItem("TRFrameItem"));
    ASSERT_TRUE(inspector.item);
    EXPECT_TRUE(inspector.isNew);
    inspector.didEnd(1);
    ASSERT_EQ(document->labelItems().size(), 1u);
    // The usable area is 126 points high.
    EXPECT_EQ(document->labelItems().front()->bounds(), fnd::makeRect(0, 0, 100, 100));
    EXPECT_FALSE(document->itemsLocked());
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{inspector.item.get()});
    EXPECT_EQ(undo().undoActionName(), "Create Frame");
    undo().undo();
    EXPECT_TRUE(document->labelItems().empty());
}

// Undo names carry the class's name as users know it, from the strings tables.
TEST_F(CanvasTest, CreatedItemsAreNamedFromTheGraphicClassNames)
{
    RecordingInspector inspector;
    trv::test::ServiceScope sharedInspector(&TRItemInspector::setShared, &inspector);
    const std::pair<const char*, const char*> names[] = {
        {"TRTextItem", "Create Text"},       {"TRReturnAddressItem", "Create Return Address"},
        {"TRAddressItem", "Create Address"}, {"TRBarcodeItem", "Create Barcode"},
        {"TRFrameItem", "Create Frame"},     {"TRImageItem", "Create Image"},
    };
    for (const auto& [className, actionName] : names) {
        ASSERT_TRUE(view->newItem(className)) << className;
        inspector.didEnd(1);
        EXPECT_EQ(undo().undoActionName(), actionName);
    }
}

TEST_F(CanvasTest, NewItemTallerThanTheUsableAreaIsCutFromItsOrigin)
{
    // The assignment destroys the old document, so the view must be given the new one before
    // anything else uses it. The height is 1.5 x 72 = 108 points, less two margins of 9.
    document = std::make_unique<TRDocument>(fnd::Size{4, 1.5f}, fnd::Size{0.125f, 0.125f}, 0); // usable 90 high
    view->setDocument(document.get());
    RecordingInspector inspector;
    trv::test::ServiceScope sharedInspector(&TRItemInspector::setShared, &inspector);
    ASSERT_TRUE(view->newItem("TRFrameItem"));
    // Changes the item while the sheet is open, as a user's edit would, so the cut has to use the
    // bounds as they are when the sheet ends.
    inspector.item->setBounds(fnd::makeRect(0, 10, 100, 100));
    inspector.didEnd(1);
    ASSERT_TRUE(view->newItem("TRFrameItem"));
    inspector.didEnd(0); // cancelled: nothing added
    ASSERT_EQ(document->labelItems().size(), 1u);
    // The item would reach down to 110 in an area 90 high. Its origin stays and its height becomes
    // 90 - 10 = 80.
    EXPECT_EQ(document->labelItems().front()->bounds(), fnd::makeRect(0, 10, 100, 80));
}

TEST_F(CanvasTest, OpenedLabelResizesTheCanvas)
{
    TRDocument other(fnd::Size{3, 1}, fnd::Size{0.125f, 0.125f}, 0);
    const QString path = settingsDir.filePath("small.label");
    QString error;
    ASSERT_TRUE(other.writeWithBackupToFile(path, "Label", SaveOperationSave, error)) << error.toStdString();
    ASSERT_TRUE(document->readFromFile(path, "Label", error)) << error.toStdString();
    // 3 x 72 by 1 x 72 pixels at full size. The test tells the view nothing, so the view must
    // follow the document's new size by itself.
    EXPECT_EQ(view->size(), QSize(216, 72));
}

// Knobs and the band are drawn in the knob colour.
TEST_F(CanvasTest, SelectionMarksAreDrawnOnlyWhenTheItemsAreNotLocked)
{
    auto a = addBox(10, 10, 40, 40);
    view->selectLabelItem(a);
    const QColor knob(0x4f, 0x8c, 0xf0);
    // Just outside the item's corner at (10, 10), where the knob shows but the box itself does
    // not.
    const QPoint topLeftKnob = at({9, 9});
    EXPECT_EQ(view->grab().toImage().pixelColor(topLeftKnob), knob);
    document->setItemsLocked(true);
    EXPECT_NE(view->grab().toImage().pixelColor(topLeftKnob), knob);
    document->setItemsLocked(false);

    press({100, 60});
    moveTo({150, 100});
    // Taken before the button is released, because the band exists only during the drag.
    const QImage band = view->grab().toImage();
    EXPECT_EQ(band.pixelColor(at({100.2f, 80})), knob) << "the band's left edge";
    EXPECT_NE(band.pixelColor(at({120, 80})), knob) << "inside the band";
    release({150, 100});
}

// The label's corners as drawn: outside a round outline the window shows.
TEST_F(CanvasTest, RoundLabelWiderThanHighIsARoundedBand)
{
    document = std::make_unique<TRDocument>(fnd::Size{4, 2}, fnd::Size{0.125f, 0.125f}, TRLabelOptionRound);
    view->setDocument(document.get());
    QImage image = view->grab().toImage();
    const QColor window = view->palette().window().color();
    EXPECT_EQ(image.pixelColor(1, 1), window) << "a corner";
    // The label is 288 x 144 pixels here, so 72 and 144 are the middles of its left and top edges.
    // Checking both tells a rounded band from an outline that misses an edge.
    EXPECT_NE(image.pixelColor(3, 72), window) << "the middle of the left edge is on the label";
    EXPECT_NE(image.pixelColor(144, 3), window) << "the middle of the top edge is on the label";
}

TEST_F(CanvasTest, AZoomOfPartPixelsPaintsTheWholeWidget)
{
    view->setScalePercent(133); // 288 x 144 points: 383.04 x 191.52 pixels in a 384 x 192 widget
    ASSERT_EQ(view->size(), QSize(384, 192));
    const QImage image = view->grab().toImage();
    const QColor window = view->palette().window().color();
    // The label covers just 0.04 of this column and 0.52 of the last row. The view must still
    // paint them, in the window's colour, or old pixels could show along the edges.
    EXPECT_EQ(image.pixelColor(383, 96), window) << "the last column";
    EXPECT_EQ(image.pixelColor(192, 191), window) << "the last row";
}

} // namespace
