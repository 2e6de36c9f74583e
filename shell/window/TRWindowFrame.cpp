/*
 * Writes a window frame and its screen as one line of eight numbers, and reads such a line back as
 * a frame for the screens present now. Reading checks the first four numbers, takes the first
 * screen in list order that shows enough of the frame's top strip, and shrinks the frame to that
 * screen where it is too large. The last four numbers are counted but not parsed.
 */
#include "TRWindowFrame.h"

#include <QStringList>

#include <algorithm>

QString TRWindowFrameString(const QRect& frame, const QRect& screen)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 ")
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height());
}

namespace {

// A frame kept on a larger screen: no larger than this one, and pulled back
// onto it along each side it had to shrink.
QRect fittedToScreen(const QRect& frame, const QRect& screen, QSize minimum)
{
    // The minimum is applied last, so it wins over a screen smaller than it.
    const QSize size = frame.size().boundedTo(screen.size()).expandedTo(minimum);
    QRect fitted(frame.topLeft(), size);
    // A frame at x 300, 1200 wide, on a screen at 0 that is 1000 wide shrinks to 1000 and moves to
    // max(0, min(300, 0)) = 0. A side that did not shrink keeps its position, even partly off the
    // screen.
    if (size.width() < frame.width())
        fitted.moveLeft(std::max(screen.left(), std::min(fitted.left(), screen.left() + screen.width() - size.width())));
    if (size.height() < frame.height())
        fitted.moveTop(std::max(screen.top(), std::min(fitted.top(), screen.top() + screen.height() - size.height())));
    return fitted;
}

} // namespace

std::optional<QRect> TRWindowFrameFromString(const QString& text, const QList<QRect>& screens, QSize minimum)
{
    // Skipping empty parts drops the one made by the trailing space that TRWindowFrameString
    // writes.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4 && parts.size() != 8)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    constexpr int kLimit = 1 << 20; // far beyond any screen; keeps the sums below in range
    if (v[0] < -kLimit || v[0] > kLimit || v[1] < -kLimit || v[1] > kLimit || v[2] < minimum.width()
        || v[3] < minimum.height() || v[2] > kLimit || v[3] > kLimit)
        return std::nullopt;
    const QRect frame(v[0], v[1], v[2], v[3]);
    // With a screen top of 0, a frame at y -12 still shows 12 rows of this strip and passes; at y
    // -13 it shows 11 and is refused.
    const QRect top(frame.x(), frame.y(), frame.width(), 24);
    for (const QRect& screen : screens) {
        const QRect seen = screen.intersected(top);
        if (seen.width() >= 80 && seen.height() >= 12)
            return fittedToScreen(frame, screen, minimum);
    }
    return std::nullopt;
}
