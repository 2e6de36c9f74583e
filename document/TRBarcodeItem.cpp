/*
 * Holds a barcode's data, symbology and drawing options, checks the data, works out a natural size
 * and archives it all. A setter records an undo step, stores the value, in most cases saves it as
 * a user default, and reports the change. An observer on the text storage runs the validation, so
 * edits made directly to the text are covered too. Drawing, measuring and validation work on a
 * snapshot from barcodeSettings(), which is built anew for each use. The one-time class setup has
 * to run before the defaults are read.
 */
#include "TRBarcodeItem.h"

#include "AttributedStringArchiving.h"
#include "BarcodeGenerator.h"
#include "BarcodeGeometry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LocalizedStrings.h"
#include "MainThreadNotificationCategory.h"
#include "TRBarcodeFonts.h"
#include "TRNotifications.h"
#include "TRView.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// The barcode kind's own defaults, whatever the item's class: the barcode
// of an address item does not have its own.
QString barcodeDefaultsKey(const QString& suffix)
{
    return QStringLiteral("TRBarcodeItem") + suffix;
}

const QString kUnencodedContent = barcodeDefaultsKey(kItemDefaultUnencodedContent);
const QString kIs2D = barcodeDefaultsKey(kItemDefaultBarcodeIs2D);
const QString kType = barcodeDefaultsKey(kItemDefaultBarcodeType);
const QString kTextLocation = barcodeDefaultsKey(kItemDefaultBarcodeTextLocation);
const QString kAddCheckDigit = barcodeDefaultsKey(kItemDefaultBarcodeAddCheckDigit);
const QString kWidthRatio = barcodeDefaultsKey(kItemDefaultBarcodeWidthRatio);
const QString kWidthMinimum = barcodeDefaultsKey(kItemDefaultBarcodeWidthMinimum);
const QString kShippedFixedPitch = QStringLiteral("DejaVu Sans Mono");

fnd::UserDefaults& defaults()
{
    return fnd::UserDefaults::standard();
}

// Filled once by initializeClass() and empty until then. Being a function-local static, it is
// built on first use, whatever the order in which source files are initialised.
QStringList& fontNames()
{
    static QStringList names;
    return names;
}

TRBarcodeItem::FontAlert& fontAlert()
{
    // This default stays in place until setFontAlert() replaces it. The alert is raised only
    // inside the one-time setup, so a replacement has to be installed before the first barcode
    // item is made; an empty function silences it.
    static TRBarcodeItem::FontAlert alert = [](const QString& title, const QString& message) {
        fnd::postMainThreadNotification(TRErrorNotification, title, {{QStringLiteral("Details"), message}});
    };
    return alert;
}

bool isValidTypePair(int type, bool is2D)
{
    // Linear and two-dimensional types are numbered separately, so a number can be judged only
    // together with its flag.
    if (is2D)
        return type == TRBarcode2DTypePDF417 || type == TRBarcode2DTypeDataMatrix || type == TRBarcode2DTypeMaxiCode;
    return barcode::isValidBarcodeType(type);
}

} // namespace

bool IsValidBarcodeType(int type)
{
    return barcode::isValidBarcodeType(type);
}

int GetNewBarcodeType(int type)
{
    return barcode::newBarcodeType(type);
}

// --- class ---

void TRBarcodeItem::initializeClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Registration comes first because the type check at the end of this block reads these
        // keys back.
        registerBarcodeDefaults();
        const TRBarcodeFontActivation fonts = activateBarcodeFonts(barcodeFontFolder());
        // An application object that outlives main (a static) would drop these fonts after the font
        // cache is gone; drop them first.
        std::atexit([] {
            if (QGuiApplication::instance())
                QFontDatabase::removeAllApplicationFonts();
        });
        fontNames() = fonts.fontNames;
        // The default face of the human-readable line is a fixed-pitch one; where the system has no
        // font of that name, the fixed-pitch face we ship stands in for it.
        if (!QFontDatabase::hasFamily(QStringLiteral("Monaco")) && fonts.fontNames.contains(kShippedFixedPitch))
            QFont::insertSubstitution(QStringLiteral("Monaco"), kShippedFixedPitch);
        if (!fonts.complete() && fontAlert())
            fontAlert()(fnd::localizedString("Localizable", "There was a problem loading the barcode fonts."),
                        fnd::localizedString("Localizable", "You may not be able to create some types and/or sizes of barcodes.  "));
        // The type and the dimension are one choice: a pair that names no
        // symbology would make every new barcode invalid, so it becomes
        // linear Code 39 as a whole.
        if (!isValidTypePair(defaults().integerForKey(kType), defaults().boolForKey(kIs2D))) {
            defaults().setInteger(kType, TRBarcodeTypeCode39);
            defaults().setBool(kIs2D, false);
        }
    });
}

