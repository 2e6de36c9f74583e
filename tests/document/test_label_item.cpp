/*
 * Checks label items from their defaults through knob resizing, dragging, change notices, zoomed
 * hit testing and size limits to the pixels of their knobs. Tests of plain geometry use an item on
 * its own; those that need undo or redraws insert it into a TRDocument first. There nextPass()
 * lets pending work settle into an undo step and removeAllActions() drops the insertion, so that
 * later canUndo() checks speak for the change under test alone.
 */
#include "DocumentTestSupport.h"
#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRLabelItem.h"
#include "TRNotifications.h"
#include "TRPerformExtras.h"

#include <QImage>
#include <QPainter>

namespace {

using LabelItemTest = DocumentTest;

TEST_F(LabelItemTest, NewItemsTakeDefaultsAndNumberedKeys)
{
    TRLabelItem first;
    TRLabelItem second(fnd::makeRect(1, 2, 3, 4));
    EXPECT_EQ(first.bounds(), fnd::makeRect(10, 10, 100, 100));
    EXPECT_EQ(first.scaleMethod(), TRScaleMethodNatural);
    EXPECT_EQ(first.scaleFactor(), 1.0f);
    EXPECT_EQ(first.document(), nullptr);
    ASSERT_TRUE(first.key().startsWith("trLabelItem_"));
    // The prefix is 12 characters long, so mid(12) leaves the number. Keys are compared relative
    // to each other because the counter's value depends on the items made earlier in the process.
    int n = first.key().mid(12).toInt();
    EXPECT_EQ(second.key(), QString("trLabelItem_%1").arg(n + 1));
    EXPECT_EQ(first.keyForItem("DefaultFont"), "TRLabelItemDefaultFont");
    EXPECT_EQ(first.labelItemType(), "TRLabelItem");
}

struct KnobCase {
    fnd::Rect start;
    int knob;
    fnd::Point to;
    fnd::Rect expected;
    // The knob the caller has to go on dragging with: it differs from the one passed in once an
    // edge has crossed its opposite.
    int answered;
    int horizontalFlips;
    int verticalFlips;
};

TEST_F(LabelItemTest, KnobResizeMirrorsAcrossTheOppositeEdge)
{
    // In the first case the left edge goes to 130, past the right edge at 110, so the item now
    // spans 110 to 130 and the held knob becomes the top right one. Middle knobs use one
    // coordinate of the point: the 999 in the fourth case leaves the height at 50.
    const KnobCase cases[] = {
        {fnd::makeRect(10, 10, 100, 50), TRKnobTopLeft, {130, 20}, fnd::makeRect(110, 20, 20, 40), TRKnobTopRight, 1, 0},
        {fnd::makeRect(10, 10, 100, 50), TRKnobBottomMiddle, {50, 0}, fnd::makeRect(10, 0, 100, 10), TRKnobTopMiddle, 0, 1},
        {fnd::makeRect(10, 10, 100, 50), TRKnobBottomRight, {0, 0}, fnd::makeRect(0, 0, 10, 10), TRKnobTopLeft, 1, 1},
        {fnd::makeRect(10, 10, 100, 50), TRKnobMiddleRight, {60, 999}, fnd::makeRect(10, 10, 50, 50), TRKnobMiddleRight, 0, 0},
        {fnd::makeRect(10, 10, 100, 50), TRKnobTopRight, {200, 5}, fnd::makeRect(10, 5, 190, 55), TRKnobTopRight, 0, 0},
        // No minimum size: an edge may meet the opposite one.
        {fnd::makeRect(10, 10, 100, 50), TRKnobMiddleLeft, {110, 0}, fnd::makeRect(110, 10, 0, 50), TRKnobMiddleLeft, 0, 0},
    };
    for (const KnobCase& c : cases) {
        SCOPED_TRACE(c.knob);
        ProbeItem item(c.start);
        EXPECT_EQ(item.resizeByMovingKnob(c.knob, c.to), c.answered);
        EXPECT_EQ(item.bounds(), c.expected);
        EXPECT_EQ(item.horizontalFlips, c.horizontalFlips);
        EXPECT_EQ(item.verticalFlips, c.verticalFlips);
    }
    // Flipping twice along the same axis has to give back the same knob, or a drag that crosses
    // over and returns would end on the wrong one.
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(TRLabelItem::flipKnob(TRLabelItem::flipKnob(k, true), true), k);
        EXPECT_EQ(TRLabelItem::flipKnob(TRLabelItem::flipKnob(k, false), false), k);
    }
    // The corners may come in any order: the smaller x and y, 20 and 10, become the origin.
    EXPECT_EQ(TRRectFromPoints({50, 10}, {20, 40}), fnd::makeRect(20, 10, 30, 30));
}

