// The barcode inspector: symbology, data, the human-readable text's font and
// place, bar height, check digit, serial numbers, and the options sub-sheet's
// bar widths. Every change is validated on the preview's copy at once.
#pragma once

#include "TREditItemWindowController.h"

#include <memory>

class TREditItemSerialization;
namespace Ui {
class TRBarcodeItem;
class TRBarcodeOptionsWindow;
}

// A symbology the barcode inspector offers: its menu title, the barcode
// kit's type number and whether it is two-dimensional.
struct TRBarcodeMenuEntry {
    const char* title;
    int type;
    bool is2D;
    int dataLimit; // characters a 2-D symbol takes; 0 for linear ones
};

class TREditBarcodeItemController final : public TREditItemWindowController {
public:
    TREditBarcodeItemController();
    ~TREditBarcodeItemController() override;
    // The symbologies the inspector offers, in menu order.
    static const TRBarcodeMenuEntry _barcodes[10];

    QDialog* serializationWindow() const;
    QDialog* barcodeOptionsWindow() const { return _barcodeOptionsWindow; }

    void getSettingsFromItem(TRLabelItem& item) override;
    void applySettingsToItem(TRLabelItem& item) override;
    void controlTextDidChange(QObject* field) override;

protected:
    void itemAction(QObject* sender) override;
    QTextEdit* textView() const override;
    void revertSubSheet(QDialog* sheet, TRLabelItem& copy, const TRLabelItem& before) override;

private:
    void fillMenus();
    void cutBarcodeData(int type, bool is2D);

    std::unique_ptr<Ui::TRBarcodeItem> _ui;
    std::unique_ptr<Ui::TRBarcodeOptionsWindow> _options;
    QPointer<QDialog> _barcodeOptionsWindow;
    std::unique_ptr<TREditItemSerialization> _serial;
    int _changingText = 0; // the data cut by the controller itself, not by typing
};
