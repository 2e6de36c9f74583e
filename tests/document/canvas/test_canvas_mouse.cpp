// Selection, mouse gestures as undo steps, bands, nudges and hot spots.
#include "CanvasTestSupport.h"
#include "ServiceScope.h"

#include "NotificationCenter.h"
#include "TRFrameItem.h"
#include "TRNotifications.h"
#include "TRTextEditor.h"
#include "TRTextItem.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace {

// Sends simulated mouse and key events to a canvas and checks the selection, item bounds and undo
// stack they leave behind. Tests give canvas points, and at() turns them into the widget pixels
// that QTest needs. Selecting is itself undoable, so tests that check for a new step first empty
// the undo stack after their setup; what canUndo and undoActionName report then comes from the
// gesture alone. Clicks, drag thresholds and bands run from tables of cases; two small item
// classes and a recording inspector stand in for hot spots and the item sheet.
struct SelectionCase {
    const char* name;
    bool startWithBoth; // else only A is selected
    int clickOn;        // 0 A, 1 B, 2 empty area
    bool shift;
    std::vector<int> expected; // 0 A, 1 B, in selection order
};

class CanvasSelectionTest : public CanvasTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(CanvasSelectionTest, ClickChangesTheSelectionAsOneUndoStep)
{
    const SelectionCase& c = GetParam();
    auto a = addBox(10, 10, 40, 40);
    auto b = addBox(100, 10, 40, 40);
    view->selectLabelItem(a);
    if (c.startWithBoth)
        view->selectLabelItem(b);
    // The setup selections leave undo steps of their own; with the stack empty, canUndo below
    // tells whether the click made one.
    undo().removeAllActions();
    // Indexed by clickOn: inside A (10 to 50 each way), inside B (x 100 to 140), and right of and
    // below both.
    const fnd::Point points[] = {{30, 30}, {120, 30}, {200, 100}};
    int posted = 0;
    // Listens for this view's notifications only, and starts after the setup so that the
    // selections made there are not counted. It is declared after posted, so it is destroyed
    // before the counter its lambda refers to.
    fnd::ScopedObserver counting(fnd::NotificationCenter::defaultCenter(),
                                 fnd::NotificationCenter::defaultCenter().addObserver(
                                     TRDocumentViewSelectionDidChangeNotification, fnd::objectVariant(view),
                                     [&](const fnd::Notification&) { ++posted; }));

    click(points[c.clickOn], c.shift ? Qt::ShiftModifier : Qt::NoModifier);

    std::vector<TRLabelItem*> expected;
    for (int i : c.expected)
        expected.push_back(i == 0 ? a.get() : b.get());
    // Compares order as well as membership: Shift-clicking B with A selected must give A, then B.
    EXPECT_EQ(selection(), expected);
    // Whether the case should alter anything follows from the table: PlainOnSelected starts with
    // A, B and expects A, B, so neither an undo step nor a notification may appear.
    const bool changed = expected != std::vector<TRLabelItem*>(c.startWithBoth ? std::vector<TRLabelItem*>{a.get(), b.get()}
                                                                                : std::vector<TRLabelItem*>{a.get()});
    EXPECT_EQ(undo().canUndo(), changed);
    // Only whether a notification was posted matters; several for one click would also pass.
    EXPECT_EQ(posted > 0, changed);
    if (changed) {
        EXPECT_EQ(undo().undoActionName(), "Selection Change");
        undo().undo();
        EXPECT_EQ(view->selectedLabelItems().size(), c.startWithBoth ? 2u : 1u);
    }
}