TEST_F(LabelItemTest, DragIsOneUndoStepAndAKnobDraggedAcrossContinuesMirrored)
{
    TRDocument doc(fnd::makeSize(2, 4), fnd::makeSize(0, 0), 0);
    auto item = std::make_shared<ProbeItem>(fnd::makeRect(10, 10, 100, 50));
    doc.insertLabelItem(item, 0);
    nextPass();
    ASSERT_TRUE(doc.undoManager().canUndo());
    doc.undoManager().removeAllActions();

    item->startBoundsManipulation();
    // Leaves the bounds at (110, 20, 20, 40). The next call moves the right edge to 140 and the
    // top to 25, giving (110, 25, 30, 35), and moveBy shifts that to (115, 30).
    int knob = item->resizeByMovingKnob(TRKnobTopLeft, {130, 20});
    knob = item->resizeByMovingKnob(knob, {140, 25}); // continues as the top-right knob
    item->moveBy({5, 5});
    // The moves change the bounds at once but register no undo; that waits for
    // stopBoundsManipulation(), which is how the whole drag becomes one step.
    EXPECT_FALSE(doc.undoManager().canUndo());
    item->stopBoundsManipulation();
    EXPECT_EQ(knob, TRKnobTopRight);
    EXPECT_EQ(item->bounds(), fnd::makeRect(115, 30, 30, 35));
    nextPass();
    doc.undoManager().undo();
    EXPECT_EQ(item->bounds(), fnd::makeRect(10, 10, 100, 50));
    EXPECT_FALSE(doc.undoManager().canUndo());
    doc.undoManager().redo();
    EXPECT_EQ(item->bounds(), fnd::makeRect(115, 30, 30, 35));

    // A drag that ends where it began leaves nothing to undo.
    doc.undoManager().removeAllActions();
    item->startBoundsManipulation();
    item->moveBy({10, 0});
    item->moveBy({-10, 0});
    item->stopBoundsManipulation();
    item->stopBoundsManipulation(); // not dragging any more: nothing
    EXPECT_FALSE(doc.undoManager().canUndo());
}

TEST_F(LabelItemTest, BoundsChangesRedrawNotifyAndUndoOnlyWhenTheyChange)
{
    TRDocument doc(fnd::makeSize(2, 4), fnd::makeSize(0, 0), 0);
    auto controller = std::make_shared<RecordingWindowController>();
    doc.addWindowController(controller);
    auto item = std::make_shared<TRLabelItem>();
    doc.insertLabelItem(item, 0);
    nextPass();
    doc.undoManager().removeAllActions();
    // Inserting the item may already have asked for redraws, so the counts below start from an
    // empty list.
    controller->invalidated.clear();

    auto& center = fnd::NotificationCenter::defaultCenter();
    int posts = 0;
    // Listens to this one item. The lambda writes to posts, which is declared before the observer
    // and therefore outlives it.
    fnd::ScopedObserver observer(center, center.addObserver(TRLabelItemDidChangeNotification, fnd::objectVariant(item.get()), [&](const fnd::Notification& n) {
        EXPECT_EQ(n.name, "TRLableItemDidChange");
        ++posts;
    }));
    item->setBounds(item->bounds());
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(doc.undoManager().canUndo());

    item->setBounds(fnd::makeRect(0, 0, 5, 5));
    EXPECT_EQ(posts, 2); // the old area and the new
    EXPECT_EQ(controller->invalidated.size(), 2u);
    // The scale settings fit an image item's picture: a change and its undo redraw the item.
    controller->invalidated.clear();
    item->setScaleMethod(TRScaleMethodPercent);
    item->setScaleFactor(0.5f);
    EXPECT_EQ(controller->invalidated.size(), 2u);
    item->setScaleFactor(0.5f);
    EXPECT_EQ(controller->invalidated.size(), 2u);
    nextPass();
    // The bounds and both scale settings were changed in the same pass, so a single undo takes all
    // three back.
    doc.undoManager().undo();
    EXPECT_EQ(item->bounds(), fnd::makeRect(10, 10, 100, 100));
    EXPECT_EQ(item->scaleMethod(), TRScaleMethodNatural);
    EXPECT_EQ(item->scaleFactor(), 1.0f);
    // The list was not cleared since the two scale changes, so the undo adds four entries to those
    // two.
    EXPECT_EQ(controller->invalidated.size(), 6u); // two scale settings, and the bounds' old and new areas
}

