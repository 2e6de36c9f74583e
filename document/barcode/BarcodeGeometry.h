// Placing barcode symbols on the printer's dot grid: every bar, space and
// module is a whole number of dots at the printing resolution. Rectangles are
// in hundredths of a millimetre (2540 to the inch), positions in dots.
#pragma once

#include "BarcodeGenerator.h"

#include <vector>

namespace barcode {

constexpr double kUnitsPerInch = 2540.0;
constexpr double kUnitsPerPoint = 2540.0 / 72.0;

// The validation rectangle of a box in points: 0.05 mm inside on every side.
UnitRect insetUnitRect(float x, float y, float w, float h);
// A box edge at t points moved in by 0.05 mm plus one dot, then back onto a whole dot.
std::int32_t snappedEdge(float t, int dpi);
// u hundredths of a millimetre truncated onto a whole dot.
std::int32_t snapUnits(double u, int dpi);
// The first whole dot at or after (or the last at or before) a position in units.
int dotAtOrAfter(std::int32_t units, int dpi);
int dotAtOrBefore(std::int32_t units, int dpi);

// A symbol as the encoder gives it, in modules.
struct ModuleSymbol {
    int width = 0;                         // modules across
    std::vector<std::vector<bool>> rows;   // true is dark
    std::vector<double> rowHeights;        // modules, one per row
    std::string text;                      // human-readable text, UTF-8
    // MaxiCode comes as hexagons and a bullseye, in modules.
    std::vector<Hexagon> hexagons;
    std::vector<Ring> rings;
    double vectorWidth = 0, vectorHeight = 0;
};

struct Element {
    bool bar = false;
    int modules = 0;
    bool operator==(const Element&) const = default;
};
// The bars and spaces of one module row, in order.
std::vector<Element> elementsOfRow(const std::vector<bool>& row);

struct QuietZone {
    int left = 0, right = 0;  // modules
};
QuietZone linearQuietZone(int symbology);
int matrixQuietZone(int symbology);

// Dots of a wide element for a narrow element of moduleDots and a ratio in tenths.
int wideDots(int moduleDots, int ratio);

struct LinearFit {
    int moduleDots = 1;
    int wideDots = 1;
    int lengthDots = 0;  // quiet zones included
};
// The widest module that fits availDots; one dot when none fits. For two-width
// symbols the wide elements are widened to the ratio, and a module size that
// gives the ratio exactly is preferred.
LinearFit fitLinear(const std::vector<Element>& elements, bool twoWidth, int ratio, QuietZone quiet, int availDots);

struct PostnetFit {
    int barDots = 1;
    int pitchDots = 2;
    int lengthDots = 0;
};
// POSTNET has fixed bar widths and pitch (0.02 inch, 22 or a little more bars to the inch), whatever the box.
PostnetFit fitPostnet(int bars, int dpi);

struct MatrixFit {
    int moduleDots = 1;
    int lengthDots = 0;  // quiet zones included
    int heightDots = 0;
};
MatrixFit fitMatrix(const ModuleSymbol& symbol, int quiet, int availWidthDots, int availHeightDots);

// The drawings of symbols placed at rect (left and top on whole dots).
Drawing layoutLinear(const ModuleSymbol& symbol, const LinearParameters& block, const TextFont& font,
                     const UnitRect& rect, int dpi);
Drawing layoutMatrix(const ModuleSymbol& symbol, int symbology, const UnitRect& rect, int dpi);

// The length in dots that layoutLinear would draw.
int linearLengthDots(const ModuleSymbol& symbol, const LinearParameters& block, const UnitRect& rect, int dpi);

} // namespace barcode
