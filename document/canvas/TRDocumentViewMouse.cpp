// The canvas's mouse gestures: a press picks, edits or runs a hot spot,
// then a drag resizes by a knob, moves the selection or draws the rubber
// band, each gesture one undo step from press to release.
#include "TRDocumentView.h"

#include "LocalizedStrings.h"
#include "TRLabelItem.h"
#include "UndoManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThread>

#include <cmath>

namespace {

// Watches for the end of the press while a hot spot acts: a modal panel runs
// its own event loop and takes the release, so the gesture must not go on
// into the next click's events.
class PressEndWatcher : public QObject {
public:
    PressEndWatcher() : _level(QThread::currentThread()->loopLevel()) { qApp->installEventFilter(this); }
    ~PressEndWatcher() override { qApp->removeEventFilter(this); }
    bool pressEnded() const { return _ended; }

protected:
    // Sees the events of the whole application while installed. An event handled at a deeper loop
    // level than the one noted at construction proves that a nested loop is running, even if the
    // release itself never shows up here.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease || QThread::currentThread()->loopLevel() > _level)
            _ended = true;
        // Only watches; returning true would keep the event from its receiver.
        return false;
    }

private:
    int _level;
    bool _ended = false;
};

} // namespace

// Opens the undo group that endGesture closes. The flag is set only when there is an undo manager,
// so a group that was never begun is not ended.
void TRDocumentView::beginGesture()
{
    if (fnd::UndoManager* u = undo()) {
        u->endAutomaticGroup();
        u->beginUndoGrouping();
        _gestureOpen = true;
    }
}

void TRDocumentView::endGesture()
{
    _tracking = Tracking::None;
    _trackedItem.reset();
    if (_gestureOpen) {
        // Cleared before the group is closed, so a second call does not close it twice. Calling
        // this with no gesture open is harmless, and several early exits rely on that.
        _gestureOpen = false;
        if (fnd::UndoManager* u = undo())
            u->endUndoGrouping();
    }
}

void TRDocumentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown(event, canvasPointFromWidget(event->position()), 1);
}

// Qt sends this in place of the second press, so it has to start a gesture of its own, with a
// click count of 2.
void TRDocumentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown(event, canvasPointFromWidget(event->position()), 2);
}

void TRDocumentView::mouseMoveEvent(QMouseEvent* event)
{
    // Move events carry no causing button, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(canvasPointFromWidget(event->position()));
}

void TRDocumentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp(canvasPointFromWidget(event->position()));
}

void TRDocumentView::mouseDown(QMouseEvent* event, fnd::Point p, int clickCount)
{
    if (_tracking != Tracking::None)
        endGesture(); // a press whose release never came
    setFocus(Qt::MouseFocusReason);
    // Opened before editing ends or a hot spot runs, so that undo steps registered by either fall
    // into this press's group.
    beginGesture();
    std::shared_ptr<TRLabelItem> hit = labelItemUnderPoint(p);
    // A press in the item being edited, or on empty canvas with nothing being edited, skips
    // straight to selecting and tracking.
    if (hit != _editingLabelItem) {
        if (_editingLabelItem)
            endEditing();
        if (hit) {
            if (clickCount > 1) {
                startEditingLabelItem(hit, event);
                // Tracking stays at None, so the moves and the release that follow the double
                // click do nothing.
                endGesture();
                return;
            }
            // A hot spot acts only on an item that was already selected; the first click on an
            // item just selects it.
            if (labelItemIsSelected(hit.get()) && hit->hasHotSpot() &&
                fnd::containsPoint(hit->hotSpotRectInView(*this), p)) {
                bool pressEnded = false;
                runHotSpot(hit, pressEnded);
                // If the release was used up inside the hot spot, tracking now would wait for one
                // that never comes. Otherwise the press goes on like any other.
                if (pressEnded) {
                    endGesture();
                    return;
                }
            }
        }
    }
    if (labelDocumentEditMode() > TREditModeLocked) {
        endGesture();
        return;
    }
    selectAndTrackMouse(event, p, hit);
}

void TRDocumentView::runHotSpot(const std::shared_ptr<TRLabelItem>& item, bool& pressEnded)
{
    PressEndWatcher watcher;
    item->doHotSpotInView(*this);
    pressEnded = watcher.pressEnded();
}

// Settles the selection and picks what the drag will do. A plain press on a selected item keeps
// the others selected, so they can move together; on an unselected one it replaces the selection.
// Shift adds or removes the item instead.
void TRDocumentView::selectAndTrackMouse(QMouseEvent* event, fnd::Point p, const std::shared_ptr<TRLabelItem>& hit)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool hitSelected = hit && labelItemIsSelected(hit.get());
    if (!shift && !hitSelected)
        clearSelection();
    if (!hit) {
        // Without Shift the selection has just been cleared, so Alt has something to deselect only
        // when Shift is held too.
        _docViewFlags.rubberbandIsDeselecting = event->modifiers() & Qt::AltModifier;
        _trackStart = p;
        _tracking = Tracking::Band;
        return;
    }
    if (shift && hitSelected) {
        deselectLabelItem(hit.get());
        _tracking = Tracking::Swallow;
        return;
    }
    if (!shift && hitSelected) {
        // Knobs are looked for only on an item selected before this press, and one with Shift held
        // never reaches them.
        int knob = hit->knobUnderPoint(p, *this);
        if (knob != TRKnobNone) {
            if (labelDocumentEditMode() > TREditModeNormal) {
                _tracking = Tracking::Swallow;
                return;
            }
            _trackedItem = hit;
            _trackedKnob = knob;
            // Paired with stopBoundsManipulation in mouseUp.
            hit->startBoundsManipulation();
            _tracking = Tracking::Knob;
            return;
        }
    } else {
        selectLabelItem(hit);
    }
    if (labelDocumentEditMode() > TREditModeNormal) {
        _tracking = Tracking::Swallow;
        return;
    }
    _trackLast = p;
    _moveStarted = false;
    _moved = false;
    _tracking = Tracking::Move;
}

