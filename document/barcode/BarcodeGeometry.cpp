/*
 * Turns an encoder's modules into drawings on the printer's dot grid. Boxes in hundredths of a
 * millimetre are rounded inward to whole dots, a fit picks how many dots a module takes, and the
 * layout functions then place bars, hexagons and text from the top left corner. linearLengthDots
 * runs the same fit as layoutLinear, so a measured length matches the drawn one only while both
 * work out the available dots and quiet zones alike. Nothing is kept between calls.
 */
#include "BarcodeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace barcode {

namespace {

// Rounds down for negative values too, where plain division rounds toward zero: -7 / 2 gives -3,
// and the remainder with unlike signs takes off one more for -4. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// 12 points at 300 dpi are 50 dots.
int dotsForPoints(double points, int dpi)
{
    return static_cast<int>(std::lround(points * dpi / 72.0));
}

// Rows of dark modules as rectangles, runs of one row merged.
void addModuleRows(Drawing& out, const ModuleSymbol& symbol, int x0, int y0, int m)
{
    // Row edges are rounded from the running sum, not each height by itself, so rows meet without
    // gaps or overlaps. With m = 3 and two rows of 1.5 modules the edges fall at 0, 5 and 9,
    // giving heights of 5 and 4.
    double y = 0;
    for (std::size_t r = 0; r < symbol.rows.size(); ++r) {
        const double rowModules = r < symbol.rowHeights.size() ? symbol.rowHeights[r] : 1.0;
        const int top = y0 + static_cast<int>(std::lround(y * m));
        y += rowModules;
        const int height = y0 + static_cast<int>(std::lround(y * m)) - top;
        const auto& row = symbol.rows[r];
        int start = -1;
        // c runs one past the last module, which counts as light, so that a dark run reaching the
        // right edge is closed too.
        for (int c = 0; c <= static_cast<int>(row.size()); ++c) {
            const bool dark = c < static_cast<int>(row.size()) && row[c];
            if (dark && start < 0)
                start = c;
            if (!dark && start >= 0) {
                out.bars.push_back({x0 + start * m, top, (c - start) * m, height});
                start = -1;
            }
        }
    }
}

// Symbols with hexagons carry their size in the vector fields; their rows play no part in the fit.
double matrixHeightModules(const ModuleSymbol& symbol)
{
    if (!symbol.hexagons.empty())
        return symbol.vectorHeight;
    return std::accumulate(symbol.rowHeights.begin(), symbol.rowHeights.end(), 0.0);
}

double matrixWidthModules(const ModuleSymbol& symbol)
{
    return symbol.hexagons.empty() ? symbol.width : symbol.vectorWidth;
}

// POSTNET comes as two rows: the upper halves of the tall bars, and every bar.
struct PostnetBar {
    int column;
    bool tall;
};
std::vector<PostnetBar> postnetBars(const ModuleSymbol& symbol)
{
    std::vector<PostnetBar> bars;
    if (symbol.rows.empty())
        return bars;
    const auto& all = symbol.rows.back();
    for (int c = 0; c < static_cast<int>(all.size()); ++c) {
        if (!all[c])
            continue;
        // A symbol of one row has no tall bars. The first row is read at the last row's columns,
        // so it must be at least as long.
        const bool tall = symbol.rows.size() > 1 && symbol.rows.front()[c];
        bars.push_back({c, tall});
    }
    return bars;
}

} // namespace

UnitRect insetUnitRect(float x, float y, float w, float h)
{
    UnitRect r;
    r.left = static_cast<std::int32_t>(x * kUnitsPerPoint + 5);
    r.top = static_cast<std::int32_t>(y * kUnitsPerPoint + 5);
    // Right and bottom are taken from the already truncated left and top. With x and w both 72
    // points, left is 2540 + 5 = 2545 and right is 2545 + 2540 - 10 = 5075.
    r.right = static_cast<std::int32_t>(r.left + w * kUnitsPerPoint - 10);
    r.bottom = static_cast<std::int32_t>(r.top + h * kUnitsPerPoint - 10);
    return r;
}

std::int32_t snappedEdge(float t, int dpi)
{
    // At t = 0 and 300 dpi this is 0.59 + 1 = 1.59, cut to 1 dot, which comes back as 8 units. The
    // cut to whole units loses less than a dot, so dotAtOrAfter(8, 300) finds dot 1 again.
    const double dots = std::trunc(dpi * double(t) / 72.0 + 5.0 * dpi / kUnitsPerInch + 1.0);
    return static_cast<std::int32_t>(dots * kUnitsPerInch / dpi);
}

std::int32_t snapUnits(double u, int dpi)
{
    // 100 units at 300 dpi are 11.81 dots, cut to 11, which is 93 units.
    const double dots = std::trunc(u * dpi / kUnitsPerInch);
    return static_cast<std::int32_t>(dots * kUnitsPerInch / dpi);
}