const QStringList& TRBarcodeItem::barcodeFontNames()
{
    return fontNames();
}

bool TRBarcodeItem::isBarcodeFont(const std::optional<QFont>& font)
{
    return font && isBarcodeFontFamily(font->family());
}

QFont TRBarcodeItem::fallbackFont()
{
    QFont f = fontWithFamily(QStringLiteral("Monaco"), 0, 64);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace);
    return f;
}

void TRBarcodeItem::setFontAlert(FontAlert alert)
{
    fontAlert() = std::move(alert);
}

QString TRBarcodeItem::keyForItem(const QString& suffix) const
{
    // The prefix follows the current type, so the type has to be set before any setter that saves
    // under this key. A text location chosen for a POSTNET item is saved under a key with
    // "Postnet" in it and leaves the one for other barcodes alone.
    if (_barcodeType == TRBarcodeTypePostnet)
        return className() + QStringLiteral("Postnet") + suffix;
    return className() + suffix;
}

void TRBarcodeItem::registerClassDefaults() const
{
    TRTextItem::registerClassDefaults();
    registerBarcodeDefaults();
}

void TRBarcodeItem::registerBarcodeDefaults()
{
    // These are the fallback values for keys the user has never set. They are registered as text
    // and read back through the typed getters, such as integerForKey() and boolForKey().
    defaults().registerDefaults({
        {kUnencodedContent, QStringLiteral("012345")},
        {barcodeDefaultsKey(kItemDefaultFont), QStringLiteral("Monaco")},
        {barcodeDefaultsKey(kItemDefaultFontSize), QStringLiteral("36.0")},
        {barcodeDefaultsKey(kItemDefaultFontTraits), QStringLiteral("0")},
        {barcodeDefaultsKey(kItemDefaultAlignment), QStringLiteral("2")},
        {barcodeDefaultsKey(kItemDefaultFormatting), QStringLiteral("4")},
        {kIs2D, QStringLiteral("NO")},
        {kType, QStringLiteral("8")},
        {kTextLocation, QStringLiteral("4")},
        {kAddCheckDigit, QStringLiteral("YES")},
        {kWidthRatio, QStringLiteral("2.0")},
        {kWidthMinimum, QStringLiteral("0.02")},
    });
}

// --- creation ---

TRBarcodeItem::TRBarcodeItem()
    : TRBarcodeItem(fnd::makeRect(10, 10, 100, 100))
{
}

// The tag keeps the base constructor from reading the defaults, because they are not sure to be
// registered until initializeClass() has run. initFromDefaults() then does that work at the right
// moment.
TRBarcodeItem::TRBarcodeItem(const fnd::Rect& bounds)
    : TRTextItem(bounds, DeferDefaultsTag{})
{
    initializeClass();
    initFromDefaults();
    // The observer is attached before setContents() below, so the initial text is validated like a
    // later edit.
    followContents();
    fnd::UserDefaults& d = defaults();
    std::optional<QFont> font = defaultFont();
    if (!font || isBarcodeFont(font))
        font = fallbackFont();
    // The type goes first: the setters after it build their default keys from it, and the text is
    // checked against its rules.
    setBarcodeType(d.integerForKey(kType), d.boolForKey(kIs2D));
    setContents(d.stringForKey(kUnencodedContent));
    setFont(*font);
    setAlignment(d.integerForKey(barcodeDefaultsKey(kItemDefaultAlignment)));
    setTextLocation(d.integerForKey(kTextLocation));
    setAddCheckDigit(d.boolForKey(kAddCheckDigit));
    setBarWidthRatio(d.floatForKey(kWidthRatio));
    setBarWidthMinimum(d.floatForKey(kWidthMinimum));
    // A barcode never wraps, and its text is always measured with the shrink rule.
    setFormatting((formatting() | TRTextFormattingShrinksToFit) & ~TRTextFormattingWraps);
}

TRBarcodeItem::TRBarcodeItem(DecodingTag tag)
    : TRTextItem(tag)
{
    initializeClass();
    followContents();
}