// The lambda turns each case's name into the test's suffix, so names must be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Clicks, CanvasSelectionTest,
                         ::testing::Values(SelectionCase{"PlainOnUnselected", false, 1, false, {1}},
                                           SelectionCase{"PlainOnSelected", true, 0, false, {0, 1}},
                                           SelectionCase{"ShiftOnUnselected", false, 1, true, {0, 1}},
                                           SelectionCase{"ShiftOnSelected", true, 0, true, {1}},
                                           SelectionCase{"PlainOnEmpty", true, 2, false, {}},
                                           SelectionCase{"ShiftOnEmpty", false, 2, true, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, ShiftClickOnSelectedItemRemovesItAndTheDragMovesNothing)
{
    auto a = addBox(10, 10, 40, 40);
    auto b = addBox(100, 10, 40, 40);
    view->selectLabelItem(a);
    view->selectLabelItem(b);
    // The Shift press takes A out of the selection. The 30-point drag that follows is far beyond
    // the move threshold, yet must move neither A nor B, which is still selected.
    press({30, 30}, Qt::ShiftModifier);
    moveTo({60, 60});
    release({60, 60}, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{b.get()});
    EXPECT_EQ(a->bounds(), fnd::makeRect(10, 10, 40, 40));
    EXPECT_EQ(b->bounds(), fnd::makeRect(100, 10, 40, 40));
}

// The move starts 2 label points from the press, whatever the zoom; the
// first move then covers the whole distance.
class CanvasThresholdTest : public CanvasTest, public ::testing::WithParamInterface<float> {};

TEST_P(CanvasThresholdTest, MoveStartsTwoLabelPointsFromThePress)
{
    const float zoom = GetParam();
    view->setScalePercent(zoom * 100);
    auto a = addBox(20, 20, 40, 40);
    const QPoint start = at({30, 30});
    const int thresholdPixels = int(2 * zoom); // 1, 2 and 8 screen points
    // 0, 1 and 7 pixels for the three zooms, which is 0, 1 and 1.75 label points, all under 2. At
    // half zoom the pointer does not move at all.
    const int below = std::max(0, thresholdPixels - 1);

    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(below, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(below, 0));
    EXPECT_EQ(a->bounds(), fnd::makeRect(20, 20, 40, 40)) << "within the threshold nothing moves";
    // The first press selected A, which is a step of its own. Clearing it lets the next press meet
    // a selected item with an empty stack.
    undo().removeAllActions();
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(below, 0));
    EXPECT_FALSE(undo().canUndo()) << "a press and release on a selected item leaves no step";

    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(thresholdPixels, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(thresholdPixels, 0));
    // The threshold distance is part of the move: 1 pixel at 0.5, 2 at 1 and 8 at 4 are each 2
    // label points, so x goes from 20 to 22 every time.
    EXPECT_FLOAT_EQ(a->bounds().origin.x, 22.0f);
    EXPECT_FLOAT_EQ(a->bounds().origin.y, 20.0f);
    EXPECT_EQ(undo().undoActionName(), "Move");
}

// Powers of two, so the threshold is a whole number of pixels and converts back to exactly 2
// points.
INSTANTIATE_TEST_SUITE_P(Zooms, CanvasThresholdTest, ::testing::Values(0.5f, 1.0f, 4.0f));

TEST_F(CanvasTest, DragOfSeveralItemsIsOneMoveStepUndoneWithTheEarlierSelection)
{
    auto a = addBox(10, 10, 40, 40);
    auto b = addBox(100, 10, 40, 40);
    auto c = addBox(180, 60, 20, 20);
    view->selectLabelItem(c);
    undo().removeAllActions();
    // Replaces C with A in the selection as a separate step, the one the second undo below takes
    // back.
    click({30, 30});
    press({120, 30}, Qt::ShiftModifier);
    moveTo({125, 35});
    moveTo({150, 50});
    // The release lies 2 points below the last move and still counts: from (120, 30) to (150, 52)
    // is 30 across and 22 down, so A goes from (10, 10) to (40, 32).
    release({150, 52}, Qt::ShiftModifier);

    EXPECT_EQ(a->bounds(), fnd::makeRect(40, 32, 40, 40));
    EXPECT_EQ(b->bounds(), fnd::makeRect(130, 32, 40, 40));
    EXPECT_EQ(undo().undoActionName(), "Move");
    EXPECT_FALSE(view->knobsHidden());
    // One undo takes back both the move and the Shift press that added B, since they belong to one
    // gesture.
    undo().undo();
    EXPECT_EQ(a->bounds(), fnd::makeRect(10, 10, 40, 40));
    EXPECT_EQ(b->bounds(), fnd::makeRect(100, 10, 40, 40));
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{a.get()}) << "the selection from before the Shift-click";
    undo().undo();
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{c.get()});
}

TEST_F(CanvasTest, KnobDraggedAcrossTheOppositeEdgeIsOneResizeStep)
{
    auto a = addBox(50, 20, 40, 40);
    view->selectLabelItem(a);
    undo().removeAllActions();
    press({90, 60}); // bottom-right knob
    moveTo({70, 70});
    moveTo({30, 80}); // across the left edge
    release({30, 80});
    // The corner opposite the knob, (50, 20), stays put. Dragging to (30, 80) gives x 30 to 50 and
    // y 20 to 80, so the rectangle is turned round to keep a positive width of 20.
    EXPECT_EQ(a->bounds(), fnd::makeRect(30, 20, 20, 60));
    EXPECT_EQ(undo().undoActionName(), "Resize");
    undo().undo();
    EXPECT_EQ(a->bounds(), fnd::makeRect(50, 20, 40, 40));
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(CanvasTest, PressOnTheKnobPlaceOfAnUnselectedItemMovesIt)
{
    auto a = addBox(50, 20, 40, 40);
    // (89, 59) is just inside the bottom-right corner at (90, 60). Without a selection there is no
    // knob to take the press, so the item moves 10 points instead of resizing.
    drag({89, 59}, {99, 59});
    EXPECT_EQ(a->bounds(), fnd::makeRect(60, 20, 40, 40));
}

struct BandCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> expected; // 0 A (selected before), 1 B (in the band), 2 C (touches the band)
};

