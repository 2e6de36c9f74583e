// The barcode generator: symbology rules, and symbols on the dot grid that decode to the data.
#include "BarcodeGenerator.h"
#include "BarcodeGeometry.h"
#include "BarcodeValidation.h"
#include "ZintBarcodeGenerator.h"

// Must stand before the ZXing header: with it defined, the result's text() returns a UTF-8
// std::string, which decode() below hands back; without it the return type is a wide string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace barcode;

namespace {

// One input with the error code expected for it. The data is a byte string, so it can hold control
// characters and bytes above 0x7F, and checkDigit matters to the linear types alone.
struct DataCase {
    bool is2D;
    int type;
    std::string data;
    int error;
    bool checkDigit = true;
};

void PrintTo(const DataCase& c, std::ostream* os)
{
    *os << (c.is2D ? "2D " : "") << c.type << " \"" << c.data.substr(0, 20) << "\"";
}

class Validation : public ::testing::TestWithParam<DataCase> {};

TEST_P(Validation, ErrorCodeOfData)
{
    const DataCase& c = GetParam();
    // Edges in hundredths of a millimetre, so almost 200 by 50 mm: roomy enough that a row fails
    // for its data and not for lack of space.
    const UnitRect box{5, 5, 20000, 5000};
    int error;
    if (c.is2D) {
        MatrixParameters block{c.type, c.type == TRBarcode2DTypeMaxiCode ? 4 : 0, c.data};
        error = generator().measure2D(box, block, false, 300, 300).error;
    } else {
        LinearParameters block;
        block.symbology = c.type;
        block.addCheckDigit = c.checkDigit;
        block.data = c.data;
        error = generator().measure(box, {}, block, false, 300, 300).error;
    }
    EXPECT_EQ(error, c.error) << (c.is2D ? "2D " : "") << c.type << " '" << c.data << "'";
}

const std::string kLong(82, '1');
const std::string kTooLong(83, '1');

// In these rows 1 stands for a wrong length, 2 for a type outside the table, 4 for a character the
// symbology lacks and 5 for a wrong check digit or number system. The EAN-13 rows show the check:
// 123456789012 weighs 26 + 3 × 22 = 92, so 8 completes it and 3 is refused. For Interleaved 2 of
// 5, five digits plus the added check digit make three pairs, while four plus one are odd and fail
// unless the check digit is off.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, Validation,
    ::testing::Values(
        // EAN-13: 12 digits or 13 with their check digit; zint's wrong-check error is not a length error.
        DataCase{false, TRBarcodeTypeEAN13, "123456789012", 0}, DataCase{false, TRBarcodeTypeEAN13, "1234567890128", 0},
        DataCase{false, TRBarcodeTypeEAN13, "1234567890123", 5}, DataCase{false, TRBarcodeTypeEAN13, "12345678901", 1},
        DataCase{false, TRBarcodeTypeEAN13, "12345678901A", 4}, DataCase{false, TRBarcodeTypeEAN13, "", 1},
        // UPC-A and UPC-E; zint would quietly take a number system of 2 as 0.
        DataCase{false, TRBarcodeTypeUPCA, "01234567890", 0}, DataCase{false, TRBarcodeTypeUPCA, "012345678905", 0},
        DataCase{false, TRBarcodeTypeUPCA, "0123456789", 1}, DataCase{false, TRBarcodeTypeUPCA, "0123456789O", 4},
        DataCase{false, TRBarcodeTypeUPCE, "123456", 0}, DataCase{false, TRBarcodeTypeUPCE, "1234567", 0},
        DataCase{false, TRBarcodeTypeUPCE, "2234567", 5}, DataCase{false, TRBarcodeTypeUPCE, "12345", 1},
        DataCase{false, TRBarcodeTypeUPCE, "12345678", 1}, DataCase{false, TRBarcodeTypeUPCE, "12345x", 4},
        // Code 39: zint upper-cases and would accept lower case.
        DataCase{false, TRBarcodeTypeCode39, "CODE-39 $/+%.", 0}, DataCase{false, TRBarcodeTypeCode39, "code39", 4},
        DataCase{false, TRBarcodeTypeCode39, "*AB*", 4}, DataCase{false, TRBarcodeTypeCode39, kLong, 0},
        DataCase{false, TRBarcodeTypeCode39, kTooLong, 1},
        // Code 128 takes every 8-bit byte.
        DataCase{false, TRBarcodeTypeCode128, "Hello, World! \t\x7f", 0}, DataCase{false, TRBarcodeTypeCode128, "caf\xe9", 0},
        DataCase{false, TRBarcodeTypeCode128, kTooLong, 1},
        // Interleaved 2 of 5: digits in pairs, the check digit counted; zint would pad.
        DataCase{false, TRBarcodeTypeInterleaved2of5, "12345", 0}, DataCase{false, TRBarcodeTypeInterleaved2of5, "1234", 1},
        DataCase{false, TRBarcodeTypeInterleaved2of5, "1234", 0, false}, DataCase{false, TRBarcodeTypeInterleaved2of5, "123", 1, false},
        DataCase{false, TRBarcodeTypeInterleaved2of5, "12A45", 4},
        // Codabar: the body only; start and stop characters are added.
        DataCase{false, TRBarcodeTypeCodabar, "0123456789-$:/.+", 0}, DataCase{false, TRBarcodeTypeCodabar, "A123A", 4},
        DataCase{false, TRBarcodeTypeCodabar, "1", 0},
        // POSTNET: 5, 9 or 11 digits.
        DataCase{false, TRBarcodeTypePostnet, "12345", 0}, DataCase{false, TRBarcodeTypePostnet, "123456789", 0},
        DataCase{false, TRBarcodeTypePostnet, "12345678901", 0}, DataCase{false, TRBarcodeTypePostnet, "1234567", 1},
        DataCase{false, TRBarcodeTypePostnet, "12345-678", 4},
        // Types outside the table.
        DataCase{false, 1, "123", 2}, DataCase{false, 31, "123", 2}, DataCase{false, -1, "123", 2},
        DataCase{true, 1, "123", 2}, DataCase{true, 3, "123", 2},
        // Two-dimensional: any byte; too much data is a length error, never a cut.
        DataCase{true, TRBarcode2DTypePDF417, "PDF417 \x01\xff", 0}, DataCase{true, TRBarcode2DTypePDF417, "", 1},
        DataCase{true, TRBarcode2DTypePDF417, std::string(4094, 'x'), 1}, DataCase{true, TRBarcode2DTypeDataMatrix, "Data\rMatrix", 0},
        DataCase{true, TRBarcode2DTypeDataMatrix, std::string(3000, '1'), 0},
        DataCase{true, TRBarcode2DTypeDataMatrix, std::string(4094, '1'), 1}, DataCase{true, TRBarcode2DTypeDataMatrix, "", 1},
        DataCase{true, TRBarcode2DTypeMaxiCode, "MAXICODE 123", 0}, DataCase{true, TRBarcode2DTypeMaxiCode, std::string(200, 'A'), 1}));

