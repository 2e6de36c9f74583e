/*
 * Turns styled text into keyed-archive objects and back. On the way out, the string writes its
 * characters and then either one attribute dictionary or a table of distinct dictionaries with a
 * compact list of runs pointing into it; fonts, colours and paragraph styles are nested objects
 * that encode themselves. On the way in, the decoders are reached through the registry, so
 * registerTextArchiveClasses has to run before such an archive is read. A decoder that meets
 * unusable data reports it to the coder and returns null.
 */
#include "AttributedStringArchiving.h"

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QFontDatabase>

namespace {

const QString kFont = QStringLiteral("NSFont");
const QString kParagraphStyle = QStringLiteral("NSParagraphStyle");
const QString kColor = QStringLiteral("NSColor");
const QString kUnderline = QStringLiteral("NSUnderline");

// Run table: (length, attribute index) pairs, each a base-128 number, low
// bits first.
void appendNumber(QByteArray& out, quint64 n)
{
    // The body runs at least once, so 0 still produces a byte. A set high bit means more bytes
    // follow: 300 has the low seven bits 44 and the rest 2, and goes out as AC 02.
    do {
        quint8 byte = n & 0x7f;
        n >>= 7;
        if (n)
            byte |= 0x80;
        out.append(char(byte));
    } while (n);
}

// Moves the position past each byte it takes, so calls can follow one another. It fails when the
// data ends inside a number or when the tenth byte still announces another; AC 02 gives 44 + 2 *
// 128 = 300.
bool readNumber(const QByteArray& in, qsizetype& at, quint64& n)
{
    n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= in.size())
            return false;
        const quint8 byte = quint8(in[at++]);
        n |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

fnd::Value attributesValue(const TextAttributes& a)
{
    // An attribute that is not set gets no key at all, and decoding then leaves it unset.
    // Alignment is tested for presence, not value, so an explicit 0 is still written, while an
    // underline of 0 is left out.
    fnd::ValueDictionary d;
    if (a.font)
        d[kFont] = fnd::Value(std::make_shared<ArchivedFont>(*a.font));
    if (a.alignment)
        d[kParagraphStyle] = fnd::Value(std::make_shared<ArchivedParagraphStyle>(*a.alignment));
    if (a.underline)
        d[kUnderline] = fnd::Value(a.underline);
    if (a.color)
        d[kColor] = fnd::Value(std::make_shared<ArchivedColor>(*a.color));
    return fnd::Value(std::move(d));
}

// Unknown attributes are dropped; known ones must have their kind.
bool attributesFromValue(const fnd::Value& v, TextAttributes& a)
{
    if (!v.is(fnd::Value::Kind::Dictionary))
        return false;
    for (const auto& [key, value] : v.toDictionary()) {
        if (key == kFont) {
            auto f = value.toObjectOf<ArchivedFont>();
            if (!f)
                return false;
            a.font = f->font;
        } else if (key == kParagraphStyle) {
            auto p = value.toObjectOf<ArchivedParagraphStyle>();
            if (!p)
                return false;
            a.alignment = p->alignment;
        } else if (key == kUnderline) {
            if (!value.is(fnd::Value::Kind::Integer) && !value.is(fnd::Value::Kind::Bool))
                return false;
            // Any non-zero number becomes 1, so an archived underline of 2 is read as 1 and would
            // be written back as 1.
            a.underline = int(value.toInteger() != 0);
        } else if (key == kColor) {
            auto c = value.toObjectOf<ArchivedColor>();
            if (!c)
                return false;
            a.color = c->color;
        }
    }
    return true;
}

// Accepts three forms of NSAttributes: a dictionary for the whole text, none at all for plain
// text, or an array that needs the run table in NSAttributeInfo.
fnd::ArchivablePtr decodeAttributedString(fnd::KeyedUnarchiver& coder)
{
    auto out = std::make_shared<ArchivedAttributedString>();
    const QString string = coder.decodeStringForKey("NSString");
    const fnd::Value attributes = coder.decodeValueForKey("NSAttributes");
    // One check covers both reads above, since the coder remembers a failure.
    if (coder.failed())
        return nullptr;
    // Empty text has no characters to carry attributes, so it is accepted before their form is
    // looked at.
    if (string.isEmpty())
        return out;
    if (attributes.is(fnd::Value::Kind::Dictionary)) {
        TextAttributes a;
        if (!attributesFromValue(attributes, a)) {
            coder.failWithError(QStringLiteral("attributed string: unreadable attributes"));
            return nullptr;
        }
        out->text.append(string, a);
        return out;
    }
    if (attributes.isNull()) {
        out->text.append(string, {});
        return out;
    }
    if (!attributes.is(fnd::Value::Kind::Array)) {
        coder.failWithError(QStringLiteral("attributed string: NSAttributes is neither a dictionary nor an array"));
        return nullptr;
    }
    // Keeps the array's order, because the run table refers to entries by position.
    std::vector<TextAttributes> table;
    for (const fnd::Value& v : attributes.toArray()) {
        TextAttributes a;
        if (!attributesFromValue(v, a)) {
            coder.failWithError(QStringLiteral("attributed string: unreadable attributes"));
            return nullptr;
        }
        table.push_back(std::move(a));
    }
    const QByteArray info = coder.decodeDataForKey("NSAttributeInfo");
    qsizetype at = 0, covered = 0;
    out->text.beginEditing();
    while (at < info.size()) {
        quint64 length = 0, index = 0;
        // The tests rely on their order: both numbers must be read before they are judged. The
        // length is compared as an unsigned 64-bit value before it is narrowed, so a huge one
        // cannot turn negative. With five characters and three covered, a length of 3 is refused
        // because only 2 remain.
        if (!readNumber(info, at, length) || !readNumber(info, at, index) || index >= table.size()
            || length > quint64(string.size() - covered)) {
            coder.failWithError(QStringLiteral("attributed string: bad run table"));
            return nullptr;
        }
        // For "Hello" and the bytes 03 00 02 01, "Hel" gets entry 0 and "lo" gets entry 1. Lengths
        // count UTF-16 units, as QString does.
        out->text.append(string.mid(covered, qsizetype(length)), table[index]);
        covered += qsizetype(length);
    }
    out->text.endEditing();
    // The loop already refuses runs that go too far, so this catches those that stop short,
    // including an empty run table for text that is not empty.
    if (covered != string.size()) {
        coder.failWithError(QStringLiteral("attributed string: runs do not cover the text"));
        return nullptr;
    }
    return out;
}

} // namespace

