#include "TRFrameDrawing.h"

std::vector<fnd::Rect> TRFrameRects(const fnd::Rect& bounds, int frameType, float lineWidth)
{
    const fnd::Rect outer = fnd::insetRect(bounds, lineWidth * 0.5f, lineWidth * 0.5f);
    if (frameType == TRFrameTypeSingle)
        return { outer };
    return { outer, fnd::insetRect(outer, 2 * lineWidth, 2 * lineWidth) };
}

QPainterPath TRFramePath(const fnd::Rect& rect, const TRFrameEdges& edges)
{
    const QPointF corners[4] = {
        { fnd::minX(rect), fnd::minY(rect) }, // top-left ends the left edge
        { fnd::maxX(rect), fnd::minY(rect) }, // top-right ends the top edge
        { fnd::maxX(rect), fnd::maxY(rect) }, // bottom-right ends the right edge
        { fnd::minX(rect), fnd::maxY(rect) }, // bottom-left ends the bottom edge
    };
    QPainterPath path;
    path.moveTo(corners[3]);
    for (int edge = TRFrameEdgeLeft; edge <= TRFrameEdgeBottom; ++edge) {
        if (edges[size_t(edge)])
            path.lineTo(corners[edge]);
        else
            path.moveTo(corners[edge]);
    }
    return path;
}

std::vector<float> TRFrameDashPattern(int frameStyle, float lineWidth)
{
    const bool wide = lineWidth >= 1.5f;
    switch (frameStyle) {
    case TRFrameStyleDotted:
        return { 1, wide ? 4.0f : 2.0f };
    case TRFrameStyleDashed:
        return { 8, wide ? 5.0f : 3.0f };
    default:
        return {};
    }
}

QPen TRFramePen(int frameStyle, float lineWidth)
{
    // Zero or less draws the thinnest line the device has.
    const qreal width = lineWidth > 0 ? lineWidth : 0;
    QPen pen(QBrush(Qt::black), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    const std::vector<float> dashes = TRFrameDashPattern(frameStyle, lineWidth);
    if (!dashes.empty()) {
        // Qt counts dash lengths in line widths.
        const qreal unit = width > 0 ? width : 1;
        pen.setDashPattern({ dashes[0] / unit, dashes[1] / unit });
        pen.setDashOffset(0);
    }
    return pen;
}
