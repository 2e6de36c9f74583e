/*
 * Holds the geometry and scaling of a label item and carries changes to them through to redraw,
 * notification and undo. The setters compare first, then register their own inverse and call
 * didChange. A drag runs startBoundsManipulation, then setBounds calls, then
 * stopBoundsManipulation, which turns the silent steps into one undoable change. Drawing and hit
 * testing share one knob list and one set of knob positions, with screen sizes divided by the
 * view's scale.
 */
#include "TRLabelItem.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRView.h"
#include "UndoManager.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// One counter for the process; the first new item is number 1.
int itemCounter = 0;

QString nextItemKey()
{
    return QStringLiteral("trLabelItem_%1").arg(++itemCounter);
}

// Stand-ins for the platform's named colours.
const QColor kSelectionColor(0x1c, 0x5c, 0xd6, int(0.9 * 255)); // control tint, alpha 0.9
const QColor kOutlineColor(0x80, 0x80, 0x80);                   // grey
const QColor kKnobShadowColor(0x2a, 0x2a, 0x2a);                // control dark shadow
const QColor kKnobColor(0x4f, 0x8c, 0xf0);                      // knob

} // namespace

TRLabelItem::TRLabelItem() : TRLabelItem(fnd::makeRect(10, 10, 100, 100)) {}

TRLabelItem::TRLabelItem(const fnd::Rect& bounds) : _key(nextItemKey())
{
    // Resolves to this class's setBounds, since no subclass part exists yet. No document is linked
    // either, so no undo step is registered.
    setBounds(bounds);
}

TRLabelItem::TRLabelItem(DecodingTag) {}

TRLabelItem::~TRLabelItem() = default;

void TRLabelItem::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeString(_key, "trItemIdentifier");
    coder.encodeRect(_bounds, "tItemBounds");
    coder.encodeInt32(_scaleMethod, "trItemScaleMethod");
    coder.encodeFloat(_scaleFactor, "trItemScaleFactor");
}

void TRLabelItem::initWithCoder(fnd::KeyedUnarchiver& coder)
{
    setKey(coder.decodeStringForKey("trItemIdentifier"));
    const fnd::Rect bounds = coder.decodeRectForKey("tItemBounds");
    // A value beyond the limit in either direction fails the decode; exactly 100000 still passes.
    // The break keeps one damaged rectangle from being reported up to four times.
    for (float v : {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height})
        if (std::fabs(v) > TRMaximumLabelCoordinate) {
            coder.failWithError(QStringLiteral("the item bounds %1 reach beyond %2 points")
                                    .arg(QString::fromStdString(fnd::toString(bounds)))
                                    .arg(double(TRMaximumLabelCoordinate)));
            break;
        }
    setBounds(bounds);
    setScaleMethod(coder.decodeInt32ForKey("trItemScaleMethod"));
    setScaleFactor(coder.decodeFloatForKey("trItemScaleFactor"));
}

// Out of line because the header only forward-declares UndoManager, so the registerUndo template
// cannot call into it.
void TRLabelItem::registerUndoAction(fnd::UndoManager* undo, std::function<void()> action)
{
    undo->registerUndo(std::move(action));
}

void TRLabelItem::didChange()
{
    if (_document)
        _document->invalidateLabelItem(this);
    fnd::NotificationCenter::defaultCenter().post(TRLabelItemDidChangeNotification, fnd::objectVariant(this));
}

fnd::UndoManager* TRLabelItem::undoManager() const
{
    return _document ? &_document->undoManager() : nullptr;
}

void TRLabelItem::setBounds(const fnd::Rect& bounds)
{
    if (bounds == _bounds)
        return;
    if (_itemFlags.manipulatingBounds) {
        _bounds = bounds; // the canvas redraws during a drag
        return;
    }
    // The first call goes out while _bounds holds the old area, the second once it holds the new
    // one, so both places can be redrawn. Undo runs setBounds again, which registers the opposite
    // step in turn.
    didChange();
    registerUndo(this, [old = _bounds](TRLabelItem& item) { item.setBounds(old); });
    _bounds = bounds;
    didChange();
}

