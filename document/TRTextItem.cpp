/*
 * Holds a label item's styled text, formatting bits and serial-number settings, and carries them
 * between the class defaults, undo, the in-place editor, drawing and archives. Creation runs
 * initFromDefaults(), which registers fallback values before it reads them. The undoable setters
 * return early on an equal value, register the old state, then store the new one; text, font,
 * formatting and alignment also feed the defaults that later items start from. Font and attribute
 * commands go to the shared editor while it is in use, otherwise to the storage. serialize()
 * overwrites the token in the live text, so a template must be saved with
 * backupContentsForEditing() first and put back afterwards.
 */
#include "TRTextItem.h"

#include "AttributedStringArchiving.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LocalizedStrings.h"
#include "TRDocument.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QPainter>

#include <cstdint>

namespace {

// Not owned here, and null until setShared() installs one, so each call through it is guarded.
TRTextEditorService* gEditorService = nullptr;
// A borrowed pointer that must outlive any encoding done while it is set; null writes the text
// with its field tokens unchanged.
const FieldData* gArchiveFieldNames = nullptr;

fnd::UserDefaults& defaults()
{
    return fnd::UserDefaults::standard();
}

} // namespace

TRTextEditorService* TRTextEditorService::shared()
{
    return gEditorService;
}

void TRTextEditorService::setShared(TRTextEditorService* service)
{
    gEditorService = service;
}

// An oblique style counts as italic and any weight from Bold up as bold, so a black oblique font
// gives 1 | 2 = 3.
int fontTraits(const QFont& font)
{
    return (font.style() != QFont::StyleNormal ? TRItalicFontMask : 0) | (font.weight() >= QFont::Bold ? TRBoldFontMask : 0);
}

QFont fontWithFamily(const QString& family, int traits, double size)
{
    QFont f(family);
    // QFont does not accept a size of zero or less, so such a font keeps Qt's default size.
    if (size > 0)
        f.setPointSizeF(size);
    f.setBold(traits & TRBoldFontMask);
    f.setItalic(traits & TRItalicFontMask);
    return f;
}

void TRTextItem::setArchiveFieldNameMap(const FieldData* map)
{
    gArchiveFieldNames = map;
}

const FieldData* TRTextItem::archiveFieldNameMap()
{
    return gArchiveFieldNames;
}

TRTextItem::TRTextItem()
    : TRTextItem(fnd::makeRect(10, 10, 100, 100))
{
}

// Virtual calls made from this body resolve to TRTextItem. A subclass therefore uses the tag
// constructor and calls initFromDefaults() itself.
TRTextItem::TRTextItem(const fnd::Rect& bounds)
    : TRTextItem(bounds, DeferDefaultsTag{})
{
    initFromDefaults();
}

// The observer is attached before any default is read, so it is already in place when
// initFromDefaults() fills in the text.
TRTextItem::TRTextItem(const fnd::Rect& bounds, DeferDefaultsTag)
    : TRLabelItem(bounds)
    , _contents(std::make_unique<TextStorage>())
    , _backedUpContents(std::make_unique<TextStorage>())
{
    // Only items made here follow their own storage.
    _observer = _contents->addObserver([this] { didChange(); });
}

// Reads no defaults and attaches no observer: _observer stays 0, and decodeTextItemKeys() supplies
// the values.
TRTextItem::TRTextItem(DecodingTag tag)
    : TRLabelItem(tag)
    , _contents(std::make_unique<TextStorage>())
    , _backedUpContents(std::make_unique<TextStorage>())
{
}

TRTextItem::~TRTextItem()
{
    // The callback captures this, so it must be gone before the item is; 0 means none was
    // attached.
    if (_observer)
        _contents->removeObserver(_observer);
}

