/*
 * Checks a label document's geometry, item list, undo steps and edit modes without drawing
 * anything. Sizes go in as inches and are checked in points, with width and height swapped for
 * landscape. The list tests share a fixture of seven probe items whose setup leaves no undo step
 * behind, so undo and edited state reflect only what the test does. A change is followed by
 * nextPass() before it is undone.
 */
#include "DocumentTestSupport.h"
#include "TRDocument.h"
#include "TRLabelItem.h"
#include "UserDefaultsKeys.h"

namespace {

using TRDocumentTest = DocumentTest;

// Compares with float tolerance, since inches such as 0.1 times 72 are not exact.
void expectSize(fnd::Size actual, float w, float h)
{
    EXPECT_FLOAT_EQ(actual.width, w);
    EXPECT_FLOAT_EQ(actual.height, h);
}

void expectRect(const fnd::Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST_F(TRDocumentTest, SizeAndMarginsAreStoredAsOriented)
{
    TRDocument landscape(fnd::makeSize(2, 4), fnd::makeSize(0.1f, 0.1f), TRLabelOptionLandscape);
    // The points are kept as the label is turned, 4 by 2 inches, while documentSize() still gives
    // the 2 by 4 that was passed in.
    expectSize(landscape.documentSizeInPoints(), 288, 144);
    expectSize(landscape.documentMarginsInPoints(), 7.2f, 7.2f);
    expectSize(landscape.documentSize(), 2, 4);
    expectSize(landscape.documentMargins(), 0.1f, 0.1f);
    expectRect(landscape.documentUsableBounds(), 7.2f, 7.2f, 273.6f, 129.6f);

    TRDocument foldover(fnd::makeSize(2, 4), fnd::makeSize(0.1f, 0.1f), TRLabelOptionLandscape | TRLabelOptionFoldover);
    // A foldover label can use only the half beyond the fold. In landscape that is the lower one:
    // it starts at 144 / 2 = 72 and is 72 - 7.2 = 64.8 high, with a margin at the outer edge but
    // none at the fold.
    expectRect(foldover.documentUsableBounds(), 7.2f, 72, 273.6f, 64.8f);
    // Dropping landscape swaps the size back, and the usable half is now the left one, 64.8 wide.
    foldover.setOptions(TRLabelOptionFoldover);
    expectSize(foldover.documentSizeInPoints(), 144, 288);
    expectRect(foldover.documentUsableBounds(), 7.2f, 7.2f, 64.8f, 273.6f);
    foldover.setOptions(TRLabelOptionFoldover | TRLabelOptionRound); // same orientation: no swap
    expectSize(foldover.documentSizeInPoints(), 144, 288);

    // Size first, then the orientation: the size ends up swapped.
    TRDocument portrait(fnd::makeSize(1, 1), fnd::makeSize(0, 0), TRLabelOptionPortrait);
    portrait.setDocumentSize(fnd::makeSize(3, 5));
    portrait.setOptions(TRLabelOptionLandscape);
    expectSize(portrait.documentSizeInPoints(), 360, 216);
    expectSize(portrait.documentSize(), 3, 5);
    // Neither the size nor the options leave an undo step.
    EXPECT_FALSE(portrait.undoManager().canUndo());
}

TEST_F(TRDocumentTest, NewDocumentTakesTheLabelDefaults)
{
    // The defaults have to be registered before the document is made, because its constructor
    // reads them. The two margins differ so that the landscape swap shows: 0.13 and 0.12 inches
    // come out as 8.64 and 9.36 points.
    fnd::UserDefaults::standard().registerDefaults(
        {{kLabelDefaultSize, "{ 2.15, 4.0 }"}, {kLabelDefaultMargins, "{ 0.13, 0.12 }"}, {kLabelDefaultOptions, "2"}});
    TRDocument doc;
    EXPECT_EQ(doc.options(), TRLabelOptionLandscape);
    expectSize(doc.documentSize(), 2.15f, 4.0f);
    expectSize(doc.documentMarginsInPoints(), 0.12f * 72, 0.13f * 72);
    EXPECT_TRUE(doc.labelItems().empty());
    EXPECT_EQ(doc.editMode(), TREditModeNormal);
}

// A document with seven items, numbered by the order in which they were made.
class ItemListTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        for (int i = 0; i < 7; ++i) {
            items.push_back(std::make_shared<ProbeItem>(fnd::makeRect(float(i), 0, 10, 10)));
            doc.insertLabelItem(items.back(), i);
        }
        nextPass();
        // Filling the list also counts as a change, so its undo steps and the edited mark are
        // cleared before the test starts.
        doc.undoManager().removeAllActions();
        doc.updateChangeCount(ChangeCleared);
    }
    // The present position of the item made as number n, wherever it has been moved.
    int indexOf(int n) const { return doc.indexOfLabelItem(items[n].get()); }

    TRDocument doc{fnd::makeSize(2, 4), fnd::makeSize(0, 0), 0};
    std::vector<std::shared_ptr<ProbeItem>> items;
};

