/*
 * Keeps a label's geometry, its ordered item list and its edit state. Inches in portrait terms
 * come in through the public size calls and become oriented points in toStored, which reads the
 * landscape bit, so the options must be right before a size is converted. Insert, remove, move and
 * label setup register their inverse on the undo manager, and undoing runs the same methods, which
 * register the redo in turn. Window controllers are told what to redraw. Preview mode backs up the
 * items' contents on entry and restores them on leaving.
 */
#include "TRDocument.h"

#include "TRLabelItem.h"
#include "TRPerformExtras.h"
#include "TRPrintInfo.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A function-local static exists from its first use, whatever the order in which other statics are
// set up. Returning a reference lets the setter replace it in place.
std::function<std::shared_ptr<DocumentWindowController>()>& windowControllerFactory()
{
    static std::function<std::shared_ptr<DocumentWindowController>()> factory;
    return factory;
}

std::shared_ptr<DocumentWindowController>& sharedWindowController()
{
    static std::shared_ptr<DocumentWindowController> controller;
    return controller;
}

fnd::Size swapped(fnd::Size s)
{
    return {s.height, s.width};
}

} // namespace

TRDocument::TRDocument()
    : TRDocument(fnd::UserDefaults::standard().sizeForKey(kLabelDefaultSize),
                 fnd::UserDefaults::standard().sizeForKey(kLabelDefaultMargins),
                 fnd::UserDefaults::standard().integerForKey(kLabelDefaultOptions))
{
}

TRDocument::TRDocument(fnd::Size size, fnd::Size margins, int options) : _printInfo(std::make_shared<TRPrintInfo>())
{
    registerArchiveClasses();
    _options = options; // first: the orientation rule reads it
    _size = toStored(size);
    _margins = toStored(margins);
}

TRDocument::~TRDocument()
{
    // Items outliving the document in undo closures or the pasteboard must
    // not reach back into it.
    for (const auto& item : _items)
        if (item->document() == this)
            item->setDocument(nullptr);
}

void TRDocument::setWindowControllerFactory(std::function<std::shared_ptr<DocumentWindowController>()> factory)
{
    windowControllerFactory() = std::move(factory);
}

void TRDocument::makeWindowControllers()
{
    auto& shared = sharedWindowController();
    // A missing factory, or one that answers null, leaves the shared pointer empty, so the next
    // document to ask tries again.
    if (!shared && windowControllerFactory())
        shared = windowControllerFactory()();
    if (shared)
        addWindowController(shared);
}

// Points as oriented from inches in portrait terms, and back.
fnd::Size TRDocument::toStored(fnd::Size inches) const
{
    fnd::Size points{float(inches.width * 72.0), float(inches.height * 72.0)};
    // With the landscape bit set, 4 x 6 inches become 288 x 432 points and are stored as 432 x
    // 288.
    return (_options & TRLabelOptionLandscape) ? swapped(points) : points;
}

fnd::Size TRDocument::fromStored(fnd::Size points) const
{
    fnd::Size inches{float(points.width / 72.0), float(points.height / 72.0)};
    return (_options & TRLabelOptionLandscape) ? swapped(inches) : inches;
}

fnd::Size TRDocument::documentSize() const { return fromStored(_size); }
// Oriented by the options of the moment. A later setOptions that changes the landscape bit swaps
// the stored values, so documentSize still answers the same inches.
void TRDocument::setDocumentSize(fnd::Size inches) { _size = toStored(inches); }
fnd::Size TRDocument::documentMargins() const { return fromStored(_margins); }
void TRDocument::setDocumentMargins(fnd::Size inches) { _margins = toStored(inches); }

void TRDocument::setOptions(int options)
{
    // Swapping depends on a change of the bit, not on its value: setting landscape twice must not
    // turn the label back.
    if ((options & TRLabelOptionLandscape) != (_options & TRLabelOptionLandscape)) {
        _size = swapped(_size);
        _margins = swapped(_margins);
    }
    _options = options;
}

void TRDocument::setLabelSetup(fnd::Size size, fnd::Size margins, int options)
{
    // Stored in the orientation of the new options, as a new document stores them.
    const int oldOptions = _options;
    // The new options stand in only while toStored runs. The old ones must be back before
    // setStoredSetup, which captures _options for its undo step; otherwise undo would pair the old
    // size with the new options.
    _options = options;
    const fnd::Size newSize = toStored(size), newMargins = toStored(margins);
    _options = oldOptions;
    setStoredSetup(newSize, newMargins, options);
}

void TRDocument::setStoredSetup(fnd::Size size, fnd::Size margins, int options)
{
    // Captures the values before they are overwritten. Running the step comes through here again
    // and so registers the opposite one.
    undoManager().registerUndo([this, s = _size, m = _margins, o = _options] { setStoredSetup(s, m, o); });
    _size = size;
    _margins = margins;
    _options = options;
    for (const auto& controller : windowControllers())
        controller->labelSetupDidChange();
}

fnd::Rect TRDocument::documentUsableBounds() const
{
    float W = _size.width, H = _size.height, mx = _margins.width, my = _margins.height;
    // A foldover label offers one half only. In portrait, a width of 200 with a margin of 10 gives
    // x from 10 to 100, which is the fold.
    if (!(_options & TRLabelOptionFoldover))
        return fnd::makeRect(mx, my, W - 2 * mx, H - 2 * my);
    // No margin at the fold.
    if (!(_options & TRLabelOptionLandscape))
        return fnd::makeRect(mx, my, W / 2 - mx, H - 2 * my);
    // In landscape the fold runs across and the lower half is used: a height of 200 with a margin
    // of 10 gives y from 100 to 190.
    return fnd::makeRect(mx, H / 2, W - 2 * mx, H / 2 - my);
}