class CanvasBandTest : public CanvasTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(CanvasBandTest, BandSelectsTheItemsItMeets)
{
    auto a = addBox(10, 10, 30, 30);
    auto b = addBox(100, 10, 30, 30);
    auto c = addBox(150, 10, 30, 30);
    view->selectLabelItem(a);
    // Only A selected; the band spans x 90..150: C's left edge only touches it.
    press({90, 5}, GetParam().modifiers);
    moveTo({120, 30});
    // The band is up to date during the drag: 120 - 90 wide and 30 - 5 high.
    EXPECT_EQ(view->rubberbandRect(), fnd::makeRect(90, 5, 30, 25));
    moveTo({150, 50});
    release({150, 50}, GetParam().modifiers);

    std::vector<TRLabelItem*> expected;
    TRLabelItem* items[] = {a.get(), b.get(), c.get()};
    for (int i : GetParam().expected)
        expected.push_back(items[i]);
    // Meeting needs a real overlap: C begins at x 150, exactly where the band ends, and stays out
    // in all three cases.
    EXPECT_EQ(selection(), expected);
    EXPECT_EQ(view->rubberbandRect(), fnd::Rect{});
}

// Without Shift the earlier selection of A is dropped. Option alone therefore ends with nothing: A
// is gone and B is not added.
INSTANTIATE_TEST_SUITE_P(Modifiers, CanvasBandTest,
                         ::testing::Values(BandCase{"Plain", Qt::NoModifier, {1}},
                                           BandCase{"Shift", Qt::ShiftModifier, {0, 1}},
                                           BandCase{"OptionAlone", Qt::AltModifier, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, ShiftOptionBandRemovesAndReturningToTheStartEmptiesTheBand)
{
    auto a = addBox(10, 10, 30, 30);
    auto b = addBox(100, 10, 30, 30);
    view->selectLabelItem(a);
    view->selectLabelItem(b);
    press({90, 5}, Qt::ShiftModifier | Qt::AltModifier);
    // A flat band at y 5 lies above both items, which begin at y 10; the next move gives it height
    // and brings it over B, but never over A.
    moveTo({200, 5});
    moveTo({200, 50});
    release({200, 50}, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{a.get()});

    press({90, 5});
    moveTo({200, 50});
    // The wide band had met B; shrinking it to nothing must let B go again. The band then reads as
    // the empty rectangle, not as a zero-sized one at (90, 5).
    moveTo({90, 5});
    EXPECT_EQ(view->rubberbandRect(), fnd::Rect{});
    release({90, 5});
    EXPECT_TRUE(view->selectedLabelItems().empty());
}

TEST_F(CanvasTest, PressInTheSurroundReachesTheCanvas)
{
    auto a = addBox(10, 10, 30, 30);
    view->selectLabelItem(a);
    const QPoint outside(5, 5);
    // Makes sure the point really is beside the canvas, or the test would prove nothing about the
    // surround.
    ASSERT_FALSE(view->geometry().contains(outside));
    QTest::mouseClick(&clip, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(view->selectedLabelItems().empty());

    // A band started in the grey takes the items it meets.
    QTest::mousePress(&clip, Qt::LeftButton, {}, outside);
    QTest::mouseMove(&clip, view->mapTo(&clip, at({60, 60})));
    QTest::mouseRelease(&clip, Qt::LeftButton, {}, view->mapTo(&clip, at({60, 60})));
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{a.get()});
}

TEST_F(CanvasTest, ArrowKeysNudgeOnePointAsStepsOfTheirOwnAlsoWhenLocked)
{
    auto a = addBox(10, 10, 30, 30);
    auto b = addBox(100, 10, 30, 30);
    view->selectLabelItem(a);
    view->selectLabelItem(b);
    // The lock stops drags, as the next test checks, but not the arrow keys.
    document->setItemsLocked(true);
    undo().removeAllActions();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(a->bounds(), fnd::makeRect(11, 12, 30, 30));
    EXPECT_EQ(b->bounds(), fnd::makeRect(101, 12, 30, 30));
    EXPECT_TRUE(view->knobsHidden());
    EXPECT_EQ(undo().undoActionName(), "Nudge");
    // Takes back only the second Down, from y 12 to 11: repeated keys are not merged, so three
    // keys need three undos.
    undo().undo();
    EXPECT_EQ(a->bounds(), fnd::makeRect(11, 11, 30, 30));
    undo().undo();
    undo().undo();
    EXPECT_EQ(b->bounds(), fnd::makeRect(100, 10, 30, 30));
    EXPECT_FALSE(undo().canUndo());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->knobsHidden(); }, 10000));  // a half-second timer, on a busy machine
}

