// The base of every item placed on a label: identifier key, bounds in label
// points (relative to the usable area's origin, y downwards), scale method and
// factor, the link to the owning document, undoable bounds changes, drags as
// one undo step, knob resizing with mirroring, hit testing and the selection
// outline with its knobs. Items live in std::shared_ptr: undo closures and
// the document share them.
#pragma once

#include "ArchiveRegistry.h"
#include "Geometry.h"

#include <QPainterPath>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMouseEvent;
class TRDocument;
class TRView;

namespace fnd {
class KeyedArchiver;
class KeyedUnarchiver;
class UndoManager;
} // namespace fnd

enum TRKnob : int {
    TRKnobNone = 0,
    TRKnobTopLeft = 1,
    TRKnobTopMiddle = 2,
    TRKnobTopRight = 3,
    TRKnobMiddleLeft = 4,
    TRKnobMiddleRight = 5,
    TRKnobBottomLeft = 6,
    TRKnobBottomMiddle = 7,
    TRKnobBottomRight = 8,
};

enum TRScaleMethod : int {
    TRScaleMethodFit = 0,
    TRScaleMethodPercent = 1,
    TRScaleMethodNatural = 2,
};

// No label reaches this far (about 35 m), nor any item on one: a file with
// larger sizes or coordinates is damaged.
inline constexpr float TRMaximumLabelCoordinate = 100000.0f;

class TRLabelItem : public fnd::Archivable, public std::enable_shared_from_this<TRLabelItem> {
public:
    struct DecodingTag {};
    // For decoders: no key is drawn from the counter; initWithCoder sets the
    // archived one.
    explicit TRLabelItem(DecodingTag);

    // (10, 10, 100, 100).
    TRLabelItem();
    // A new item: a fresh "trLabelItem_%d" key, scale method natural, factor 1.
    explicit TRLabelItem(const fnd::Rect& bounds);
    ~TRLabelItem() override;

    // Archive keys of the base, written first by every item: trItemIdentifier,
    // tItemBounds (spelled so in stored files), trItemScaleMethod, trItemScaleFactor.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Reads the base keys through the setters; subclasses read theirs after.
    virtual void initWithCoder(fnd::KeyedUnarchiver& coder);

    // Puts an item class on the archive allow-list, decoded by
    // T(DecodingTag) followed by initWithCoder.
    template <class T>
    static void registerArchiveClass(const QString& className, const QStringList& superclasses,
                                     fnd::ArchiveRegistry& registry = fnd::ArchiveRegistry::shared())
    {
        registry.registerClass(className, superclasses, [](fnd::KeyedUnarchiver& coder) -> fnd::ArchivablePtr {
            auto item = std::make_shared<T>(DecodingTag{});
            item->initWithCoder(coder);
            return item;
        });
    }
    TRLabelItem(const TRLabelItem&) = delete;
    TRLabelItem& operator=(const TRLabelItem&) = delete;

    // The class name stored in archives and used for defaults keys and the inspector.
    QString className() const override { return QStringLiteral("TRLabelItem"); }
    QString labelItemType() const { return className(); }
    // The per-class defaults key: class name followed by the suffix.
    virtual QString keyForItem(const QString& suffix) const { return className() + suffix; }

    virtual bool hasToolTip() const { return false; }
    virtual fnd::Rect toolTipRectInView(TRView& view) const { return {}; }
    virtual QString toolTipText() const { return QString(); }
    virtual bool hasHotSpot() const { return false; }
    virtual fnd::Rect hotSpotRectInView(TRView& view) const { return {}; }
    virtual void doHotSpotInView(TRView& view) {}

    // Asks the document to redraw the item, then posts TRLabelItemDidChangeNotification.
    void didChange();

    virtual void setDocument(TRDocument* document) { _document = document; }
    TRDocument* document() const { return _document; }
    fnd::UndoManager* undoManager() const;

