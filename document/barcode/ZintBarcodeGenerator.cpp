#include "ZintBarcodeGenerator.h"

#include "BarcodeValidation.h"

#include <zint.h>

#include <memory>

namespace barcode {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

int zintLinearSymbology(int type)
{
    switch (type) {
    case TypeEAN13:
        return BARCODE_EANX;
    case TypeUPCA:
        return BARCODE_UPCA;
    case TypeUPCE:
        return BARCODE_UPCE;
    case TypeCode39:
        return BARCODE_CODE39;
    case TypeCode128:
        return BARCODE_CODE128;
    case TypeInterleaved2of5:
        return BARCODE_C25INTER;
    case TypeCodabar:
        return BARCODE_CODABAR;
    default:
        return BARCODE_POSTNET;
    }
}

int zintMatrixSymbology(int type)
{
    switch (type) {
    case Type2DPDF417:
        return BARCODE_PDF417;
    case Type2DMaxiCode:
        return BARCODE_MAXICODE;
    default:
        return BARCODE_DATAMATRIX;
    }
}

ModuleSymbol modulesOf(const zint_symbol& s)
{
    ModuleSymbol m;
    m.width = s.width;
    m.text = reinterpret_cast<const char*>(s.text);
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
    if (!s.vector || s.width <= 0 || s.vector->width <= 0)
        return;
    const double perModule = s.vector->width / s.width;
    m.vectorWidth = s.vector->width / perModule;
    m.vectorHeight = s.vector->height / perModule;
    for (const zint_vector_hexagon* h = s.vector->hexagons; h; h = h->next)
        m.hexagons.push_back({h->x / perModule, h->y / perModule, h->diameter / perModule});
    for (const zint_vector_circle* c = s.vector->circles; c; c = c->next)
        if (c->colour == 0)
            m.rings.push_back({c->x / perModule, c->y / perModule, c->diameter / perModule, c->width / perModule});
}

const NominalSize kNoSize{0, 0};

} // namespace

Encoded encodeLinear(const LinearParameters& block)
{
    Encoded out;
    out.error = checkLinearData(block.symbology, block.addCheckDigit, block.data);
    if (out.error == ErrorNone && isTwoWidthType(block.symbology) && (block.ratio < 20 || block.ratio > 30))
        out.error = ErrorParameters;
    if (out.error != ErrorNone)
        return out;

    SymbolPtr s(ZBarcode_Create());
    if (!s) {
        out.error = ErrorParameters;
        return out;
    }
    s->symbology = zintLinearSymbology(block.symbology);
    s->input_mode = DATA_MODE;
    s->show_hrt = block.showText ? 1 : 0;
    std::string data = block.data;
    switch (block.symbology) {
    case TypeCode39:
    case TypeInterleaved2of5:
        s->option_2 = block.addCheckDigit ? 1 : 0;
        break;
    case TypeCodabar:
        // Users type the body; the start and stop characters are ours.
        data = "A" + data + "A";
        s->option_2 = block.addCheckDigit ? 1 : 0;
        break;
    default:
        break;
    }
    const int result = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()));
    out.error = errorFromZint(result);
    if (out.error == ErrorNone)
        out.symbol = modulesOf(*s);
    return out;
}

Encoded encodeMatrix(const MatrixParameters& block)
{
    Encoded out;
    out.error = checkMatrixData(block.symbology, block.data);
    if (out.error != ErrorNone)
        return out;
    SymbolPtr s(ZBarcode_Create());
    if (!s) {
        out.error = ErrorParameters;
        return out;
    }
    s->symbology = zintMatrixSymbology(block.symbology);
    s->input_mode = DATA_MODE;
    if (block.symbology == Type2DMaxiCode)
        s->option_1 = block.mode;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data.data());
    const int length = static_cast<int>(block.data.size());
    const int result = block.symbology == Type2DMaxiCode ? ZBarcode_Encode_and_Buffer_Vector(s.get(), bytes, length, 0)
                                                         : ZBarcode_Encode(s.get(), bytes, length);
    out.error = errorFromZint(result);
    if (out.error == ErrorNone) {
        out.symbol = modulesOf(*s);
        if (block.symbology == Type2DMaxiCode)
            addVector(out.symbol, *s);
    }
    return out;
}

LinearMeasure ZintBarcodeGenerator::measure(const UnitRect& rect, const TextFont&, const LinearParameters& block,
                                            bool, int hdpi, int)
{
    const Encoded e = encodeLinear(block);
    if (e.error != ErrorNone)
        return {e.error, 0};
    return {ErrorNone, linearLengthDots(e.symbol, block, rect, hdpi)};
}

MatrixMeasure ZintBarcodeGenerator::measure2D(const UnitRect& rect, const MatrixParameters& block, bool, int hdpi,
                                              int vdpi)
{
    const Encoded e = encodeMatrix(block);
    if (e.error != ErrorNone)
        return {e.error, 0, 0};
    const int left = dotAtOrAfter(rect.left, hdpi);
    const int top = dotAtOrAfter(rect.top, vdpi);
    const MatrixFit f = fitMatrix(e.symbol, matrixQuietZone(block.symbology), dotAtOrBefore(rect.right, hdpi) - left,
                                  dotAtOrBefore(rect.bottom, vdpi) - top);
    return {ErrorNone, static_cast<int>(f.lengthDots * kUnitsPerInch / hdpi),
            static_cast<int>(f.heightDots * kUnitsPerInch / vdpi)};
}

NominalSize ZintBarcodeGenerator::information(int symbology)
{
    switch (symbology) {
    case TypeEAN13:
        return {3729, 2593};
    case TypeUPCA:
        return {3729, 2591};
    case TypeUPCE:
        return {2211, 2591};
    case TypePostnet:
    case TypePostnet9:
    case TypePostnet11:
        // Tall bars are 1/8 inch.
        return {6075, 317.5};
    default:
        return kNoSize;
    }
}

Drawing ZintBarcodeGenerator::render(const UnitRect& rect, const TextFont& font, const LinearParameters& block, bool,
                                     int hdpi, int)
{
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
    if (e.error != ErrorNone) {
        Drawing d;
        d.error = e.error;
        return d;
    }
    return layoutMatrix(e.symbol, block.symbology, rect, hdpi);
}

} // namespace barcode