TEST_F(CanvasTest, LockedItemsAreSelectedButNotMovedOrResized)
{
    auto a = addBox(50, 20, 40, 40);
    document->setItemsLocked(true);
    drag({60, 30}, {80, 40});
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{a.get()});
    drag({90, 60}, {120, 90}); // its knob
    EXPECT_EQ(a->bounds(), fnd::makeRect(50, 20, 40, 40));
    // Selecting A is still the latest step, so neither drag left a Move or Resize behind.
    EXPECT_EQ(undo().undoActionName(), "Selection Change");
}

TEST_F(CanvasTest, TypedCharactersChangeNothing)
{
    auto a = addBox(50, 20, 40, 40);
    view->selectLabelItem(a);
    undo().removeAllActions();
    QTest::keyClicks(view, "x");
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(document->labelItems().size(), 1u);
}

TEST_F(CanvasTest, ItemRemovedFromTheDocumentLeavesTheSelection)
{
    auto a = addBox(50, 20, 40, 40);
    auto b = addBox(100, 20, 40, 40);
    view->selectLabelItem(a);
    view->selectLabelItem(b);
    // The test still holds A, so it is the removal from the document, not A's destruction, that
    // takes it out of the selection.
    document->removeLabelItem(a.get());
    EXPECT_EQ(selection(), std::vector<TRLabelItem*>{b.get()});
}

// An item whose hot spot runs a modal panel: the panel's loop takes the
// release of the press that opened it.
class PanelItem : public TRLabelItem {
public:
    using TRLabelItem::TRLabelItem;
    bool hasHotSpot() const override { return true; }
    fnd::Rect hotSpotRectInView(TRView&) const override { return fnd::makeRect(bounds().origin.x, bounds().origin.y, 10, 10); }
    void doHotSpotInView(TRView&) override
    {
        ++runs;
        QEventLoop panel;
        // Queued before exec, which blocks: the loop starts, handles the timer and quits, so the
        // panel opens and closes within the press.
        QTimer::singleShot(0, &panel, &QEventLoop::quit);
        panel.exec();
    }
    int runs = 0;
};

// A hot spot that acts at once: the press goes on to select and track.
class ButtonItem : public TRLabelItem {
public:
    using TRLabelItem::TRLabelItem;
    bool hasHotSpot() const override { return true; }
    // Moves with the item: at (50, 20) it covers x 60 to 70 and y 30 to 40.
    fnd::Rect hotSpotRectInView(TRView&) const override { return fnd::makeRect(bounds().origin.x + 10, bounds().origin.y + 10, 10, 10); }
    void doHotSpotInView(TRView&) override { ++runs; }
    int runs = 0;
};

TEST_F(CanvasTest, HotSpotActsOnASelectedItemAndThePressGoesOn)
{
    auto item = std::make_shared<ButtonItem>(fnd::makeRect(50, 20, 40, 40));
    addItems(item);
    drag({65, 35}, {75, 35});
    EXPECT_EQ(item->runs, 0) << "not selected before the press";
    // The first drag moved the item to x 60 and its hot spot to x 70 to 80, so this press hits it.
    // The same press runs the hot spot and then drags the item on to x 70.
    drag({75, 35}, {85, 35});
    EXPECT_EQ(item->runs, 1);
    EXPECT_EQ(item->bounds(), fnd::makeRect(70, 20, 40, 40));
}

