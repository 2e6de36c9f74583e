// The barcode inspector: symbology, data, the human-readable text's font and
// place, bar height, check digit, and the options sub-sheet's bar widths.
// Every change is validated on the preview's copy at once.
#include "TREditItemWindowController.h"

#include "TRBarcodeFonts.h"
#include "TRBarcodeItem.h"
#include "TRFontService.h"
#include "TRSheetControls.h"

#include <QButtonGroup>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

const TRBarcodeMenuEntry TREditItemWindowController::_barcodes[10] = {
    {"Code 39", TRBarcodeTypeCode39, false, 0},
    {"USS-I 2/5", TRBarcodeTypeInterleaved2of5, false, 0},
    {"Code 128", TRBarcodeTypeCode128, false, 0},
    {"UPC", TRBarcodeTypeUPCA, false, 0},
    {"EAN-13", TRBarcodeTypeEAN13, false, 0},
    {"USS Codabar", TRBarcodeTypeCodabar, false, 0},
    {"UPC-E", TRBarcodeTypeUPCE, false, 0},
    {"PDF417", TRBarcode2DTypePDF417, true, 1800},
    {"DataMatrix", TRBarcode2DTypeDataMatrix, true, 2300},
    {"MaxiCode", TRBarcode2DTypeMaxiCode, true, 200},
};

namespace {

// Ratios offered, as ratio x 2, and narrowest bars, as width x 1000.
constexpr int kRatioTags[] = {4, 5, 6};
constexpr int kMinimumTags[] = {10, 15, 20, 25, 30};

const TRBarcodeMenuEntry* entryWithTitle(const QString& title)
{
    for (const TRBarcodeMenuEntry& entry : TREditItemWindowController::_barcodes) {
        if (title == QLatin1String(entry.title))
            return &entry;
    }
    return nullptr;
}

void selectTag(QComboBox* menu, std::optional<int> tag)
{
    if (menu)
        menu->setCurrentIndex(tag ? menu->findData(*tag) : -1);
}

std::optional<int> selectedTag(const QComboBox* menu)
{
    if (!menu || menu->currentIndex() < 0)
        return std::nullopt;
    return menu->currentData().toInt();
}

std::optional<int> checkedTag(const QButtonGroup* group)
{
    if (!group || group->checkedId() < 0)
        return std::nullopt;
    return group->checkedId();
}

} // namespace

void TREditItemWindowController::barcodeWindowDidLoad()
{
    if (_fontMenu) {
        QStringList families;
        for (const QString& family :
             fontFamiliesWithTraits(TRFontTraits::FixedPitch | TRFontTraits::Unbold | TRFontTraits::Unitalic)) {
            if (!isBarcodeFontFamily(family))
                families << family;
        }
        std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
        families.erase(std::unique(families.begin(), families.end()), families.end());
        if (!families.contains(QStringLiteral("Monaco")))
            families << QStringLiteral("Monaco");
        _fontMenu->clear();
        _fontMenu->addItems(families);
        connect(_fontMenu, &QComboBox::activated, this, [this] { handleItemAction(_fontMenu); });
    }
    if (_fontSizeMenu)
        connect(_fontSizeMenu, &QComboBox::activated, this, [this] { handleItemAction(_fontSizeMenu); });
    if (_symbologyMenu) {
        _symbologyMenu->clear();
        for (const TRBarcodeMenuEntry& entry : _barcodes)
            _symbologyMenu->addItem(QString::fromLatin1(entry.title));
    }
    if (_barWidthRatio) {
        for (int tag : kRatioTags)
            _barWidthRatio->addItem(QString::number(tag * 0.5, 'f', 1), tag);
    }
    if (_barWidthMinimum) {
        for (int tag : kMinimumTags)
            _barWidthMinimum->addItem(QString::number(tag / 1000.0, 'f', 3), tag);
        _barWidthMinimum->setEnabled(false);
    }
    if (_textView) {
        _textView->setAcceptRichText(false);
        _textView->document()->setDocumentMargin(5);
        connect(_textView, &QTextEdit::textChanged, this, [this] { textViewChanged(); });
    }
}

void TREditItemWindowController::getBarcodeSettings(TRLabelItem& item)
{
    auto& barcode = static_cast<TRBarcodeItem&>(item);
    const QFont font = barcode.font().value_or(TRBarcodeItem::fallbackFont());
    if (_fontMenu) {
        const int family = _fontMenu->findText(font.family());
        _fontMenu->setCurrentIndex(family >= 0 ? family : _fontMenu->findText(QStringLiteral("Monaco")));
        _fontMenu->setEnabled(barcode.textLocation() != TRBarcodeTextNone);
    }
    // A height, ratio or width no item offers (from a file) selects nothing
    // and stays the item's own until the user picks one.
    if (_fontSizeMenu)
        _fontSizeMenu->setCurrentIndex(_fontSizeMenu->findText(QString::asprintf("%d", int(std::lround(font.pointSizeF())))));
    selectButtonWithTag(_verticalAlignment, barcode.formatting() & 14);
    selectButtonWithTag(_horizontalAlignment, barcode.alignment());
    const int ratioTag = int(barcode.barWidthRatio() * 2.0f);
    selectTag(_barWidthRatio, float(ratioTag) * 0.5f == barcode.barWidthRatio() ? std::optional(ratioTag) : std::nullopt);
    const int minimumTag = int(barcode.barWidthMinimum() * 1000.0f);
    selectTag(_barWidthMinimum, std::fabs(float(minimumTag) / 1000.0f - barcode.barWidthMinimum()) < 1e-6f
                                    ? std::optional(minimumTag)
                                    : std::nullopt);
    selectButtonWithTag(_barcodeTextDisplay, barcode.textLocation());
    // The live apply takes the check digit from the box: it starts as the item's.
    if (_autoChecksum)
        _autoChecksum->setChecked(barcode.addCheckDigit());
    if (_symbologyMenu) {
        int row = -1;
        for (int i = 0; i < 10; ++i) {
            if (_barcodes[i].type == barcode.barcodeType() && _barcodes[i].is2D == barcode.is2D())
                row = i;
        }
        _symbologyMenu->setCurrentIndex(row);
    }
    handleItemAction(this);
    if (_textView && !barcode.contents().isEmpty())
        _textView->setPlainText(barcode.contents().string());
}

