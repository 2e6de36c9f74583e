/*
 * Edits styled text through one storage whose document is the text view's own, so typing and menu
 * commands change the same text. Loading an item fills the storage and then the menus; a font or
 * style command rewrites attributes in the storage and calls handleItemAction; applying copies the
 * storage into the item. The shared controller does this for the three kinds of inspector, which
 * add numbering or a barcode place around it. Each must set up its form and then call
 * textWindowDidLoad before any item is read, because that call creates the storage.
 */
#include "TREditItemText.h"

#include "LocalizedStrings.h"
#include "TRAddressItem.h"
#include "TREditItemSerialization.h"
#include "TRFontService.h"
#include "TRSheetControls.h"
#include "TRTextItem.h"
#include "ui_TRAddressItem.h"
#include "ui_TRReturnAddressItem.h"
#include "ui_TRTextItem.h"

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

// A title the menu lacks gives index -1, which clears the choice: if 13 is not listed, a 13 point
// font shows no size.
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

// The menus hold whole sizes, so 11.4 is looked up as 11 and 12.5 as 13.
QString sizeTitle(double pointSize)
{
    return QString::asprintf("%d", int(std::lround(pointSize)));
}

} // namespace

TREditTextController::TREditTextController(const QString& windowNibName)
    : TREditItemWindowController(windowNibName)
{
}

// The text view shows our storage's document: the view goes first.
TREditTextController::~TREditTextController()
{
    deleteWindow();
}

// Called from the constructors of the kinds once the form exists, since every control given here
// is used at once.
void TREditTextController::textWindowDidLoad(const TRTextControls& controls)
{
    _c = controls;
    watch({_c.horizontalAlignment, _c.verticalAlignment, _c.shrinksToFit, _c.wraps});
    _c.fontMenu->clear();
    _c.fontMenu->addItems(availableFontFamilies());
    // The activated signal comes only from the user's choice. Setting the index in textViewChanged
    // therefore does not change the font in return.
    connect(_c.fontMenu, &QComboBox::activated, this, [this](int index) { menuChoiceChangeFont(_c.fontMenu, index); });
    connect(_c.fontSizeMenu, &QComboBox::activated, this, [this](int index) { menuChoiceChangeFont(_c.fontSizeMenu, index); });
    _text = std::make_unique<TextStorage>();
    // The view edits the storage's document directly, so typed text needs no copying back.
    _c.textView->setDocument(_text->document());
    _text->document()->setDocumentMargin(5);
    connect(_c.textView, &QTextEdit::cursorPositionChanged, this, [this] { textViewChanged(); });
    connect(_c.textView, &QTextEdit::selectionChanged, this, [this] { textViewChanged(); });
    // The preview follows typing as it follows the other controls; the
    // live apply's own alignment change is no typing.
    connect(_c.textView, &QTextEdit::textChanged, this, [this] {
        if (_changingText != 0)
            return;
        // Raised while the action runs, so a document change made by that action stops at the
        // check above and does not call itself again.
        ++_changingText;
        handleItemAction(_c.textView);
        --_changingText;
    });
    // Each time it opens, the menu shows what the selection's font can do and has.
    _styleMenu = new QMenu(_c.fontStyleMenu);
    _boldItem = _styleMenu->addAction(fnd::localizedString("Localizable", "Bold"));
    // The trait bit travels with the menu item, and preparePopUpMenu tests it against the font.
    // Underline is no font trait, so its item carries none.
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
    _c.fontStyleMenu->setMenu(_styleMenu);
}

