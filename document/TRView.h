// The view a label item draws in: the canvas, the offscreen print view and the
// inspector's preview all implement it (TRLabelView and its subclasses).
#pragma once

#include "Geometry.h"

class QPainter;

// Edit modes of a document and of the views showing it.
enum TREditMode : int {
    TREditModeNormal = 0,
    TREditModeLocked = 1,
    TREditModePreview = 2,
};

class TRView {
public:
    virtual ~TRView() = default;

    // The view's zoom: 1.0 is 100 %; a view rendering for a printer answers dpi / 72.
    virtual float scale() const = 0;
    // The painter of the drawing in progress, in label points with y downwards;
    // nullptr outside a drawing pass.
    virtual QPainter* painter() const = 0;
    // The rectangle moved and sized to whole device pixels, so that thin
    // fills land on pixel edges at any zoom.
    virtual fnd::Rect centerScanRect(const fnd::Rect& rect) const = 0;

    virtual bool isBeingPrinted() const = 0;
    virtual int DPIResolution() const = 0;
    virtual TREditMode labelDocumentEditMode() const = 0;
    virtual bool shouldAntiAlias() const = 0;
};
