/*
 * Places one child widget inside a clip area by moving it to the negated scroll point, and centres
 * it on an axis where it is smaller than the area. A resize of either widget runs the centring
 * pass, which recomputes the scroller flags and ends in the same placement step as an explicit
 * scroll. The canvas version passes mouse events from the grey surround to the child and draws a
 * size caption beneath the label, placed from the child's frame, its zoom and the scroll point.
 */
#include "SCCenteringClipView.h"

#include "DisplayUnits.h"
#include "LocalizedStrings.h"
#include "TRDocument.h"
#include "TRLabelView.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
float roundHalfAway(float v) { return std::round(v); }
} // namespace

SCCenteringClipView::SCCenteringClipView(QWidget* parent)
    : QWidget(parent)
{
}

void SCCenteringClipView::setDocumentView(QWidget* view)
{
    if (_documentView)
        _documentView->removeEventFilter(this);
    _documentView = view;
    if (view) {
        view->setParent(this);
        view->installEventFilter(this);
        view->show();
    }
    centerDocument();
}

fnd::Rect SCCenteringClipView::bounds() const
{
    return fnd::makeRect(_scroll.x, _scroll.y, float(width()), float(height()));
}

fnd::Rect SCCenteringClipView::documentFrame() const
{
    return _documentView ? fnd::makeRect(0, 0, float(_documentView->width()), float(_documentView->height()))
                         : fnd::Rect{};
}

void SCCenteringClipView::scrollToPoint(fnd::Point p)
{
    _scroll = p;
    placeDocumentView();
}

void SCCenteringClipView::placeDocumentView()
{
    // The child moves against the scroll: a scroll x of -50 puts it 50 pixels in from the left
    // edge. The casts drop any fraction.
    if (_documentView)
        _documentView->move(int(-_scroll.x), int(-_scroll.y));
    update();
    emit boundsChanged();
}

// An axis with spare room gets a negative scroll value as its margin: a 200 wide document in a 300
// wide clip gives 0 - (300 - 200) / 2 = -50. An axis without spare room keeps its present scroll
// value, which is not limited here.
fnd::Point SCCenteringClipView::centeredScrollPoint(const fnd::Rect& df, const fnd::Rect& cb)
{
    fnd::Point p = cb.origin;
    if (cb.size.width > df.size.width)
        p.x = roundHalfAway(df.origin.x - (cb.size.width - df.size.width) / 2);
    if (cb.size.height > df.size.height)
        p.y = roundHalfAway(df.origin.y - (cb.size.height - df.size.height) / 2);
    return p;
}

// Unlike the centring pass this also limits an axis that scrolls: for a 500 long document in a 300
// long clip, 250 becomes 200 and -20 becomes 0. With spare room the proposed value is ignored in
// favour of the centred one.
fnd::Point SCCenteringClipView::constrainedScrollPoint(fnd::Point p, const fnd::Rect& df, const fnd::Rect& cb)
{
    auto axis = [](float v, float dOrigin, float dSize, float cSize) {
        return cSize > dSize ? dOrigin + (dSize - cSize) / 2 : std::max(0.0f, std::min(v, dOrigin + dSize - cSize));
    };
    return {roundHalfAway(axis(p.x, df.origin.x, df.size.width, cb.size.width)),
            roundHalfAway(axis(p.y, df.origin.y, df.size.height, cb.size.height))};
}

void SCCenteringClipView::centerDocument()
{
    // Scrolling emits boundsChanged, and a listener that resizes this widget would come back here;
    // the nested call is dropped.
    if (_centering)
        return;
    _centering = true;
    const fnd::Rect df = documentFrame(), cb = bounds();
    const fnd::Point p = centeredScrollPoint(df, cb);
    // Set before the scroll, since listeners to boundsChanged read these flags. Equal sizes need
    // no scroller.
    _horizontalScroller = df.size.width > cb.size.width;
    _verticalScroller = df.size.height > cb.size.height;
    scrollToPoint(p);
    _centering = false;
}

fnd::Point SCCenteringClipView::constrainScrollPoint(fnd::Point p) const
{
    return constrainedScrollPoint(p, documentFrame(), bounds());
}

void SCCenteringClipView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centerDocument();
}

bool SCCenteringClipView::eventFilter(QObject* watched, QEvent* event)
{
    // A widget already has its new geometry when its Resize event arrives, so the centring
    // measures the new size. The event still goes on to the document view.
    if (watched == _documentView && event->type() == QEvent::Resize)
        centerDocument();
    return QWidget::eventFilter(watched, event);
}

TRDocumentClipView::TRDocumentClipView(QWidget* parent)
    : SCCenteringClipView(parent)
    , _units(&GetDisplayUnits)
{
    setAutoFillBackground(true);
}

