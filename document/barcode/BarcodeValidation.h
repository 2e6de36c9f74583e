// Checks of barcode data by each symbology's own rules, made before the data
// reaches zint: zint pads, upper-cases and accepts lengths our symbols do not.
#pragma once

#include "BarcodeGenerator.h"

#include <string_view>

namespace barcode {

// The error code for the data of a linear block (0 when zint may encode it).
int checkLinearData(int symbology, bool addCheckDigit, std::string_view data);
int checkMatrixData(int symbology, std::string_view data);

// Standard check digits over a string of digits (EAN/UPC modulo 10, weights 3 and 1 from the right).
int eanCheckDigit(std::string_view digits);

// A zint return code as an item error; zint's warnings are not errors.
int errorFromZint(int zintResult);

} // namespace barcode