void TREditItemWindowController::barcodeAction(QObject* sender)
{
    if (sender == _barcodeTextDisplay && _fontMenu)
        _fontMenu->setEnabled(_barcodeTextDisplay->checkedId() != TRBarcodeTextNone);
    if (sender == _revertToDefaultOptions) {
        selectTag(_barWidthRatio, 4);
        selectTag(_barWidthMinimum, 20);
    }
}

void TREditItemWindowController::cutBarcodeData(int type, bool is2D)
{
    if (!_textView)
        return;
    const QString text = _textView->toPlainText();
    qsizetype end = text.size();
    if (!is2D) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'));
        if (feed >= 0)
            end = feed;
    } else {
        for (const TRBarcodeMenuEntry& entry : _barcodes) {
            if (entry.is2D && entry.type == type && end > entry.dataLimit) {
                end = entry.dataLimit;
                // A character outside the basic plane is kept whole or not at all.
                if (end > 0 && text.at(end - 1).isHighSurrogate())
                    --end;
            }
        }
    }
    if (end == text.size())
        return;
    // The cut happens inside the text view's own change handler.
    ++_changingText;
    _textView->setPlainText(text.left(end));
    _textView->moveCursor(QTextCursor::End);
    --_changingText;
}

void TREditItemWindowController::applyBarcodeSettings(TRLabelItem& item)
{
    auto& barcode = static_cast<TRBarcodeItem&>(item);
    if (_symbologyMenu) {
        if (const TRBarcodeMenuEntry* entry = entryWithTitle(_symbologyMenu->currentText()))
            barcode.setBarcodeType(entry->type, entry->is2D);
    }
    const int type = barcode.barcodeType();
    if (!barcode.is2D()) {
        cutBarcodeData(type, false);
        const bool noCheckDigit = type == TRBarcodeTypeInterleaved2of5 || type == TRBarcodeTypeCode128;
        if (_autoChecksum) {
            _autoChecksum->setEnabled(!noCheckDigit);
            if (noCheckDigit) {
                barcode.setAddCheckDigit(false);
            } else {
                barcode.setAddCheckDigit(_autoChecksum->isChecked());
                _autoChecksum->setChecked(barcode.addCheckDigit());
            }
        }
        if (_barWidthRatio)
            _barWidthRatio->setEnabled(type == TRBarcodeTypeInterleaved2of5 || type == TRBarcodeTypeCode39
                                       || type == TRBarcodeTypeCodabar);
        if (_barWidthMinimum)
            _barWidthMinimum->setEnabled(false);
        for (QWidget* control : {static_cast<QWidget*>(_fontSizeMenu), static_cast<QWidget*>(_barcodeOptionsButton)}) {
            if (control)
                control->setEnabled(true);
        }
    } else {
        cutBarcodeData(type, true);
        for (QWidget* control : {static_cast<QWidget*>(_autoChecksum), static_cast<QWidget*>(_fontSizeMenu),
                                 static_cast<QWidget*>(_barcodeOptionsButton)}) {
            if (control)
                control->setEnabled(false);
        }
    }
    if (_textView)
        barcode.setContents(_textView->toPlainText());
    if (_fontMenu && _fontMenu->currentIndex() >= 0) {
        const QFont current = barcode.font().value_or(TRBarcodeItem::fallbackFont());
        const double size = _fontSizeMenu && _fontSizeMenu->currentIndex() >= 0 ? numberFromText(_fontSizeMenu->currentText())
                                                                                  : current.pointSizeF();
        QFont font(_fontMenu->currentText());
        if (size > 0)
            font.setPointSizeF(size);
        else
            font.setPointSizeF(current.pointSizeF());
        barcode.setFont(font);
    }
    barcode.setFormatting((checkedTag(_verticalAlignment).value_or(barcode.formatting() & 14)) | 16);
    if (auto tag = checkedTag(_horizontalAlignment))
        barcode.setAlignment(*tag);
    if (auto tag = checkedTag(_barcodeTextDisplay))
        barcode.setTextLocation(*tag);
    if (auto tag = selectedTag(_barWidthRatio))
        barcode.setBarWidthRatio(float(*tag) * 0.5f);
    if (auto tag = selectedTag(_barWidthMinimum))
        barcode.setBarWidthMinimum(float(*tag) / 1000.0f);
    if (_barcodeError)
        _barcodeError->setText(barcode.encodingErrorMessage());
}