TEST(Validation, RatioOutsideTwoToThreeIsAParameterErrorForTwoWidthTypes)
{
    LinearParameters block;
    // Six digits are valid data for all the types tried and, with no check digit added, an even
    // count for Interleaved 2 of 5. So a non-zero result can come only from the ratio.
    block.addCheckDigit = false;
    block.data = "123456";
    // Ratios are in tenths, so 20 is 2.0, and both ends of the range from 2.0 to 3.0 are allowed.
    // Code 128 passes with 10 because the ratio has no meaning for it.
    for (auto [type, ratio, error] : std::vector<std::tuple<int, int, int>>{
             {TRBarcodeTypeCode39, 20, 0}, {TRBarcodeTypeCode39, 30, 0}, {TRBarcodeTypeCode39, 15, 3}, {TRBarcodeTypeCodabar, 35, 3},
             {TRBarcodeTypeInterleaved2of5, 10, 3}, {TRBarcodeTypeCode128, 10, 0}}) {
        block.symbology = type;
        block.ratio = ratio;
        EXPECT_EQ(generator().measure({0, 0, 20000, 2000}, {}, block, false, 300, 300).error, error)
            << type << " ratio " << ratio;
    }
}

TEST(Validation, ZintWarningsAreNotErrors)
{
    EXPECT_EQ(errorFromZint(0), 0);
    EXPECT_EQ(errorFromZint(2), 0);  // ZINT_WARN_INVALID_OPTION
    EXPECT_EQ(errorFromZint(4), 0);  // ZINT_WARN_NONCOMPLIANT
    // From 5 up zint reports real errors: too long, invalid data, wrong check digit and invalid
    // option become 1, 4, 5 and 3, the numbers used in the tables above.
    EXPECT_EQ(errorFromZint(5), 1);
    EXPECT_EQ(errorFromZint(6), 4);
    EXPECT_EQ(errorFromZint(7), 5);
    EXPECT_EQ(errorFromZint(8), 3);
}

