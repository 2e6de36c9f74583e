/*
 * Decides whether barcode data may go to the encoder and puts zint's results into the same error
 * codes. The linear check goes from type to overall size to the symbology's own rules, and the
 * first rule broken gives the code. The matrix check covers only type and size, so finer faults
 * come back through errorFromZint.
 */
#include "BarcodeValidation.h"

#include <zint.h>

#include <algorithm>

namespace barcode {

namespace {

bool allOf(std::string_view data, std::string_view allowed)
{
    return std::all_of(data.begin(), data.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

constexpr std::string_view kDigits = "0123456789";
// Upper case only, so lower-case letters are refused rather than changed.
constexpr std::string_view kCode39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// The letters A to D are left out because encodeLinear adds the start and stop characters itself.
constexpr std::string_view kCodabar = "0123456789-$:/.+";

bool lengthIn(std::string_view data, std::initializer_list<std::size_t> lengths)
{
    return std::find(lengths.begin(), lengths.end(), data.size()) != lengths.end();
}

} // namespace

int eanCheckDigit(std::string_view digits)
{
    int sum = 0;
    int weight = 3;
    // For 12345 the sum from the right is 15 + 4 + 9 + 2 + 3 = 33, so the check digit is 7. The
    // outer modulo turns 10 into 0 when the sum ends in 0. The argument must hold digits only;
    // checkLinearData tests that first.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

int checkLinearData(int symbology, bool addCheckDigit, std::string_view data)
{
    if (!isValidBarcodeType(symbology))
        return ErrorType;
    // The longest data accepted is one byte less than the capacity.
    if (data.empty() || data.size() >= kLinearDataCapacity)
        return ErrorLength;
    switch (symbology) {
    case TRBarcodeTypeEAN13:
    case TRBarcodeTypeUPCA: {
        // Characters are tested before the length, and the check digit needs both to hold.
        if (!allOf(data, kDigits))
            return ErrorCharacter;
        const std::size_t full = symbology == TRBarcodeTypeEAN13 ? 13 : 12;
        if (!lengthIn(data, {full - 1, full}))
            return ErrorLength;
        // A typed check digit that is wrong would print another number than the one typed.
        if (data.size() == full && eanCheckDigit(data.substr(0, full - 1)) != data.back() - '0')
            return ErrorEmbeddedCode;
        return ErrorNone;
    }
    case TRBarcodeTypeUPCE:
        if (!allOf(data, kDigits))
            return ErrorCharacter;
        if (!lengthIn(data, {6, 7}))
            return ErrorLength;
        // Seven digits lead with the number system, which UPC-E has only 0 and 1 of.
        if (data.size() == 7 && data[0] != '0' && data[0] != '1')
            return ErrorEmbeddedCode;
        return ErrorNone;
    case TRBarcodeTypeCode39:
        return allOf(data, kCode39) ? ErrorNone : ErrorCharacter;
    case TRBarcodeTypeCode128:
        return ErrorNone;
    // Five digits with an added check digit make six and pass; four with one make five and are
    // refused.
    case TRBarcodeTypeInterleaved2of5:
        if (!allOf(data, kDigits))
            return ErrorCharacter;
        // Digits go in pairs; zint would pad an odd count with a leading zero.
        return (data.size() + (addCheckDigit ? 1 : 0)) % 2 == 0 ? ErrorNone : ErrorLength;
    case TRBarcodeTypeCodabar:
        return allOf(data, kCodabar) ? ErrorNone : ErrorCharacter;
    case TRBarcodeTypePostnet:
    case TRBarcodeTypePostnet9:
    case TRBarcodeTypePostnet11:
        if (!allOf(data, kDigits))
            return ErrorCharacter;
        // The three POSTNET types share one rule, so each accepts all three lengths.
        return lengthIn(data, {5, 9, 11}) ? ErrorNone : ErrorLength;
    }
    return ErrorType;
}

int checkMatrixData(int symbology, std::string_view data)
{
    if (symbology != TRBarcode2DTypePDF417 && symbology != TRBarcode2DTypeDataMatrix && symbology != TRBarcode2DTypeMaxiCode)
        return ErrorType;
    if (data.empty() || data.size() >= kMatrixDataCapacity)
        return ErrorLength;
    return ErrorNone;
}

int errorFromZint(int zintResult)
{
    // Success and warnings lie below ZINT_ERROR, and a symbol made with a warning is still used.
    if (zintResult < ZINT_ERROR)
        return ErrorNone;
    switch (zintResult) {
    case ZINT_ERROR_TOO_LONG:
        return ErrorLength;
    case ZINT_ERROR_INVALID_DATA:
        return ErrorCharacter;
    case ZINT_ERROR_INVALID_CHECK:
        return ErrorEmbeddedCode;
    default:
        return ErrorParameters;
    }
}

} // namespace barcode
