// Drawing the canvas: the label's outline and usable area, the items back
// to front with their knobs where selected, and the rubber band.
#include "TRDocumentView.h"

#include "TRDocument.h"
#include "TRLabelItem.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kBandColor(0x4f, 0x8c, 0xf0); // the knobs' colour

} // namespace

// Says how an item is painted, which during a rubber band can differ from its real selection: that
// changes only in mouseUp, and until then this previews the outcome.
bool TRDocumentView::drawsSelected(const TRLabelItem* item) const
{
    if (_docViewFlags.knobsHidden || item == _editingLabelItem.get() || labelDocumentEditMode() > TREditModeNormal)
        return false;
    bool selected = labelItemIsSelected(item);
    if (!(_rubberbandRect == fnd::Rect{})) {
        bool inBand = std::any_of(_rubberbandLabelItems.begin(), _rubberbandLabelItems.end(),
                                  [item](const auto& banded) { return banded.get() == item; });
        // Flips only what the release would change. A selecting band (flag false) turns an
        // unselected item on and leaves a selected one alone; a deselecting band turns a selected
        // item off.
        if (inBand && selected == _docViewFlags.rubberbandIsDeselecting)
            selected = !selected;
    }
    return selected;
}

QPainterPath TRDocumentView::outlinePath() const
{
    fnd::Rect usable = _document->documentUsableBounds();
    fnd::Size size = _document->documentSizeInPoints();
    // Canvas coordinates start at the usable area's corner, so the label itself begins at negative
    // values: a usable origin of (4, 6) puts the label's corner at (-4, -6).
    fnd::Rect label = fnd::makeRect(-usable.origin.x, -usable.origin.y, size.width, size.height);
    // Half the shorter side: a round label wider than high stays a rounded
    // rectangle instead of folding its arcs over each other.
    float radius = (_document->options() & TRLabelOptionRound) ? std::min(size.width, size.height) * 0.5f : 10.0f;
    return roundRectPath(label, radius);
}

QPainterPath roundRectPath(const fnd::Rect& rect, float r)
{
    const double x = rect.origin.x, y = rect.origin.y;
    const double w = rect.size.width - 0.5, h = rect.size.height - 1.0;
    QPainterPath path;
    // Runs clockwise from the top edge. Qt counts arc angles counterclockwise from three o'clock,
    // hence the -90 sweeps; the last arc ends at the starting point and closes the path.
    path.moveTo(x + r, y);
    path.lineTo(x + w - r, y);
    path.arcTo(QRectF(x + w - 2 * r, y, 2 * r, 2 * r), 90, -90);
    path.lineTo(x + w, y + h - r);
    path.arcTo(QRectF(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(x + r, y + h);
    path.arcTo(QRectF(x, y + h - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(x, y + r);
    path.arcTo(QRectF(x, y, 2 * r, 2 * r), 180, -90);
    return path;
}

void TRDocumentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!_document) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // The widget is the label's size rounded up to whole pixels, and opaque:
    // the last row and column are the window's too.
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing, shouldAntiAlias());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, shouldAntiAlias());
    fnd::Rect usable = _document->documentUsableBounds();
    fnd::Size size = _document->documentSizeInPoints();
    painter.scale(_scale, _scale);
    // Scaling comes first, so the offset is in label points. At scale 2 with a usable origin of
    // (4, 6), canvas (0, 0) lands on widget pixel (8, 12) and the label's corner on (0, 0).
    painter.translate(usable.origin.x, usable.origin.y);
    QRectF dirtyWidget = QRectF(event->rect());
    fnd::Point dirtyOrigin = canvasPointFromWidget(dirtyWidget.topLeft());
    fnd::Rect dirty = fnd::makeRect(dirtyOrigin.x, dirtyOrigin.y, float(dirtyWidget.width() / _scale),
                                    float(dirtyWidget.height() / _scale));

    const QPainterPath outline = outlinePath();
    QRectF label(-usable.origin.x, -usable.origin.y, size.width, size.height);
    painter.fillRect(label, palette().window());
    painter.fillPath(outline, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    // The clip cuts the white area to the label's rounded corners. It must be gone before the
    // stroke below, or the outer half of the line would be lost.
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(0, 0, usable.size.width, usable.size.height), Qt::white);
    painter.restore();
    QPen outlinePen(Qt::darkGray);
    outlinePen.setWidthF(0.5);
    painter.strokePath(outline, outlinePen);

    // Items are handed the view, not the painter, so the view holds it while they draw.
    _painter = &painter;
    const TRLabelItemList items = labelItems();
    // The list runs front to back, so it is walked in reverse to let the front items cover the
    // others.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TRLabelItem* item = it->get();
        if (!fnd::intersects(item->drawingBoundsInView(*this), dirty))
            continue;
        painter.save();
        painter.setClipPath(outline, Qt::IntersectClip);
        item->drawInView(*this, drawsSelected(item));
        painter.restore();
    }
    if (!(_rubberbandRect == fnd::Rect{})) {
        painter.save();
        painter.setClipPath(outline, Qt::IntersectClip);
        // A one-point frame inside the band.
        const fnd::Rect& b = _rubberbandRect;
        const double t = 1.0;
        // The path's default odd-even rule leaves the inner rectangle unfilled: a 10 by 8 band
        // gets an 8 by 6 hole. A band too thin for a hole is filled solid.
        QPainterPath frame;
        frame.addRect(b.origin.x, b.origin.y, b.size.width, b.size.height);
        if (b.size.width > 2 * t && b.size.height > 2 * t)
            frame.addRect(b.origin.x + t, b.origin.y + t, b.size.width - 2 * t, b.size.height - 2 * t);
        painter.fillPath(frame, kBandColor);
        painter.restore();
    }
    // The painter is local to this call, so the pointer must not outlive it.
    _painter = nullptr;
}
