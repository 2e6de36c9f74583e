// The text kinds' part of the inspector: the text with its fonts, styles and
// alignment, wrapping and shrinking, and the address item's barcode place.
#include "TREditItemWindowController.h"

#include "TRAddressItem.h"
#include "LocalizedStrings.h"
#include "TRFontService.h"
#include "TRSheetControls.h"
#include "TRTextItem.h"

#include <QAction>
#include <QDialog>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

void selectTitle(QComboBox* menu, const QString& title)
{
    if (menu)
        menu->setCurrentIndex(menu->findText(title));
}

// A family this system lacks shows the family that stands in for it.
void selectFamily(QComboBox* menu, const QFont& font)
{
    if (!menu)
        return;
    const int index = menu->findText(font.family());
    menu->setCurrentIndex(index >= 0 ? index : menu->findText(QFontInfo(font).family()));
}

QString sizeTitle(double pointSize)
{
    return QString::asprintf("%d", int(std::lround(pointSize)));
}

} // namespace

void TREditItemWindowController::textWindowDidLoad()
{
    if (_fontMenu) {
        _fontMenu->clear();
        _fontMenu->addItems(availableFontFamilies());
        connect(_fontMenu, &QComboBox::activated, this, [this](int index) { menuChoiceChangeFont(_fontMenu, index); });
    }
    if (_fontSizeMenu)
        connect(_fontSizeMenu, &QComboBox::activated, this, [this](int index) { menuChoiceChangeFont(_fontSizeMenu, index); });
    if (_textView) {
        _text = std::make_unique<TextStorage>();
        _textView->setDocument(_text->document());
        _text->document()->setDocumentMargin(5);
        connect(_textView, &QTextEdit::cursorPositionChanged, this, [this] { textViewChanged(); });
        connect(_textView, &QTextEdit::selectionChanged, this, [this] { textViewChanged(); });
        // The preview follows typing as it follows the other controls; the
        // live apply's own alignment change is no typing.
        connect(_textView, &QTextEdit::textChanged, this, [this] {
            if (_changingText != 0)
                return;
            ++_changingText;
            handleItemAction(_textView);
            --_changingText;
        });
    }
    if (_fontStyleMenu) {
        // Each time it opens, the menu shows what the selection's font can do and has.
        _styleMenu = new QMenu(_fontStyleMenu);
        _boldItem = _styleMenu->addAction(fnd::localizedString("Localizable", "Bold"));
        _boldItem->setData(int(TRFontTraits::Bold));
        _italicItem = _styleMenu->addAction(fnd::localizedString("Localizable", "Italic"));
        _italicItem->setData(int(TRFontTraits::Italic));
        _underlineItem = _styleMenu->addAction(fnd::localizedString("Localizable", "Underline"));
        for (QAction* item : {_boldItem, _italicItem, _underlineItem})
            item->setCheckable(true);
        connect(_styleMenu, &QMenu::aboutToShow, this, [this] { preparePopUpMenu(); });
        connect(_boldItem, &QAction::triggered, this, [this] { addFontTrait(TRFontTraits::Bold); });
        connect(_italicItem, &QAction::triggered, this, [this] { addFontTrait(TRFontTraits::Italic); });
        connect(_underlineItem, &QAction::triggered, this, [this] { underline(); });
        _fontStyleMenu->setMenu(_styleMenu);
    }
}

void TREditItemWindowController::getTextSettings(TRLabelItem& item)
{
    auto& text = static_cast<TRTextItem&>(item);
    const int alignment = text.alignment();
    if (_text) {
        const QSignalBlocker blocker(_textView);
        _text->setAttributedString(text.contents());
    }
    const QFont font = selectedFontInView();
    selectFamily(_fontMenu, font);
    selectTitle(_fontSizeMenu, sizeTitle(font.pointSizeF()));
    selectButtonWithTag(_verticalAlignment, text.formatting() & 14);
    selectButtonWithTag(_horizontalAlignment, alignment);
    if (_wraps)
        _wraps->setChecked(text.formatting() & 1);
    if (_shrinksToFit)
        _shrinksToFit->setChecked((text.formatting() & 16) != 0);
    if (auto* address = dynamic_cast<TRAddressItem*>(&item); address && _nibName == QLatin1String("TRAddressItem"))
        selectButtonWithTag(_barcodeLocation, address->barcodePosition());
    handleItemAction(this);
}

void TREditItemWindowController::applyTextSettings(TRLabelItem& item)
{
    auto& text = static_cast<TRTextItem&>(item);
    // A place no cell offers (from a file) stays the item's own.
    int formatting = _verticalAlignment && _verticalAlignment->checkedId() >= 0 ? _verticalAlignment->checkedId()
                                                                               : (text.formatting() & 14);
    if (_shrinksToFit && _shrinksToFit->isChecked())
        formatting |= 16;
    if (_wraps && _wraps->isChecked())
        formatting |= 1;
    text.setFormatting(formatting);
    if (_text)
        text.setContents(*_text);
    if (auto* address = dynamic_cast<TRAddressItem*>(&item);
        address && _nibName == QLatin1String("TRAddressItem") && _barcodeLocation && _barcodeLocation->checkedId() >= 0)
        address->setBarcodePosition(_barcodeLocation->checkedId());
}