    // Floating palette buttons: 0 info, 1 font, 2 style, 3 size.
    virtual bool needsButton(int button) const { return false; }

    const QString& key() const { return _key; }
    void setKey(const QString& key) { _key = key; }

    const fnd::Rect& bounds() const { return _bounds; }
    virtual void setBounds(const fnd::Rect& bounds);

    int scaleMethod() const { return _scaleMethod; }
    void setScaleMethod(int method);
    float scaleFactor() const { return _scaleFactor; }
    void setScaleFactor(float factor);

    // Before preview or printing, and after preview.
    virtual void backupContentsForEditing() {}
    virtual void restoreContentsForEditing() {}

    // A drag: bounds change silently in between, and the stop registers one
    // undo step back to the bounds from before the drag.
    void startBoundsManipulation();
    void stopBoundsManipulation();
    bool isManipulatingBounds() const { return _itemFlags.manipulatingBounds; }
    void moveBy(fnd::Point delta);

    // Hooks for a resize that mirrors the item.
    virtual void flipHorizontally() {}
    virtual void flipVertically() {}
    static int flipKnob(int knob, bool horizontal);
    // Answers the knob the drag continues with (mirrored when the knob
    // crossed the opposite edge). No minimum size is applied.
    int resizeByMovingKnob(int knob, fnd::Point point);

    virtual bool hasNaturalSize() const { return false; }
    virtual void makeNaturalSize() {}
    virtual fnd::Size minSize() const { return {25, 12}; }
    // The room from the item's origin to the label's right and bottom edges.
    virtual fnd::Size maxSize() const;

    // An empty path means the item has none.
    virtual QPainterPath bezierPath() const;
    // The area a redraw of the item must cover.
    virtual fnd::Rect drawingBoundsInView(const TRView& view) const;
    virtual void drawInView(TRView& view, bool selected) { drawBoundsInView(view, selected); }
    void drawBoundsInView(TRView& view, bool selected);
    // Bit 1 << knob for each knob offered.
    virtual std::uint32_t knobMask() const { return ~std::uint32_t(0); }
    void drawHandleAtPoint(fnd::Point point, TRView& view);
    void drawHandlesInView(TRView& view);
    static fnd::Point knobPosition(const fnd::Rect& bounds, int knob);

    virtual bool isEditable() const { return false; }
    virtual void startEditingWithEvent(QMouseEvent* event, TRView& view) {}
    virtual void endEditingInView(TRView& view) {}

    bool hitTest(fnd::Point point, bool selected, const TRView& view) const;
    int knobUnderPoint(fnd::Point point, const TRView& view) const;

    // The height that keeps its size when the document fits its items to a
    // changed label (an address item's barcode band); 0 for most items.
    virtual float fittingFixedHeight() const { return 0; }

protected:
    // Registers inverse(*self) on the document's undo manager; nothing
    // without a document. The closure keeps the item alive.
    template <class T, class F>
    void registerUndo(T* self, F inverse)
    {
        fnd::UndoManager* undo = undoManager();
        if (!undo)
            return;
        std::shared_ptr<T> keep = std::static_pointer_cast<T>(self->weak_from_this().lock());
        if (!keep)
            return; // not owned by a shared_ptr: nothing can hold it for the undo
        registerUndoAction(undo, [keep, inverse = std::move(inverse)] { inverse(*keep); });
    }

private:
    // Knobs 1 to 8 that the knob mask offers, in order.
    std::vector<int> offeredKnobs() const;
    static void registerUndoAction(fnd::UndoManager* undo, std::function<void()> action);

    QString _key;
    fnd::Rect _bounds;
    fnd::Rect _origBounds;
    int _scaleMethod = TRScaleMethodNatural;
    float _scaleFactor = 1.0f;
    TRDocument* _document = nullptr;
    struct {
        bool manipulatingBounds = false;
    } _itemFlags;
};

// The rectangle spanned by two points.
fnd::Rect TRRectFromPoints(fnd::Point a, fnd::Point b);