// Spaces go and the style follows a dash: "Times New Roman" in bold italic becomes
// "TimesNewRoman-BoldItalic". Weights below Bold leave no trace in the name, and an oblique style
// is written as Italic.
QString archivedFontName(const QFont& font)
{
    QString name = font.family();
    name.remove(QLatin1Char(' '));
    const bool bold = font.weight() >= QFont::Bold;
    const bool italic = font.style() != QFont::StyleNormal;
    if (bold || italic)
        name += QLatin1Char('-') + QLatin1String(bold ? "Bold" : "") + QLatin1String(italic ? "Italic" : "");
    return name;
}

QFont fontFromArchivedName(const QString& name, double size)
{
    // Splits at the last dash; one at the very start does not count, as it would leave no family.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    const QString base = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1) : QString();
    QString family = base;
    // Removing spaces cannot be undone from the name alone, so installed families are squeezed the
    // same way and compared without regard to case. Without a match the archived base name is
    // kept, and Qt picks a substitute when the font is used.
    for (const QString& f : QFontDatabase::families()) {
        QString squeezed = f;
        squeezed.remove(QLatin1Char(' '));
        if (squeezed.compare(base, Qt::CaseInsensitive) == 0) {
            family = f;
            break;
        }
    }
    QFont font(family);
    // Qt wants a point size above zero; a size of 0 leaves the font's default.
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(style.contains(QLatin1String("Bold"), Qt::CaseInsensitive));
    font.setItalic(style.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
                   || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive));
    return font;
}

void ArchivedFont::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeString(archivedFontName(font), "NSName");
    coder.encodeDouble(font.pointSizeF(), "NSSize");
}

void ArchivedParagraphStyle::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeInt32(alignment, "NSAlignment");
}

void ArchivedColor::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    // Calibrated RGB: "r g b" (and alpha when not opaque) as text, NUL-terminated.
    coder.encodeInt32(1, "NSColorSpace");
    // QByteArray::number ignores the locale and uses a point for decimals, so the separating
    // spaces stay unambiguous. Opaque red is stored as "1 0 0" and the NUL.
    QByteArray rgb = QByteArray::number(color.redF()) + ' ' + QByteArray::number(color.greenF()) + ' '
                     + QByteArray::number(color.blueF());
    if (color.alphaF() < 1)
        rgb += ' ' + QByteArray::number(color.alphaF());
    rgb.append('\0');
    coder.encodeData(rgb, "NSRGB");
}