void TRLabelItem::setScaleMethod(int method)
{
    if (method == _scaleMethod)
        return;
    // The closure captures the old value before the assignment below; in the other order undo
    // would restore the new value.
    registerUndo(this, [old = _scaleMethod](TRLabelItem& item) { item.setScaleMethod(old); });
    _scaleMethod = method;
    didChange(); // an image item's picture is fitted by it
}

void TRLabelItem::setScaleFactor(float factor)
{
    if (factor == _scaleFactor)
        return;
    registerUndo(this, [old = _scaleFactor](TRLabelItem& item) { item.setScaleFactor(old); });
    _scaleFactor = factor;
    didChange();
}

void TRLabelItem::startBoundsManipulation()
{
    _itemFlags.manipulatingBounds = true;
    _origBounds = _bounds;
}

void TRLabelItem::stopBoundsManipulation()
{
    if (!_itemFlags.manipulatingBounds)
        return;
    // Cleared before the setBounds below, which would otherwise take its silent branch and
    // register nothing.
    _itemFlags.manipulatingBounds = false;
    if (_origBounds == _bounds)
        return;
    // Put the old bounds back so that one setBounds registers the whole drag.
    fnd::Rect dragged = _bounds;
    _bounds = _origBounds;
    setBounds(dragged);
}

void TRLabelItem::moveBy(fnd::Point delta)
{
    setBounds(fnd::offsetRect(_bounds, delta.x, delta.y));
}