TRBarcodeItem::~TRBarcodeItem()
{
    // The observer holds a bare pointer to this item. The storage belongs to the base class and is
    // still alive here, so the observer has to go now, before the base is torn down.
    if (_contentsObserver)
        contents().removeObserver(_contentsObserver);
}

// Merging a record and serial numbering edit the text directly: validate after every edit.
void TRBarcodeItem::followContents()
{
    _contentsObserver = contents().addObserver([this] { validateContents(); });
}

// --- setters ---

template <class T>
bool TRBarcodeItem::change(T& field, T value, void (TRBarcodeItem::*setter)(T))
{
    // An equal value leaves without an undo step, and the false result tells the setter to skip
    // saving and notifying as well.
    if (field == value)
        return false;
    // The old value is captured before the field is overwritten. Undo goes through the public
    // setter, so it also restores the saved default, repeats any validation and registers the
    // opposite step.
    registerUndo(this, [old = field, setter](TRBarcodeItem& item) { (item.*setter)(old); });
    field = value;
    return true;
}

void TRBarcodeItem::setBarcodeType(int type, bool is2D)
{
    if (type == _barcodeType && is2D == _is2D)
        return;
    // Type and dimension are undone in one step, since restoring only one of them could pass
    // through a pair that names no symbology.
    registerUndo(this, [oldType = _barcodeType, old2D = _is2D](TRBarcodeItem& item) {
        item.setBarcodeType(oldType, old2D);
    });
    _barcodeType = type;
    _is2D = is2D;
    // POSTNET is not remembered as the type for new barcodes; otherwise the barcode of an address
    // would decide what the next ordinary barcode looks like.
    if (type != TRBarcodeTypePostnet) {
        defaults().setBool(kIs2D, is2D);
        defaults().setInteger(kType, type);
    }
    // The rules of the new symbology apply to the data at once.
    validateContents();
    didChange();
}

void TRBarcodeItem::setTextLocation(int location)
{
    if (!change(_barcodeTextLocation, location, &TRBarcodeItem::setTextLocation))
        return;
    defaults().setInteger(keyForItem(kItemDefaultBarcodeTextLocation), location);
    didChange();
}

bool TRBarcodeItem::addCheckDigit() const
{
    // Linear POSTNET reports a check digit whatever the flag says. The flag itself is untouched
    // and counts again once the type changes.
    return _addCheckDigit || (!_is2D && _barcodeType == TRBarcodeTypePostnet);
}

void TRBarcodeItem::setAddCheckDigit(bool add)
{
    if (!change(_addCheckDigit, add, &TRBarcodeItem::setAddCheckDigit))
        return;
    defaults().setInteger(keyForItem(kItemDefaultBarcodeAddCheckDigit), add ? 1 : 0);
    validateContents();
    didChange();
}

void TRBarcodeItem::setBarWidthRatio(float ratio)
{
    if (!change(_barWidthRatio, ratio, &TRBarcodeItem::setBarWidthRatio))
        return;
    defaults().setFloat(keyForItem(kItemDefaultBarcodeWidthRatio), ratio);
    validateContents();
    didChange();
}

void TRBarcodeItem::setBarWidthMinimum(float minimum)
{
    if (!change(_barWidthMinimum, minimum, &TRBarcodeItem::setBarWidthMinimum))
        return;
    // The minimum is not among the values barcodeSettings() passes on, so it cannot change the
    // encoding error and no validation is needed. It only enters requiredSize().
    defaults().setFloat(keyForItem(kItemDefaultBarcodeWidthMinimum), minimum);
    didChange();
}

float TRBarcodeItem::barWidthRatioForType(int type) const
{
    // The stored ratio applies only to symbologies built from two bar widths. Others get 2.0,
    // while the stored value is kept for a later change of type.
    return barcode::isTwoWidthType(type) ? _barWidthRatio : 2.0f;
}

// The storage's observer validates what these store.
void TRBarcodeItem::setContents(const QString& text)
{
    // Empty text is stored in the item but not remembered, so the next new barcode still starts
    // with data to encode.
    TRTextItem::setContents(text);
    if (!text.isEmpty())
        defaults().setString(keyForItem(kItemDefaultUnencodedContent), contents().string());
}

void TRBarcodeItem::setContents(const TextStorage& text)
{
    TRTextItem::setContents(text);
    if (!contents().isEmpty())
        defaults().setString(keyForItem(kItemDefaultUnencodedContent), contents().string());
}