TEST_F(CanvasTest, GestureEndsWhenAHotSpotRanAModalPanel)
{
    auto item = std::make_shared<PanelItem>(fnd::makeRect(50, 20, 40, 40));
    item->setDocument(document.get());
    document->insertLabelItem(item, 0);
    view->selectLabelItem(item);
    undo().removeAllActions();

    press({52, 22});
    EXPECT_EQ(item->runs, 1);
    // The events of a later press that the canvas never saw begin.
    moveTo({80, 50});
    release({80, 50});
    EXPECT_EQ(item->bounds(), fnd::makeRect(50, 20, 40, 40));
    EXPECT_FALSE(undo().canUndo());
    // An undo group left open by the broken-off gesture would swallow later steps.
    EXPECT_EQ(undo().groupingLevel(), 0);

    view->clearSelection();
    press({52, 22});
    release({52, 22});
    EXPECT_EQ(item->runs, 1) << "the hot spot acts only on a selected item";
}

class RecordingInspector : public TRItemInspector {
public:
    // Keeps the end callback instead of calling it, so the test can change the item while the
    // sheet counts as open and end it afterwards.
    void beginSheet(QWidget*, const std::shared_ptr<TRLabelItem>& item, bool, std::function<void(int)> end) override
    {
        this->item = item;
        didEnd = std::move(end);
    }
    std::shared_ptr<TRLabelItem> item;
    std::function<void(int)> didEnd;
};

TEST_F(CanvasTest, DoubleClickEditsTextInPlaceAndOpensTheInspectorForOtherItems)
{
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(10, 10, 80, 30));
    auto frame = std::make_shared<TRFrameItem>(fnd::makeRect(120, 10, 60, 60));
    addItems(text, frame);
    RecordingInspector inspector;
    // Declared after the inspector, so it is destroyed first, while the inspector it was given
    // still exists.
    trv::test::ServiceScope sharedInspector(&TRItemInspector::setShared, &inspector);

    QTest::mouseDClick(view, Qt::LeftButton, {}, at({30, 20}));
    EXPECT_EQ(view->editingLabelItem(), text.get());
    EXPECT_NE(TRTextEditorFor(*text), nullptr);
    click({200, 100}); // elsewhere: the edit ends
    EXPECT_EQ(view->editingLabelItem(), nullptr);
    EXPECT_EQ(TRTextEditorFor(*text), nullptr);

    QTest::mouseDClick(view, Qt::LeftButton, {}, at({150, 40}));
    // Must stop the test on failure: if no sheet was opened, didEnd is empty and calling it would
    // throw.
    ASSERT_EQ(inspector.item, frame);
    frame->setFrameLineWidth(frame->frameLineWidth() + 1); // what the sheet changes
    inspector.didEnd(1);
    EXPECT_EQ(undo().undoActionName(), "Modify Frame");

    view->clearSelection();
    // Starts an edit without selecting the text, unlike a click.
    view->selectAndEditFirstTextItem();
    EXPECT_EQ(view->editingLabelItem(), text.get());
    EXPECT_TRUE(view->selectedLabelItems().empty());
    view->endEditing();

    // Forgets the frame recorded earlier, so that a null item below shows that preview mode opened
    // no sheet.
    inspector.item.reset();
    document->beginPreviewMode();
    QTest::mouseDClick(view, Qt::LeftButton, {}, at({150, 40}));
    QTest::mouseDClick(view, Qt::LeftButton, {}, at({30, 20}));
    EXPECT_EQ(inspector.item, nullptr);
    EXPECT_EQ(view->editingLabelItem(), nullptr);
    document->endPreviewMode();
}

TEST_F(CanvasTest, LockButtonFollowsTheScrollViewsLeftEdge)
{
    // Hides the fixture's member of the same name, which is why the last line needs this->window.
    QWidget window;
    window.resize(900, 600);
    QWidget* scrollView = new QWidget(&window);
    scrollView->setGeometry(50, 20, 700, 500);
    clip.setParent(scrollView);
    QPushButton* lock = new QPushButton(&window);
    lock->setGeometry(0, 540, 30, 20);
    view->setLockFieldsButton(lock);
    // Qt holds back move and resize events for hidden widgets, so the window must be visible for
    // the button to follow at once.
    window.show();
    scrollView->move(80, 20);
    // The button and the scroll view share a parent, so their x values compare directly; only x
    // follows, and y stays at 540.
    EXPECT_EQ(lock->pos(), QPoint(80, 540));
    window.resize(950, 600);
    scrollView->move(120, 20);
    EXPECT_EQ(lock->pos(), QPoint(120, 540));
    // A QWidget deletes its children, and clip belongs to the fixture, so it must leave the local
    // window before that is destroyed. The checks above use EXPECT, which does not return early
    // and skip this.
    clip.setParent(&this->window); // back where the fixture keeps it
}

} // namespace