TEST(TypeNumbers, ValidAndOlderTypes)
{
    std::set<int> valid;
    for (int t = -5; t < 64; ++t)
        if (isValidBarcodeType(t))
            valid.insert(t);
    EXPECT_EQ(valid, (std::set<int>{0, 4, 5, 8, 9, 12, 16, 28, 29, 30}));
    // Old numbers with no successor, 3 and 99, fall back to 0. The conversion must run only once
    // on a value: 3 becomes 0, but an old 0 becomes 16.
    const std::map<int, int> older{{0, 16}, {1, 9}, {2, 8}, {20, 12}, {37, 4}, {40, 5}, {48, 28}, {3, 0}, {99, 0}};
    for (auto [old, now] : older)
        EXPECT_EQ(newBarcodeType(old), now) << old;
}

// --- geometry ---

TEST(Geometry, SnappedLeftEdgeIsAWholeDotJustInsideTheBox)
{
    // At these resolutions a dot is not a whole number of units: 2540 / 203 is about 12.5 and 2540
    // / 300 about 8.47. Units therefore lose a fraction, and the way back has to find the same
    // dot.
    for (int dpi : {203, 300}) {
        for (float x : {0.0f, 10.3f, 72.0f, 100.77f}) {
            // For x = 0 at 300 dpi, 0.05 mm is 0.59 of a dot, so the edge moves to dot 1, stored
            // as 8 units after 8.47 is cut off. dotAtOrAfter turns 8 into 0.94 of a dot and rounds
            // up to 1 again.
            const std::int32_t u = snappedEdge(x, dpi);
            const int dot = dotAtOrAfter(u, dpi);
            EXPECT_EQ(static_cast<std::int32_t>(dot * 2540.0 / dpi), u) << "whole dot at " << dpi;
            // The distance from the box edge in millimetres: at least the 0.05 inset and at most
            // one dot more, since the edge is pushed on to a whole dot.
            const double insideMm = (dot * 25.4 / dpi) - x * 25.4 / 72.0;
            EXPECT_GE(insideMm, 0.05 - 1e-6) << x << " at " << dpi;
            EXPECT_LE(insideMm, 0.05 + 25.4 / dpi + 1e-6) << x << " at " << dpi;
        }
    }
}

TEST(Geometry, InsetRectangleOfTheValidation)
{
    EXPECT_EQ(insetUnitRect(0, 0, 72, 36), (UnitRect{5, 5, 2535, 1265}));
    // The left edge of 9 points is 317.5 units, plus 5 and cut off gives 322. The bottom 470 is
    // 163 + 307, the cut top plus the cut height of 317.5 - 10; cutting the edge 471.25 itself
    // would give 471.
    EXPECT_EQ(insetUnitRect(9, 4.5f, 18, 9), (UnitRect{322, 163, 947, 470}));
}

TEST(Geometry, WideElementsFollowTheRatioAndPreferAnExactOne)
{
    // Two-width symbols read 1 as narrow and 2 as wide, whatever the ratio; single-width ones read
    // the number as a count of modules.
    const std::vector<Element> elements{{true, 1}, {false, 2}, {true, 1}, {false, 1}, {true, 2}};
    // narrow count 3 + quiet 2, wide count 2.
    auto f = fitLinear(elements, true, 20, {1, 1}, 100);
    EXPECT_EQ(f.wideDots, 2 * f.moduleDots);
    EXPECT_LE(f.lengthDots, 100);
    EXPECT_EQ(f.moduleDots, 11);  // 5*11 + 2*22 = 99
    // 2.5 is exact only for even modules: 5*m + 2*2.5m <= 100 gives m = 10.
    f = fitLinear(elements, true, 25, {1, 1}, 100);
    EXPECT_EQ(f.moduleDots, 10);
    EXPECT_EQ(f.wideDots, 25);
    // Too narrow a box still reports the one-dot symbol, for the fit test to refuse.
    f = fitLinear(elements, true, 30, {1, 1}, 5);
    EXPECT_EQ(f.moduleDots, 1);
    EXPECT_EQ(f.lengthDots, 5 + 2 * 3);
    // Single-width symbols: elements are whole modules.
    f = fitLinear(elements, false, 30, {0, 0}, 70);
    // 1 + 2 + 1 + 1 + 2 is 7 modules with no quiet zone, and 70 / 7 is 10; the ratio of 30 plays
    // no part.
    EXPECT_EQ(f.moduleDots, 10);
    EXPECT_EQ(f.lengthDots, 70);
}

