// The barcode generator over libzint: zint encodes, our geometry places the
// modules on the dot grid.
#pragma once

#include "BarcodeGenerator.h"
#include "BarcodeGeometry.h"

namespace barcode {

struct Encoded {
    int error = ErrorNone;
    ModuleSymbol symbol;
};

// Data goes to zint in data mode, as the 8-bit bytes of the block.
Encoded encodeLinear(const LinearParameters& block);
Encoded encodeMatrix(const MatrixParameters& block);

class ZintBarcodeGenerator final : public BarcodeGenerator {
public:
    LinearMeasure measure(const UnitRect& rect, const TextFont& font, const LinearParameters& block, bool printing,
                          int hdpi, int vdpi) override;
    MatrixMeasure measure2D(const UnitRect& rect, const MatrixParameters& block, bool printing, int hdpi,
                            int vdpi) override;
    NominalSize information(int symbology) override;
    Drawing render(const UnitRect& rect, const TextFont& font, const LinearParameters& block, bool printing, int hdpi,
                   int vdpi) override;
    Drawing render2D(const UnitRect& rect, const MatrixParameters& block, bool printing, int hdpi,
                     int vdpi) override;
};

} // namespace barcode