int TRLabelItem::flipKnob(int knob, bool horizontal)
{
    // Indexed by knob number: left to right, 1 becomes 3 and 4 becomes 5; top to bottom, 1 becomes
    // 6. Knobs on the mirror axis and TRKnobNone map to themselves.
    static constexpr int leftToRight[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    static constexpr int topToBottom[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    if (knob < 0 || knob > 8)
        return knob;
    return horizontal ? leftToRight[knob] : topToBottom[knob];
}

// The edge opposite the knob stays put; a negative size means the point crossed it. From bounds
// (10, 10, 100, 100), moving knob 1 to (150, 50) gives w = -40, so the knob becomes 3, w becomes
// 40 and x becomes 110, the old right edge. With y = 50 and h = 60 the answer is knob 3.
int TRLabelItem::resizeByMovingKnob(int knob, fnd::Point p)
{
    float x = _bounds.origin.x, y = _bounds.origin.y;
    float w = _bounds.size.width, h = _bounds.size.height;

    if (knob == TRKnobTopLeft || knob == TRKnobMiddleLeft || knob == TRKnobBottomLeft) {
        w = x + w - p.x;
        x = p.x;
    } else if (knob == TRKnobTopRight || knob == TRKnobMiddleRight || knob == TRKnobBottomRight) {
        w = p.x - x;
    }
    if (w < 0) {
        knob = flipKnob(knob, true);
        w = -w;
        x = x - w;
        flipHorizontally();
    }

    if (knob == TRKnobTopLeft || knob == TRKnobTopMiddle || knob == TRKnobTopRight) {
        h = y + h - p.y;
        y = p.y;
    } else if (knob == TRKnobBottomLeft || knob == TRKnobBottomMiddle || knob == TRKnobBottomRight) {
        h = p.y - y;
    }
    if (h < 0) {
        knob = flipKnob(knob, false);
        h = -h;
        y = y - h;
        flipVertically();
    }

    setBounds(fnd::makeRect(x, y, w, h));
    return knob;
}

fnd::Size TRLabelItem::maxSize() const
{
    fnd::Size label = _document ? _document->documentSizeInPoints() : fnd::Size{};
    // Not clamped: on a label 200 points wide, an item at x = 250 gets a width of -50.
    return {label.width - _bounds.origin.x, label.height - _bounds.origin.y};
}

QPainterPath TRLabelItem::bezierPath() const
{
    QPainterPath path;
    path.addRect(_bounds.origin.x, _bounds.origin.y, _bounds.size.width, _bounds.size.height);
    return path;
}

fnd::Rect TRLabelItem::drawingBoundsInView(const TRView& view) const
{
    // Three screen points for half a knob plus one label point: 2.5 points a side at scale 2. The
    // negative inset enlarges the rectangle.
    float grow = 3.0f / view.scale() + 1.0f;
    return fnd::insetRect(_bounds, -grow, -grow);
}

void TRLabelItem::drawBoundsInView(TRView& view, bool selected)
{
    QPainter* painter = view.painter();
    if (!painter)
        return;
    bool highlighted = selected || _itemFlags.manipulatingBounds;
    float s = view.scale();
    QPainterPath path = bezierPath();
    if (!path.isEmpty()) {
        painter->save();
        QPen pen(highlighted ? kSelectionColor : kOutlineColor);
        pen.setWidthF(highlighted ? 1.0 / s : 0.3 / s);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }
    if (highlighted)
        drawHandlesInView(view);
}

void TRLabelItem::drawHandleAtPoint(fnd::Point p, TRView& view)
{
    QPainter* painter = view.painter();
    if (!painter)
        return;
    float s = view.scale();
    fnd::Rect square = view.centerScanRect(fnd::makeRect(p.x - 3 / s, p.y - 3 / s, 6 / s, 6 / s));
    painter->fillRect(QRectF(square.origin.x, square.origin.y, square.size.width, square.size.height), kKnobShadowColor);
    // The knob one screen point up and left leaves its shadow at the right and bottom.
    fnd::Rect knob = fnd::offsetRect(square, -1 / s, -1 / s);
    painter->fillRect(QRectF(knob.origin.x, knob.origin.y, knob.size.width, knob.size.height), kKnobColor);
}

fnd::Point TRLabelItem::knobPosition(const fnd::Rect& b, int knob)
{
    float x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    switch (knob) {
    case TRKnobTopLeft: return {x, y};
    case TRKnobTopMiddle: return {x + w / 2, y};
    case TRKnobTopRight: return {x + w, y};
    case TRKnobMiddleLeft: return {x, y + h / 2};
    case TRKnobMiddleRight: return {x + w, y + h / 2};
    case TRKnobBottomLeft: return {x, y + h};
    case TRKnobBottomMiddle: return {x + w / 2, y + h};
    case TRKnobBottomRight: return {x + w, y + h};
    default: return {x, y};
    }
}

std::vector<int> TRLabelItem::offeredKnobs() const
{
    std::vector<int> knobs;
    std::uint32_t mask = knobMask();
    // Starts at knob 1, so bit 0, which the default mask also sets, does not offer TRKnobNone.
    for (int knob = TRKnobTopLeft; knob <= TRKnobBottomRight; ++knob)
        if (mask & (std::uint32_t(1) << knob))
            knobs.push_back(knob);
    return knobs;
}

void TRLabelItem::drawHandlesInView(TRView& view)
{
    for (int knob : offeredKnobs())
        drawHandleAtPoint(knobPosition(_bounds, knob), view);
}

int TRLabelItem::knobUnderPoint(fnd::Point point, const TRView& view) const
{
    float s = view.scale();
    // The squares can overlap on a small item; the lowest knob number then wins. At scale 2 each
    // square is 3 label points wide.
    for (int knob : offeredKnobs()) {
        fnd::Point c = knobPosition(_bounds, knob);
        if (fnd::containsPoint(fnd::makeRect(c.x - 3 / s, c.y - 3 / s, 6 / s, 6 / s), point))
            return knob;
    }
    return TRKnobNone;
}

bool TRLabelItem::hitTest(fnd::Point point, bool selected, const TRView& view) const
{
    // Knobs stick out past the bounds, so a selected item can be hit there too. An unselected one
    // shows no knobs to grab.
    if (selected && knobUnderPoint(point, view) != TRKnobNone)
        return true;
    QPainterPath path = bezierPath();
    if (!path.isEmpty())
        return path.contains(QPointF(point.x, point.y));
    return fnd::containsPoint(_bounds, point);
}

// Takes the corners in any order: (5, 8) and (2, 1) give origin (2, 1) and size 3 by 7.
fnd::Rect TRRectFromPoints(fnd::Point a, fnd::Point b)
{
    return fnd::makeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}