fnd::Rect TRDocument::boundsForLabelItems(const TRLabelItemList& items)
{
    fnd::Rect r;
    for (const auto& item : items)
        r = fnd::unionRect(r, item->bounds());
    return r;
}

fnd::Rect TRDocument::drawingBoundsForLabelItems(const TRLabelItemList& items, const TRView& view)
{
    fnd::Rect r;
    for (const auto& item : items)
        r = fnd::unionRect(r, item->drawingBoundsInView(view));
    return r;
}

void TRDocument::fitLabelItemsToLabel()
{
    if (_items.empty())
        return;
    fnd::Rect u = documentUsableBounds();
    // Item coordinates are measured from the usable area's origin, so the right and bottom edges
    // alone decide the fit, and the origin of u is not needed.
    fnd::Rect r = boundsForLabelItems(_items);
    float right = fnd::maxX(r), bottom = fnd::maxY(r);
    // Items with no extent from the usable origin give no factor: leave them.
    if (!(right > 0) || !(bottom > 0))
        return;
    // One factor for both directions keeps proportions. A usable area of 200 x 100 with items
    // reaching 400 x 100 gives min(0.5, 1) = 0.5. A factor above 1 enlarges the items.
    float s = std::min(u.size.width / right, u.size.height / bottom);
    // Margins that leave no usable area would fold the items onto themselves.
    if (!(s > 0) || !std::isfinite(s))
        return;
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        TRLabelItem& item = **it;
        fnd::Rect b = item.bounds();
        // The fixed part of the height is not scaled: with 10 fixed, a height of 50 and a factor
        // of 0.5, the new height is 10 + 20 = 30.
        float fixed = item.fittingFixedHeight();
        item.setBounds(fnd::makeRect(s * b.origin.x, s * b.origin.y, s * b.size.width, fixed + s * (b.size.height - fixed)));
    }
}

// Compares addresses, not contents, and answers -1 for an item that is not in the list, null
// included.
int TRDocument::indexOfLabelItem(const TRLabelItem* item) const
{
    auto it = std::find_if(_items.begin(), _items.end(), [item](const auto& p) { return p.get() == item; });
    return it == _items.end() ? -1 : int(it - _items.begin());
}

void TRDocument::insertLabelItem(const std::shared_ptr<TRLabelItem>& item, int index)
{
    // An index equal to the count is allowed and appends at the back. Bad input is ignored without
    // leaving an undo step.
    if (!item || index < 0 || index > int(_items.size()))
        return;
    undoManager().registerUndo([this, index] { removeLabelItemAtIndex(index); });
    _items.insert(_items.begin() + index, item);
    item->setDocument(this);
    invalidateLabelItem(item.get());
}

void TRDocument::removeLabelItemAtIndex(int index)
{
    if (index < 0 || index >= int(_items.size()))
        return;
    std::shared_ptr<TRLabelItem> item = _items[index]; // lives on in the undo step
    _items.erase(_items.begin() + index);
    invalidateLabelItem(item.get());
    undoManager().registerUndo([this, item, index] { insertLabelItem(item, index); });
}

void TRDocument::removeLabelItem(const TRLabelItem* item)
{
    int index = indexOfLabelItem(item);
    if (index >= 0)
        removeLabelItemAtIndex(index);
}

void TRDocument::moveLabelItem(const std::shared_ptr<TRLabelItem>& item, int index)
{
    int from = indexOfLabelItem(item.get());
    if (from < 0 || index < 0 || index > int(_items.size()) || from == index)
        return;
    // The index that brings the item back, in the same before-removal terms. Moving D in A B C D
    // from 3 to 1 gives A D B C; back is 4, and moving D to 4 restores the order.
    int back = from > index ? from + 1 : from;
    undoManager().registerUndo([this, item, back] { moveLabelItem(item, back); });
    _items.erase(_items.begin() + from);
    // Erasing an earlier entry shifts the later ones down by one. Moving A from 0 to 3 in A B C D
    // inserts at 2, giving B C A D, in front of D as asked.
    _items.insert(_items.begin() + (from < index ? index - 1 : index), item);
    invalidateLabelItem(item.get());
}

void TRDocument::invalidateLabelItem(TRLabelItem* item)
{
    for (const auto& controller : windowControllers())
        controller->invalidateLabelItem(item);
}

void TRDocument::invalidateLabelItems(const TRLabelItemList& items)
{
    for (const auto& controller : windowControllers())
        controller->invalidateLabelItems(items);
}

void TRDocument::setItemsLocked(bool locked)
{
    if (locked == _itemsLocked)
        return;
    _itemsLocked = locked;
    invalidateLabelItems(_items);
}

TREditMode TRDocument::editMode() const
{
    // Preview is tested first, so a locked label being previewed reports preview and is locked
    // again afterwards.
    if (_inPreview)
        return TREditModePreview;
    if (_itemsLocked)
        return TREditModeLocked;
    return TREditModeNormal;
}

void TRDocument::beginPreviewMode()
{
    // A second backup would overwrite the editing text with the contents shown in the preview.
    if (_inPreview)
        return;
    _inPreview = true;
    TRPerformExtras::performSelectorWithEachObjectInArray([](const auto& item) { item->backupContentsForEditing(); }, _items);
}

void TRDocument::endPreviewMode()
{
    if (!_inPreview)
        return;
    TRPerformExtras::performSelectorWithEachObjectInArray([](const auto& item) { item->restoreContentsForEditing(); }, _items);
    invalidateLabelItems(_items);
    // The restored items hold their editing text again, so no record's values stand in them.
    _recordLoaded = false;
    _inPreview = false;
}
