/*
 * Edits a barcode item through a sheet of controls, with a second sheet for bar widths and another
 * for serialization. getSettingsFromItem loads the controls from the item and applySettingsToItem
 * writes them back, also enabling the controls that the chosen symbology can use. Both rely on the
 * table of symbologies, which links menu rows, titles, types and data limits. Fractional settings
 * sit in the menus as whole-number tags, and a menu or button group without a selection leaves the
 * item's own value alone. Because applying can also shorten the text on screen, a counter keeps
 * that change from starting another apply.
 */
#include "TREditItemBarcode.h"

#include "TRBarcodeFonts.h"
#include "TRBarcodeItem.h"
#include "TREditItemSerialization.h"
#include "TRFontService.h"
#include "TRSheetControls.h"
#include "ui_TRBarcodeItem.h"
#include "ui_TRBarcodeOptionsWindow.h"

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

// The order is the order of the menu rows: fillMenus adds the entries as they stand, and
// getSettingsFromItem uses the index as the row. Titles must differ, since entryWithTitle finds an
// entry by its title. The last number is the most characters a 2D symbology may hold; the zeros of
// the linear ones are not read.
const TRBarcodeMenuEntry TREditBarcodeItemController::_barcodes[10] = {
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

// Null when no title matches, as with the empty text of a menu that has no selection.
// applySettingsToItem then leaves the item's type alone.
const TRBarcodeMenuEntry* entryWithTitle(const QString& title)
{
    for (const TRBarcodeMenuEntry& entry : TREditBarcodeItemController::_barcodes) {
        if (title == QLatin1String(entry.title))
            return &entry;
    }
    return nullptr;
}

// No tag, or a tag the menu does not hold, ends as index -1, which clears the selection instead of
// choosing a near value.
void selectTag(QComboBox* menu, std::optional<int> tag)
{
    if (menu)
        menu->setCurrentIndex(tag ? menu->findData(*tag) : -1);
}

// Having no selection is kept apart from a tag of 0, so a caller can tell "leave the item as it
// is" from a real value.
std::optional<int> selectedTag(const QComboBox* menu)
{
    if (!menu || menu->currentIndex() < 0)
        return std::nullopt;
    return menu->currentData().toInt();
}

// checkedId is -1 when nothing is checked, and ids that Qt hands out itself are negative too, so
// only ids from 0 up count as tags.
std::optional<int> checkedTag(const QButtonGroup* group)
{
    if (!group || group->checkedId() < 0)
        return std::nullopt;
    return group->checkedId();
}

} // namespace

TREditBarcodeItemController::TREditBarcodeItemController()
    : TREditItemWindowController(QStringLiteral("TRBarcodeItem"))
    , _ui(std::make_unique<Ui::TRBarcodeItem>())
    , _options(std::make_unique<Ui::TRBarcodeOptionsWindow>())
{
    // The form creates the widgets, so it comes before everything below that takes their pointers,
    // the serialization part included.
    _ui->setupUi(window());
    windowDidLoad(_ui->_customView, _ui->_okButton, _ui->cancelButton);
    _serial = std::make_unique<TREditItemSerialization>(*this, _ui->_serialization, _ui->_serializationSetup);
    _barcodeOptionsWindow = makeSubSheet();
    _options->setupUi(_barcodeOptionsWindow);
    connectSheetButtons(_barcodeOptionsWindow, _options->optionsOKButton, _options->optionsCancelButton);
    watch({_ui->_barcodeTextDisplay, _ui->_horizontalAlignment, _ui->_verticalAlignment, _ui->_autoChecksum,
           _ui->_symbologyMenu, _ui->_fontMenu, _ui->_fontSizeMenu, _options->_barWidthRatio, _options->_barWidthMinimum,
           _options->_revertToDefaultOptions});
    connect(_ui->_barcodeOptionsButton, &QPushButton::clicked, this, [this] { beginSubSheet(_barcodeOptionsWindow); });
    _ui->_textView->setAcceptRichText(false);
    _ui->_textView->document()->setDocumentMargin(5);
    // The text view reports its own changes, also those made by setPlainText. The counter is above
    // zero while cutBarcodeData rewrites the text, and such a change is passed over.
    connect(_ui->_textView, &QTextEdit::textChanged, this, [this] {
        if (_changingText == 0)
            handleItemAction(_ui->_textView);
    });
    fillMenus();
}

// Defined here, where the form and serialization types are complete, as the unique pointers need
// to delete them.
TREditBarcodeItemController::~TREditBarcodeItemController() = default;