TEST(Geometry, ElementsOfARow)
{
    EXPECT_EQ(elementsOfRow({true, false, false, true, true, true}),
              (std::vector<Element>{{true, 1}, {false, 2}, {true, 3}}));
}

// Every bar edge on a whole dot, two widths in the asked ratio, and the quiet zones kept.
TEST(Geometry, LinearBarsAreWholeDotsInTheRatio)
{
    for (int dpi : {203, 300}) {
        for (int ratio : {20, 25, 30}) {
            LinearParameters block;
            block.symbology = TRBarcodeTypeCode39;
            block.addCheckDigit = false;
            block.ratio = ratio;
            block.data = "TAVREL";
            const UnitRect rect{snappedEdge(10, dpi), snappedEdge(10, dpi), 14000, 3000};
            const Encoded e = encodeLinear(block);
            ASSERT_EQ(e.error, 0);
            const Drawing d = layoutLinear(e.symbol, block, {"DejaVu Sans", 10}, rect, dpi);
            ASSERT_FALSE(d.bars.empty());
            std::set<int> widths;
            for (const auto& b : d.bars)
                widths.insert(b.width);
            ASSERT_EQ(widths.size(), 2u) << dpi << " " << ratio;
            const int narrow = *widths.begin(), wide = *widths.rbegin();
            // Multiplied out to stay in whole numbers: at ratio 25, a narrow bar of 4 dots needs a
            // wide one of 10, and 10 × 10 equals 4 × 25.
            EXPECT_EQ(wide * 10, narrow * ratio) << dpi << " " << ratio;
            const int left = dotAtOrAfter(rect.left, dpi);
            EXPECT_EQ(d.bars.front().x - left, 10 * narrow) << "quiet zone";
            const int length = linearLengthDots(e.symbol, block, rect, dpi);
            // The length counts both quiet zones, so the last bar's right edge plus ten narrow
            // widths lands exactly on its end.
            EXPECT_EQ(d.bars.back().x + d.bars.back().width + 10 * narrow, left + length);
            EXPECT_LE(length, dotAtOrBefore(rect.right, dpi) - left);
            ASSERT_EQ(d.text.size(), 1u);
            EXPECT_EQ(d.text[0].text, "*TAVREL*");
        }
    }
}

// The POSTNET of a ZIP+4: 52 bars, a tall frame bar at each end, five bars per digit
// with two tall ones, the check digit making the sum a multiple of ten.
TEST(Geometry, PostnetOfZipPlus4Spells52Bars)
{
    const std::map<char, std::string> code{{'0', "11000"}, {'1', "00011"}, {'2', "00101"}, {'3', "00110"},
                                           {'4', "01001"}, {'5', "01010"}, {'6', "01100"}, {'7', "10001"},
                                           {'8', "10010"}, {'9', "10100"}};
    const std::string zip = "123456789";
    int sum = 0;
    for (char c : zip)
        sum += c - '0';
    // The digits add up to 45, so the check digit is 5 and the total 50. The outer % 10 turns a
    // difference of 10 into 0 when the sum is already a multiple of ten.
    const char check = char('0' + (10 - sum % 10) % 10);
    std::string expected = "1";
    for (char c : zip + check)
        expected += code.at(c);
    expected += "1";

    for (int dpi : {203, 300}) {
        LinearParameters block;
        block.symbology = TRBarcodeTypePostnet9;
        block.data = zip;
        const UnitRect rect{snappedEdge(0, dpi), snappedEdge(0, dpi), snappedEdge(0, dpi) + 6075, 318};
        const Encoded e = encodeLinear(block);
        ASSERT_EQ(e.error, 0);
        const Drawing d = layoutLinear(e.symbol, block, {}, rect, dpi);
        ASSERT_EQ(d.bars.size(), 52u);
        std::string seen;
        const int tall = d.bars.front().height;
        for (const auto& b : d.bars) {
            seen += b.height == tall ? '1' : '0';
            // y grows downwards, so y + height is a bar's foot, and short bars start lower instead
            // of ending higher.
            EXPECT_EQ(b.y + b.height, d.bars.front().y + tall) << "bars stand on one line";
            EXPECT_EQ(b.width, d.bars.front().width);
        }
        EXPECT_EQ(seen, expected) << dpi;
        EXPECT_LE(d.bars.back().x + d.bars.back().width, dotAtOrBefore(rect.right, dpi));
    }
}

