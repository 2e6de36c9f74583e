// The canvas itself: its zoom and geometry, the ordered selection with its
// undo, hit testing, redrawing, editing in place, the arrow keys and the
// enclosing views it follows.
#include "TRDocumentView.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRLabelItem.h"
#include "TRNotifications.h"
#include "TRTextEditor.h"
#include "TRTextItem.h"
#include "UndoManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <climits>

namespace {

// Not owned here. While it is null, openInspector does nothing.
TRItemInspector* gInspector = nullptr;

// The canvas as the document's window controller sees it.
class CanvasWindowController : public DocumentWindowController {
public:
    explicit CanvasWindowController(TRDocumentView* view) : _view(view) {}
    void invalidateLabelItem(TRLabelItem* item) override
    {
        if (_view)
            _view->invalidateLabelItem(item);
    }
    void invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items) override
    {
        if (_view)
            _view->invalidateLabelItems(items);
    }

private:
    // Turns null when the canvas is destroyed, so a controller still held by others does nothing
    // instead of reaching a dead view.
    QPointer<TRDocumentView> _view;
};

int gPasteboardChanges = 0;

} // namespace

TRItemInspector* TRItemInspector::shared()
{
    return gInspector;
}

void TRItemInspector::setShared(TRItemInspector* inspector)
{
    gInspector = inspector;
}

int TRGeneralPasteboardChangeCount()
{
    // The clipboard can be connected only once the application object exists. Calls before that
    // return 0 and try again next time; the flag keeps a change from being counted twice.
    static bool connected = false;
    if (!connected && qApp) {
        connected = true;
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { ++gPasteboardChanges; });
    }
    return gPasteboardChanges;
}

TRDocumentView::TRDocumentView(QWidget* parent) : TRLabelView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(false);
    // Qt no longer clears the background, so painting has to cover the whole exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    TRGeneralPasteboardChangeCount(); // start counting before the first copy
    TRInstallTextEditor();
    buildPalette();
    auto& center = fnd::NotificationCenter::defaultCenter();
    QPointer<TRDocumentView> self(this);
    // The guarded pointer keeps the callback from using a view that has gone.
    _documentObserver = center.addObserver(TRLabelDocumentOpenedNotification, QVariant(), [self](const fnd::Notification&) {
        if (self)
            self->documentDidLoad();
    });
}

TRDocumentView::~TRDocumentView()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(_documentObserver);
    // The item is told to end its editing while the view's own members are still there.
    endEditing();
    // A drag cut short would leave its undo group open, and later changes would end up inside it.
    if (_gestureOpen && undo())
        undo()->endUndoGrouping();
}

// ---- Geometry

fnd::UndoManager* TRDocumentView::undo() const
{
    // Null without a document, so callers test the result before they register anything.
    return _document ? &_document->undoManager() : nullptr;
}

TREditMode TRDocumentView::labelDocumentEditMode() const
{
    return _document ? _document->editMode() : TREditModeNormal;
}

void TRDocumentView::setDocument(TRDocument* document)
{
    // Done while _document is still the old one, because endEditing looks the edited item up in
    // it.
    endEditing();
    hideButtonPalette();
    // Cleared directly, with no undo step and no notification, unlike clearSelection.
    _selectedLabelItems.clear();
    clearBand();
    _document = document;
    // The same zoom is set again to take the bounds and the widget size from the new document.
    setScalePercent(scalePercent());
    update();
}

const TRLabelItemList& TRDocumentView::labelItems() const
{
    // Gives callers a lasting empty list to refer to when there is no document.
    static const TRLabelItemList none;
    return _document ? _document->labelItems() : none;
}

std::shared_ptr<DocumentWindowController> TRDocumentView::makeWindowController()
{
    return std::make_shared<CanvasWindowController>(this);
}

