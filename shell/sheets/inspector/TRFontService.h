// The inspector's font services: installed families, the trait masks of
// faces and fonts in the font manager's terms, and trait conversion. A face's
// mask tells its slant and weight both ways (italic or unitalic, bold or
// unbold), so a regular face is not mistaken for one without a slant.
#pragma once

#include <QFont>
#include <QStringList>

namespace TRFontTraits {
constexpr unsigned Italic = 1;
constexpr unsigned Bold = 2;
constexpr unsigned Unbold = 4;
constexpr unsigned FixedPitch = 1024;
constexpr unsigned Unitalic = 1u << 24;
} // namespace TRFontTraits

// Installed families, sorted by plain string comparison.
QStringList availableFontFamilies();
// The mask of one face of a family.
unsigned faceTraits(const QString& family, const QString& style);
// The mask of a font as it resolves on this system.
unsigned traitsOfFont(const QFont& font);
// The union of the masks of every face of the font's family.
unsigned availableTraitsOfFamily(const QString& family);
// The same for a font, through the family that draws it when its own is not installed.
unsigned availableTraitsOfFont(const QFont& font);
// Families with a face holding every trait of mask, one entry per such face.
QStringList fontFamiliesWithTraits(unsigned mask);
// The font with one trait added (italic, bold) or taken away (unitalic, unbold).
QFont fontWithTrait(const QFont& font, unsigned trait);
