/*
 * Draws label items through a window of label points, the bounds, stretched over the widget's
 * pixels; the ratio of the two is the zoom. Painting, tooltips and invalidation convert through
 * that ratio and the bounds origin. Until bounds are set explicitly their size follows the
 * widget's, so the zoom stays 1; afterwards a resize changes the zoom and leaves the bounds alone.
 * The free functions at the end zoom by rewriting the bounds.
 */
#include "TRLabelView.h"

#include "GeometryQt.h"
#include "TRLabelItem.h"
#include "TRPrintView.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

TRLabelView::TRLabelView(QWidget* parent)
    : QWidget(parent)
{
}

TRLabelView::~TRLabelView() = default;

float TRLabelView::scale() const
{
    // The width alone sets the zoom for both axes. Bounds without width count as unscaled, which
    // avoids a division by zero.
    return _bounds.size.width > 0 ? float(width()) / _bounds.size.width : 1.0f;
}

fnd::Rect TRLabelView::centerScanRect(const fnd::Rect& r) const
{
    return TRCenterScanRect(r, scale());
}

bool TRLabelView::isBeingPrinted() const
{
    return !parentWidget() || parentWidget() == window();
}

void TRLabelView::addLabelItem(const std::shared_ptr<TRLabelItem>& item)
{
    _labelItems.push_back(item);
}

void TRLabelView::addLabelItems(const TRLabelItemList& items)
{
    _labelItems.insert(_labelItems.end(), items.begin(), items.end());
}

void TRLabelView::invalidateLabelItem(TRLabelItem* item)
{
    // Rounding outwards to whole pixels includes edge pixels the item covers only in part.
    if (item)
        update(toWidget(item->drawingBoundsInView(*this)).toAlignedRect());
}

void TRLabelView::invalidateLabelItems(const TRLabelItemList& items)
{
    for (const auto& item : items)
        invalidateLabelItem(item.get());
}

void TRLabelView::setBoundsRect(const fnd::Rect& bounds)
{
    _bounds = bounds;
    // Nothing turns this back on: even after resetScaling the bounds stay fixed when the widget is
    // resized.
    _boundsFollowFrame = false;
    update();
}

QRectF TRLabelView::toWidget(const fnd::Rect& r) const
{
    const qreal s = scale();
    return QRectF((r.origin.x - _bounds.origin.x) * s, (r.origin.y - _bounds.origin.y) * s, r.size.width * s,
                  r.size.height * s);
}

fnd::Point TRLabelView::fromWidget(const QPointF& p) const
{
    const float s = scale();
    return fnd::makePoint(float(p.x()) / s + _bounds.origin.x, float(p.y()) / s + _bounds.origin.y);
}

void TRLabelView::resizeEvent(QResizeEvent* event)
{
    if (_boundsFollowFrame)
        _bounds.size = fnd::makeSize(float(width()), float(height()));
    QWidget::resizeEvent(event);
}

void TRLabelView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const qreal s = scale();
    // Painter transforms apply to a point in reverse order, so the bounds origin is subtracted
    // first and the result is then scaled, as in toWidget.
    p.scale(s, s);
    p.translate(-_bounds.origin.x, -_bounds.origin.y);
    const QRectF dirtyPx = event->rect();
    const fnd::Point a = fromWidget(dirtyPx.topLeft()), b = fromWidget(dirtyPx.bottomRight());
    // The extra point widens the area at its right and bottom, so items right at those edges are
    // not missed.
    const fnd::Rect dirty = fnd::makeRect(a.x, a.y, b.x - a.x + 1, b.y - a.y + 1);
    // Items can reach the painter through the view only while this call draws; outside it
    // painter() gives null.
    _painter = &p;
    TRDrawLabelItems(*this, p, labelItems(), dirty, isBeingPrinted(),
                     fnd::makeRect(_bounds.origin.x, _bounds.origin.y, _bounds.size.width, _bounds.size.height));
    _painter = nullptr;
}

bool TRLabelView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !isBeingPrinted()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const fnd::Point at = fromWidget(help->pos());
        // The first item in list order that contains the point supplies the text. A miss hides any
        // tooltip and skips the default handling.
        for (const auto& item : labelItems()) {
            if (item->hasToolTip() && fnd::containsPoint(item->toolTipRectInView(*this), at)) {
                QToolTip::showText(help->globalPos(), item->toolTipText(), this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void resetScaling(TRLabelView& view)
{
    view.setBoundsRect(fnd::makeRect(view.boundsRect().origin.x, view.boundsRect().origin.y, float(view.width()),
                                     float(view.height())));
}

void setScale(TRLabelView& view, fnd::Size scale)
{
    // The centre of the bounds stays where it was.
    const fnd::Rect old = view.boundsRect();
    // Both scale components must be nonzero. At scale 2 a 400 pixel wide view shows 200 points;
    // old bounds from 0 to 400 become 100 to 300 around the same centre.
    const fnd::Size size{float(view.width()) / scale.width, float(view.height()) / scale.height};
    const float cx = old.origin.x + old.size.width / 2, cy = old.origin.y + old.size.height / 2;
    view.setBoundsRect(fnd::makeRect(cx - size.width / 2, cy - size.height / 2, size.width, size.height));
}

fnd::Size scaleOf(const TRLabelView& view)
{
    const fnd::Rect& b = view.boundsRect();
    return {b.size.width > 0 ? float(view.width()) / b.size.width : 1.0f,
            b.size.height > 0 ? float(view.height()) / b.size.height : 1.0f};
}

float scalePercent(const TRLabelView& view)
{
    return scaleOf(view).width * 100.0f;
}

void setScalePercent(TRLabelView& view, float percent)
{
    setScale(view, {percent / 100.0f, percent / 100.0f});
    view.update();
}