void TREditBarcodeItemController::fillMenus()
{
    QStringList families;
    for (const QString& family : fontFamiliesWithTraits(TRFontTraits::FixedPitch | TRFontTraits::Unbold | TRFontTraits::Unitalic)) {
        if (!isBarcodeFontFamily(family))
            families << family;
    }
    // unique drops only neighbours that are equal, so the list has to be sorted first.
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    families.erase(std::unique(families.begin(), families.end()), families.end());
    // getSettingsFromItem falls back to Monaco for a font the menu lacks, so it must be listed
    // even where the system does not report it. Added after the sort, it then stands last.
    if (!families.contains(QStringLiteral("Monaco")))
        families << QStringLiteral("Monaco");
    _ui->_fontMenu->clear();
    _ui->_fontMenu->addItems(families);
    _ui->_symbologyMenu->clear();
    for (const TRBarcodeMenuEntry& entry : _barcodes)
        _ui->_symbologyMenu->addItem(QString::fromLatin1(entry.title));
    // The tag is twice the ratio, so 5 shows as 2.5. Whole numbers let findData match exactly,
    // which fractions might not.
    for (int tag : kRatioTags)
        _options->_barWidthRatio->addItem(QString::number(tag * 0.5, 'f', 1), tag);
    for (int tag : kMinimumTags)
        _options->_barWidthMinimum->addItem(QString::number(tag / 1000.0, 'f', 3), tag);
    _options->_barWidthMinimum->setEnabled(false);
}

QDialog* TREditBarcodeItemController::serializationWindow() const
{
    return _serial->window();
}

QTextEdit* TREditBarcodeItemController::textView() const
{
    return _ui->_textView;
}

void TREditBarcodeItemController::controlTextDidChange(QObject* field)
{
    _serial->fieldChanged(field);
    TREditItemWindowController::controlTextDidChange(field);
}

// Puts back only what the given sheet edits, so changes made elsewhere in the copy stay. Both
// items must be barcode items, as the casts do not check it.
void TREditBarcodeItemController::revertSubSheet(QDialog* sheet, TRLabelItem& copy, const TRLabelItem& before)
{
    auto& copyBarcode = static_cast<TRBarcodeItem&>(copy);
    const auto& barcode = static_cast<const TRBarcodeItem&>(before);
    if (sheet == _serial->window()) {
        TREditItemSerialization::revert(copyBarcode, barcode);
    } else {
        copyBarcode.setBarWidthRatio(barcode.barWidthRatio());
        copyBarcode.setBarWidthMinimum(barcode.barWidthMinimum());
    }
}

void TREditBarcodeItemController::getSettingsFromItem(TRLabelItem& item)
{
    auto& barcode = static_cast<TRBarcodeItem&>(item);
    _serial->getSettings(barcode);
    const QFont font = barcode.font().value_or(TRBarcodeItem::fallbackFont());
    const int family = _ui->_fontMenu->findText(font.family());
    _ui->_fontMenu->setCurrentIndex(family >= 0 ? family : _ui->_fontMenu->findText(QStringLiteral("Monaco")));
    _ui->_fontMenu->setEnabled(barcode.textLocation() != TRBarcodeTextNone);
    // A height, ratio or width no item offers (from a file) selects nothing
    // and stays the item's own until the user picks one.
    _ui->_fontSizeMenu->setCurrentIndex(_ui->_fontSizeMenu->findText(QString::asprintf("%d", int(std::lround(font.pointSizeF())))));
    // The mask 14 picks the three bits that serve as tags of the vertical alignment buttons;
    // applySettingsToItem writes the same bits back.
    selectButtonWithTag(_ui->_verticalAlignment, barcode.formatting() & 14);
    selectButtonWithTag(_ui->_horizontalAlignment, barcode.alignment());
    // The tag counts only if it gives the ratio back: 2.5 becomes 5 and fits, while 2.25 is cut to
    // 4, which means 2.0, and selects nothing.
    const int ratioTag = int(barcode.barWidthRatio() * 2.0f);
    selectTag(_options->_barWidthRatio, float(ratioTag) * 0.5f == barcode.barWidthRatio() ? std::optional(ratioTag) : std::nullopt);
    // The same test with a small allowance for float rounding. 0.0175 is cut to 17 and fails;
    // 0.013 passes as 13, but no menu item has that tag, so nothing is selected either way.
    const int minimumTag = int(barcode.barWidthMinimum() * 1000.0f);
    selectTag(_options->_barWidthMinimum, std::fabs(float(minimumTag) / 1000.0f - barcode.barWidthMinimum()) < 1e-6f
                                              ? std::optional(minimumTag)
                                              : std::nullopt);
    selectButtonWithTag(_ui->_barcodeTextDisplay, barcode.textLocation());
    // The live apply takes the check digit from the box: it starts as the item's.
    _ui->_autoChecksum->setChecked(barcode.addCheckDigit());
    // Type and kind are compared together. With no match the row stays -1, the menu shows no
    // choice and the item keeps its type.
    int row = -1;
    for (int i = 0; i < 10; ++i) {
        if (_barcodes[i].type == barcode.barcodeType() && _barcodes[i].is2D == barcode.is2D())
            row = i;
    }
    _ui->_symbologyMenu->setCurrentIndex(row);
    handleItemAction(this);
    if (!barcode.contents().isEmpty())
        _ui->_textView->setPlainText(barcode.contents().string());
}