TEST(Geometry, MatrixModulesAreSquareWholeDotsAndPdf417RowsThreeHigh)
{
    for (int dpi : {203, 300}) {
        const UnitRect rect{0, 0, 2540, 2540};
        MatrixParameters dm{TRBarcode2DTypeDataMatrix, 0, "TAVREL"};
        Encoded e = encodeMatrix(dm);
        ASSERT_EQ(e.error, 0);
        const MatrixFit f = fitMatrix(e.symbol, 1, dpi, dpi);
        EXPECT_EQ(f.lengthDots, (e.symbol.width + 2) * f.moduleDots);
        EXPECT_LE(f.lengthDots, dpi);
        // One dot more per module would lengthen the symbol by width + 2 dots; that has to overrun
        // the inch, or a larger module was missed.
        EXPECT_GT(f.lengthDots + (e.symbol.width + 2), dpi) << "the widest module that fits";
        const Drawing d = layoutMatrix(e.symbol, TRBarcode2DTypeDataMatrix, rect, dpi);
        for (const auto& b : d.bars) {
            EXPECT_EQ(b.height, f.moduleDots);
            // Dark modules side by side may be joined in one bar, so a width can be several
            // modules while the height is one.
            EXPECT_EQ(b.width % f.moduleDots, 0);
        }

        MatrixParameters pdf{TRBarcode2DTypePDF417, 0, "TAVREL"};
        e = encodeMatrix(pdf);
        ASSERT_EQ(e.error, 0);
        const Drawing p = layoutMatrix(e.symbol, TRBarcode2DTypePDF417, {0, 0, 5080, 2540}, dpi);
        std::set<int> heights;
        for (const auto& b : p.bars)
            heights.insert(b.height);
        ASSERT_EQ(heights.size(), 1u);
        // PDF417 is fitted with a quiet zone of 2 modules instead of 1, into the same two inches
        // by one that layoutMatrix was given, so both should arrive at the same module.
        const MatrixFit pf = fitMatrix(e.symbol, 2, dotAtOrBefore(5080, dpi), dotAtOrBefore(2540, dpi));
        EXPECT_EQ(*heights.begin(), 3 * pf.moduleDots);
    }
}

TEST(Geometry, MaxiCodeFromHexagonsAndBullseye)
{
    MatrixParameters block{TRBarcode2DTypeMaxiCode, 4, "TAVREL PRINTER"};
    const Encoded e = encodeMatrix(block);
    ASSERT_EQ(e.error, 0);
    EXPECT_EQ(e.symbol.width, 30);
    EXPECT_GT(e.symbol.hexagons.size(), 100u);
    EXPECT_EQ(e.symbol.rings.size(), 3u);
    const Drawing d = layoutMatrix(e.symbol, TRBarcode2DTypeMaxiCode, {0, 0, 2540, 2540}, 300);
    ASSERT_EQ(d.hexagons.size(), e.symbol.hexagons.size());
    EXPECT_TRUE(d.bars.empty());
    // 30 columns and a module of quiet zone either side in an inch: 9 dots a module.
    const MatrixFit f = fitMatrix(e.symbol, 1, 300, 300);
    EXPECT_EQ(f.moduleDots, 9);
    EXPECT_DOUBLE_EQ(d.hexagons[0].diameter, e.symbol.hexagons[0].diameter * 9);
}

