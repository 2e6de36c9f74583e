/*
 * Encodes barcode blocks with zint and hands the modules to the geometry functions. Each public
 * call runs the whole path again: check the data, set up a zint symbol, encode, copy the modules
 * out, then measure or lay out. Because measuring and rendering share the encoding and the fit,
 * they agree for linear symbols when given the same block, box and horizontal resolution. Errors
 * travel in the result's error field, and no drawing or size is worked out for them.
 */
#include "ZintBarcodeGenerator.h"

#include "BarcodeValidation.h"

#include <zint.h>

#include <memory>

namespace barcode {

namespace {

struct SymbolDeleter {
    // Frees the symbol on every way out of encodeWith, along with the vector data zint hangs on
    // it.
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

int zintLinearSymbology(int type)
{
    switch (type) {
    case TRBarcodeTypeEAN13:
        return BARCODE_EANX;
    case TRBarcodeTypeUPCA:
        return BARCODE_UPCA;
    case TRBarcodeTypeUPCE:
        return BARCODE_UPCE;
    case TRBarcodeTypeCode39:
        return BARCODE_CODE39;
    case TRBarcodeTypeCode128:
        return BARCODE_CODE128;
    case TRBarcodeTypeInterleaved2of5:
        return BARCODE_C25INTER;
    case TRBarcodeTypeCodabar:
        return BARCODE_CODABAR;
    // Takes the three POSTNET types. Other types do not get here, since encodeWith calls prepare
    // only after the check has passed.
    default:
        return BARCODE_POSTNET;
    }
}

int zintMatrixSymbology(int type)
{
    switch (type) {
    case TRBarcode2DTypePDF417:
        return BARCODE_PDF417;
    case TRBarcode2DTypeMaxiCode:
        return BARCODE_MAXICODE;
    default:
        return BARCODE_DATAMATRIX;
    }
}

ModuleSymbol modulesOf(const zint_symbol& s)
{
    ModuleSymbol m;
    m.width = s.width;
    // Copied, like the modules below, because the zint symbol is gone once encodeWith returns.
    m.text = reinterpret_cast<const char*>(s.text);
    // A row height of 0 means that zint leaves the height open. Such rows share what the fixed
    // ones leave of the symbol's height, with at least one module each: a height of 50 with one
    // row of 10 and two open rows gives those 20 each.
    double fixed = 0;
    int unfixed = 0;
    for (int r = 0; r < s.rows; ++r) {
        if (s.row_height[r] > 0)
            fixed += s.row_height[r];
        else
            ++unfixed;
    }
    const double share = unfixed ? std::max(1.0, (s.height - fixed) / unfixed) : 1.0;
    for (int r = 0; r < s.rows; ++r) {
        std::vector<bool> row(s.width);
        // Modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
        for (int c = 0; c < s.width; ++c)
            row[c] = (s.encoded_data[r][c >> 3] >> (c & 7)) & 1;
        m.rows.push_back(std::move(row));
        m.rowHeights.push_back(s.row_height[r] > 0 ? s.row_height[r] : share);
    }
    return m;
}

// zint's vector symbol in modules: its hexagons and the bullseye's rings.
void addVector(ModuleSymbol& m, const zint_symbol& s)
{
    // Also keeps the division below from using a zero width.
    if (!s.vector || s.width <= 0 || s.vector->width <= 0)
        return;
    // Vector units per module. A vector 60 wide for 30 modules gives 2, and every coordinate and
    // diameter is divided by it, so that vectorWidth comes out as the module count.
    const double perModule = s.vector->width / s.width;
    m.vectorWidth = s.vector->width / perModule;
    m.vectorHeight = s.vector->height / perModule;
    for (const zint_vector_hexagon* h = s.vector->hexagons; h; h = h->next)
        m.hexagons.push_back({h->x / perModule, h->y / perModule, h->diameter / perModule});
    // Only circles with colour 0 become rings; the others are passed over.
    for (const zint_vector_circle* c = s.vector->circles; c; c = c->next)
        if (c->colour == 0)
            m.rings.push_back({c->x / perModule, c->y / perModule, c->diameter / perModule, c->width / perModule});
}

const NominalSize kNoSize{0, 0};

// Encodes data with a symbol set up by prepare; the result is checked before zint sees the data.
template <class Prepare>
Encoded encodeWith(int checked, const std::string& data, Prepare prepare, bool vector = false)
{
    Encoded out;
    // Data that failed the check returns before a zint symbol is made.
    out.error = checked;
    if (out.error != ErrorNone)
        return out;
    SymbolPtr s(ZBarcode_Create());
    if (!s) {
        out.error = ErrorParameters;
        return out;
    }
    // Set before prepare runs, so prepare has the last word on the symbol's settings.
    s->input_mode = DATA_MODE;
    prepare(*s);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The length is passed along, so a zero byte within the data does not end it early.
    const int length = static_cast<int>(data.size());
    // Only the vector call fills in s.vector, which addVector reads. Its last argument is the
    // rotation.
    const int result = vector ? ZBarcode_Encode_and_Buffer_Vector(s.get(), bytes, length, 0)
                              : ZBarcode_Encode(s.get(), bytes, length);
    out.error = errorFromZint(result);
    // Warnings have become ErrorNone by now, so their symbols are copied as well.
    if (out.error == ErrorNone) {
        out.symbol = modulesOf(*s);
        if (vector)
            addVector(out.symbol, *s);
    }
    return out;
}

} // namespace

Encoded encodeLinear(const LinearParameters& block)
{
    int error = checkLinearData(block.symbology, block.addCheckDigit, block.data);
    // The ratio is in tenths, so 2.0 to 3.0 is allowed. It is looked at only when the data passed,
    // which lets a data error keep its own code.
    if (error == ErrorNone && isTwoWidthType(block.symbology) && (block.ratio < 20 || block.ratio > 30))
        error = ErrorParameters;
    // Users type a Codabar body; the start and stop characters are ours.
    const std::string data = block.symbology == TRBarcodeTypeCodabar ? "A" + block.data + "A" : block.data;
    return encodeWith(error, data, [&](zint_symbol& s) {
        s.symbology = zintLinearSymbology(block.symbology);
        s.show_hrt = block.showText ? 1 : 0;
        // option_2 means something else in other symbologies, so it is set only where it asks for
        // a check digit.
        if (block.symbology == TRBarcodeTypeCode39 || block.symbology == TRBarcodeTypeInterleaved2of5 ||
            block.symbology == TRBarcodeTypeCodabar)
            s.option_2 = block.addCheckDigit ? 1 : 0;
    });
}

Encoded encodeMatrix(const MatrixParameters& block)
{
    const bool maxiCode = block.symbology == TRBarcode2DTypeMaxiCode;
    // Only MaxiCode asks for the vector form. Its hexagons then make the geometry take the vector
    // size and skip the rows.
    return encodeWith(
        checkMatrixData(block.symbology, block.data), block.data,
        [&](zint_symbol& s) {
            s.symbology = zintMatrixSymbology(block.symbology);
            // For MaxiCode option_1 is the mode; the other types keep zint's default.
            if (maxiCode)
                s.option_1 = block.mode;
        },
        maxiCode);
}

LinearMeasure ZintBarcodeGenerator::measure(const UnitRect& rect, const TextFont&, const LinearParameters& block,
                                            bool, int hdpi, int)
{
    const Encoded e = encodeLinear(block);
    if (e.error != ErrorNone)
        return {e.error, 0};
    // This length stays in dots, unlike the sizes from measure2D.
    return {ErrorNone, linearLengthDots(e.symbol, block, rect, hdpi)};
}

MatrixMeasure ZintBarcodeGenerator::measure2D(const UnitRect& rect, const MatrixParameters& block, bool, int hdpi,
                                              int vdpi)
{
    const Encoded e = encodeMatrix(block);
    if (e.error != ErrorNone)
        return {e.error, 0, 0};
    // The box is turned into dots with each direction's own resolution, and the sizes are turned
    // back the same way below.
    const int left = dotAtOrAfter(rect.left, hdpi);
    const int top = dotAtOrAfter(rect.top, vdpi);
    const MatrixFit f = fitMatrix(e.symbol, matrixQuietZone(block.symbology), dotAtOrBefore(rect.right, hdpi) - left,
                                  dotAtOrBefore(rect.bottom, vdpi) - top);
    // Dots become hundredths of a millimetre, cut to whole units: 88 dots at 300 dpi are 745.
    return {ErrorNone, static_cast<int>(f.lengthDots * kUnitsPerInch / hdpi),
            static_cast<int>(f.heightDots * kUnitsPerInch / vdpi)};
}

NominalSize ZintBarcodeGenerator::information(int symbology)
{
    // Sizes are in hundredths of a millimetre: the POSTNET height of 317.5 is 0.125 * 2540. Types
    // not listed get a size of zero.
    switch (symbology) {
    case TRBarcodeTypeEAN13:
        return {3729, 2593};
    case TRBarcodeTypeUPCA:
        return {3729, 2591};
    case TRBarcodeTypeUPCE:
        return {2211, 2591};
    case TRBarcodeTypePostnet:
    case TRBarcodeTypePostnet9:
    case TRBarcodeTypePostnet11:
        // Tall bars are 1/8 inch.
        return {6075, 317.5};
    default:
        return kNoSize;
    }
}

Drawing ZintBarcodeGenerator::render(const UnitRect& rect, const TextFont& font, const LinearParameters& block, bool,
                                     int hdpi, int)
{
    // Encoded afresh, so rendering does not depend on an earlier measure call.
    const Encoded e = encodeLinear(block);
    if (e.error != ErrorNone) {
        Drawing d;
        d.error = e.error;
        return d;
    }
    return layoutLinear(e.symbol, block, font, rect, hdpi);
}

Drawing ZintBarcodeGenerator::render2D(const UnitRect& rect, const MatrixParameters& block, bool, int hdpi, int)
{
    const Encoded e = encodeMatrix(block);
    // A failed encoding gives an empty drawing that carries only the error code.
    if (e.error != ErrorNone) {
        Drawing d;
        d.error = e.error;
        return d;
    }
    return layoutMatrix(e.symbol, block.symbology, rect, hdpi);
}

} // namespace barcode