TRDocumentClipView::~TRDocumentClipView() = default;

void TRDocumentClipView::setInfoButtonView(QWidget* view)
{
    if (_infoButtonView && _infoButtonView != view)
        _infoButtonView->setParent(nullptr);
    _infoButtonView = view;
    if (view) {
        // Taken once, here: each paint puts the view back to this size, so a later resize from
        // elsewhere does not last.
        _infoButtonViewSize = {float(view->width()), float(view->height())};
        view->setParent(this);
        view->show();
    }
}

void TRDocumentClipView::setDocument(std::shared_ptr<TRDocument> document)
{
    _document = std::move(document);
    update();
}

// A translated pattern must keep two floating-point conversions, because the numbers are passed as
// doubles. A 4 x 3 inch label reads "4.00 x 3.00 in" or, from 101.6 and 76.2, "102 x 76 mm".
QString TRDocumentClipView::sizeCaption(fnd::Size inches, int displayUnits)
{
    if (displayUnits == 1)
        return QString::asprintf(qPrintable(fnd::localizedString("Localizable", "%.2f x %.2f in")),
                                 double(inches.width), double(inches.height));
    return QString::asprintf(qPrintable(fnd::localizedString("Localizable", "%.0f x %.0f mm")),
                             double(inches.width) * 25.4, double(inches.height) * 25.4);
}

// The result is in label units, so pixel distances are divided by s and the painter multiplies
// them back. With a 100 wide label, s 2, a caption of 80 and an info view of 120, x is 50 + 20 -
// 55 = 15, or 30 pixels; the view's right edge at 150 is 10 past the caption centred on 100.
fnd::Point TRDocumentClipView::infoViewOrigin(const fnd::Rect& df, float s, float tw, fnd::Size info)
{
    return {df.origin.x + df.size.width / 2 + tw / (2 * s) - (info.width - 10) / s,
            df.origin.y + df.size.height + 10 / s};
}

QString TRDocumentClipView::caption() const
{
    return _document ? sizeCaption(_document->documentSize(), _units()) : QString();
}

bool TRDocumentClipView::forwardToDocumentView(QMouseEvent* event)
{
    QWidget* view = documentView();
    if (!view)
        return false;
    // Only the local position is remapped; from the grey it may be negative or beyond the view's
    // size. The result is true whether or not the view accepts the event.
    QMouseEvent forwarded(event->type(), view->mapFrom(this, event->position()), event->scenePosition(),
                          event->globalPosition(), event->button(), event->buttons(), event->modifiers());
    QApplication::sendEvent(view, &forwarded);
    return true;
}

void TRDocumentClipView::mousePressEvent(QMouseEvent* event)
{
    // A click in the grey around the label reaches the canvas.
    if (!forwardToDocumentView(event))
        SCCenteringClipView::mousePressEvent(event);
}

void TRDocumentClipView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!forwardToDocumentView(event))
        SCCenteringClipView::mouseDoubleClickEvent(event);
}

void TRDocumentClipView::mouseMoveEvent(QMouseEvent* event)
{
    if (!forwardToDocumentView(event))
        SCCenteringClipView::mouseMoveEvent(event);
}

void TRDocumentClipView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!forwardToDocumentView(event))
        SCCenteringClipView::mouseReleaseEvent(event);
}

void TRDocumentClipView::paintEvent(QPaintEvent* event)
{
    SCCenteringClipView::paintEvent(event);
    if (!_infoButtonView || !_document)
        return;
    auto* label = qobject_cast<TRLabelView*>(documentView());
    const float s = label ? scaleOf(*label).width : 1.0f;
    const QString text = caption();
    const QFont font = QApplication::font();
    const float tw = float(QFontMetricsF(font).horizontalAdvance(text));
    // Placed in clip coordinates: the caption keeps its screen size at any zoom.
    const fnd::Rect df = documentFrame();
    // The child's size is in zoomed pixels, so dividing by s gives the label's own size.
    const fnd::Point at = infoViewOrigin(fnd::makeRect(0, 0, df.size.width / s, df.size.height / s), s, tw,
                                         _infoButtonViewSize);
    // Back to pixels, then less the scroll point to get from document to clip coordinates.
    _infoButtonView->move(int(at.x * s - bounds().origin.x), int(at.y * s - bounds().origin.y));
    _infoButtonView->resize(int(_infoButtonViewSize.width), int(_infoButtonViewSize.height));
    QPainter p(this);
    p.setFont(font);
    const QPoint origin = _infoButtonView->pos();
    // The caption ends 20 pixels inside the info view's right edge. Text is drawn from its
    // baseline, so the ascent brings its top level with the view's top.
    p.drawText(QPointF(origin.x() + _infoButtonViewSize.width - tw - 20, origin.y() + QFontMetricsF(font).ascent()),
               text);
}
