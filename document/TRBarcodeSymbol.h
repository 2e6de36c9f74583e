// A barcode item's symbol: its parameter blocks, its validation and messages,
// where it goes in the box and how it and its placeholder are painted. Works on
// a plain description of the item so that the item, the address item's band
// and the tests share one path.
#pragma once

#include "BarcodeGenerator.h"
#include "Geometry.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QPainter;

// Formatting bits of text-kind items that place the symbol.
enum : int {
    TRBarcodeFormatTop = 2,
    TRBarcodeFormatMiddle = 4,
    TRBarcodeFormatBottom = 8,
};

// What drawing and validating a barcode need of its item.
struct TRBarcodeSettings {
    bool is2D = false;
    int barcodeType = TRBarcodeTypeCode39;
    int textLocation = 4;        // 1: no human-readable line
    bool addCheckDigit = true;
    float barWidthRatio = 2.0f;
    QString data;                // plain text
    QFont font;                  // its point size is the bar height
    int alignment = 2;           // 0 left, 1 right, 2 centre
    int formatting = TRBarcodeFormatMiddle;
    fnd::Rect textBounds;        // points
    float requiredWidth = 0;     // POSTNET: the width of the natural size
    int encodingError = 0;       // of the last validation

    bool isPostnetZIP5() const;
};

// The data as the generator's 8-bit bytes; none when a character has no 8-bit form.
std::optional<std::string> barcodeBytes(const QString& text);

barcode::LinearParameters linearBlock(const TRBarcodeSettings& settings);
barcode::MatrixParameters matrixBlock(const TRBarcodeSettings& settings);

// The user's message for an error of a symbology; "" for 0 and unknown codes.
QString barcodeErrorMessage(int error, bool is2D, int type);
// Validates the data of settings in its text bounds; the error code, with its message in *message.
int validateBarcode(const TRBarcodeSettings& settings, QString* message);

// The font of the human-readable line that fits a space in points; none when
// not even a one-point font fits.
std::optional<QFont> requiredFontForSpace(const QFont& font, double width, double height);

// Where the symbol goes, or why a placeholder is shown instead.
struct TRBarcodePlacement {
    enum Kind { Symbol, PlaceholderRectangle, PlaceholderNotched };
    Kind kind = PlaceholderRectangle;
    int dpi = 300;
    barcode::UnitRect rect;      // final symbol rectangle, 1/100 mm
    barcode::TextFont font;
    bool showText = false;       // linear symbols: the human-readable line is drawn
    int error = 0;
};
TRBarcodePlacement placeBarcode(const TRBarcodeSettings& settings, int dpi);

// Resolution the screen assumes: the selected printer's, or 300 when none is known.
// The application sets the provider; it answers the selected printer's dots per inch or 0.
void setSelectedPrinterResolutionProvider(std::function<int()> provider);
int screenBarcodeResolution();

// Draws the symbol, or on screen its placeholder; printing == the view is being printed,
// printDPI its resolution. The painter works in label points.
void drawBarcode(QPainter& painter, const TRBarcodeSettings& settings, bool printing, int printDPI);
// The placeholder over the settings' text bounds, with the caption its data calls for.
void drawBarcodePlaceholder(QPainter& painter, const TRBarcodeSettings& settings, bool notched);
// Paints a generator drawing in dots at dpi onto a painter in points.
void paintBarcodeDrawing(QPainter& painter, const barcode::Drawing& drawing, int dpi, bool printing);