void TREditTextController::getSettingsFromItem(TRLabelItem& item)
{
    auto& text = static_cast<TRTextItem&>(item);
    const int alignment = text.alignment();
    {
        // Loading the text would otherwise look like typing and start an action while the other
        // controls still show the previous item's settings.
        const QSignalBlocker blocker(_c.textView);
        _text->setAttributedString(text.contents());
    }
    // The blocked signals would have updated the font menus, so they are set by hand here.
    const QFont font = selectedFontInView();
    selectFamily(_c.fontMenu, font);
    selectTitle(_c.fontSizeMenu, sizeTitle(font.pointSizeF()));
    // The formatting number packs three settings: bit 1 is wrapping, the bits of 14 are the
    // vertical place and 16 is shrinking. So 21, which is 16 + 4 + 1, means shrink, vertical place
    // 4 and wrap.
    selectButtonWithTag(_c.verticalAlignment, text.formatting() & 14);
    selectButtonWithTag(_c.horizontalAlignment, alignment);
    _c.wraps->setChecked(text.formatting() & 1);
    _c.shrinksToFit->setChecked((text.formatting() & 16) != 0);
    // The controls of the kind must be filled before the action below, so that it finds them
    // showing this item's values.
    getKindSettings(text);
    handleItemAction(this);
}

void TREditTextController::applySettingsToItem(TRLabelItem& item)
{
    auto& text = static_cast<TRTextItem&>(item);
    // A place no cell offers (from a file) stays the item's own.
    int formatting = _c.verticalAlignment->checkedId() >= 0 ? _c.verticalAlignment->checkedId() : (text.formatting() & 14);
    // The number starts from the vertical place alone, so an unchecked box leaves its bit at 0.
    // Place 4 with both boxes checked gives 4 + 16 + 1 = 21.
    if (_c.shrinksToFit->isChecked())
        formatting |= 16;
    if (_c.wraps->isChecked())
        formatting |= 1;
    text.setFormatting(formatting);
    // The horizontal alignment has no setter call here: itemAction puts it into the storage, and
    // it goes along with the contents.
    text.setContents(*_text);
    applyKindSettings(text);
}

void TREditTextController::itemAction(QObject*)
{
    // With no button checked the text keeps the alignment it has.
    if (_c.horizontalAlignment->checkedId() >= 0)
        _text->setAlignment(_c.horizontalAlignment->checkedId());
}

void TREditTextController::textViewChanged()
{
    const QFont font = selectedFontInView();
    selectFamily(_c.fontMenu, font);
    selectTitle(_c.fontSizeMenu, sizeTitle(font.pointSizeF()));
}

// ---- Text queries

qsizetype TREditTextController::queryCharacter() const
{
    // -1 tells the callers that there is no character to ask about, and each must test for it
    // before reading attributes.
    if (_text->isEmpty())
        return -1;
    const qsizetype start = _c.textView->textCursor().selectionStart();
    // A cursor behind the last character has none to its right, so the first character answers
    // instead: in "abc" with the cursor at 3, the result is 0.
    return start < _text->length() ? start : 0;
}

QFont TREditTextController::selectedFontInView() const
{
    const qsizetype at = queryCharacter();
    if (at >= 0) {
        if (const std::optional<QFont> font = _text->attributesAt(at).font)
            return *font;
    }
    // Stands in both for empty text and for a character without a font, so callers always get a
    // usable font.
    return fontWithFamily(QStringLiteral("Helvetica"), 0, 12);
}

bool TREditTextController::underlineStateOfTextInView() const
{
    const qsizetype at = queryCharacter();
    return at >= 0 && _text->attributesAt(at).underline != 0;
}

unsigned TREditTextController::traitsOfSelectedFont() const
{
    // Italic counts as present unless the font reports Unitalic, which lets addFontTrait and the
    // menu test a single bit.
    const unsigned traits = traitsOfFont(selectedFontInView());
    return traits | ((traits & TRFontTraits::Unitalic) ? 0 : TRFontTraits::Italic);
}

unsigned TREditTextController::availableTraitsOfSelectedFont() const
{
    const unsigned traits = availableTraitsOfFont(selectedFontInView());
    return traits | ((traits & TRFontTraits::Unitalic) ? 0 : TRFontTraits::Italic);
}

void TREditTextController::preparePopUpMenu()
{
    const unsigned available = availableTraitsOfSelectedFont();
    const unsigned current = traitsOfSelectedFont();
    for (QAction* item : {_boldItem, _italicItem}) {
        const unsigned trait = item->data().toUInt();
        // Enabling asks what the family can do, checking asks what the font has now; both look at
        // the character given by queryCharacter.
        item->setEnabled((available & trait) != 0);
        item->setChecked((current & trait) != 0);
    }
    _underlineItem->setChecked(underlineStateOfTextInView());
}

