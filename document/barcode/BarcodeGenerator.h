// The barcode generator the barcode items call: validates data for a symbology,
// measures the symbol in a rectangle and lays out its bars and modules on the
// printer's dot grid. Qt-free; the item paints what it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Symbology type numbers of the items; the two dimensions overlap, is2D tells them apart.
enum TRBarcodeType : int {
    TRBarcodeTypeEAN13 = 0,
    TRBarcodeTypeUPCA = 4,
    TRBarcodeTypeUPCE = 5,
    TRBarcodeTypeCode39 = 8,
    TRBarcodeTypeCode128 = 9,
    TRBarcodeTypeInterleaved2of5 = 12,
    TRBarcodeTypeCodabar = 16,
    TRBarcodeTypePostnet = 28,
    TRBarcodeTypePostnet9 = 29,   // never stored: POSTNET data of 9 digits
    TRBarcodeTypePostnet11 = 30,  // never stored: POSTNET data of 11 digits
};

enum TRBarcode2DType : int {
    TRBarcode2DTypePDF417 = 2,
    TRBarcode2DTypeDataMatrix = 4,
    TRBarcode2DTypeMaxiCode = 5,
};

namespace barcode {

// Error codes the items interpret.
enum Error : int {
    ErrorNone = 0,
    ErrorLength = 1,
    ErrorType = 2,
    ErrorParameters = 3,
    ErrorCharacter = 4,
    ErrorEmbeddedCode = 5,
};

// Zero-terminated data in the parameter blocks: the byte counts include the terminator.
constexpr std::size_t kLinearDataCapacity = 83;
constexpr std::size_t kMatrixDataCapacity = 4095;

bool isValidBarcodeType(int type);
int newBarcodeType(int oldType);
bool isPostnetType(int type);
// Types drawn with two element widths, whose wide-to-narrow ratio the item sets.
bool isTwoWidthType(int type);

// Rectangle in hundredths of a millimetre, y growing downwards.
struct UnitRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const UnitRect&) const = default;
};

struct LinearParameters {
    int symbology = TRBarcodeTypeCode39;
    bool addCheckDigit = true;
    bool showText = true;
    int ratio = 20;          // wide-to-narrow, in tenths
    bool quietZone = false;  // set for EAN-13, UPC-A and UPC-E
    std::string data;        // 8-bit bytes
};

struct MatrixParameters {
    int symbology = TRBarcode2DTypeDataMatrix;
    int mode = 0;            // MaxiCode mode
    std::string data;        // 8-bit bytes
};

// Face and height (points) of the human-readable line.
struct TextFont {
    std::string face = "Monaco";
    int height = 12;
};

struct LinearMeasure {
    int error = ErrorNone;
    int lengthDots = 0;
};

struct MatrixMeasure {
    int error = ErrorNone;
    int lengthUnits = 0;
    int heightUnits = 0;
};

struct NominalSize {
    double length = 0;  // hundredths of a millimetre, 0 when the type has none
    double height = 0;
};

// What a render call produces, in printer dots on the view's dot grid.
struct DotRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DotRect&) const = default;
};
struct Hexagon {
    double x = 0, y = 0, diameter = 0;  // centre; flat sides left and right
};
struct Ring {
    double x = 0, y = 0, diameter = 0, width = 0;  // centre line diameter, stroke width
};
struct TextLine {
    std::string text;  // UTF-8
    std::string face;
    DotRect box;       // the text is centred in it
};
struct Drawing {
    int error = ErrorNone;
    std::vector<DotRect> bars;
    std::vector<Hexagon> hexagons;
    std::vector<Ring> rings;
    std::vector<TextLine> text;
    bool empty() const { return bars.empty() && hexagons.empty() && rings.empty(); }
};

class BarcodeGenerator {
public:
    virtual ~BarcodeGenerator() = default;

    virtual LinearMeasure measure(const UnitRect& rect, const TextFont& font, const LinearParameters& block,
                                  bool printing, int hdpi, int vdpi) = 0;
    virtual MatrixMeasure measure2D(const UnitRect& rect, const MatrixParameters& block, bool printing, int hdpi,
                                    int vdpi) = 0;
    virtual NominalSize information(int symbology) = 0;
    virtual Drawing render(const UnitRect& rect, const TextFont& font, const LinearParameters& block, bool printing,
                           int hdpi, int vdpi) = 0;
    virtual Drawing render2D(const UnitRect& rect, const MatrixParameters& block, bool printing, int hdpi,
                             int vdpi) = 0;
};

// The process's generator: zint unless a test has put another in its place.
BarcodeGenerator& generator();
// Puts g in place of the current generator (nullptr restores zint); returns the previous one.
std::shared_ptr<BarcodeGenerator> setGenerator(std::shared_ptr<BarcodeGenerator> g);

} // namespace barcode