void TRTextItem::registerClassDefaults() const
{
    // The keyForItem() entries are stored per kind of item, while the serial-number keys are the
    // same for all text kinds.
    defaults().registerDefaults({
        {keyForItem(kItemDefaultFont), QStringLiteral("Helvetica")},
        {keyForItem(kItemDefaultFontSize), QStringLiteral("12.0")},
        {keyForItem(kItemDefaultFontTraits), QStringLiteral("0")},
        {keyForItem(kItemDefaultAlignment), QStringLiteral("0")},
        {keyForItem(kItemDefaultFormatting), QStringLiteral("3")},
        {keyForItem(kItemDefaultContent), fnd::localizedString("Localizable", "Type text here")},
        {kTextItemDefaultSerialization, QStringLiteral("NO")},
        {kTextItemDefaultSerializationToken, QStringLiteral("xxx")},
        {kTextItemDefaultSerializationStart, QStringLiteral("0")},
        {kTextItemDefaultSerializationIncrement, QStringLiteral("1")},
        {kTextItemDefaultSerializationZeroPad, QStringLiteral("YES")},
        {kTextItemDefaultSerializationDigitCount, QStringLiteral("6")},
    });
}

void TRTextItem::initFromDefaults()
{
    // Must come first: the reads below fall back on these values when the user has stored none.
    registerClassDefaults();
    fnd::UserDefaults& d = defaults();
    const QString contentKey = keyForItem(kItemDefaultContent);
    const int size = d.integerForKey(keyForItem(kItemDefaultFontSize));
    const int traits = d.integerForKey(keyForItem(kItemDefaultFontTraits));
    const QString family = d.stringForKey(keyForItem(kItemDefaultFont));
    // This has to precede setContents(), which gives _defaultFont to text that arrives without a
    // font. An empty family leaves it unset.
    if (!family.isEmpty())
        _defaultFont = fontWithFamily(family, traits, size);

    if (d.hasValueForKey(contentKey))
        setContents(d.stringForKey(contentKey));
    // Goes straight to the storage: setAlignment() would skip an empty text, register an undo step
    // and write the default back.
    _contents->setAlignment(d.integerForKey(keyForItem(kItemDefaultAlignment)));
    setFormatting(d.integerForKey(keyForItem(kItemDefaultFormatting)));
    if (_defaultFont)
        _contents->setFont(*_defaultFont);

    // With the registered values only the token "xxx" differs from the members' initial values, so
    // the other five setters return without registering an undo.
    setIsSerialized(d.boolForKey(kTextItemDefaultSerialization));
    setSerializationToken(d.stringForKey(kTextItemDefaultSerializationToken));
    setSerializationStart(d.integerForKey(kTextItemDefaultSerializationStart));
    setSerializationIncrement(d.integerForKey(kTextItemDefaultSerializationIncrement));
    setSerializationZeroPads(d.boolForKey(kTextItemDefaultSerializationZeroPad));
    setSerializationDigitCount(d.integerForKey(kTextItemDefaultSerializationDigitCount));
}

// Replaces the text together with its styles. Undo calls this same method with a snapshot, so
// going back registers the opposite step in turn.
void TRTextItem::setContents(const TextStorage& text)
{
    // The address test comes first, so passing the item its own storage costs no comparison.
    if (&text == _contents.get() || text == *_contents)
        return;
    // Taken before the storage changes. The shared pointer lets copies of the closure share one
    // snapshot instead of duplicating the whole text.
    registerUndo(this, [old = std::make_shared<TextStorage>(*_contents)](TRTextItem& item) { item.setContents(*old); });
    _contents->setAttributedString(text);
    updateDefaultFont();
}

// Compares characters only, so setting the same string again keeps whatever styling the text has.
void TRTextItem::setContents(const QString& text)
{
    if (text == _contents->string())
        return;
    registerUndo(this, [old = std::make_shared<TextStorage>(*_contents)](TRTextItem& item) { item.setContents(*old); });
    // The string and its font are set inside one editing bracket, so they belong to a single
    // change.
    _contents->beginEditing();
    _contents->setString(text);
    if (!_contents->isEmpty() && !_contents->attributesAt(0).font && _defaultFont)
        _contents->setFont(*_defaultFont);
    _contents->endEditing();
}

void TRTextItem::setFormatting(int formatting)
{
    if (formatting == _formatting)
        return;
    registerUndo(this, [old = _formatting](TRTextItem& item) { item.setFormatting(old); });
    // The choice becomes the default of this kind of item, and the next one created starts with
    // it.
    defaults().setInteger(keyForItem(kItemDefaultFormatting), formatting);
    _formatting = formatting;
}

// The first character speaks for the whole text. An empty text has none, so the stored default
// answers; a character without an alignment counts as left.
int TRTextItem::alignment() const
{
    if (_contents->isEmpty())
        return defaults().integerForKey(keyForItem(kItemDefaultAlignment));
    return _contents->attributesAt(0).alignment.value_or(TRTextAlignmentLeft);
}