void TRBarcodeItem::setDerivedContents(const QString& data)
{
    // Calling the base class directly passes by the default that setContents() would save. The
    // storage observer still validates the data.
    TRTextItem::setContents(data);
}

// --- validation and size ---

TRBarcodeSettings TRBarcodeItem::barcodeSettings() const
{
    TRBarcodeSettings s;
    s.is2D = _is2D;
    s.barcodeType = _barcodeType;
    s.textLocation = _barcodeTextLocation;
    s.addCheckDigit = addCheckDigit();
    s.barWidthRatio = barWidthRatioForType(_barcodeType);
    s.data = contents().string();
    s.font = font().value_or(fallbackFont());
    s.alignment = alignment();
    s.formatting = formatting();
    s.textBounds = textBounds();
    // This is the result of the last validation, not of the values gathered here. Validation
    // itself does not read it, so validateContents() can build its input from this same method.
    s.encodingError = _encodingError;
    // Only POSTNET may ask for its size here. requiredSize() gives it a fixed length and so never
    // needs barcodeParameters(), which would call back into this method; for a type that has to be
    // measured, the two would call each other without end.
    if (!_is2D && _barcodeType == TRBarcodeTypePostnet)
        s.requiredWidth = requiredSize(100000).width;
    return s;
}

int TRBarcodeItem::validateContents()
{
    // Error and message are written together, so the tool tip, which appears on a non-zero error,
    // has the matching text.
    _encodingError = validateBarcode(barcodeSettings(), &_encodingErrorMessage);
    return _encodingError;
}

bool TRBarcodeItem::isPostnetZIP5() const
{
    return !_is2D && _barcodeType == TRBarcodeTypePostnet && contents().length() == 5;
}

fnd::Size TRBarcodeItem::requiredSize(float) const
{
    const std::optional<QFont> f = font();
    // These are the values that remain when no nominal size exists and measuring fails: the font
    // size as height, or 48 without a usable font, and 1.52 times that as width. A 36 point font
    // gives 36 by 54.72. The width argument is not used.
    double h = f && f->pointSizeF() > 0 ? f->pointSizeF() : 48;
    double w = 1.52 * h;
    // Nominal sizes count 2540 units to the inch. The POSTNET length of 6075 set below becomes
    // 6075 * 72 / 2540, about 172.2 points.
    constexpr double toPoints = 72.0 / 2540.0;
    // A symbol without a nominal size gets its modules at the item's module
    // width (the minimum bar width), and a point to spare for the box edges
    // moving onto printer dots. Measured at 2540 dots per inch with no room,
    // every module is one dot, and two-dimensional lengths come back in modules.
    constexpr int kOneDotAModule = 2540;
    constexpr double kSpare = 1.0;
    // A zero, negative or non-finite minimum would give a useless size, so 0.02 inch takes its
    // place. That is 1.44 points a module: a linear symbol of 95 modules comes to 136.8 points
    // plus the spare one.
    const double module = _barWidthMinimum > 0 && std::isfinite(_barWidthMinimum) ? _barWidthMinimum : 0.02;
    barcode::BarcodeGenerator& g = barcode::generator();
    if (_is2D) {
        const auto m = g.measure2D({0, 0, 0, 0}, barcode2DParameters(), false, kOneDotAModule, kOneDotAModule);
        if (m.error == 0 && m.lengthUnits > 0 && m.heightUnits > 0) {
            // Width and height are replaced together, and only when both were measured; after an
            // error the font-based values stand.
            w = m.lengthUnits * module * 72.0 + kSpare;
            h = m.heightUnits * module * 72.0 + kSpare;
        }
    } else {
        barcode::NominalSize n = g.information(_barcodeType);
        // The fixed length replaces the generator's own, so the width does not depend on how many
        // digits the data has.
        if (_barcodeType == TRBarcodeTypePostnet)
            n.length = 6075;
        if (n.length != 0) {
            w = n.length * toPoints;
        } else {
            const auto m = g.measure({0, 0, 0, 0}, {}, barcodeParameters(), false, kOneDotAModule, kOneDotAModule);
            if (m.error == 0 && m.lengthDots > 0)
                w = m.lengthDots * module * 72.0 + kSpare;
        }
        // Height is settled apart from width: a type with a nominal length but no nominal height
        // keeps the font size as its bar height.
        if (n.height != 0)
            h = n.height * toPoints;
    }
    return fnd::makeSize(static_cast<float>(w), static_cast<float>(h));
}

