// The label item that draws a barcode. A text item whose text is the data to
// encode, whose font size is the bar height of a linear symbol and whose font
// family is the face of the human-readable line. Its data is validated on
// every change, and the error code and message are kept for the tool tip.
#pragma once

#include "TRBarcodeSymbol.h"
#include "TRTextItem.h"

#include <QStringList>

#include <functional>

enum TRBarcodeTextLocation : int {
    TRBarcodeTextNone = 1,
    TRBarcodeTextShown = 4,
};

bool IsValidBarcodeType(int type);
// Type numbers of older documents.
int GetNewBarcodeType(int type);

class TRBarcodeItem : public TRTextItem {
public:
    TRBarcodeItem();
    explicit TRBarcodeItem(const fnd::Rect& bounds);
    // For the decoder: the archived settings follow through initWithCoder.
    explicit TRBarcodeItem(DecodingTag tag);
    ~TRBarcodeItem() override;

    QString className() const override { return QStringLiteral("TRBarcodeItem"); }
    // While the type is POSTNET the keys carry "Postnet": the address items' barcodes remember their own.
    QString keyForItem(const QString& suffix) const override;
    void registerClassDefaults() const override;

    // Once per process: defaults, the shipped fonts, and the alert when they fail to load.
    static void initializeClass();
    static const QStringList& barcodeFontNames();
    static bool isBarcodeFont(const std::optional<QFont>& font);
    static QFont fallbackFont();
    // Shows the font alert; the default posts it as an error report.
    using FontAlert = std::function<void(const QString& title, const QString& message)>;
    static void setFontAlert(FontAlert alert);

    int barcodeType() const { return _barcodeType; }
    bool is2D() const { return _is2D; }
    void setBarcodeType(int type, bool is2D);
    int textLocation() const { return _barcodeTextLocation; }
    void setTextLocation(int location);
    bool addCheckDigit() const;
    void setAddCheckDigit(bool add);
    float barWidthRatio() const { return _barWidthRatio; }
    void setBarWidthRatio(float ratio);
    float barWidthMinimum() const { return _barWidthMinimum; }
    void setBarWidthMinimum(float minimum);
    float barWidthRatioForType(int type) const;

    void setContents(const QString& text);
    void setContents(const TextStorage& text);
    // The address item's data: validated like any other, remembered as no default.
    void setDerivedContents(const QString& data);
    QString contentsWithCheckDigit() const { return contents().string(); }

    int validateContents();
    int encodingError() const { return _encodingError; }
    QString encodingErrorMessage() const { return _encodingErrorMessage; }
    bool isPostnetZIP5() const;

    fnd::Size requiredSize(float maxWidth) const;
    void makeNaturalSize() override;
    bool isEditable() const override { return false; }
    bool needsButton(int button) const override { return button == 0 || button == 2; }
    bool hasToolTip() const override { return _encodingError != 0; }
    fnd::Rect toolTipRectInView(TRView&) const override { return bounds(); }
    QString toolTipText() const override { return _encodingErrorMessage; }
    fnd::Rect textBounds() const override { return bounds(); }
    void drawInView(TRView& view, bool selected) override;
    void drawPlaceHolderInView(TRView& view, const fnd::Rect& rect);

    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    // What drawing needs of the item.
    TRBarcodeSettings barcodeSettings() const;
    barcode::LinearParameters barcodeParameters() const { return linearBlock(barcodeSettings()); }
    barcode::MatrixParameters barcode2DParameters() const { return matrixBlock(barcodeSettings()); }

private:
    static void registerBarcodeDefaults();
    void followContents();
    template <class T>
    bool change(T& field, T value, void (TRBarcodeItem::*setter)(T));

    bool _is2D = false;
    int _barcodeType = TRBarcodeTypeEAN13;
    int _barcodeTextLocation = TRBarcodeTextShown;
    float _barWidthRatio = 2.0f;
    float _barWidthMinimum = 0.02f;
    int _encodingError = 0;
    bool _addCheckDigit = true;
    QString _encodingErrorMessage;
    int _contentsObserver = 0;
};