void TREditBarcodeItemController::itemAction(QObject* sender)
{
    if (sender == _ui->_barcodeTextDisplay)
        _ui->_fontMenu->setEnabled(_ui->_barcodeTextDisplay->checkedId() != TRBarcodeTextNone);
    // The defaults are a ratio of 2.0 and a width of 0.020. Only the menus change here; the item
    // takes the values when applySettingsToItem reads them.
    if (sender == _options->_revertToDefaultOptions) {
        selectTag(_options->_barWidthRatio, 4);
        selectTag(_options->_barWidthMinimum, 20);
    }
    _serial->updateEnabled();
}

// Shortens the text to what the symbology can take. A linear code ends before the first line feed,
// so "ABC" followed by a second line becomes "ABC". A 2D code is cut at its limit in the table:
// 2000 characters for PDF417 become 1800.
void TREditBarcodeItemController::cutBarcodeData(int type, bool is2D)
{
    const QString text = _ui->_textView->toPlainText();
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
    // Text that fits is not set again, which would move the user's cursor.
    if (end == text.size())
        return;
    // The cut happens inside the text view's own change handler.
    ++_changingText;
    // setPlainText puts the cursor at the start, so it is moved to the end, where the user can go
    // on typing.
    _ui->_textView->setPlainText(text.left(end));
    _ui->_textView->moveCursor(QTextCursor::End);
    --_changingText;
}

void TREditBarcodeItemController::applySettingsToItem(TRLabelItem& item)
{
    auto& barcode = static_cast<TRBarcodeItem&>(item);
    // The type goes first, as the rest depends on it. It is then read back from the item, which
    // also covers a menu without a selection.
    if (const TRBarcodeMenuEntry* entry = entryWithTitle(_ui->_symbologyMenu->currentText()))
        barcode.setBarcodeType(entry->type, entry->is2D);
    const int type = barcode.barcodeType();
    if (!barcode.is2D()) {
        // The cut comes before setContents below, so the item receives the shortened text.
        cutBarcodeData(type, false);
        const bool noCheckDigit = type == TRBarcodeTypeInterleaved2of5 || type == TRBarcodeTypeCode128;
        _ui->_autoChecksum->setEnabled(!noCheckDigit);
        if (noCheckDigit) {
            barcode.setAddCheckDigit(false);
        } else {
            // The setting is read back after it is written, so the box shows what the item holds
            // and not just what was clicked.
            barcode.setAddCheckDigit(_ui->_autoChecksum->isChecked());
            _ui->_autoChecksum->setChecked(barcode.addCheckDigit());
        }
        _options->_barWidthRatio->setEnabled(type == TRBarcodeTypeInterleaved2of5 || type == TRBarcodeTypeCode39
                                             || type == TRBarcodeTypeCodabar);
        _options->_barWidthMinimum->setEnabled(false);
        _ui->_fontSizeMenu->setEnabled(true);
        _ui->_barcodeOptionsButton->setEnabled(true);
    } else {
        cutBarcodeData(type, true);
        for (QWidget* control : {static_cast<QWidget*>(_ui->_autoChecksum), static_cast<QWidget*>(_ui->_fontSizeMenu),
                                 static_cast<QWidget*>(_ui->_barcodeOptionsButton)})
            control->setEnabled(false);
    }
    barcode.setContents(_ui->_textView->toPlainText());
    if (_ui->_fontMenu->currentIndex() >= 0) {
        const QFont current = barcode.font().value_or(TRBarcodeItem::fallbackFont());
        // With no size selected, or with text that gives no number above 0, the item's present
        // size is kept.
        const double size = _ui->_fontSizeMenu->currentIndex() >= 0 ? numberFromText(_ui->_fontSizeMenu->currentText())
                                                                    : current.pointSizeF();
        QFont font(_ui->_fontMenu->currentText());
        if (size > 0)
            font.setPointSizeF(size);
        else
            font.setPointSizeF(current.pointSizeF());
        barcode.setFont(font);
    }
    // With no button checked the item's own alignment bits stay. Bit 16 is set each time and other
    // bits are dropped: tag 8 gives 24.
    barcode.setFormatting((checkedTag(_ui->_verticalAlignment).value_or(barcode.formatting() & 14)) | 16);
    if (auto tag = checkedTag(_ui->_horizontalAlignment))
        barcode.setAlignment(*tag);
    if (auto tag = checkedTag(_ui->_barcodeTextDisplay))
        barcode.setTextLocation(*tag);
    // An empty selection skips the call, so a ratio read from a file survives until the user picks
    // another. Tag 5 writes 2.5, and in the width menu tag 20 writes 0.02.
    if (auto tag = selectedTag(_options->_barWidthRatio))
        barcode.setBarWidthRatio(float(*tag) * 0.5f);
    if (auto tag = selectedTag(_options->_barWidthMinimum))
        barcode.setBarWidthMinimum(float(*tag) / 1000.0f);
    // Asked for only after the type, text and bar settings are in the item, so that the message
    // fits what the sheet now shows.
    _ui->_barcodeError->setText(barcode.encodingErrorMessage());
    _serial->applySettings(barcode);
}