void TRDocumentView::setScalePercent(float percent)
{
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!(percent > 0))
        return;
    _scale = percent / 100.0f;
    fnd::Size label = _document ? _document->documentSizeInPoints() : fnd::Size{0, 0};
    // Label points from minus the usable area's origin: item bounds are canvas coordinates as they stand.
    fnd::Point origin = _document ? _document->documentUsableBounds().origin : fnd::Point{0, 0};
    // With a usable area starting at (10, 20) the bounds start at (-10, -20), so canvas point (0,
    // 0) lies 10 across and 20 down from the label's corner.
    setBoundsRect(fnd::makeRect(-origin.x, -origin.y, label.width, label.height));
    // Rounded up so that a last partial pixel is not cut off: 100.5 points at 150 percent make 151
    // pixels.
    resize(int(std::ceil(label.width * _scale)), int(std::ceil(label.height * _scale)));
    // The in-place editor is a widget of its own: it takes the new zoom as the items do.
    auto* edited = dynamic_cast<TRTextItem*>(_editingLabelItem.get());
    if (TRTextEditorService* editor = TRTextEditorService::shared(); edited && editor)
        editor->viewDidChangeScale(*edited);
    updateButtonPalette();
    update();
}

fnd::Point TRDocumentView::canvasPointFromWidget(QPointF point) const
{
    return fromWidget(point);
}

QPointF TRDocumentView::widgetPointFromCanvas(fnd::Point point) const
{
    return toWidget(fnd::makeRect(point.x, point.y, 0, 0)).topLeft();
}

QRectF TRDocumentView::widgetRectFromCanvas(const fnd::Rect& rect) const
{
    return toWidget(rect);
}

fnd::Rect TRDocumentView::centerScanRect(const fnd::Rect& rect) const
{
    QRectF r = widgetRectFromCanvas(rect);
    // The edges are rounded, not the size, so rectangles that share an edge still share it
    // afterwards. Widget edges at 10.4 and 20.6 become 10 and 21, a width of 11 pixels, which is
    // divided by the scale to get back to canvas points.
    QRectF whole(QPointF(std::round(r.left()), std::round(r.top())), QPointF(std::round(r.right()), std::round(r.bottom())));
    fnd::Point origin = canvasPointFromWidget(whole.topLeft());
    return fnd::makeRect(origin.x, origin.y, float(whole.width() / _scale), float(whole.height() / _scale));
}

