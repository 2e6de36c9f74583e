// The document window's frame as it is kept in the defaults between runs,
// "x y w h sx sy sw sh": the frame, then the available area of its screen.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

QString TRWindowFrameString(const QRect& frame, const QRect& screen);
// The kept frame when the text is well formed, at least the minimum size,
// and its top strip (where the title bar is grabbed) lies on one of the
// screens; nothing otherwise, and the window takes its default frame.
std::optional<QRect> TRWindowFrameFromString(const QString& text, const QList<QRect>& screens, QSize minimum);
