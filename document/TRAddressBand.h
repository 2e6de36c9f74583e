// The POSTNET band of an address item: the ZIP code found in the address, the
// band's rectangle above or below the text, and the text's rectangle beside it.
#pragma once

#include "Geometry.h"

#include <QString>

enum TRBarcodePosition : int {
    TRBarcodePositionNone = 0,
    TRBarcodePositionAbove = 1,
    TRBarcodePositionBelow = 2,
};

// The digits of the last ZIP or ZIP+4 code in an address ("" when its last run
// of digits, "+" and "-" holds neither 5 nor 9 digits).
QString postnetDataFromAddress(const QString& address);

// The band's height for a barcode of the given natural size.
float addressBandHeight(fnd::Size barcodeSize);
fnd::Rect addressBarcodeBounds(const fnd::Rect& bounds, fnd::Size barcodeSize, int position);
fnd::Rect addressTextBounds(const fnd::Rect& bounds, fnd::Size barcodeSize, int position);

// The five-line template of a new address item, from the localized field names.
QString defaultAddressTemplate();