TEST_F(ItemListTest, MoveUndoAndRedo)
{
    // The target counts positions before the item is taken out: moving item 2 to 5 puts it in
    // front of item 5, which leaves it at index 4. In the same way 7, the end of the list, gives
    // index 6.
    doc.moveLabelItem(items[2], 5);
    EXPECT_EQ(indexOf(2), 4);
    nextPass();
    doc.undoManager().undo();
    EXPECT_EQ(indexOf(2), 2);
    doc.undoManager().redo();
    EXPECT_EQ(indexOf(2), 4);
    doc.undoManager().undo();

    doc.moveLabelItem(items[5], 0); // bring to front
    EXPECT_EQ(indexOf(5), 0);
    EXPECT_EQ(indexOf(0), 1);
    nextPass();
    doc.undoManager().undo();
    EXPECT_EQ(indexOf(5), 5);
    doc.moveLabelItem(items[0], 7); // send to back
    EXPECT_EQ(indexOf(0), 6);
}

TEST_F(ItemListTest, MovesOfStrangersAndPastTheEndAreIgnored)
{
    auto stranger = std::make_shared<TRLabelItem>();
    doc.moveLabelItem(stranger, 0);
    // With seven items 7 is the highest valid target, so 8 and -1 are refused. Moving item 1 to 1
    // is valid but changes nothing, so it must not leave an undo step either.
    doc.moveLabelItem(items[1], 8);
    doc.moveLabelItem(items[1], -1);
    doc.moveLabelItem(items[1], 1);
    doc.removeLabelItem(stranger.get());
    doc.removeLabelItemAtIndex(7);
    doc.insertLabelItem(stranger, 9);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(indexOf(i), i);
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_FALSE(doc.isDocumentEdited());
}

TEST_F(ItemListTest, RemovedItemsLiveOnInTheUndoStep)
{
    std::weak_ptr<ProbeItem> watch = items[3];
    TRLabelItem* raw = items[3].get();
    doc.removeLabelItem(raw);
    // Gives up the fixture's own reference, so only the undo step can still keep the item alive.
    items[3].reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(doc.labelItems().size(), 6u);
    nextPass();
    EXPECT_TRUE(doc.isDocumentEdited());
    doc.undoManager().undo();
    ASSERT_EQ(doc.labelItems().size(), 7u);
    // The very same object has to come back, not a copy of it.
    EXPECT_EQ(doc.labelItems()[3].get(), raw);
    EXPECT_EQ(raw->document(), &doc);
    EXPECT_FALSE(doc.isDocumentEdited());
}

TEST_F(ItemListTest, FittingScalesToTheUsableArea)
{
    TRDocument fit(fnd::makeSize(200 / 72.0f, 200 / 72.0f), fnd::makeSize(0, 0), 0);
    auto plain = std::make_shared<ProbeItem>(fnd::makeRect(10, 5, 90, 20));
    auto address = std::make_shared<ProbeItem>(fnd::makeRect(0, 20, 50, 30));
    address->fixedHeight = 10; // its barcode band
    fit.insertLabelItem(plain, 0);
    fit.insertLabelItem(address, 1);
    fit.fitLabelItemsToLabel(); // union ends at (100, 50): factor 2
    expectRect(plain->bounds(), 20, 10, 180, 40);
    // The fixed 10 points are left out of the scaling: (30 - 10) * 2 + 10 = 50, where plain
    // doubling would give 60.
    expectRect(address->bounds(), 0, 40, 100, 50);

    // No extent from the usable origin: nothing changes.
    TRDocument flat(fnd::makeSize(1, 1), fnd::makeSize(0, 0), 0);
    // The item ends at -20 in both directions, left of and above the origin.
    auto negative = std::make_shared<ProbeItem>(fnd::makeRect(-30, -30, 10, 10));
    flat.insertLabelItem(negative, 0);
    flat.fitLabelItemsToLabel();
    EXPECT_EQ(negative->bounds(), fnd::makeRect(-30, -30, 10, 10));

    // Margins that leave no usable area give no factor either.
    for (float margin : {0.5f, 0.6f}) {
        // On a label of 72 points, margins of 0.5 inch leave a width of 0 and margins of 0.6 inch
        // leave -14.4.
        TRDocument full(fnd::makeSize(1, 1), fnd::makeSize(margin, margin), 0);
        auto item = std::make_shared<ProbeItem>(fnd::makeRect(5, 5, 10, 10));
        full.insertLabelItem(item, 0);
        full.fitLabelItemsToLabel();
        EXPECT_EQ(item->bounds(), fnd::makeRect(5, 5, 10, 10)) << margin;
    }
}

TEST_F(ItemListTest, PreviewAndLockModes)
{
    auto controller = std::make_shared<RecordingWindowController>();
    doc.addWindowController(controller);
    doc.setItemsLocked(true);
    EXPECT_EQ(doc.editMode(), TREditModeLocked);
    EXPECT_EQ(controller->groupInvalidations, 1);
    doc.beginPreviewMode();
    // Preview doesn't nest: the second begin and the second end do nothing, so each item is backed
    // up and restored once.
    doc.beginPreviewMode();
    EXPECT_EQ(doc.editMode(), TREditModePreview);
    doc.endPreviewMode();
    doc.endPreviewMode();
    for (const auto& item : items) {
        EXPECT_EQ(item->backups, 1);
        EXPECT_EQ(item->restores, 1);
    }
    // Ending the preview goes back to the mode before it, here locked and not normal.
    EXPECT_EQ(doc.editMode(), TREditModeLocked);
    EXPECT_EQ(controller->groupInvalidations, 2);
    EXPECT_FALSE(doc.undoManager().canUndo());
}

} // namespace
