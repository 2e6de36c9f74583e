/*
 * Answers questions about installed fonts through QFontDatabase and QFontInfo and expresses the
 * results as trait masks. Masks of single faces come from faceTraits and are either joined per
 * family or tested against a wanted mask.
 */
#include "TRFontService.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>

QStringList availableFontFamilies()
{
    QStringList families = QFontDatabase::families();
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

static unsigned traitMask(bool italic, bool bold, bool fixedPitch)
{
    // A bold upright face without fixed pitch gives Bold | Unitalic, that is 2 + 16777216.
    return (italic ? TRFontTraits::Italic : TRFontTraits::Unitalic) | (bold ? TRFontTraits::Bold : TRFontTraits::Unbold)
           | (fixedPitch ? TRFontTraits::FixedPitch : 0);
}

unsigned faceTraits(const QString& family, const QString& style)
{
    return traitMask(QFontDatabase::italic(family, style), QFontDatabase::bold(family, style),
                     QFontDatabase::isFixedPitch(family, style));
}

unsigned traitsOfFont(const QFont& font)
{
    const QFontInfo info(font);
    return traitMask(info.italic(), info.bold(), info.fixedPitch());
}

unsigned availableTraitsOfFamily(const QString& family)
{
    unsigned traits = 0;
    // A family with a regular and a bold face ends up with both Bold and Unbold set.
    for (const QString& style : QFontDatabase::styles(family))
        traits |= faceTraits(family, style);
    return traits;
}

unsigned availableTraitsOfFont(const QFont& font)
{
    const QString family = QFontDatabase::styles(font.family()).isEmpty() ? QFontInfo(font).family() : font.family();
    return availableTraitsOfFamily(family);
}

QStringList fontFamiliesWithTraits(unsigned mask)
{
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        for (const QString& style : QFontDatabase::styles(family)) {
            // All wanted traits must sit in one face; a bold face and a separate italic face do
            // not satisfy Bold | Italic.
            if ((faceTraits(family, style) & mask) == mask)
                families << family;
        }
    }
    return families;
}

QFont fontWithTrait(const QFont& font, unsigned trait)
{
    QFont f = font;
    // Exactly one trait is expected: a combined mask or FixedPitch matches neither branch and
    // returns the font unchanged.
    if (trait == TRFontTraits::Bold || trait == TRFontTraits::Unbold)
        f.setBold(trait == TRFontTraits::Bold);
    else if (trait == TRFontTraits::Italic || trait == TRFontTraits::Unitalic)
        f.setItalic(trait == TRFontTraits::Italic);
    return f;
}
