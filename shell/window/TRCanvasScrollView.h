// The scroll view around the canvas's clip view. The clip view decides: its
// scroller flags say which scroll bars show, and every scroll, by bar or by
// wheel, goes through its constrainScrollPoint, so a label larger than the
// view scrolls from its near edge to its far one and a smaller one stays centred.
#pragma once

#include "SCCenteringClipView.h"

#include <QAbstractScrollArea>
#include <QPointer>

class TRCanvasScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TRCanvasScrollView(QWidget* parent = nullptr);

    // Makes the clip view this scroll view's content view (it replaces the one
    // the scroll view came with).
    void setClipView(SCCenteringClipView* clip);
    SCCenteringClipView* clipView() const { return _clip; }

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Scroll bars from the clip view's flags, range and scroll point.
    void followClipView();

    QPointer<SCCenteringClipView> _clip;
    bool _following = false;
};
