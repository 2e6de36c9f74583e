// The on-screen view that draws a list of label items (and the base of the
// editing canvas): items draw through the shared routine, in label points,
// with the view's bounds giving the zoom (ScaleCategory).
#pragma once

#include "Geometry.h"
#include "TRView.h"

#include <QWidget>

#include <memory>
#include <vector>

class TRLabelItem;
using TRLabelItemList = std::vector<std::shared_ptr<TRLabelItem>>;

class TRLabelView : public QWidget, public TRView {
    Q_OBJECT
public:
    explicit TRLabelView(QWidget* parent = nullptr);
    ~TRLabelView() override;

    // TRView
    float scale() const override;
    QPainter* painter() const override { return _painter; }
    fnd::Rect centerScanRect(const fnd::Rect& rect) const override;
    // Printed when it has no superview or sits right in its window.
    bool isBeingPrinted() const override;
    int DPIResolution() const override { return _dpiResolution; }
    void setDPIResolution(int dpi) { _dpiResolution = dpi; }
    TREditMode labelDocumentEditMode() const override { return TREditModePreview; }
    bool shouldAntiAlias() const override { return _shouldAntiAlias; }
    void setShouldAntiAlias(bool on) { _shouldAntiAlias = on; }

    virtual const TRLabelItemList& labelItems() const { return _labelItems; }
    virtual void addLabelItem(const std::shared_ptr<TRLabelItem>& item);
    virtual void addLabelItems(const TRLabelItemList& items);
    virtual void updateButtonPalette() {}
    virtual void showButtonPalette() {}
    virtual void hideButtonPalette() {}
    virtual void invalidateLabelItem(TRLabelItem* item);
    virtual void invalidateLabelItems(const TRLabelItemList& items);
    virtual TRLabelItem* editingLabelItem() const { return nullptr; }
    virtual void setEditingLabelItem(TRLabelItem* item, QWidget* editorView) {}
    virtual QWidget* editorView() const { return nullptr; }

    // The label points the view shows (its bounds); the frame is its widget size.
    const fnd::Rect& boundsRect() const { return _bounds; }
    void setBoundsRect(const fnd::Rect& bounds);
    // Label points to widget pixels and back.
    QRectF toWidget(const fnd::Rect& r) const;
    fnd::Point fromWidget(const QPointF& p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool _shouldAntiAlias = true;
    int _dpiResolution = 72;
    TRLabelItemList _labelItems;
    fnd::Rect _bounds;
    bool _boundsFollowFrame = true;
    QPainter* _painter = nullptr;
};

// ScaleCategory: the zoom of a view as its bounds against its frame.
void resetScaling(TRLabelView& view);
void setScale(TRLabelView& view, fnd::Size scale);
fnd::Size scaleOf(const TRLabelView& view);
float scalePercent(const TRLabelView& view);
void setScalePercent(TRLabelView& view, float percent);
