// The frame item: a single or double, solid, dotted or dashed rectangle along
// its bounds, each edge shown or hidden. The image item derives from it and
// draws its frame through it.
#pragma once

#include "TRFrameDrawing.h"
#include "TRLabelItem.h"

namespace fnd {
class KeyedArchiver;
class KeyedUnarchiver;
}

class TRFrameItem : public TRLabelItem {
public:
    // Settings from the frame defaults ("TRFrameItemDefault..."), set without undo.
    TRFrameItem();
    explicit TRFrameItem(const fnd::Rect& bounds);
    // For the decoder: every setting 0 until initWithCoder.
    explicit TRFrameItem(DecodingTag tag);

    QString className() const override { return QStringLiteral("TRFrameItem"); }

    // Registers the frame defaults (type 0, style 1, width "0.9", every edge
    // "YES") with the standard user defaults.
    static void registerDefaults();

    int frameType() const { return _frameType; }
    int frameStyle() const { return _frameStyle; }
    float frameLineWidth() const { return _lineWidth; }
    bool frameVisibleForEdge(int edge) const; // false above edge 3

    // Each registers the old value as its undo (also when unchanged), writes
    // the new value to the TRFrameItemDefault... key, whatever the item's
    // class, stores it and redraws the item.
    void setFrameType(int type);
    void setFrameStyle(int style);
    void setFrameLineWidth(float width);
    // Nothing above edge 3 or for an unchanged value; else as above.
    void setFrameVisible(bool visible, int edge);
    void setFrameVisible(bool visible);

    bool needsButton(int button) const override { return button == 0; }
    void drawInView(TRView& view, bool selected) override;
    void drawRectInView(const fnd::Rect& rect, TRView& view);

    // The frame's own archive keys follow those of the item base. Decoding
    // goes through the setters, so it rewrites the frame defaults.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

protected:
    // For subclasses: the settings come from the defaults of defaultsClassName
    // (e.g. "TRImageItem" reads "TRImageItemDefaultType" ...).
    TRFrameItem(const fnd::Rect& bounds, const QString& defaultsClassName);

private:
    void readDefaults(const QString& defaultsClassName);

    int _frameType = TRFrameTypeSingle;
    int _frameStyle = TRFrameStyleSolid;
    float _lineWidth = 0.9f;
    TRFrameEdges _edgeVisible = { true, true, true, true };
};