void TRTextItem::setAlignment(int alignment)
{
    if (_contents->isEmpty() || alignment == this->alignment())
        return;
    // The undo step holds one value, the first character's alignment, and must read it before the
    // storage changes.
    registerUndo(this, [old = this->alignment()](TRTextItem& item) { item.setAlignment(old); });
    _contents->setAlignment(alignment);
    defaults().setInteger(keyForItem(kItemDefaultAlignment), alignment);
}

// A selection starting at 5 in a text of length 5 has no character to read and falls back to 0. An
// empty text also gives 0, which is no valid index, so callers test for emptiness first.
qsizetype TRTextItem::attributePosition() const
{
    qsizetype at = _editing && gEditorService ? gEditorService->selectionStart(*this) : 0;
    if (at < 0 || at >= _contents->length())
        at = 0;
    return at;
}

// Can be empty: that happens when neither the character nor _defaultFont supplies a font, and
// callers must allow for it.
std::optional<QFont> TRTextItem::font() const
{
    if (_contents->isEmpty())
        return _defaultFont;
    if (auto f = _contents->attributesAt(attributePosition()).font)
        return f;
    return _defaultFont;
}

bool TRTextItem::isUnderlined() const
{
    return !_contents->isEmpty() && _contents->attributesAt(attributePosition()).underline != 0;
}

void TRTextItem::setFont(const QFont& font)
{
    const std::optional<QFont> old = this->font();
    if (old && sameFont(*old, font))
        return;
    // With a known old font, undo only needs that font. Without one there is nothing to set back,
    // so the whole text is kept instead.
    if (old)
        registerUndo(this, [f = *old](TRTextItem& item) { item.setFont(f); });
    else
        registerUndo(this, [copy = std::make_shared<TextStorage>(*_contents)](TRTextItem& item) { item.setContents(*copy); });
    _contents->setFont(font);
    updateDefaultFont();
}

// Makes the first character's font the default for plain text arriving later and for new items of
// this kind. An empty text, or one whose first character has no font, leaves the defaults as they
// were.
void TRTextItem::updateDefaultFont()
{
    if (_contents->isEmpty())
        return;
    const std::optional<QFont> f = _contents->attributesAt(0).font;
    if (!f)
        return;
    fnd::UserDefaults& d = defaults();
    d.setString(keyForItem(kItemDefaultFont), f->family());
    d.setFloat(keyForItem(kItemDefaultFontSize), float(f->pointSizeF()));
    d.setInteger(keyForItem(kItemDefaultFontTraits), fontTraits(*f));
    _defaultFont = *f;
}

// setAlignment() may return without touching the storage, so the change is announced here in any
// case.
void TRTextItem::alignAndChange(int alignment)
{
    setAlignment(alignment);
    didChange();
}

void TRTextItem::placeAndChange(int verticalBit)
{
    // The vertical bits are cleared before the new one is set, so top, middle and bottom replace
    // each other while bits outside the mask survive.
    setFormatting((_formatting & ~TRTextFormattingVerticalMask) | verticalBit);
    didChange();
}

// Covers the full length and registers no undo step of its own.
void TRTextItem::setWholeAttributes(const TextAttributes& attributes)
{
    _contents->setAttributes(attributes, 0, _contents->length());
}

// trait may carry both bits: 3 with remove false makes the font bold and italic at once. A trait
// that is not named keeps its state.
void TRTextItem::addFontTrait(int trait, bool remove)
{
    changeFont([trait, remove](const QFont& f) {
        QFont out = f;
        if (trait & TRBoldFontMask)
            out.setBold(!remove);
        if (trait & TRItalicFontMask)
            out.setItalic(!remove);
        return out;
    });
}

void TRTextItem::changeFont(const std::function<QFont(const QFont&)>& convert)
{
    // The editor applies the command to the text being edited; carrying on here would apply it a
    // second time.
    if (gEditorService && gEditorService->sharedEditorInUse()) {
        gEditorService->changeFont(convert);
        return;
    }
    if (!_contents->isEmpty()) {
        // Only the font that font() reports is converted. setFont() then registers the undo, or
        // does nothing when the conversion left the font the same.
        if (const auto f = font())
            setFont(convert(*f));
    }
    updateDefaultFont();
    didChange();
}