void TRDocumentView::invalidateCanvasRect(const fnd::Rect& rect)
{
    // Grown outward to whole pixels and then by one more on each side, to catch drawing that
    // spills slightly over the edge.
    update(widgetRectFromCanvas(rect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// ---- Selection

TRLabelItemList TRDocumentView::orderedSelectedLabelItems() const
{
    TRLabelItemList ordered = _selectedLabelItems;
    auto index = [this](const std::shared_ptr<TRLabelItem>& item) {
        int i = _document ? _document->indexOfLabelItem(item.get()) : -1;
        // Items the document does not hold sort last, and the stable sort leaves them in the order
        // they were selected.
        return i < 0 ? INT_MAX : i;
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) { return index(a) < index(b); });
    return ordered;
}

bool TRDocumentView::labelItemIsSelected(const TRLabelItem* item) const
{
    return item && std::any_of(_selectedLabelItems.begin(), _selectedLabelItems.end(),
                               [item](const auto& selected) { return selected.get() == item; });
}

void TRDocumentView::selectLabelItem(const std::shared_ptr<TRLabelItem>& item)
{
    // An item already selected is left alone, so no undo step or notification arises without a
    // change.
    if (!item || labelItemIsSelected(item.get()))
        return;
    if (fnd::UndoManager* u = undo()) {
        QPointer<TRDocumentView> self(this);
        // The opposite call is registered. When undo runs it, deselectLabelItem registers this one
        // in turn, which makes the redo. The item is held by the closure and so outlives its
        // removal from the label; the view is only watched.
        u->registerUndo([self, item] {
            if (self)
                self->deselectLabelItem(item.get());
        });
        u->setActionName(fnd::localizedString("UndoStrings", "Selection Change"));
    }
    // The list changes before anyone is told, so that observers see the new selection.
    _selectedLabelItems.push_back(item);
    // If the document does not hold the item, this call takes it straight out of the selection
    // again.
    invalidateLabelItem(item.get());
    resetCascadeDelta();
    fnd::NotificationCenter::defaultCenter().post(TRDocumentViewSelectionDidChangeNotification, fnd::objectVariant(this));
    emit selectionChanged();
    // The palette belongs to a single item, so a second one in the selection hides it.
    if (_selectedLabelItems.size() == 1)
        showButtonPalette();
    else
        hideButtonPalette();
}

void TRDocumentView::deselectLabelItem(const TRLabelItem* item)
{
    auto it = std::find_if(_selectedLabelItems.begin(), _selectedLabelItems.end(),
                           [item](const auto& selected) { return selected.get() == item; });
    if (!item || it == _selectedLabelItems.end())
        return;
    // Keeps the item alive after the erase below, which may drop the last other reference to it.
    std::shared_ptr<TRLabelItem> kept = *it;
    if (fnd::UndoManager* u = undo()) {
        QPointer<TRDocumentView> self(this);
        u->registerUndo([self, kept] {
            if (self)
                self->selectLabelItem(kept);
        });
        u->setActionName(fnd::localizedString("UndoStrings", "Selection Change"));
    }
    // Must come before invalidateLabelItem, which calls back here for an item that has left the
    // document. By then the item is no longer found and the second call returns at once.
    _selectedLabelItems.erase(it);
    invalidateLabelItem(kept.get());
    // The palette stays away even when one item is left.
    hideButtonPalette();
    resetCascadeDelta();
    fnd::NotificationCenter::defaultCenter().post(TRDocumentViewSelectionDidChangeNotification, fnd::objectVariant(this));
    emit selectionChanged();
}

void TRDocumentView::clearSelection()
{
    // Editing ends even when nothing is selected.
    endEditing();
    if (_selectedLabelItems.empty())
        return;
    fnd::UndoManager* u = undo();
    QPointer<TRDocumentView> self(this);
    // A copy, because invalidateLabelItem may deselect an item and so change the member list
    // during the loop.
    TRLabelItemList selected = _selectedLabelItems;
    for (const auto& item : selected) {
        // One step is registered for each item, so undo selects them again one by one.
        if (u)
            u->registerUndo([self, item] {
                if (self)
                    self->selectLabelItem(item);
            });
        invalidateLabelItem(item.get());
        hideButtonPalette();
    }
    if (u)
        u->setActionName(fnd::localizedString("UndoStrings", "Selection Change"));
    _selectedLabelItems.clear();
    resetCascadeDelta();
    fnd::NotificationCenter::defaultCenter().post(TRDocumentViewSelectionDidChangeNotification, fnd::objectVariant(this));
    emit selectionChanged();
}

void TRDocumentView::selectAll()
{
    // A copy, because each selection notifies observers, and the document's own list could change
    // under the loop.
    TRLabelItemList items = labelItems();
    for (const auto& item : items)
        selectLabelItem(item);
}

// ---- Hit testing

std::shared_ptr<TRLabelItem> TRDocumentView::labelItemUnderPoint(fnd::Point point) const
{
    // The first hit in list order wins, so an earlier item takes the click where it overlaps a
    // later one.
    for (const auto& item : labelItems()) {
        // The item's own test runs only when the point lies within the area it draws in.
        if (!fnd::containsPoint(item->drawingBoundsInView(*this), point))
            continue;
        if (item->hitTest(point, labelItemIsSelected(item.get()), *this))
            return item;
    }
    return nullptr;
}

TRLabelItemList TRDocumentView::labelItemsIntersectingRect(const fnd::Rect& rect) const
{
    TRLabelItemList hits;
    for (const auto& item : labelItems())
        if (fnd::intersects(item->bounds(), rect))
            hits.push_back(item);
    return hits;
}

// ---- Redrawing

void TRDocumentView::invalidateLabelItem(TRLabelItem* item)
{
    if (!item)
        return;
    // Covers only the bounds the item has now; a caller that moves an item has to invalidate the
    // old place too.
    invalidateCanvasRect(item->drawingBoundsInView(*this));
    // The palette goes with the only selected item, so it is brought up to date whenever that item
    // changes.
    if (_selectedLabelItems.size() == 1 && _selectedLabelItems.front().get() == item) {
        if (_buttonView)
            update(_buttonView->geometry());
        updateButtonPalette();
    }
    if (_document && _document->indexOfLabelItem(item) < 0) {
        // An item that left the label (undo, delete, cut) is no longer edited.
        if (item == _editingLabelItem.get())
            endEditing();
        // Does nothing for an item that is not selected, which also ends the round trip from
        // deselectLabelItem.
        deselectLabelItem(item);
    }
}

void TRDocumentView::invalidateLabelItems(const TRLabelItemList& items)
{
    TRLabelItemList copy = items; // deselecting may change a list handed in
    for (const auto& item : copy)
        invalidateLabelItem(item.get());
}

void TRDocumentView::documentDidLoad()
{
    endEditing();
    setScalePercent(scalePercent()); // a loaded label may have another size
    // Items that the document no longer holds are not in this list, so the whole canvas is redrawn
    // afterwards.
    invalidateLabelItems(labelItems());
    update();
}

// ---- Editing in place

void TRDocumentView::startEditingLabelItem(const std::shared_ptr<TRLabelItem>& item, QMouseEvent* event)
{
    if (!item || labelDocumentEditMode() == TREditModePreview)
        return;
    // Editable items are edited in place; the others open the inspector. event may be null, as
    // when selectAndEditFirstTextItem starts the editing.
    if (item->isEditable()) {
        item->startEditingWithEvent(event, *this); // the editor reports back with setEditingLabelItem
        return;
    }
    openInspector(item);
}

void TRDocumentView::setEditingLabelItem(TRLabelItem* item, QWidget* editorView)
{
    // Makes an owning reference from the plain pointer, or null when no shared pointer holds the
    // item. A null item marks the end of editing.
    _editingLabelItem = item ? item->weak_from_this().lock() : nullptr;
    _editorView = editorView;
}

void TRDocumentView::endEditing()
{
    if (!_editingLabelItem)
        return;
    // Keeps the item alive past the reset of the member, up to the redraw at the end.
    const std::shared_ptr<TRLabelItem> item = _editingLabelItem;
    item->endEditingInView(*this);
    // Cleared before invalidateLabelItem, which ends the editing of an item that has left the
    // document. With the member still set the two functions would call each other without end.
    _editingLabelItem.reset();
    _editorView = nullptr;
    invalidateLabelItem(item.get());
}

void TRDocumentView::selectAndEditFirstTextItem()
{
    for (const auto& item : labelItems()) {
        // Text items that cannot be edited are passed over, so the inspector is not opened by this
        // route.
        if (dynamic_cast<TRTextItem*>(item.get()) && item->isEditable()) {
            startEditingLabelItem(item, nullptr);
            return;
        }
    }
}

// The window's commands answer the focused canvas; the sheet, as it goes,
// hands the focus on inside itself, so the canvas takes it back after that.
void TRDocumentView::focusOnceTheSheetHasGone()
{
    // A zero timeout runs once control is back in the event loop, after the sheet's own focus
    // changes. With this as its context the call is dropped if the canvas is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* w = window(); w && !w->isActiveWindow())
            w->activateWindow();
        setFocus(Qt::OtherFocusReason);
    });
}