int dotAtOrAfter(std::int32_t units, int dpi)
{
    // Negating before and after floorDiv rounds up instead of down: 100 units at 300 dpi give 12
    // here and 11 in dotAtOrBefore. Whole-number arithmetic keeps a position that is exactly on a
    // dot there, and the 64-bit product cannot overflow.
    return static_cast<int>(-floorDiv(-std::int64_t(units) * dpi, 2540));
}

int dotAtOrBefore(std::int32_t units, int dpi)
{
    return static_cast<int>(floorDiv(std::int64_t(units) * dpi, 2540));
}

std::vector<Element> elementsOfRow(const std::vector<bool>& row)
{
    std::vector<Element> elements;
    for (bool dark : row) {
        // A new element starts at each change of colour, so bars and spaces alternate: dark, dark,
        // light, dark becomes a bar of 2, a space of 1 and a bar of 1.
        if (elements.empty() || elements.back().bar != dark)
            elements.push_back({dark, 0});
        ++elements.back().modules;
    }
    return elements;
}

QuietZone linearQuietZone(int symbology)
{
    switch (symbology) {
    case TRBarcodeTypeEAN13:
        return {11, 7};
    case TRBarcodeTypeUPCA:
        return {9, 9};
    case TRBarcodeTypeUPCE:
        return {9, 7};
    case TRBarcodeTypePostnet:
    case TRBarcodeTypePostnet9:
    case TRBarcodeTypePostnet11:
        return {0, 0};
    default:
        return {10, 10};
    }
}

int matrixQuietZone(int symbology)
{
    return symbology == TRBarcode2DTypePDF417 ? 2 : 1;
}

int wideDots(int moduleDots, int ratio)
{
    // Rounds half up, and keeps a wide element at least one dot wider than a narrow one. For 3
    // dots and a ratio of 25 this is (75 + 5) / 10 = 8.
    return std::max(moduleDots + 1, (moduleDots * ratio + 5) / 10);
}

LinearFit fitLinear(const std::vector<Element>& elements, bool twoWidth, int ratio, QuietZone quiet, int availDots)
{
    int narrowCount = quiet.left + quiet.right;
    int wideCount = 0;
    for (const auto& e : elements) {
        // In a two-width symbol an element of more than one module counts as one wide element,
        // however many modules the encoder gave it.
        if (twoWidth && e.modules > 1)
            ++wideCount;
        else
            narrowCount += e.modules;
    }
    auto fitFor = [&](int m) {
        const int wide = twoWidth ? wideDots(m, ratio) : m;
        return LinearFit{m, wide, narrowCount * m + wideCount * wide};
    };
    // Stays in force when not even one dot per module fits; lengthDots is then larger than
    // availDots.
    LinearFit best = fitFor(1);
    LinearFit bestExact{0, 0, 0};
    // The loop ends because the length grows with m, which needs at least one module or a quiet
    // zone.
    for (int m = 1;; ++m) {
        const LinearFit f = fitFor(m);
        if (f.lengthDots > availDots)
            break;
        best = f;
        // With a ratio of 25 only even sizes are exact. If 3 dots would still fit, the result is 2
        // dots with wide elements of 5, while 1 dot is used inexactly when nothing larger fits.
        if (!twoWidth || (m * ratio) % 10 == 0)
            bestExact = f;
    }
    return bestExact.moduleDots > 0 ? bestExact : best;
}

PostnetFit fitPostnet(int bars, int dpi)
{
    PostnetFit f;
    f.barDots = std::max(1, static_cast<int>(std::lround(dpi * 0.02)));
    // The pitch leaves at least one light dot between bars. At 300 dpi bars are 6 dots and the
    // pitch is 13, so 62 bars take 61 * 13 + 6 = 799 dots, with no gap after the last.
    f.pitchDots = std::max(f.barDots + 1, dpi / 22);
    f.lengthDots = bars > 0 ? (bars - 1) * f.pitchDots + f.barDots : 0;
    return f;
}

MatrixFit fitMatrix(const ModuleSymbol& symbol, int quiet, int availWidthDots, int availHeightDots)
{
    const double w = matrixWidthModules(symbol) + 2 * quiet;
    const double h = matrixHeightModules(symbol) + 2 * quiet;
    MatrixFit f;
    // The tighter direction decides. A 20 by 20 symbol with a quiet zone of 1 is 22 modules each
    // way, so 100 by 90 dots allow 4 dots a module and a side of 88. A box too small still gets
    // one dot, and the symbol then runs over it.
    if (w > 0 && h > 0)
        f.moduleDots = std::max(1, static_cast<int>(std::min(std::floor(availWidthDots / w),
                                                              std::floor(availHeightDots / h))));
    f.lengthDots = static_cast<int>(std::ceil(w * f.moduleDots));
    f.heightDots = static_cast<int>(std::ceil(h * f.moduleDots));
    return f;
}

