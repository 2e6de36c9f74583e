/*
 * Paints a list of label items through a view, and renders such a list to an image. The print view
 * maps bounds in label points onto a frame in pixels. Items are gathered by addLabelItems first;
 * render then opens a painter on a white image and passes it to drawInPainter, which sets the
 * transform and calls TRDrawLabelItems.
 */
#include "TRPrintView.h"

#include "GeometryQt.h"
#include "TRLabelItem.h"

#include <QPainter>

#include <cmath>

void TRDrawLabelItems(TRView& view, QPainter& painter, const TRLabelItemList& items, const fnd::Rect& dirty,
                      bool printing, const fnd::Rect& frameInPoints)
{
    const bool aa = view.shouldAntiAlias();
    painter.setRenderHint(QPainter::Antialiasing, aa);
    painter.setRenderHint(QPainter::TextAntialiasing, aa);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, aa);
    if (printing) {
        painter.save();
        const QRectF white = fnd::toQRectF(fnd::insetRect(frameInPoints, -5, -5));
        painter.setClipRect(white);
        painter.fillRect(white, Qt::white);
        painter.restore();
    }
    // Runs from the back of the list, so the first item is painted last and lies on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TRLabelItem& item = **it;
        const fnd::Rect d = item.drawingBoundsInView(view);
        if (!fnd::intersects(d, dirty))
            continue;
        painter.save();
        painter.setClipRect(fnd::toQRectF(d), Qt::IntersectClip);
        item.drawInView(view, false);
        painter.restore();
    }
}

TRPrintView::TRPrintView(fnd::Size frame, fnd::Size bounds, int dpi)
    : _frame(frame)
    , _bounds(bounds)
    , _dpiResolution(dpi)
{
}

float TRPrintView::scale() const
{
    return _bounds.width > 0 ? _frame.width / _bounds.width : 1.0f;
}

fnd::Rect TRCenterScanRect(const fnd::Rect& r, float s)
{
    // Rounds the edges, not the width, so touching rectangles still touch. At s = 2, x = 0.2 and
    // width 0.6 give edges 0 and 1, hence width 1.
    auto px = [s](float v) { return std::round(v * s) / s; };
    const float x = px(r.origin.x), y = px(r.origin.y);
    return fnd::makeRect(x, y, px(r.origin.x + r.size.width) - x, px(r.origin.y + r.size.height) - y);
}

fnd::Rect TRPrintView::centerScanRect(const fnd::Rect& r) const
{
    return TRCenterScanRect(r, scale());
}

QSize TRPrintView::pixelSize() const
{
    return QSize(int(std::lround(_frame.width)), int(std::lround(_frame.height)));
}

void TRPrintView::addLabelItems(const TRLabelItemList& items)
{
    _labelItems.insert(_labelItems.end(), items.begin(), items.end());
}

void TRPrintView::drawInPainter(QPainter& painter)
{
    painter.save();
    const qreal sx = _bounds.width > 0 ? qreal(_frame.width) / _bounds.width : 1;
    const qreal sy = _bounds.height > 0 ? qreal(_frame.height) / _bounds.height : 1;
    if (_flipped) {
        // The frame size is in pixels, so this half turn about the page must come before the
        // scaling to points.
        painter.translate(_frame.width, _frame.height);
        painter.rotate(180);
    }
    painter.scale(sx, sy);
    // Set only while the items draw, so no pointer to the caller's painter is left behind.
    _painter = &painter;
    const fnd::Rect all = fnd::makeRect(0, 0, _bounds.width, _bounds.height);
    TRDrawLabelItems(*this, painter, _labelItems, all, true, all);
    _painter = nullptr;
    painter.restore();
}

QImage TRPrintView::render(QImage::Format format)
{
    QImage image(pixelSize(), format);
    // Dots per inch become dots per metre: 300 gives 11811. The pixel count comes from the frame
    // alone.
    image.setDotsPerMeterX(int(std::lround(_dpiResolution / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(_dpiResolution / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    drawInPainter(painter);
    return image;
}
