// The clip view that keeps a document view smaller than itself centred, and
// the canvas's clip view, which also shows the label-size caption under the
// label. The clip view's bounds origin is its scroll point, in the document
// view's coordinates.
#pragma once

#include "Geometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TRDocument;

class SCCenteringClipView : public QWidget {
    Q_OBJECT
public:
    explicit SCCenteringClipView(QWidget* parent = nullptr);

    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return _documentView; }
    // The scroll point and the visible size.
    fnd::Rect bounds() const;
    void scrollToPoint(fnd::Point p);

    void centerDocument();
    fnd::Point constrainScrollPoint(fnd::Point p) const;
    bool needsHorizontalScroller() const { return _horizontalScroller; }
    bool needsVerticalScroller() const { return _verticalScroller; }

    // The arithmetic of both, on the document view's frame and the clip
    // view's bounds.
    static fnd::Point centeredScrollPoint(const fnd::Rect& documentFrame, const fnd::Rect& clipBounds);
    static fnd::Point constrainedScrollPoint(fnd::Point p, const fnd::Rect& documentFrame, const fnd::Rect& clipBounds);

    // The document view's frame in its own units (its position is always 0, 0).
    fnd::Rect documentFrame() const;

signals:
    // After every scroll, centring pass included: the enclosing scroll view
    // follows the scroll point and the scroller flags.
    void boundsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void placeDocumentView();

private:
    QPointer<QWidget> _documentView;
    fnd::Point _scroll;
    bool _centering = false;
    bool _horizontalScroller = false;
    bool _verticalScroller = false;
};

class TRDocumentClipView : public SCCenteringClipView {
    Q_OBJECT
public:
    explicit TRDocumentClipView(QWidget* parent = nullptr);
    ~TRDocumentClipView() override;

    void setInfoButtonView(QWidget* view);
    QWidget* infoButtonView() const { return _infoButtonView; }
    void setDocument(std::shared_ptr<TRDocument> document);
    const std::shared_ptr<TRDocument>& document() const { return _document; }
    // 1 inches, 2 millimetres; by default the "AppleMeasurementUnits" default.
    void setDisplayUnitsProvider(std::function<int()> provider) { _units = std::move(provider); }

    // "%.2f x %.2f in" or "%.0f x %.0f mm" of a size in inches.
    static QString sizeCaption(fnd::Size inches, int displayUnits);
    // Where the info view goes: the caption's block 10 screen points under
    // the label, around its centre; s is the zoom.
    static fnd::Point infoViewOrigin(const fnd::Rect& documentFrame, float s, float captionWidth, fnd::Size infoSize);
    QString caption() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The press's drag and release follow it, so that a band can start in the grey.
    bool forwardToDocumentView(QMouseEvent* event);

    QPointer<QWidget> _infoButtonView;
    fnd::Size _infoButtonViewSize;
    std::shared_ptr<TRDocument> _document;
    std::function<int()> _units;
};
