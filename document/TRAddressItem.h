// The text item for a postal address, with a POSTNET barcode of the last ZIP
// or ZIP+4 code in its text in a band above or below the text. The barcode is
// an item of its own that the address item owns, places, draws and archives;
// it is never in the document's item list.
#pragma once

#include "TRAddressBand.h"
#include "TRBarcodeItem.h"

class TRAddressItem : public TRTextItem {
public:
    TRAddressItem();
    explicit TRAddressItem(const fnd::Rect& bounds);
    explicit TRAddressItem(DecodingTag tag);
    ~TRAddressItem() override;

    QString className() const override { return QStringLiteral("TRAddressItem"); }
    void registerClassDefaults() const override;

    int barcodePosition() const { return _barcodePosition; }
    void setBarcodePosition(int position);
    const std::shared_ptr<TRBarcodeItem>& barcodeItem() const { return _barcodeItem; }
    void setBarcodeItem(std::shared_ptr<TRBarcodeItem> item);

    fnd::Rect barcodeBounds() const;
    fnd::Rect textBounds() const override;
    // Hands the ZIP code of the text to the barcode; true when one was found.
    bool updateBarcodeFromAddress();

    void setBounds(const fnd::Rect& bounds) override;
    void setDocument(TRDocument* document) override;
    void drawInView(TRView& view, bool selected) override;
    fnd::Rect drawingBoundsInView(const TRView& view) const override;
    float fittingFixedHeight() const override { return _barcodeItem ? _barcodeItem->bounds().size.height : 0; }

    void takeServiceText(const QString& text) override;
    bool hasToolTip() const override;
    fnd::Rect toolTipRectInView(TRView& view) const override;
    QString toolTipText() const override;

    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

private:
    bool showsBand() const;
    fnd::Size barcodeSize() const;
    void placeBarcode();
    void followContents();

    int _barcodePosition = TRBarcodePositionNone;
    std::shared_ptr<TRBarcodeItem> _barcodeItem;
    int _contentsObserver = 0;
};