int linearLengthDots(const ModuleSymbol& symbol, const LinearParameters& block, const UnitRect& rect, int dpi)
{
    if (isPostnetType(block.symbology))
        return fitPostnet(static_cast<int>(postnetBars(symbol).size()), dpi).lengthDots;
    // Must stay the same as the available width in layoutLinear.
    const int avail = dotAtOrBefore(rect.right, dpi) - dotAtOrAfter(rect.left, dpi);
    const auto elements = symbol.rows.empty() ? std::vector<Element>{} : elementsOfRow(symbol.rows.front());
    return fitLinear(elements, isTwoWidthType(block.symbology), block.ratio, linearQuietZone(block.symbology), avail)
        .lengthDots;
}

Drawing layoutLinear(const ModuleSymbol& symbol, const LinearParameters& block, const TextFont& font,
                     const UnitRect& rect, int dpi)
{
    Drawing out;
    const int left = dotAtOrAfter(rect.left, dpi);
    const int top = dotAtOrAfter(rect.top, dpi);
    // A box less than a dot high still gets bars of one dot.
    const int bottom = std::max(top + 1, dotAtOrBefore(rect.bottom, dpi));

    if (isPostnetType(block.symbology)) {
        const auto bars = postnetBars(symbol);
        const PostnetFit f = fitPostnet(static_cast<int>(bars.size()), dpi);
        // Tall bars 0.125 inch at most, short ones two fifths of them (0.050 inch).
        const int tall = std::min(bottom - top, static_cast<int>(std::lround(dpi * 0.125)));
        // Taken from the tall height after it is limited by the box, so the proportion holds in
        // low boxes. At 300 dpi the full heights are 38 and 15 dots.
        const int shortBar = std::max(1, static_cast<int>(std::lround(tall * 0.4)));
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const int h = bars[i].tall ? tall : shortBar;
            // Tall and short bars stand on the same bottom line.
            out.bars.push_back({left + static_cast<int>(i) * f.pitchDots, bottom - h, f.barDots, h});
        }
        return out;
    }

    const auto elements = symbol.rows.empty() ? std::vector<Element>{} : elementsOfRow(symbol.rows.front());
    const bool twoWidth = isTwoWidthType(block.symbology);
    const QuietZone quiet = linearQuietZone(block.symbology);
    const int avail = dotAtOrBefore(rect.right, dpi) - left;
    const LinearFit f = fitLinear(elements, twoWidth, block.ratio, quiet, avail);

    const bool showText = block.showText && !symbol.text.empty();
    const int textDots = showText ? std::max(1, dotsForPoints(font.height, dpi)) : 0;
    // The text takes its strip from the bottom of the box and the bars get the rest, but never
    // less than one dot.
    const int barHeight = std::max(1, bottom - top - textDots);
    int x = left + quiet.left * f.moduleDots;
    for (const auto& e : elements) {
        // These widths must be the ones fitLinear added up, or the drawing would differ from
        // lengthDots.
        const int w = twoWidth && e.modules > 1 ? f.wideDots : e.modules * f.moduleDots;
        if (e.bar)
            out.bars.push_back({x, top, w, barHeight});
        x += w;
    }
    // The text box spans the whole symbol with its quiet zones, not just the bars.
    if (showText)
        out.text.push_back({symbol.text, font.face, {left, top + barHeight, f.lengthDots, textDots}});
    return out;
}

Drawing layoutMatrix(const ModuleSymbol& symbol, int symbology, const UnitRect& rect, int dpi)
{
    Drawing out;
    const int left = dotAtOrAfter(rect.left, dpi);
    const int top = dotAtOrAfter(rect.top, dpi);
    const int quiet = matrixQuietZone(symbology);
    const MatrixFit f = fitMatrix(symbol, quiet, dotAtOrBefore(rect.right, dpi) - left,
                                  dotAtOrBefore(rect.bottom, dpi) - top);
    const int x0 = left + quiet * f.moduleDots;
    const int y0 = top + quiet * f.moduleDots;
    if (symbol.hexagons.empty()) {
        addModuleRows(out, symbol, x0, y0, f.moduleDots);
        return out;
    }
    // Hexagons and rings keep fractional positions; only the module size and the origin are whole
    // dots.
    const double m = f.moduleDots;
    for (const auto& h : symbol.hexagons)
        out.hexagons.push_back({x0 + h.x * m, y0 + h.y * m, h.diameter * m});
    for (const auto& r : symbol.rings)
        out.rings.push_back({x0 + r.x * m, y0 + r.y * m, r.diameter * m, r.width * m});
    return out;
}

} // namespace barcode