void TRTextItem::changeAttributes(const std::function<TextAttributes(const TextAttributes&)>& convert)
{
    if (gEditorService && gEditorService->sharedEditorInUse()) {
        gEditorService->changeAttributes(convert);
        return;
    }
    // The first character's attributes are converted and laid over the whole text, so differing
    // styles become one.
    if (!_contents->isEmpty())
        setWholeAttributes(convert(_contents->attributesAt(0)));
    updateDefaultFont();
    didChange();
}

void TRTextItem::underline()
{
    if (gEditorService && gEditorService->sharedEditorInUse()) {
        gEditorService->underline();
        return;
    }
    if (!_contents->isEmpty()) {
        TextAttributes a = _contents->attributesAt(0);
        // The first character decides: if it is underlined the whole text loses its underline,
        // otherwise all of it gains one.
        a.underline = a.underline ? 0 : 1;
        setWholeAttributes(a);
    }
    didChange();
}

// The serial-number setters store on the item only; unlike setFormatting() they write nothing back
// to the defaults.
void TRTextItem::setIsSerialized(bool on)
{
    if (on == _serialized)
        return;
    registerUndo(this, [old = _serialized](TRTextItem& item) { item.setIsSerialized(old); });
    _serialized = on;
}

void TRTextItem::setSerializationToken(const QString& token)
{
    if (token == _serializationToken)
        return;
    registerUndo(this, [old = _serializationToken](TRTextItem& item) { item.setSerializationToken(old); });
    _serializationToken = token;
}

// For explicit changes, which can be undone. serialize() advances the same member directly.
void TRTextItem::setSerializationStart(int start)
{
    if (start == _serializationStart)
        return;
    registerUndo(this, [old = _serializationStart](TRTextItem& item) { item.setSerializationStart(old); });
    _serializationStart = start;
}

void TRTextItem::setSerializationIncrement(int increment)
{
    if (increment == _serializationIncrement)
        return;
    registerUndo(this, [old = _serializationIncrement](TRTextItem& item) { item.setSerializationIncrement(old); });
    _serializationIncrement = increment;
}

// Takes any count as given; serializedContent() limits it to 0 to 1000 when the number is
// formatted.
void TRTextItem::setSerializationDigitCount(int count)
{
    if (count == _serializationDigitCount)
        return;
    registerUndo(this, [old = _serializationDigitCount](TRTextItem& item) { item.setSerializationDigitCount(old); });
    _serializationDigitCount = count;
}

void TRTextItem::setSerializationZeroPads(bool on)
{
    if (on == _serializationZeroPads)
        return;
    registerUndo(this, [old = _serializationZeroPads](TRTextItem& item) { item.setSerializationZeroPads(old); });
    _serializationZeroPads = on;
}

// Works on a copy of the string and leaves the item alone, so it can be called without using up a
// number.
QString TRTextItem::serializedContent() const
{
    // A digit count from a file is bounded so a number cannot take megabytes.
    const int digits = std::clamp(_serializationDigitCount, 0, 1000);
    // With start 42 and 6 digits this gives "000042", or "42" without padding. A minus sign counts
    // towards the width: -42 gives "-00042".
    const QString number = _serializationZeroPads ? QString::asprintf("%0*d", digits, _serializationStart)
                                                  : QString::number(_serializationStart);
    QString text = contentsForSerialization();
    const QString& token = _serializationToken;
    if (token.isEmpty())
        return text;
    qsizetype end = text.size(); // occurrences must end by here
    // Keeps the search start below at zero or more; lastIndexOf() would take a negative one as
    // counted from the end of the text.
    while (end >= token.size()) {
        // Goes from the end to the front, so a replacement never shifts text still to be searched
        // and an inserted number is not searched again. In "A-xxx-xxx" the token is found at 6,
        // then at 2, and end = 2 stops the loop. "xxxx" matches at 1 and keeps its first x.
        const qsizetype at = text.lastIndexOf(token, end - token.size(), Qt::CaseInsensitive);
        if (at < 0)
            break;
        text.replace(at, token.size(), number);
        end = at;
    }
    return text;
}