void TRDocumentView::openInspector(const std::shared_ptr<TRLabelItem>& item)
{
    if (!gInspector)
        return;
    QPointer<TRDocumentView> self(this);
    // The closure shares ownership of the item while the sheet is open, but only watches the
    // canvas, which may close before it.
    gInspector->beginSheet(window(), item, false, [self, item](int returnCode) {
        if (!self)
            return;
        // Focus comes back after a cancelled sheet as well; only the redraw and the undo name
        // depend on the return code.
        self->focusOnceTheSheetHasGone();
        if (returnCode == 0)
            return;
        self->invalidateLabelItem(item.get());
        if (fnd::UndoManager* u = self->undo()) {
            QString name = fnd::localizedString("GraphicClassNames", item->className());
            // Only names the undo step. The changes themselves are not registered here.
            u->setActionName(fnd::localizedString("UndoStrings", "Modify %@").replace(QStringLiteral("%@"), name));
        }
    });
}

// ---- Keys

void TRDocumentView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Each press moves the selection by one canvas point whatever the zoom, and y grows downward.
    case Qt::Key_Up: moveSelectedLabelItemsByPoint({0, -1}); return;
    case Qt::Key_Down: moveSelectedLabelItemsByPoint({0, 1}); return;
    case Qt::Key_Left: moveSelectedLabelItemsByPoint({-1, 0}); return;
    case Qt::Key_Right: moveSelectedLabelItemsByPoint({1, 0}); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: deleteSelection(); return;
    default: break;
    }
    // Control characters are not printable and go on to the base class.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        QApplication::beep(); // typed characters are refused
        return;
    }
    TRLabelView::keyPressEvent(event);
}

