/*
 * A text item that carries a barcode item with the ZIP code of its own text and draws it in a band
 * above or below. The text storage drives it: its notification runs updateBarcodeFromAddress,
 * which looks for the ZIP code, then refills and places the barcode. The band's rectangle depends
 * on the item's bounds, the position and the barcode's size, so the methods that change one of
 * these set the barcode's bounds again. The barcode item stays even when no band shows; showsBand
 * decides about drawing and tool tips.
 */
#include "TRAddressItem.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace {

// Only a starting rectangle is needed here, since setBarcodeItem replaces it with the band's.
std::shared_ptr<TRBarcodeItem> newPostnetBarcode(const fnd::Rect& at)
{
    auto barcode = std::make_shared<TRBarcodeItem>(at);
    barcode->setBarcodeType(TRBarcodeTypePostnet, false);
    barcode->setDerivedContents(QString());
    barcode->setAlignment(TRTextAlignmentLeft);
    return barcode;
}

} // namespace

void TRAddressItem::registerClassDefaults() const
{
    TRTextItem::registerClassDefaults();
    fnd::UserDefaults::standard().registerDefaults({
        {keyForItem(kItemDefaultFont), QStringLiteral("Helvetica")},
        {keyForItem(kItemDefaultFontSize), QStringLiteral("20.0")},
        {keyForItem(kItemDefaultFontTraits), QStringLiteral("0")},
        {keyForItem(kItemDefaultAlignment), QStringLiteral("0")},
        {keyForItem(kItemDefaultFormatting), QStringLiteral("18")},
        {keyForItem(kItemDefaultContent), defaultAddressTemplate()},
    });
}

TRAddressItem::TRAddressItem()
    : TRAddressItem(fnd::makeRect(10, 10, 100, 100))
{
}

TRAddressItem::TRAddressItem(const fnd::Rect& bounds)
    : TRTextItem(bounds, DeferDefaultsTag{})
{
    // The defaults are read here and not in the base constructor, where virtual calls would not
    // yet reach this class.
    initFromDefaults();
    auto barcode = newPostnetBarcode(fnd::makeRect(bounds.origin.x, bounds.origin.y, 0, 0));
    // The position goes in before the barcode, so setBarcodeItem already computes the bounds for a
    // band below.
    setBarcodePosition(TRBarcodePositionBelow);
    setBarcodeItem(std::move(barcode));
    followContents();
    // The observer was added after the default contents went in, so this call brings the barcode
    // up to date with them.
    updateBarcodeFromAddress();
}

TRAddressItem::TRAddressItem(DecodingTag tag)
    : TRTextItem(tag)
{
    // The barcode comes later, in initWithCoder; until then updateBarcodeFromAddress returns at
    // once.
    followContents();
}

TRAddressItem::~TRAddressItem()
{
    // The observer holds a plain pointer to this item, so it must not stay registered once the
    // item is gone.
    if (_contentsObserver)
        contents().removeObserver(_contentsObserver);
}

// The barcode follows the text: typing, merging a record and undo all reach it
// through the storage, and only then is the ZIP code looked for.
void TRAddressItem::followContents()
{
    _contentsObserver = contents().addObserver([this] { updateBarcodeFromAddress(); });
}

// A position read from a file other than above or below shows no band, as none does.
bool TRAddressItem::showsBand() const
{
    return _barcodeItem && (_barcodePosition == TRBarcodePositionAbove || _barcodePosition == TRBarcodePositionBelow);
}

fnd::Size TRAddressItem::barcodeSize() const
{
    return _barcodeItem ? _barcodeItem->requiredSize(100000) : fnd::Size{};
}

fnd::Rect TRAddressItem::barcodeBounds() const
{
    return addressBarcodeBounds(bounds(), barcodeSize(), _barcodePosition);
}

fnd::Rect TRAddressItem::textBounds() const
{
    return addressTextBounds(bounds(), barcodeSize(), _barcodePosition);
}

void TRAddressItem::placeBarcode()
{
    // Sets the bounds only when they differ, so text changes that leave the band's size alone do
    // not move the barcode.
    if (_barcodeItem && _barcodeItem->bounds() != barcodeBounds())
        _barcodeItem->setBounds(barcodeBounds());
}

void TRAddressItem::setBarcodeItem(std::shared_ptr<TRBarcodeItem> item)
{
    // Null is ignored, so a barcode once set can be exchanged but not removed.
    if (item == _barcodeItem || !item)
        return;
    // The closure shares ownership of the old barcode and so keeps it alive for undo. Undo runs
    // this setter again, which registers the way back; for the first barcode there is no old one
    // and undo does nothing.
    registerUndo(this, [old = _barcodeItem](TRAddressItem& self) {
        if (old)
            self.setBarcodeItem(old);
    });
    _barcodeItem = std::move(item);
    _barcodeItem->setDocument(document());
    _barcodeItem->setFormatting(_barcodeItem->formatting() & ~TRTextFormattingShrinksToFit);
    // Must follow the assignment of the new barcode, because barcodeBounds asks the current one
    // for its size.
    _barcodeItem->setBounds(barcodeBounds());
    didChange();
}