void ArchivedAttributedString::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeString(text.string(), "NSString");
    const QList<TextRun> runs = text.runs();
    // Without runs only NSString is written; the decoder takes the missing NSAttributes as plain
    // text.
    if (runs.isEmpty())
        return;
    if (runs.size() == 1) {
        coder.encodeValue(attributesValue(runs.front().attributes), "NSAttributes");
        return;
    }
    fnd::ValueArray table;
    std::vector<TextAttributes> seen;
    QByteArray info;
    for (const TextRun& run : runs) {
        // seen and table grow together, so a position in one is valid in the other. Runs of 3
        // bold, 2 plain and 4 bold units give two entries and the bytes 03 00 02 01 04 00. The
        // index is taken before push_back, which may invalidate the iterator; for a new entry it
        // equals the old size, the place the entry then gets.
        auto it = std::find(seen.begin(), seen.end(), run.attributes);
        const size_t index = size_t(it - seen.begin());
        if (it == seen.end()) {
            seen.push_back(run.attributes);
            table.push_back(attributesValue(run.attributes));
        }
        appendNumber(info, quint64(run.length));
        appendNumber(info, index);
    }
    coder.encodeValue(fnd::Value(std::move(table)), "NSAttributes");
    coder.encodeData(info, "NSAttributeInfo");
}

void registerTextArchiveClasses(fnd::ArchiveRegistry* registry)
{
    fnd::ArchiveRegistry& r = registry ? *registry : fnd::ArchiveRegistry::shared();
    r.registerClass(QStringLiteral("NSFont"), {}, [](fnd::KeyedUnarchiver& coder) -> fnd::ArchivablePtr {
        const QString name = coder.decodeStringForKey("NSName");
        const double size = coder.decodeDoubleForKey("NSSize");
        if (coder.failed())
            return nullptr;
        // The range is written as a negated test so that NaN, which fails every comparison, is
        // refused too. A size of 0 passes.
        if (name.isEmpty() || !(size >= 0 && size < 10000)) {
            coder.failWithError(QStringLiteral("font: bad name or size"));
            return nullptr;
        }
        return std::make_shared<ArchivedFont>(fontFromArchivedName(name, size));
    });
    auto paragraphStyle = [](fnd::KeyedUnarchiver& coder) -> fnd::ArchivablePtr {
        const int a = coder.decodeInt32ForKey("NSAlignment");
        if (coder.failed())
            return nullptr;
        // Values other than 1 and 2 become 0 instead of failing the archive.
        return std::make_shared<ArchivedParagraphStyle>(a == 1 || a == 2 ? a : 0);
    };
    r.registerClass(QStringLiteral("NSParagraphStyle"), {}, paragraphStyle);
    r.registerClass(QStringLiteral("NSMutableParagraphStyle"), {QStringLiteral("NSParagraphStyle")}, paragraphStyle);
    r.registerClass(QStringLiteral("NSColor"), {}, [](fnd::KeyedUnarchiver& coder) -> fnd::ArchivablePtr {
        // Spaces 1 and 2 need three components from NSRGB; others are read from NSWhite as one. A
        // space outside 1 to 4 is refused further down, together with missing components.
        const int space = coder.decodeInt32ForKey("NSColorSpace");
        const bool rgb = space == 1 || space == 2;
        const QByteArray data = coder.decodeDataForKey(rgb ? "NSRGB" : "NSWhite");
        if (coder.failed())
            return nullptr;
        // The text ends at the first NUL, or at the end of the data if there is none. simplified()
        // folds runs of white space, so split yields no empty pieces between numbers.
        QList<QByteArray> parts = data.left(data.indexOf('\0') < 0 ? data.size() : data.indexOf('\0'))
                                      .simplified()
                                      .split(' ');
        QList<double> v;
        for (const QByteArray& p : parts) {
            bool ok = false;
            const double x = p.toDouble(&ok);
            // Pieces that are no number are skipped, and the others are held to the 0 to 1 range
            // that fromRgbF accepts.
            if (ok)
                v.push_back(std::clamp(x, 0.0, 1.0));
        }
        const qsizetype need = rgb ? 3 : 1;
        if ((space < 1 || space > 4) || v.size() < need) {
            coder.failWithError(QStringLiteral("colour: unreadable components"));
            return nullptr;
        }
        // The component after the required ones is the alpha: "0.5 0.25" from NSWhite is mid grey
        // at alpha 0.25, while "0.5" alone is opaque.
        const double alpha = v.size() > need ? v[need] : 1.0;
        return std::make_shared<ArchivedColor>(rgb ? QColor::fromRgbF(v[0], v[1], v[2], alpha)
                                                   : QColor::fromRgbF(v[0], v[0], v[0], alpha));
    });
    // These names and NSAttributedString share one decoder, which builds an
    // ArchivedAttributedString; whatever the source class was, encoding it again names it
    // NSMutableAttributedString.
    for (const QString& name : {QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSTextStorage")})
        r.registerClass(name,
                        name == QLatin1String("NSTextStorage")
                            ? QStringList{QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString")}
                            : QStringList{QStringLiteral("NSAttributedString")},
                        decodeAttributedString);
    r.registerClass(QStringLiteral("NSAttributedString"), {}, decodeAttributedString);
}
