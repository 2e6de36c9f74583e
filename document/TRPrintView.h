// Drawing a list of label items, shared by the on-screen label view and the
// offscreen print view, and the print view itself: the label's usable area
// rendered headless at a printer's resolution, optionally turned half a turn.
#pragma once

#include "Geometry.h"
#include "TRView.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QPainter;
class TRLabelItem;

using TRLabelItemList = std::vector<std::shared_ptr<TRLabelItem>>;

// Draws the items back to front (index 0 ends on top), each clipped to its
// drawing bounds and only where it meets dirty. The painter is in label
// points. When printing, the frame grown by 5 points is filled white first.
void TRDrawLabelItems(TRView& view, QPainter& painter, const TRLabelItemList& items, const fnd::Rect& dirty,
                      bool printing, const fnd::Rect& frameInPoints);

// The rectangle moved and sized to whole device pixels at a scale.
fnd::Rect TRCenterScanRect(const fnd::Rect& rect, float scale);

class TRPrintView : public TRView {
public:
    // frame: the view's size in device pixels; bounds: the label points it shows.
    TRPrintView(fnd::Size frame, fnd::Size bounds, int dpi);

    float scale() const override;
    QPainter* painter() const override { return _painter; }
    fnd::Rect centerScanRect(const fnd::Rect& rect) const override;
    bool isBeingPrinted() const override { return true; }
    int DPIResolution() const override { return _dpiResolution; }
    void setDPIResolution(int dpi) { _dpiResolution = dpi; }
    TREditMode labelDocumentEditMode() const override { return TREditModePreview; }
    bool shouldAntiAlias() const override { return _shouldAntiAlias; }
    void setShouldAntiAlias(bool on) { _shouldAntiAlias = on; }

    // Turns the coordinate system half a turn: the label point (x, y) lands
    // where (width - x, height - y) would.
    void setFlipped(bool flipped) { _flipped = flipped; }
    bool isFlipped() const { return _flipped; }

    fnd::Size frameSize() const { return _frame; }
    fnd::Size boundsSize() const { return _bounds; }
    // The frame in whole pixels: what render() answers.
    QSize pixelSize() const;

    const TRLabelItemList& labelItems() const { return _labelItems; }
    void addLabelItem(const std::shared_ptr<TRLabelItem>& item) { _labelItems.push_back(item); }
    void addLabelItems(const TRLabelItemList& items);

    // The label on white, top-left pixel first.
    QImage render(QImage::Format format = QImage::Format_RGB32);
    // Draws into a painter whose unit is one device pixel of this view.
    void drawInPainter(QPainter& painter);

private:
    fnd::Size _frame;
    fnd::Size _bounds;
    int _dpiResolution = 72;
    bool _shouldAntiAlias = true;
    bool _flipped = false;
    TRLabelItemList _labelItems;
    QPainter* _painter = nullptr;
};