void TRBarcodeItem::makeNaturalSize()
{
    // The origin stays where it is and only the size changes. The argument is a formality, as
    // requiredSize() ignores it.
    setBounds({bounds().origin, requiredSize(100000)});
}

// --- drawing ---

void TRBarcodeItem::drawInView(TRView& view, bool selected)
{
    // A view without a painter skips the symbol. The bounds are drawn afterwards so that they lie
    // on top of it.
    if (QPainter* p = view.painter())
        drawBarcode(*p, barcodeSettings(), view.isBeingPrinted(), view.DPIResolution());
    if (selected || isManipulatingBounds())
        drawBoundsInView(view, selected);
}

void TRBarcodeItem::drawPlaceHolderInView(TRView& view, const fnd::Rect& rect)
{
    QPainter* p = view.painter();
    if (!p || view.isBeingPrinted())
        return;
    TRBarcodeSettings s = barcodeSettings();
    // Only the rectangle of the copy is replaced, so the item keeps its own bounds. The notched
    // outline is chosen for data that validated, except a five-character POSTNET code.
    s.textBounds = rect;
    drawBarcodePlaceholder(*p, s, _encodingError == 0 && !isPostnetZIP5());
}

// --- archiving ---

void TRBarcodeItem::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    // The call goes past TRTextItem because encodeTextItemKeys() below writes the text keys and
    // returns the text object, which is then stored under the barcode's own key too.
    TRLabelItem::encodeWithCoder(coder);
    // Writing evens out the paragraph alignments of the live text; the data is the text's own object.
    const auto text = const_cast<TRBarcodeItem*>(this)->encodeTextItemKeys(coder);
    coder.encodeBool(_is2D, "trItemBarcodeIs2D");
    coder.encodeInt32(_barcodeType, "trItemBarcodeType2");
    coder.encodeObject(text, "trItemUnencodedContents");
    coder.encodeInt32(_barcodeTextLocation, "trItemBarcodeTextLocation");
    // The effective value is written, so a POSTNET item is archived with a check digit even when
    // its own flag is off.
    coder.encodeBool(addCheckDigit(), "trItemBarcodeAddCheckDigit");
    coder.encodeFloat(_barWidthRatio, "trItemBarcodeWidthRatio");
    coder.encodeFloat(_barWidthMinimum, "trItemBarcodeWidthMinimum");
}

void TRBarcodeItem::initWithCoder(fnd::KeyedUnarchiver& coder)
{
    TRTextItem::initWithCoder(coder);
    const bool is2D = coder.containsValueForKey("trItemBarcodeIs2D") && coder.decodeBoolForKey("trItemBarcodeIs2D");
    // The key without the "2" holds type numbers of older documents, which need translating. The
    // encoder writes only the newer key, whose numbers are taken as they are.
    const int type = coder.containsValueForKey("trItemBarcodeType")
        ? GetNewBarcodeType(coder.decodeInt32ForKey("trItemBarcodeType"))
        : coder.decodeInt32ForKey("trItemBarcodeType2");
    setBarcodeType(type, is2D);
    setFormatting((formatting() | TRTextFormattingShrinksToFit) & ~TRTextFormattingWraps);
    // When this object is absent, the text stays as the base class left it.
    if (auto text = coder.decodeObjectOfClass<ArchivedAttributedString>("trItemUnencodedContents"))
        setContents(text->text);
    setTextLocation(coder.decodeInt32ForKey("trItemBarcodeTextLocation"));
    setAddCheckDigit(coder.decodeBoolForKey("trItemBarcodeAddCheckDigit"));
    setBarWidthRatio(coder.decodeFloatForKey("trItemBarcodeWidthRatio"));
    setBarWidthMinimum(coder.decodeFloatForKey("trItemBarcodeWidthMinimum"));
    // The default font is put right first, because the replacement below dereferences it and takes
    // it as the item's new font.
    if (!defaultFont() || isBarcodeFont(defaultFont()))
        setDefaultFont(fallbackFont());
    // In older documents the item's font could be a barcode font. Here the font only supplies the
    // readable line's face and the bar height, so such a font is exchanged and the ratio goes back
    // to 2.0.
    if (isBarcodeFont(font())) {
        setBarWidthRatio(2.0f);
        setFont(*defaultFont());
    }
    // Setters return early when the decoded value equals the current one, so their own checks may
    // not have run. This last pass judges the finished combination.
    validateContents();
}