// --- decoding ---

struct Gray {
    int width, height;
    std::vector<std::uint8_t> pixels;
    Gray(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, 255) {}
    // Clipped to the image, so a bar that sticks out loses that part instead of writing outside
    // the pixels.
    void fill(const DotRect& r)
    {
        for (int y = std::max(0, r.y); y < std::min(height, r.y + r.height); ++y)
            for (int x = std::max(0, r.x); x < std::min(width, r.x + r.width); ++x)
                pixels[std::size_t(y) * width + x] = 0;
    }
};

// Paints the bars alone, black on white, with one pixel per printer dot. Hexagons, rings and the
// text line are not drawn, so a MaxiCode can't be read back this way.
std::string decode(const Drawing& d, int w, int h, ZXing::BarcodeFormat format)
{
    Gray g(w, h);
    for (const auto& r : d.bars)
        g.fill(r);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    const auto result = ZXing::ReadBarcode({g.pixels.data(), w, h, ZXing::ImageFormat::Lum}, hints);
    return result.isValid() ? result.text() : "<none>";
}

struct DecodeCase {
    int type;
    std::string data;
    ZXing::BarcodeFormat format;
    std::string decoded;
};

TEST(Decoding, LinearSymbolsReadBackAtPrinterResolutions)
{
    using F = ZXing::BarcodeFormat;
    // addCheckDigit is off, yet the EAN and UPC rows come back one digit longer: their check digit
    // is part of the symbol. For 400638133393 the weighted sum is 20 + 3 × 23 = 89, so the digit
    // is 1. Code 39 and Codabar come back without start and stop characters.
    const std::vector<DecodeCase> cases{
        {TRBarcodeTypeEAN13, "400638133393", F::EAN13, "4006381333931"},
        {TRBarcodeTypeUPCA, "03600029145", F::UPCA, "036000291452"},
        {TRBarcodeTypeUPCE, "0123456", F::UPCE, "01234565"},
        {TRBarcodeTypeCode39, "TAVREL-39", F::Code39, "TAVREL-39"},
        {TRBarcodeTypeCode128, "Label 128 abc", F::Code128, "Label 128 abc"},
        {TRBarcodeTypeInterleaved2of5, "12345678", F::ITF, "12345678"},
        {TRBarcodeTypeCodabar, "40156-2+7", F::Codabar, "40156-2+7"},
    };
    for (int dpi : {203, 300}) {
        for (const auto& c : cases) {
            for (int ratio : {20, 30}) {
                LinearParameters block;
                block.symbology = c.type;
                block.addCheckDigit = false;
                block.ratio = ratio;
                block.data = c.data;
                // The image covers two inches by half an inch, and the box ends 100 units, or 1
                // mm, inside its right and bottom edges, so the bars stay within the pixels and
                // white remains beyond them.
                const int w = 2 * dpi, h = dpi / 2;
                const UnitRect rect{snappedEdge(2, dpi), snappedEdge(2, dpi), 2 * 2540 - 100, 2540 / 2 - 100};
                const Drawing d = generator().render(rect, {}, block, true, dpi, dpi);
                ASSERT_EQ(d.error, 0) << c.data;
                EXPECT_EQ(decode(d, w, h, c.format), c.decoded) << c.type << " at " << dpi << " ratio " << ratio;
            }
        }
    }
}

TEST(Decoding, MatrixSymbolsReadBack)
{
    using F = ZXing::BarcodeFormat;
    for (int dpi : {203, 300}) {
        for (auto [type, format, data] : std::vector<std::tuple<int, F, std::string>>{
                 {TRBarcode2DTypeDataMatrix, F::DataMatrix, "Tavrel DataMatrix 0123456789"},
                 {TRBarcode2DTypePDF417, F::PDF417, "Tavrel PDF417 label"}}) {
            const UnitRect rect{snappedEdge(2, dpi), snappedEdge(2, dpi), 2540 * 2 - 100, 2540 - 100};
            const Drawing d = generator().render2D(rect, {type, 0, data}, true, dpi, dpi);
            ASSERT_EQ(d.error, 0);
            EXPECT_EQ(decode(d, 2 * dpi, dpi, format), data) << type << " at " << dpi;
        }
    }
}

} // namespace