void TRAddressItem::setBarcodePosition(int position)
{
    if (position == _barcodePosition)
        return;
    registerUndo(this, [old = _barcodePosition](TRAddressItem& self) { self.setBarcodePosition(old); });
    // Set before the bounds below are computed, because barcodeBounds reads it.
    _barcodePosition = position;
    if (_barcodeItem) {
        _barcodeItem->setBounds(barcodeBounds());
        const int f = _barcodeItem->formatting() & ~14;
        if (position == TRBarcodePositionAbove)
            _barcodeItem->setFormatting(f + TRTextFormattingTop);
        else if (position == TRBarcodePositionBelow)
            _barcodeItem->setFormatting(f + TRTextFormattingBottom);
    }
    didChange();
}

// Answers whether the address holds a ZIP code, not whether anything changed; takeServiceText
// chooses the position by it. Without a barcode the answer is false.
bool TRAddressItem::updateBarcodeFromAddress()
{
    if (!_barcodeItem)
        return false;
    const QString zip = postnetDataFromAddress(contents().string());
    const QString current = _barcodeItem->contents().string();
    const bool typeChanged = _barcodeItem->is2D() || _barcodeItem->barcodeType() != TRBarcodeTypePostnet;
    // A barcode switched to another type is set back to POSTNET even when its digits already fit.
    if (zip == current && !typeChanged)
        return !zip.isEmpty();
    {
        // The barcode's contents derive from the text, so they get no undo step of their own:
        // undoing the text change runs the observer, which derives them again.
        fnd::UndoRegistrationPause off(undoManager());
        _barcodeItem->setBarcodeType(TRBarcodeTypePostnet, false);
        _barcodeItem->setDerivedContents(zip);
        // A different number of digits can change the barcode's size, so it is placed after the
        // new contents are in.
        placeBarcode();
    }
    _barcodeItem->didChange();
    return !zip.isEmpty();
}

// A whole address from another application: the band shows only when it holds a ZIP code.
void TRAddressItem::takeServiceText(const QString& text)
{
    setContents(text);
    // Setting the contents may already have updated the barcode through the observer; the call
    // here then finds nothing to change and just answers whether there is a ZIP code.
    setBarcodePosition(updateBarcodeFromAddress() ? TRBarcodePositionBelow : TRBarcodePositionNone);
}

void TRAddressItem::setBounds(const fnd::Rect& bounds)
{
    TRTextItem::setBounds(bounds);
    // Follows the base call, because barcodeBounds works from the item's new bounds.
    if (_barcodeItem)
        _barcodeItem->setBounds(barcodeBounds());
}

void TRAddressItem::setDocument(TRDocument* document)
{
    TRTextItem::setDocument(document);
    if (!_barcodeItem)
        return;
    // The barcode keeps its own document pointer, so each change of document is handed on to it.
    _barcodeItem->setDocument(document);
    // Placing the barcode while the item changes its document leaves no undo step.
    fnd::UndoRegistrationPause off(undoManager());
    _barcodeItem->setBounds(barcodeBounds());
}

void TRAddressItem::drawInView(TRView& view, bool selected)
{
    TRTextItem::drawInView(view, selected);
    // Drawn after the text and never as selected, since the barcode is part of this item.
    if (showsBand())
        _barcodeItem->drawInView(view, false);
}

// The band reaches 1.8 points below the box: a redraw must cover it.
fnd::Rect TRAddressItem::drawingBoundsInView(const TRView& view) const
{
    const fnd::Rect own = TRTextItem::drawingBoundsInView(view);
    if (!showsBand())
        return own;
    return fnd::unionRect(own, _barcodeItem->drawingBoundsInView(view));
}

bool TRAddressItem::hasToolTip() const
{
    // showsBand also rules out a missing barcode, so the two tool tip methods below can use
    // _barcodeItem once this has answered true.
    return showsBand() && _barcodeItem->hasToolTip();
}

fnd::Rect TRAddressItem::toolTipRectInView(TRView& view) const
{
    return hasToolTip() ? _barcodeItem->toolTipRectInView(view) : fnd::Rect{};
}

QString TRAddressItem::toolTipText() const
{
    return hasToolTip() ? _barcodeItem->toolTipText() : QString();
}

void TRAddressItem::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    TRTextItem::encodeWithCoder(coder);
    coder.encodeObject(_barcodeItem, "trItemBarcode");
    coder.encodeInt32(_barcodePosition, "trItemBarcodePosition");
}

void TRAddressItem::initWithCoder(fnd::KeyedUnarchiver& coder)
{
    // The base class comes first, because the band's rectangle needs the item's bounds and the ZIP
    // code its text.
    TRTextItem::initWithCoder(coder);
    auto barcode = coder.decodeObjectOfClass<TRBarcodeItem>("trItemBarcode");
    // A file without its barcode still gets one, so the band always has an item.
    setBarcodeItem(barcode ? barcode : newPostnetBarcode(fnd::makeRect(bounds().origin.x, bounds().origin.y, 0, 0)));
    // Set after the barcode, so that a changed position also adjusts its bounds and formatting.
    setBarcodePosition(coder.decodeInt32ForKey("trItemBarcodePosition"));
    // The ZIP code is derived again from the text, so a barcode stored with other digits or
    // another type is brought into line.
    updateBarcodeFromAddress();
}
