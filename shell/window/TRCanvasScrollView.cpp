#include "TRCanvasScrollView.h"

#include "SCCenteringClipView.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

TRCanvasScrollView::TRCanvasScrollView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas is the first responder, never the scroll view.
    setFocusPolicy(Qt::NoFocus);
}

void TRCanvasScrollView::setClipView(SCCenteringClipView* clip)
{
    if (_clip)
        disconnect(_clip, nullptr, this, nullptr);
    _clip = clip;
    setViewport(clip);
    if (!clip)
        return;
    // A click in the grey around the label gives the canvas the focus.
    clip->setFocusProxy(nullptr);
    clip->setFocusPolicy(Qt::ClickFocus);
    if (QWidget* canvas = clip->documentView())
        clip->setFocusProxy(canvas);
    // Queued: a scroll bar shown or hidden resizes the clip view while it is
    // still centring, and only a later pass sees it centred for its new size.
    connect(clip, &SCCenteringClipView::boundsChanged, this, &TRCanvasScrollView::followClipView, Qt::QueuedConnection);
    clip->centerDocument();
}

bool TRCanvasScrollView::viewportEvent(QEvent* event)
{
    // The clip view draws, lays out and passes clicks itself; only the wheel
    // is the scroll view's, through its scroll bars.
    if (event->type() == QEvent::Wheel)
        return QAbstractScrollArea::viewportEvent(event);
    return false;
}

void TRCanvasScrollView::scrollContentsBy(int, int)
{
    if (_following || !_clip)
        return;
    const fnd::Point wanted{float(horizontalScrollBar()->value()), float(verticalScrollBar()->value())};
    _clip->scrollToPoint(_clip->constrainScrollPoint(wanted));
}

void TRCanvasScrollView::followClipView()
{
    if (_following || !_clip)
        return;
    _following = true;
    // A zoom keeps the old scroll point: bring it back within the label.
    const fnd::Point now = _clip->bounds().origin;
    const fnd::Point constrained = _clip->constrainScrollPoint(now);
    if (constrained.x != now.x || constrained.y != now.y)
        _clip->scrollToPoint(constrained);

    const fnd::Rect df = _clip->documentFrame(), cb = _clip->bounds();
    auto follow = [](QScrollBar* bar, bool shown, float docSize, float clipSize, float at) {
        bar->setRange(0, shown ? int(std::ceil(docSize - clipSize)) : 0);
        bar->setPageStep(std::max(1, int(clipSize)));
        bar->setSingleStep(16);
        bar->setValue(shown ? int(std::lround(at)) : 0);
    };
    follow(horizontalScrollBar(), _clip->needsHorizontalScroller(), df.size.width, cb.size.width, cb.origin.x);
    follow(verticalScrollBar(), _clip->needsVerticalScroller(), df.size.height, cb.size.height, cb.origin.y);
    // Showing a bar narrows the clip view, which centres again and calls back here.
    const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    setHorizontalScrollBarPolicy(policy(_clip->needsHorizontalScroller()));
    setVerticalScrollBarPolicy(policy(_clip->needsVerticalScroller()));
    _following = false;
}