TEST_F(LabelItemTest, KnobsAndDrawingBoundsFollowTheZoom)
{
    TRLabelItem item(fnd::makeRect(10, 10, 2, 2));
    TestView zoomed(2.0f);
    // At 200 % knobs are 3-point squares: (12, 12) lies in knobs 1, 2, 3... 8 of this tiny item.
    EXPECT_EQ(item.knobUnderPoint({11.0f, 11.0f}, zoomed), TRKnobTopLeft);
    // Several knobs of this 2 x 2 item overlap at the point, so the answer depends on the order in
    // which they are tried; middle right comes before the bottom ones.
    EXPECT_EQ(item.knobUnderPoint({12.4f, 12.4f}, zoomed), TRKnobMiddleRight);
    // The right edge is at 12 and half a knob is 1.5, so 13.6 is just out of reach.
    EXPECT_EQ(item.knobUnderPoint({13.6f, 10.0f}, zoomed), TRKnobNone);
    EXPECT_EQ(item.drawingBoundsInView(zoomed), fnd::makeRect(7.5f, 7.5f, 7, 7));

    TRLabelItem big(fnd::makeRect(10, 10, 100, 50));
    TestView normal(1.0f);
    EXPECT_TRUE(big.hitTest({8, 8}, true, normal));   // on the knob, outside the bounds
    EXPECT_FALSE(big.hitTest({8, 8}, false, normal)); // knobs only count when selected
    EXPECT_TRUE(big.hitTest({50, 30}, false, normal));
    EXPECT_FALSE(big.hitTest({111, 30}, false, normal));
}

TEST_F(LabelItemTest, MaxSizeIsTheRoomToTheLabelEdges)
{
    TRDocument doc(fnd::makeSize(2, 4), fnd::makeSize(0.1f, 0.1f), TRLabelOptionLandscape);
    auto item = std::make_shared<TRLabelItem>(fnd::makeRect(20, 30, 10, 10));
    doc.insertLabelItem(item, 0);
    // Landscape turns 2 x 4 inches into 288 x 144 points; less the item's origin that is 288 - 20
    // and 144 - 30. The 0.1 inch passed to the document takes nothing off.
    EXPECT_EQ(item->maxSize(), fnd::makeSize(268, 114));
    EXPECT_EQ(item->minSize(), fnd::makeSize(25, 12));
}

TEST_F(LabelItemTest, SelectedItemDrawsItsEightKnobs)
{
    QImage image(200, 200, QImage::Format_RGB32);
    const QColor knobColor(0x4f, 0x8c, 0xf0);
    auto knobPixels = [&] {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == knobColor;
        return n;
    };
    TRLabelItem item(fnd::makeRect(50, 50, 100, 60));
    // Unselected comes first, so the image still holds the selected drawing when the shadow pixel
    // is read after the loop.
    for (bool selected : {false, true}) {
        image.fill(Qt::white);
        QPainter painter(&image);
        TestView view(1.0f, &painter);
        item.drawInView(view, selected);
        painter.end();
        // Eight 6 x 6 knobs, each with its one-point shadow strip uncovered.
        EXPECT_EQ(knobPixels(), selected ? 8 * 36 : 0);
    }
    EXPECT_EQ(image.pixelColor(50 + 2, 50 + 2), QColor(0x2a, 0x2a, 0x2a)); // shadow of the top-left knob
}

} // namespace