// ---- Font and style changes

void TREditTextController::convertSelectionRuns(const std::function<TextAttributes(const TextAttributes&)>& convert)
{
    const QTextCursor cursor = _c.textView->textCursor();
    const qsizetype start = cursor.selectionStart();
    // The end is held to the storage's length, so no piece reaches past the stored text.
    const qsizetype end = std::min<qsizetype>(cursor.selectionEnd(), _text->length());
    // Each run of the selection keeps its own attributes, converted.
    QList<std::pair<qsizetype, qsizetype>> pieces;
    // Runs are cut to the selection. With two runs of 5 and a selection from 3 to 8, the pieces
    // are 2 characters from 3 and 3 characters from 5. They are all collected before any attribute
    // is set, so the walk is never over runs that are being changed.
    qsizetype at = 0;
    for (const TextRun& run : _text->runs()) {
        const qsizetype from = std::max(at, start);
        const qsizetype to = std::min(at + run.length, end);
        // A run wholly outside the selection ends up with from at or beyond to, and is skipped. An
        // empty selection yields no pieces.
        if (from < to)
            pieces.append({from, to - from});
        at += run.length;
    }
    _text->beginEditing();
    // Each piece lies within one run, so the attributes of its first character hold for all of it.
    for (const auto& [from, length] : pieces)
        _text->setAttributes(convert(_text->attributesAt(from)), from, length);
    _text->endEditing();
}