void TREditItemWindowController::textViewChanged()
{
    if (_nibName == QLatin1String("TRBarcodeItem")) {
        if (_changingText == 0)
            handleItemAction(_textView);
        return;
    }
    if (!_text)
        return;
    const QFont font = selectedFontInView();
    selectFamily(_fontMenu, font);
    selectTitle(_fontSizeMenu, sizeTitle(font.pointSizeF()));
}

// ---- Text queries

qsizetype TREditItemWindowController::queryCharacter() const
{
    if (!_text || _text->isEmpty())
        return -1;
    const qsizetype start = _textView ? _textView->textCursor().selectionStart() : 0;
    return start < _text->length() ? start : 0;
}

QFont TREditItemWindowController::selectedFontInView() const
{
    const qsizetype at = queryCharacter();
    if (at >= 0) {
        if (const std::optional<QFont> font = _text->attributesAt(at).font)
            return *font;
    }
    return fontWithFamily(QStringLiteral("Helvetica"), 0, 12);
}

bool TREditItemWindowController::underlineStateOfTextInView() const
{
    const qsizetype at = queryCharacter();
    return at >= 0 && _text->attributesAt(at).underline != 0;
}

unsigned TREditItemWindowController::traitsOfSelectedFont() const
{
    const unsigned traits = traitsOfFont(selectedFontInView());
    return traits | ((traits & TRFontTraits::Unitalic) ? 0 : TRFontTraits::Italic);
}

unsigned TREditItemWindowController::availableTraitsOfSelectedFont() const
{
    const unsigned traits = availableTraitsOfFont(selectedFontInView());
    return traits | ((traits & TRFontTraits::Unitalic) ? 0 : TRFontTraits::Italic);
}

void TREditItemWindowController::preparePopUpMenu()
{
    if (!_styleMenu)
        return;
    const unsigned available = availableTraitsOfSelectedFont();
    const unsigned current = traitsOfSelectedFont();
    for (QAction* item : {_boldItem, _italicItem}) {
        const unsigned trait = item->data().toUInt();
        item->setEnabled((available & trait) != 0);
        item->setChecked((current & trait) != 0);
    }
    _underlineItem->setChecked(underlineStateOfTextInView());
}

// ---- Font and style changes

void TREditItemWindowController::convertSelectionRuns(const std::function<TextAttributes(const TextAttributes&)>& convert)
{
    const QTextCursor cursor = _textView->textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = std::min<qsizetype>(cursor.selectionEnd(), _text->length());
    // Each run of the selection keeps its own attributes, converted.
    QList<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype at = 0;
    for (const TextRun& run : _text->runs()) {
        const qsizetype from = std::max(at, start);
        const qsizetype to = std::min(at + run.length, end);
        if (from < to)
            pieces.append({from, to - from});
        at += run.length;
    }
    _text->beginEditing();
    for (const auto& [from, length] : pieces)
        _text->setAttributes(convert(_text->attributesAt(from)), from, length);
    _text->endEditing();
}

void TREditItemWindowController::addFontTrait(int trait)
{
    const unsigned t = unsigned(trait);
    const unsigned current = traitsOfSelectedFont();
    if ((t & current) == 0)
        _newFontTraits = t;
    else if (t == TRFontTraits::Bold)
        _newFontTraits = TRFontTraits::Unbold;
    else if (t == TRFontTraits::Italic)
        _newFontTraits = TRFontTraits::Unitalic;
    else
        _newFontTraits = 0;
    changeFont();
}

void TREditItemWindowController::changeFont()
{
    if (!_text || !_textView)
        return;
    const unsigned trait = _newFontTraits;
    if (_textView->textCursor().hasSelection()) {
        convertSelectionRuns([trait](const TextAttributes& a) {
            TextAttributes converted = a;
            converted.font = fontWithTrait(a.font.value_or(fontWithFamily(QStringLiteral("Helvetica"), 0, 12)), trait);
            return converted;
        });
    } else if (!_text->isEmpty()) {
        _text->setFont(fontWithTrait(selectedFontInView(), trait));
    }
    handleItemAction(_fontStyleMenu);
}

void TREditItemWindowController::menuChoiceChangeFont(QComboBox* menu, int index)
{
    _newFontFamily.reset();
    _newFontSize = 0;
    if (!menu || index < 0)
        return;
    if (menu == _fontMenu)
        _newFontFamily = menu->itemText(index);
    else if (menu == _fontSizeMenu)
        _newFontSize = int(numberFromText(menu->itemText(index)));
    if (!_text || !_textView)
        return;
    if (_textView->textCursor().hasSelection()) {
        convertSelectionRuns([this](const TextAttributes& a) { return convertAttributes(a); });
    } else if (!_text->isEmpty()) {
        _text->setAttributes(convertAttributes(_text->attributesAt(0)), 0, _text->length());
    }
    handleItemAction(menu);
}

TextAttributes TREditItemWindowController::convertAttributes(const TextAttributes& attributes) const
{
    TextAttributes converted = attributes;
    QFont font = attributes.font.value_or(fontWithFamily(QStringLiteral("Helvetica"), 0, 12));
    if (_newFontFamily)
        font.setFamily(*_newFontFamily);
    if (_newFontSize > 0)
        font.setPointSizeF(_newFontSize);
    converted.font = font;
    return converted;
}

void TREditItemWindowController::underline()
{
    if (!_text || _text->isEmpty())
        return;
    TextAttributes attributes = _text->attributesAt(0);
    attributes.underline = attributes.underline != 0 ? 0 : 1;
    _text->setAttributes(attributes, 0, _text->length());
    handleItemAction(_fontStyleMenu);
}
