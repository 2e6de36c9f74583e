/*
 * Works out the parts of an address item that need no item object: ZIP digits, rectangles and
 * template text. Both rectangle functions start from addressBandHeight, so text and barcode divide
 * the same box by the same measure, with y growing downwards.
 */
#include "TRAddressBand.h"

#include "FieldSubstitution.h"

#include <algorithm>

namespace {
constexpr double kBandGap = 1.8;
}

QString postnetDataFromAddress(const QString& address)
{
    static const QString zipCharacters = QStringLiteral("01234567890+-");
    QString last;
    QString run;
    // The added blank ends a run that reaches the end of the text. "IL 62704-1234" gives the run
    // "62704-1234" and, without the dash, 9 digits; any later run would take its place.
    for (QChar c : address + QChar(' ')) {
        if (zipCharacters.contains(c)) {
            run += c;
        } else if (!run.isEmpty()) {
            last = run;
            run.clear();
        }
    }
    last.remove(QChar('-'));
    last.remove(QChar('+'));
    return last.size() == 5 || last.size() == 9 ? last : QString();
}

float addressBandHeight(fnd::Size barcodeSize)
{
    return static_cast<float>(double(barcodeSize.height) + kBandGap);
}

fnd::Rect addressBarcodeBounds(const fnd::Rect& bounds, fnd::Size barcodeSize, int position)
{
    const float b = addressBandHeight(barcodeSize);
    const float x = bounds.origin.x, y = bounds.origin.y;
    const float w = std::min(bounds.size.width, barcodeSize.width);
    switch (position) {
    case TRBarcodePositionAbove:
        return fnd::makeRect(x, y, w, b);
    case TRBarcodePositionBelow: {
        const float top = y + bounds.size.height - b;
        // The gap lies above the barcode, but the rectangle keeps the full band height. A box from
        // 10 to 110 with a barcode 9 high has a band of 10.8, so the rectangle runs from 101 to
        // 111.8.
        return fnd::makeRect(x, static_cast<float>(double(top) + kBandGap), w, b);
    }
    default:
        return fnd::makeRect(x, y, 0, 0);
    }
}

fnd::Rect addressTextBounds(const fnd::Rect& bounds, fnd::Size barcodeSize, int position)
{
    const float b = addressBandHeight(barcodeSize);
    fnd::Rect r = bounds;
    if (position != TRBarcodePositionAbove && position != TRBarcodePositionBelow)
        return r;
    if (position == TRBarcodePositionAbove)
        r.origin.y = bounds.origin.y + b;
    // A box no taller than the band keeps its full height, so the subtraction never leaves zero or
    // less.
    if (bounds.size.height > b)
        r.size.height = bounds.size.height - b;
    return r;
}

QString defaultAddressTemplate()
{
    auto token = [](const char* name) { return merge::fieldToken(merge::localizedNameForFieldName(name)); };
    // FirstName coming back unchanged is taken as the sign of English; other languages get the ZIP
    // code before the city and no state.
    const bool english = merge::localizedNameForFieldName("FirstName") == QLatin1String("FirstName");
    const QString cityLine = english ? token("City") + ", " + token("State") + " " + token("ZIP")
                                     : token("ZIP") + " " + token("City");
    return QStringList{token("FirstName") + " " + token("LastName"), token("Company"), token("Address"), cityLine,
                       token("Country")}
        .join('\n');
}