void TREditTextController::addFontTrait(int trait)
{
    const unsigned t = unsigned(trait);
    // One character decides the direction for the whole selection: if its font is bold, Bold means
    // Unbold for every run, including those that are not bold.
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

void TREditTextController::changeFont()
{
    const unsigned trait = _newFontTraits;
    // With a selection, each run keeps its family and size and only the trait changes. Without
    // one, the text gets a single font, made from the one at the cursor.
    if (_c.textView->textCursor().hasSelection()) {
        convertSelectionRuns([trait](const TextAttributes& a) {
            TextAttributes converted = a;
            converted.font = fontWithTrait(a.font.value_or(fontWithFamily(QStringLiteral("Helvetica"), 0, 12)), trait);
            return converted;
        });
    } else if (!_text->isEmpty()) {
        _text->setFont(fontWithTrait(selectedFontInView(), trait));
    }
    handleItemAction(_c.fontStyleMenu);
}

void TREditTextController::menuChoiceChangeFont(QComboBox* menu, int index)
{
    // Both choices are cleared first, because convertAttributes applies whatever is set: a family
    // picked earlier would come back with the next change of size.
    _newFontFamily.reset();
    _newFontSize = 0;
    if (!menu || index < 0)
        return;
    if (menu == _c.fontMenu)
        _newFontFamily = menu->itemText(index);
    else if (menu == _c.fontSizeMenu)
        _newFontSize = int(numberFromText(menu->itemText(index)));
    if (_c.textView->textCursor().hasSelection()) {
        convertSelectionRuns([this](const TextAttributes& a) { return convertAttributes(a); });
    } else if (!_text->isEmpty()) {
        // Without a selection the whole text takes the first character's attributes with the new
        // family or size, so differing runs become alike.
        _text->setAttributes(convertAttributes(_text->attributesAt(0)), 0, _text->length());
    }
    handleItemAction(menu);
}

// Changes only what was chosen: with size 14 and no family, bold Times 12 becomes bold Times 14.
// Every other attribute is passed through.
TextAttributes TREditTextController::convertAttributes(const TextAttributes& attributes) const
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

void TREditTextController::underline()
{
    if (_text->isEmpty())
        return;
    TextAttributes attributes = _text->attributesAt(0);
    // Any value but 0 counts as underlined and turns to 0.
    attributes.underline = attributes.underline != 0 ? 0 : 1;
    _text->setAttributes(attributes, 0, _text->length());
    handleItemAction(_c.fontStyleMenu);
}

// ---- The kinds

namespace {

// The forms are unrelated generated classes that share control names, so a template collects them.
// The values are matched by position and must stay in the order of the TRTextControls fields.
template <class Ui>
TRTextControls textControlsOf(const Ui& ui)
{
    return {ui._textView,           ui._fontMenu,          ui._fontSizeMenu, ui._fontStyleMenu,
            ui._horizontalAlignment, ui._verticalAlignment, ui._shrinksToFit, ui._wraps};
}

} // namespace

TREditTextItemController::TREditTextItemController()
    : TREditTextController(QStringLiteral("TRTextItem"))
    , _ui(std::make_unique<Ui::TRTextItem>())
{
    _ui->setupUi(window());
    windowDidLoad(_ui->_customView, _ui->_okButton, _ui->cancelButton);
    // Must exist before the text controls are connected, since itemAction and controlTextDidChange
    // use it without a check.
    _serial = std::make_unique<TREditItemSerialization>(*this, _ui->_serialization, _ui->_serializationSetup);
    textWindowDidLoad(textControlsOf(*_ui));
}

TREditTextItemController::~TREditTextItemController() = default;

QDialog* TREditTextItemController::serializationWindow() const
{
    return _serial->window();
}

void TREditTextItemController::getSettingsFromItem(TRLabelItem& item)
{
    // Goes first because the shared read ends by running an action, and the numbering controls
    // must show this item's values by then.
    _serial->getSettings(static_cast<TRTextItem&>(item));
    TREditTextController::getSettingsFromItem(item);
}

void TREditTextItemController::applySettingsToItem(TRLabelItem& item)
{
    TREditTextController::applySettingsToItem(item);
    _serial->applySettings(static_cast<TRTextItem&>(item));
}

void TREditTextItemController::controlTextDidChange(QObject* field)
{
    _serial->fieldChanged(field);
    TREditTextController::controlTextDidChange(field);
}

void TREditTextItemController::itemAction(QObject* sender)
{
    TREditTextController::itemAction(sender);
    // Runs on every action, so the setup button and the digit field follow their boxes whichever
    // control was used.
    _serial->updateEnabled();
}

void TREditTextItemController::revertSubSheet(QDialog*, TRLabelItem& copy, const TRLabelItem& before)
{
    // Numbering has the only sub-sheet here, so the sheet is not looked at. Just the numbering is
    // put back; text and font changes on the copy stay.
    TREditItemSerialization::revert(static_cast<TRTextItem&>(copy), static_cast<const TRTextItem&>(before));
}

TREditReturnAddressItemController::TREditReturnAddressItemController()
    : TREditTextController(QStringLiteral("TRReturnAddressItem"))
    , _ui(std::make_unique<Ui::TRReturnAddressItem>())
{
    _ui->setupUi(window());
    windowDidLoad(_ui->_customView, _ui->_okButton, _ui->cancelButton);
    textWindowDidLoad(textControlsOf(*_ui));
}

TREditReturnAddressItemController::~TREditReturnAddressItemController() = default;

TREditAddressItemController::TREditAddressItemController()
    : TREditTextController(QStringLiteral("TRAddressItem"))
    , _ui(std::make_unique<Ui::TRAddressItem>())
{
    _ui->setupUi(window());
    windowDidLoad(_ui->_customView, _ui->_okButton, _ui->cancelButton);
    watch({_ui->_barcodeLocation});
    textWindowDidLoad(textControlsOf(*_ui));
}

TREditAddressItemController::~TREditAddressItemController() = default;

void TREditAddressItemController::getKindSettings(TRTextItem& item)
{
    // An item that is no address item leaves the buttons as they are.
    if (auto* address = dynamic_cast<TRAddressItem*>(&item))
        selectButtonWithTag(_ui->_barcodeLocation, address->barcodePosition());
}

void TREditAddressItemController::applyKindSettings(TRTextItem& item)
{
    // Nothing is written when no button is checked, so a position that no button stands for stays
    // with the item.
    if (auto* address = dynamic_cast<TRAddressItem*>(&item); address && _ui->_barcodeLocation->checkedId() >= 0)
        address->setBarcodePosition(_ui->_barcodeLocation->checkedId());
}