// Start 7 with increment 5 writes 7 into the text and answers 12. The counter advances even when
// the token does not occur in the text.
int TRTextItem::serialize()
{
    if (!_serialized || _serializationToken.isEmpty())
        return 0;
    {
        // Keeps each number put into the text from becoming an undo step.
        fnd::UndoRegistrationPause pause(undoManager());
        setContents(serializedContent());
        // The counter wraps as a 32-bit number: a label past 2147483647 goes on from -2147483648.
        _serializationStart = std::int32_t(std::uint32_t(_serializationStart) + std::uint32_t(_serializationIncrement));
    }
    // With undo registration paused, the document has to be told of the change explicitly.
    if (TRDocument* doc = document())
        doc->updateChangeCount(ChangeDone);
    return _serializationStart;
}

void TRTextItem::backupContentsForEditing()
{
    _backedUpContents->setAttributedString(*_contents);
}

// An empty backup means nothing was saved, so the live text stays. The backup is emptied after
// use, which makes a second call harmless; neither direction registers an undo step.
void TRTextItem::restoreContentsForEditing()
{
    if (_backedUpContents->isEmpty())
        return;
    _contents->setAttributedString(*_backedUpContents);
    _backedUpContents->setString(QString());
}

fnd::Size TRTextItem::requiredSize(float maxWidth)
{
    // Without a document there is no label to limit the size, so a huge extent takes its place.
    const fnd::Size documentSize = document() ? document()->documentSizeInPoints()
                                              : fnd::makeSize(textlayout::kHugeExtent, textlayout::kHugeExtent);
    return textlayout::requiredSize(*_contents, maxWidth, _formatting, minSize(), maxSize(), documentSize);
}

// Asks for the size at a practically unlimited width and keeps the origin, so the box grows or
// shrinks at its right and bottom.
void TRTextItem::makeNaturalSize()
{
    setBounds({bounds().origin, requiredSize(textlayout::kHugeExtent)});
}

void TRTextItem::drawInView(TRView& view, bool selected)
{
    if (_editing) {
        drawBoundsInView(view, false); // the editor shows the text
        return;
    }
    // There is no painter outside a drawing pass.
    if (QPainter* p = view.painter())
        textlayout::draw(*p, *_contents, textBounds(), _formatting, alignment());
    // The base class adds the frame for a selected item or one being moved or sized, and in locked
    // mode for the items that can still be edited.
    if (selected || isManipulatingBounds() || (view.labelDocumentEditMode() == TREditModeLocked && isEditable()))
        TRLabelItem::drawInView(view, selected);
}

void TRTextItem::startEditingWithEvent(QMouseEvent* event, TRView& view)
{
    if (gEditorService)
        gEditorService->startEditing(*this, event, view);
}

// For edits that changed the storage without setContents(): the caller must have copied the text
// before the edit began.
void TRTextItem::registerContentsUndo(const TextStorage& before)
{
    registerUndo(this, [old = std::make_shared<TextStorage>(before)](TRTextItem& item) { item.setContents(*old); });
}

void TRTextItem::endEditingInView(TRView& view)
{
    // Does nothing for an item that is not being edited, so callers need not check.
    if (gEditorService && _editing)
        gEditorService->endEditing(*this, view);
}

std::shared_ptr<fnd::Archivable> TRTextItem::encodeTextItemKeys(fnd::KeyedArchiver& coder)
{
    {
        // One alignment for all paragraphs: the first character's.
        fnd::UndoRegistrationPause pause(undoManager());
        const int own = alignment();
        // setAlignment() returns early when the first character already has the value. Going
        // through another alignment forces the second call to write: centre goes to right and back
        // to centre, right goes to left and back to right.
        setAlignment(own == TRTextAlignmentRight ? TRTextAlignmentLeft : TRTextAlignmentRight);
        setAlignment(own);
    }
    // The renaming is done on the archived copy, for the live text and the backup alike. Tokens
    // are collected first, then replaced through the map.
    auto archived = [](const TextStorage& text) {
        auto out = std::make_shared<ArchivedAttributedString>(text);
        if (const FieldData* names = gArchiveFieldNames) {
            QSet<QString> found;
            merge::scanFieldNames(out->text.string(), found);
            merge::substituteFieldData(out->text, found, *names, true);
        }
        return out;
    };
    // An item without a default font writes a null object under the key, and decoding then leaves
    // the font unset.
    coder.encodeObject(_defaultFont ? std::make_shared<ArchivedFont>(*_defaultFont) : nullptr, "trItemTextFont");
    auto contents = archived(*_contents);
    coder.encodeObject(contents, "trItemTextContent");
    coder.encodeObject(archived(*_backedUpContents), "trItemTextBackupContent");
    coder.encodeInt32(_formatting, "trItemTextFormat");
    coder.encodeBool(_serialized, "trItemIsSerialized");
    coder.encodeString(_serializationToken, "trItemSerializationToken");
    coder.encodeInt32(_serializationStart, "trItemSerializationStart");
    coder.encodeInt32(_serializationIncrement, "trItemSerializationIncrement");
    coder.encodeBool(_serializationZeroPads, "trItemSerializationZeroPads");
    coder.encodeInt32(_serializationDigitCount, "trItemSerializationDigitCount");
    // The same object that was encoded above, so a subclass storing it again does not build a
    // second copy.
    return contents;
}

