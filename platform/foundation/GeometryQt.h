// Conversions between the float geometry and Qt's (double) types for drawing.
#pragma once

#include "Geometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace fnd {

inline QPointF toQPointF(Point p) { return {p.x, p.y}; }
inline QSizeF toQSizeF(Size s) { return {s.width, s.height}; }
inline QRectF toQRectF(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
inline Point fromQPointF(const QPointF& p) { return {float(p.x()), float(p.y())}; }
inline Size fromQSizeF(const QSizeF& s) { return {float(s.width()), float(s.height())}; }
inline Rect fromQRectF(const QRectF& r) { return {{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}}; }

} // namespace fnd