void TRDocumentView::mouseDragged(fnd::Point p)
{
    switch (_tracking) {
    case Tracking::None:
    case Tracking::Swallow:
        return;
    case Tracking::Knob:
        invalidateLabelItem(_trackedItem.get());
        // Invalidated before and after, so both the old and the new area are repainted. The drag
        // goes on with whichever knob the call returns.
        _trackedKnob = _trackedItem->resizeByMovingKnob(_trackedKnob, p);
        invalidateLabelItem(_trackedItem.get());
        return;
    case Tracking::Move:
        if (!_moveStarted) {
            // Keeps a shaky click from moving anything. From (10, 10), a drag to (11.5, 11.9) is
            // ignored and one to (12, 10) starts the move. _trackLast is still the press point
            // then, so the first step covers the whole distance.
            if (std::fabs(p.x - _trackLast.x) < 2.0f && std::fabs(p.y - _trackLast.y) < 2.0f)
                return;
            _moveStarted = true;
            for (const auto& item : _selectedLabelItems)
                item->startBoundsManipulation();
            _docViewFlags.knobsHidden = true;
        }
        if (!(p == _trackLast)) {
            fnd::Point delta{p.x - _trackLast.x, p.y - _trackLast.y};
            // Works on a copy, so the loop holds even if moving an item alters the selection.
            TRLabelItemList moving = _selectedLabelItems;
            for (const auto& item : moving) {
                invalidateLabelItem(item.get());
                item->moveBy(delta);
                invalidateLabelItem(item.get());
            }
            _moved = true;
            _pasteCascadeDelta.x += delta.x;
            _pasteCascadeDelta.y += delta.y;
        }
        _trackLast = p;
        return;
    case Tracking::Band:
        bandTo(p);
        return;
    }
}

void TRDocumentView::mouseUp(fnd::Point p)
{
    if (_tracking == Tracking::None)
        return;
    // Takes in the release point first, which may itself be the step that starts a move or changes
    // the band.
    mouseDragged(p);
    fnd::UndoManager* u = undo();
    switch (_tracking) {
    case Tracking::Knob:
        _trackedItem->stopBoundsManipulation();
        if (u)
            u->setActionName(fnd::localizedString("UndoStrings", "Resize"));
        break;
    case Tracking::Move:
        if (_moveStarted) {
            TRLabelItemList moving = _selectedLabelItems;
            for (const auto& item : moving)
                item->stopBoundsManipulation();
            _docViewFlags.knobsHidden = false;
            for (const auto& item : moving)
                invalidateLabelItem(item.get());
            if (_moved && u)
                u->setActionName(fnd::localizedString("UndoStrings", "Move"));
        }
        break;
    case Tracking::Band: {
        TRLabelItemList band = _rubberbandLabelItems;
        // The selection is applied while the band still stands. An item already changed no longer
        // meets the flip condition in drawsSelected, so it looks the same before and after.
        for (const auto& item : band) {
            if (_docViewFlags.rubberbandIsDeselecting)
                deselectLabelItem(item.get());
            else
                selectLabelItem(item);
        }
        clearBand();
        break;
    }
    default:
        break;
    }
    endGesture();
}

void TRDocumentView::bandTo(fnd::Point p)
{
    // Back at the starting point there is no band, and an empty rectangle is what stands for that
    // in painting.
    if (p == _trackStart) {
        clearBand();
        return;
    }
    fnd::Rect r = TRRectFromPoints(_trackStart, p);
    if (r == _rubberbandRect)
        return;
    invalidateCanvasRect(_rubberbandRect);
    // Banded items are repainted along with the band, since entering or leaving it can change
    // whether their knobs show. The old set goes first, before it is overwritten.
    invalidateLabelItems(_rubberbandLabelItems);
    _rubberbandRect = r;
    _rubberbandLabelItems = labelItemsIntersectingRect(r);
    invalidateCanvasRect(r);
    invalidateLabelItems(_rubberbandLabelItems);
}

void TRDocumentView::clearBand()
{
    if (!(_rubberbandRect == fnd::Rect{})) {
        // Must come before the reset below, which forgets the area to repaint.
        invalidateCanvasRect(_rubberbandRect);
        invalidateLabelItems(_rubberbandLabelItems);
    }
    _rubberbandRect = {};
    _rubberbandLabelItems.clear();
}