void TRTextItem::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    TRLabelItem::encodeWithCoder(coder);
    // Writing evens out the paragraph alignments of the live text.
    const_cast<TRTextItem*>(this)->encodeTextItemKeys(coder);
}

void TRTextItem::initWithCoder(fnd::KeyedUnarchiver& coder)
{
    TRLabelItem::initWithCoder(coder);
    decodeTextItemKeys(coder);
}

void TRTextItem::decodeTextItemKeys(fnd::KeyedUnarchiver& coder)
{
    // Read before the text, because setContents() replaces this font with that of the text's first
    // character when there is one.
    if (auto f = coder.decodeObjectOfClass<ArchivedFont>("trItemTextFont"))
        _defaultFont = f->font;
    // A longer text would hold up every repaint: the item keeps its start.
    if (auto text = coder.decodeObjectOfClass<ArchivedAttributedString>("trItemTextContent")) {
        // Must come before setContents(), so the overlong text never reaches the item.
        _textCutWhenDecoded = textlayout::cutToMaximumLength(text->text);
        setContents(text->text);
    }
    setFormatting(coder.decodeInt32ForKey("trItemTextFormat"));
    setIsSerialized(coder.decodeBoolForKey("trItemIsSerialized"));
    setSerializationToken(coder.decodeStringForKey("trItemSerializationToken"));
    setSerializationStart(coder.decodeInt32ForKey("trItemSerializationStart"));
    setSerializationIncrement(coder.decodeInt32ForKey("trItemSerializationIncrement"));
    setSerializationZeroPads(coder.decodeBoolForKey("trItemSerializationZeroPads"));
    setSerializationDigitCount(coder.decodeInt32ForKey("trItemSerializationDigitCount"));
    // An empty backup is passed over, in line with restoreContentsForEditing(), which treats empty
    // as nothing saved.
    if (auto backup = coder.decodeObjectOfClass<ArchivedAttributedString>("trItemTextBackupContent");
        backup && !backup->text.isEmpty()) {
        // Combined with |= so that a cut of the main text is still reported when the backup was
        // short enough.
        _textCutWhenDecoded |= textlayout::cutToMaximumLength(backup->text);
        _backedUpContents->setAttributedString(backup->text);
    }
}

TRReturnAddressItem::TRReturnAddressItem()
    : TRReturnAddressItem(fnd::makeRect(10, 10, 100, 100))
{
}

// By the time this body runs the object is a TRReturnAddressItem, so initFromDefaults() reaches
// the override of registerClassDefaults() below.
TRReturnAddressItem::TRReturnAddressItem(const fnd::Rect& bounds)
    : TRTextItem(bounds, DeferDefaultsTag{})
{
    initFromDefaults();
    // Read last, so a stored address replaces the default content; an empty preference leaves that
    // content in place.
    const QString address = defaults().stringForKey(kLabelReturnAddress);
    if (!address.isEmpty())
        setContents(address);
}

// Registers the base set first, then two of its keys again with this kind's own values: size 10
// and an empty text.
void TRReturnAddressItem::registerClassDefaults() const
{
    TRTextItem::registerClassDefaults();
    defaults().registerDefaults({
        {keyForItem(kItemDefaultFontSize), QStringLiteral("10.0")},
        {keyForItem(kItemDefaultContent), QString()},
    });
}
