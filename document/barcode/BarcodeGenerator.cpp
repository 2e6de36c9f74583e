/*
 * Classifies barcode type numbers, converts old ones, and holds the process-wide generator, which
 * is created on first use and can be swapped.
 */
#include "BarcodeGenerator.h"

#include "ZintBarcodeGenerator.h"

namespace barcode {

bool isValidBarcodeType(int type)
{
    // Each accepted type is one bit: 4 finds its bit set, 1 does not. The range test runs first
    // because shifting by a negative or too large count is undefined.
    constexpr std::uint32_t valid = (1u << 0) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 12) |
                                    (1u << 16) | (1u << 28) | (1u << 29) | (1u << 30);
    return type >= 0 && type <= 30 && (valid >> type) & 1u;
}

// Convert once only: old 0 becomes 16, but 16 converted again falls to the default and gives 0.
int newBarcodeType(int oldType)
{
    switch (oldType) {
    case 0:
        return TRBarcodeTypeCodabar;
    case 1:
        return TRBarcodeTypeCode128;
    case 2:
        return TRBarcodeTypeCode39;
    case 20:
        return TRBarcodeTypeInterleaved2of5;
    case 37:
        return TRBarcodeTypeUPCA;
    case 40:
        return TRBarcodeTypeUPCE;
    case 48:
        return TRBarcodeTypePostnet;
    default:
        return TRBarcodeTypeEAN13;
    }
}

bool isPostnetType(int type)
{
    return type == TRBarcodeTypePostnet || type == TRBarcodeTypePostnet9 || type == TRBarcodeTypePostnet11;
}

bool isTwoWidthType(int type)
{
    return type == TRBarcodeTypeCode39 || type == TRBarcodeTypeInterleaved2of5 || type == TRBarcodeTypeCodabar;
}

namespace {
std::shared_ptr<BarcodeGenerator>& current()
{
    static std::shared_ptr<BarcodeGenerator> g = std::make_shared<ZintBarcodeGenerator>();
    return g;
}
} // namespace

BarcodeGenerator& generator()
{
    return *current();
}

std::shared_ptr<BarcodeGenerator> setGenerator(std::shared_ptr<BarcodeGenerator> g)
{
    auto previous = current();
    // The caller receives the old generator and can pass it back to restore it.
    current() = g ? std::move(g) : std::make_shared<ZintBarcodeGenerator>();
    return previous;
}

} // namespace barcode