void TRDocumentView::moveSelectedLabelItemsByPoint(fnd::Point delta)
{
    if (_selectedLabelItems.empty())
        return;
    hideKnobsMomentarily();
    fnd::UndoManager* u = undo();
    if (u) {
        // Closes the group that is open automatically, so that this nudge becomes an undo step of
        // its own. The group begun next must be ended below.
        u->endAutomaticGroup();
        u->beginUndoGrouping();
    }
    // A copy, because moving an item can lead to invalidateLabelItem, which may change the
    // selection.
    TRLabelItemList moving = _selectedLabelItems;
    for (const auto& item : moving)
        item->moveBy(delta);
    if (u) {
        u->setActionName(fnd::localizedString("UndoStrings", "Nudge"));
        u->endUndoGrouping();
    }
}

void TRDocumentView::hideKnobsMomentarily()
{
    // Made once and owned by the view, so repeated nudges share one timer.
    if (!_unhideKnobsTimer) {
        _unhideKnobsTimer = new QTimer(this);
        _unhideKnobsTimer->setSingleShot(true);
        connect(_unhideKnobsTimer, &QTimer::timeout, this, &TRDocumentView::unhideKnobs);
    }
    // Starting a running timer sets it back, so the knobs stay hidden until 500 ms after the last
    // nudge.
    _unhideKnobsTimer->start(500);
    _docViewFlags.knobsHidden = true;
    // The flag is set first, so the redraw already leaves the knobs out.
    invalidateLabelItems(_selectedLabelItems);
}

void TRDocumentView::unhideKnobs()
{
    _docViewFlags.knobsHidden = false;
    invalidateLabelItems(_selectedLabelItems);
    // Needed when the knobs are brought back before the time is up, or the timer would fire once
    // more.
    if (_unhideKnobsTimer)
        _unhideKnobsTimer->stop();
}

// ---- The enclosing views

void TRDocumentView::watchEnclosingViews()
{
    // Follow whichever clip view and scroll view enclose the canvas now.
    for (QWidget* old : {_watchedClipView.data(), _watchedScrollView.data()})
        if (old)
            old->removeEventFilter(this);
    // The parent is taken as the clip view and its parent as the scroll view; either may be null.
    // The filters on the former pair are already removed, so a view left behind no longer reports
    // here.
    _watchedClipView = parentWidget();
    _watchedScrollView = _watchedClipView ? _watchedClipView->parentWidget() : nullptr;
    for (QWidget* now : {_watchedClipView.data(), _watchedScrollView.data()})
        if (now)
            now->installEventFilter(this);
    canvasBoundsDidChange();
}

bool TRDocumentView::event(QEvent* event)
{
    // Qt sends this event after the change, so parentWidget() already gives the new parent.
    if (event->type() == QEvent::ParentChange)
        watchEnclosingViews();
    return TRLabelView::event(event);
}

bool TRDocumentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _watchedClipView || watched == _watchedScrollView) {
        // The canvas may keep its own geometry while the visible part of it changes, so the
        // palette and whatever depends on that part are updated from here.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            updateButtonPalette();
            canvasBoundsDidChange();
        } else if (event->type() == QEvent::ParentChange && watched == _watchedClipView) {
            // When the clip view moves to another parent, the scroll view has to be found again.
            watchEnclosingViews();
        }
    }
    // The events are only observed; the base class decides whether to stop them.
    return TRLabelView::eventFilter(watched, event);
}
