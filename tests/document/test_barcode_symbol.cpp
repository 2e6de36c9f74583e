// A barcode item's symbol: validation messages, placement in the box, printing and the placeholder.
#include "BarcodeGeometry.h"
#include "ServiceScope.h"
#include "TRBarcodeSymbol.h"

// This must be defined before the ZXing header is read: it makes text() return UTF-8 in a
// std::string, which decode() passes on as it is.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

using namespace barcode;

namespace {

// Settings for a symbol with valid defaults, which each test then changes where it needs to. The
// default box, 288 by 72 points at (10, 10), leaves 10 points free on every side of the 308 by 92
// point page that print() makes by default.
TRBarcodeSettings settingsFor(bool is2D, int type, const QString& data, fnd::Rect bounds = fnd::makeRect(10, 10, 288, 72))
{
    TRBarcodeSettings s;
    s.is2D = is2D;
    s.barcodeType = type;
    s.data = data;
    s.font = QFont("DejaVu Sans Mono");
    s.font.setPointSizeF(36);
    s.textBounds = bounds;
    s.addCheckDigit = false;
    // 6075 units at 2540 to the inch come to about 172.2 points.
    s.requiredWidth = 6075 * 72 / 2540.0f;
    return s;
}

// A position in units that lies on a whole dot (as the snapping truncates it).
bool onDot(std::int32_t units, int dpi)
{
    // Turns the position into a dot number and back, with the same truncation. At 300 dpi dot 3
    // lies at 25.4 units, so an edge snapped to it must read 25.
    return static_cast<std::int32_t>(dotAtOrAfter(units, dpi) * 2540.0 / dpi) == units;
}

// One input of validateBarcode with the code and text it must give. Error 0 goes with an empty
// message; in the table 1 stands for a wrong length, 2 for an unknown type, 4 for characters that
// don't fit and 5 for a wrong embedded digit.
struct MessageCase {
    bool is2D;
    int type;
    QString data;
    int error;
    const char* message;
};

// Texts shared by symbologies that have no wording of their own for the error, such as Code 128
// and Data Matrix.
const char* const kLength = "Error: Incorrect data length for this type of barcode.";
const char* const kCharacters = "Error: This type of barcode cannot represent some of the characters you typed.";

TEST(BarcodeValidation, ErrorCodesAndMessagesOfEverySymbology)
{
    // Several rows sit on a limit. Interleaved 2 of 5 codes digits in pairs, so "1234" passes and
    // "12345" has the wrong length. The EAN-13 number ending in 2 has 13 digits but its check
    // digit would be 1, hence error 5 and not 1. "12345A" has a valid length for UPC-E, so the
    // letter is what gets reported.
    const std::vector<MessageCase> cases{
        {false, TRBarcodeTypeCode39, "", 1, kLength},
        {false, TRBarcodeTypeCode39, "CODE 39", 0, ""},
        {false, TRBarcodeTypeCode39, "Code 39", 4, "Error: Code 39 barcodes can only contain numbers and uppercase letters."},
        {false, TRBarcodeTypeCode39, QString(83, 'A'), 1, kLength},
        {false, TRBarcodeTypeInterleaved2of5, "1234", 0, ""},
        {false, TRBarcodeTypeInterleaved2of5, "12345", 1, kLength},
        {false, TRBarcodeTypeInterleaved2of5, "12E4", 4, kCharacters},
        {false, TRBarcodeTypeCode128, "Any text, 128", 0, ""},
        {false, TRBarcodeTypeCode128, QString(100, 'x'), 1, kLength},
        {false, TRBarcodeTypeCode128, QString::fromUtf8("price \u20ac 5"), 4, kCharacters},
        {false, TRBarcodeTypeUPCA, "0360002914", 1, "Error: UPC-A barcodes must be 11 or 12 digits long."},
        {false, TRBarcodeTypeUPCA, "036000291452", 0, ""},
        {false, TRBarcodeTypeUPCA, "03600029145X", 4, "Error: UPC barcodes can only contain numbers."},
        {false, TRBarcodeTypeUPCE, "12345", 1, "Error: UPC-E barcodes must be 6 or 7 digits long."},
        {false, TRBarcodeTypeUPCE, "12345A", 4, "Error: UPC barcodes can only contain numbers."},
        {false, TRBarcodeTypeUPCE, "5123456", 5, "Error: Invalid embedded code."},
        {false, TRBarcodeTypeEAN13, "12345", 1, "Error: EAN-13 barcodes must be 12 or 13 digits long."},
        {false, TRBarcodeTypeEAN13, "40063813339A", 4, "Error: EAN-13 barcodes can only contain numbers."},
        {false, TRBarcodeTypeEAN13, "4006381333932", 5, "Error: Invalid embedded code."},
        {false, TRBarcodeTypeCodabar, "12-34", 0, ""},
        {false, TRBarcodeTypeCodabar, "12*34", 4, "Error: Codabar barcodes can only contain numbers and $ : / . + -."},
        {false, TRBarcodeTypePostnet, "123456789", 0, ""},
        {false, TRBarcodeTypePostnet, "1234", 1, kLength},
        {false, 7, "123", 2, "Error: Invalid barcode type."},
        {true, TRBarcode2DTypeDataMatrix, "", 1, kLength},
        {true, TRBarcode2DTypeDataMatrix, QString::fromUtf8("\u4e2d"), 4, kCharacters},
        {true, TRBarcode2DTypeDataMatrix, QString(4095, '7'), 1, kLength},
        {true, TRBarcode2DTypePDF417, "line 1\nline 2", 0, ""},
        {true, TRBarcode2DTypeMaxiCode, QString(150, 'M'), 1, kLength},
        {true, 9, "x", 2, "Error: Invalid barcode type."},
    };
    for (const auto& c : cases) {
        // The text is preset so that a valid symbol passes only if validateBarcode really empties
        // the message.
        QString message = "unset";
        const int error = validateBarcode(settingsFor(c.is2D, c.type, c.data), &message);
        EXPECT_EQ(error, c.error) << c.type << " " << c.data.left(20).toStdString();
        EXPECT_EQ(message.toStdString(), c.message) << c.type << " " << c.data.left(20).toStdString();
    }
    // A wide-to-narrow ratio outside the symbology's range.
    auto s = settingsFor(false, TRBarcodeTypeCode39, "RATIO");
    // The data itself is valid Code 39, so error 3 can come only from the ratio.
    s.barWidthRatio = 3.5f;
    QString message;
    EXPECT_EQ(validateBarcode(s, &message), 3);
    EXPECT_EQ(message, "Error: Incorrect barcode parameters.");
}

TEST(BarcodeBlocks, FilledFromTheItem)
{
    // Postnet is one type for the user but three in the block, chosen by the number of digits: 9,
    // 11 or 5.
    auto s = settingsFor(false, TRBarcodeTypePostnet, "123456789");
    s.addCheckDigit = false;
    s.textLocation = 1;
    LinearParameters b = linearBlock(s);
    EXPECT_EQ(b.symbology, TRBarcodeTypePostnet9);
    // The item asks for no check digit, yet a Postnet block has it switched on.
    EXPECT_TRUE(b.addCheckDigit);
    // Text location 1 means no text line.
    EXPECT_FALSE(b.showText);
    s.data = "12345678901";
    EXPECT_EQ(linearBlock(s).symbology, TRBarcodeTypePostnet11);
    s.data = "12345";
    EXPECT_EQ(linearBlock(s).symbology, TRBarcodeTypePostnet);

    s = settingsFor(false, TRBarcodeTypeUPCA, "01234567890");
    s.barWidthRatio = 2.5f;
    b = linearBlock(s);
    // The block holds the ratio as a whole number of tenths, so 2.5 becomes 25.
    EXPECT_EQ(b.ratio, 25);
    EXPECT_TRUE(b.quietZone);
    // The quiet zone depends on the symbology: UPC-A asks for it, Code 39 doesn't.
    EXPECT_FALSE(linearBlock(settingsFor(false, TRBarcodeTypeCode39, "A")).quietZone);

    // Matrix data reaches the encoder as Latin-1 bytes with each line feed turned into a carriage
    // return. The accented letter stays the single byte E9, where UTF-8 would need two.
    const MatrixParameters m = matrixBlock(settingsFor(true, TRBarcode2DTypeMaxiCode, QString::fromLatin1("a\nb\xe9")));
    EXPECT_EQ(m.mode, 4);
    EXPECT_EQ(m.data, "a\rb\xe9");
}

// --- printing ---

struct Printed {
    // Format_Grayscale8, one byte per dot, so the helpers below can read scan lines directly as
    // gray values.
    QImage image;
    int dpi;
};

// Draws the symbol on a white page with one pixel per printer dot. The page size is given in
// points and truncated to whole dots: 308 points at 203 dpi make 868 pixels.
Printed print(const TRBarcodeSettings& settings, int dpi, float widthPt = 308, float heightPt = 92, bool printing = true)
{
    QImage image(int(widthPt * dpi / 72), int(heightPt * dpi / 72), QImage::Format_Grayscale8);
    // A new QImage has undefined contents, and blank() and the decoder depend on a white ground.
    image.fill(Qt::white);
    QPainter painter(&image);
    // From here on the painter works in points, the unit of the settings' box, while the dpi
    // passed to drawBarcode tells it where the dots lie.
    painter.scale(dpi / 72.0, dpi / 72.0);
    drawBarcode(painter, settings, printing, dpi);
    // Painting has to be finished before the image is copied into the result.
    painter.end();
    return {image, dpi};
}

std::string decode(const QImage& image)
{
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    // Leaves out Codabar's start and stop letters, so that the result can be compared with the
    // digits typed.
    hints.setReturnCodabarStartEnd(false);
    // The row stride is passed on because Qt pads each scan line to a multiple of four bytes,
    // which can be more than the width.
    const auto r = ZXing::ReadBarcode(
        {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine())}, hints);
    return r.isValid() ? r.text() : "<none>";
}

// Widths in dots of the bars and spaces between the first and last bar of one row.
std::set<int> runWidths(const QImage& image, int y)
{
    std::set<int> widths;
    const uchar* row = image.constScanLine(y);
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (row[x] < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    int run = 0;
    // Goes one dot past the last bar to close its run; x > last is tested first, so the dot after
    // it is not read. With dark dots at 5, 6 and 9 the runs are 2, 2 and 1, and the set holds 1
    // and 2.
    for (int x = first; x <= last + 1; ++x) {
        if (x > first && (x > last || (row[x] < 128) != (row[x - 1] < 128))) {
            widths.insert(run);
            run = 0;
        }
        ++run;
    }
    return widths;
}

// The topmost row with a dark dot, or -1 if the image has none.
int firstDarkRow(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.constScanLine(y)[x] < 128)
                return y;
    return -1;
}

// Stricter than the 128 limit used for bars: one dot that isn't pure white, however light, makes
// the page count as not blank.
bool blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.constScanLine(y)[x] != 255)
                return false;
    return true;
}

TEST(BarcodePrinting, SymbolsDecodeToTheDataWithWholeDotBarsInTheRatio)
{
    struct Case {
        bool is2D;
        int type;
        QString data;
        std::string decoded;
    };
    // UPC-A, EAN-13 and UPC-E are typed without their check digit and read back with it:
    // 03600029145 becomes 036000291452.
    const std::vector<Case> cases{
        {false, TRBarcodeTypeCode39, "TAVREL 39", "TAVREL 39"},
        {false, TRBarcodeTypeInterleaved2of5, "0123456789", "0123456789"},
        {false, TRBarcodeTypeCode128, "Label-128 Xy", "Label-128 Xy"},
        {false, TRBarcodeTypeUPCA, "03600029145", "036000291452"},
        {false, TRBarcodeTypeEAN13, "400638133393", "4006381333931"},
        {false, TRBarcodeTypeCodabar, "31117013206375", "31117013206375"},
        {false, TRBarcodeTypeUPCE, "0425261", "04252614"},
        {true, TRBarcode2DTypePDF417, "PDF417 on a label", "PDF417 on a label"},
        {true, TRBarcode2DTypeDataMatrix, "DataMatrix 0123", "DataMatrix 0123"},
    };
    for (int dpi : {203, 300}) {
        for (const auto& c : cases) {
            for (float ratio : {2.0f, 2.5f, 3.0f}) {
                // The ratio matters only to symbologies with two bar widths; the others run once,
                // at 2.0.
                if ((c.is2D || !isTwoWidthType(c.type)) && ratio != 2.0f)
                    continue;
                auto settings = settingsFor(c.is2D, c.type, c.data);
                settings.barWidthRatio = ratio;
                const Printed p = print(settings, dpi);
                EXPECT_EQ(decode(p.image), c.decoded) << c.type << " at " << dpi << " ratio " << ratio;
                if (c.is2D)
                    continue;
                // Two rows below the topmost dark one, to stay clear of the bars' upper edge.
                const std::set<int> widths = runWidths(p.image, firstDarkRow(p.image) + 2);
                ASSERT_FALSE(widths.empty());
                // The set is sorted, so its first entry is the narrowest bar or space.
                const int narrow = *widths.begin();
                for (int w : widths) {
                    // Multiplied out to compare whole numbers. At ratio 2.5 a narrow bar of 2 dots
                    // needs a wide one of 5, as 5 * 10 = 2 * 25; a narrow bar of 3 would need 7.5
                    // dots, so no wide bar could pass.
                    if (isTwoWidthType(c.type))
                        EXPECT_TRUE(w == narrow || w * 10 == narrow * int(ratio * 10))
                            << c.type << " at " << dpi << ": " << w << " for narrow " << narrow;
                    else
                        EXPECT_EQ(w % narrow, 0) << c.type << " at " << dpi;
                }
            }
        }
    }
}

TEST(BarcodePrinting, InvalidDataAndZip5PrintNothingButShowAPlaceholder)
{
    // Four reasons for having no symbol: characters outside Code 39, no data, a Postnet number of
    // five digits, and a symbol too wide for a box of 30 points.
    for (const auto& settings : {settingsFor(false, TRBarcodeTypeCode39, "lower case"),
                                 settingsFor(false, TRBarcodeTypeCode39, ""),
                                 settingsFor(false, TRBarcodeTypePostnet, "12345"),
                                 settingsFor(false, TRBarcodeTypeCode39, "A VERY LONG CODE 39 SYMBOL IN A SMALL BOX",
                                             fnd::makeRect(10, 10, 30, 72))}) {
        // The same settings are drawn twice: in print the label must stay untouched, on screen
        // something has to show.
        EXPECT_TRUE(blank(print(settings, 203).image)) << settings.data.toStdString();
        EXPECT_FALSE(blank(print(settings, 203, 308, 92, false).image)) << settings.data.toStdString();
    }
    // The shape tells the reasons apart: notched when good data doesn't fit the box, a plain
    // rectangle for a five-digit Postnet number or an encoding error.
    EXPECT_EQ(placeBarcode(settingsFor(false, TRBarcodeTypeCode39, "TOO LONG FOR THE BOX", fnd::makeRect(0, 0, 30, 72)), 300).kind,
              TRBarcodePlacement::PlaceholderNotched);
    EXPECT_EQ(placeBarcode(settingsFor(false, TRBarcodeTypePostnet, "12345"), 300).kind, TRBarcodePlacement::PlaceholderRectangle);
    auto invalid = settingsFor(false, TRBarcodeTypeCode39, "bad");
    // settingsFor doesn't fill in the error code, so it is set by hand.
    invalid.encodingError = 4;
    EXPECT_EQ(placeBarcode(invalid, 300).kind, TRBarcodePlacement::PlaceholderRectangle);
}

// --- placement ---

TEST(BarcodePlacement, AlignmentMovesTheSymbolOnWholeDots)
{
    for (int dpi : {203, 300}) {
        auto settings = settingsFor(false, TRBarcodeTypeCode39, "ABC");
        // The codes don't run from left to right: 0 is left, 2 is centre and 1 is right.
        settings.alignment = 0;
        const auto left = placeBarcode(settings, dpi);
        settings.alignment = 2;
        const auto centre = placeBarcode(settings, dpi);
        settings.alignment = 1;
        const auto right = placeBarcode(settings, dpi);
        ASSERT_EQ(left.kind, TRBarcodePlacement::Symbol);
        EXPECT_EQ(left.rect.left, snappedEdge(10, dpi));
        EXPECT_LT(left.rect.left, centre.rect.left);
        EXPECT_LT(centre.rect.left, right.rect.left);
        // The right edge may pass the inset box by up to 10 units, which leaves room for snapping
        // to a dot.
        EXPECT_LE(right.rect.right, insetUnitRect(10, 10, 288, 72).right + 10);
        for (auto r : {centre.rect.left, right.rect.left})
            EXPECT_TRUE(onDot(r, dpi)) << r;
    }
}

TEST(BarcodePlacement, TallBoxIsCutToBarsAndTextBottomBeforeMiddle)
{
    auto settings = settingsFor(false, TRBarcodeTypeCode39, "ABC", fnd::makeRect(0, 0, 288, 144));
    settings.font.setPointSizeF(36);
    settings.formatting = TRBarcodeFormatTop;
    const auto top = placeBarcode(settings, 300);
    // The height a symbol takes when the box has more: its text line plus 36 points, less 10 units
    // in the check below.
    const double need = top.font.height + 36;
    EXPECT_EQ(top.rect.bottom - top.rect.top, std::int32_t(need * kUnitsPerPoint - 10));
    // With both flags set bottom wins, so the symbol moves down by all the free height; with
    // middle alone it moves by half of it.
    settings.formatting = TRBarcodeFormatBottom | TRBarcodeFormatMiddle;
    const auto bottom = placeBarcode(settings, 300);
    EXPECT_EQ(bottom.rect.top - top.rect.top, std::int32_t(144 * kUnitsPerPoint - (top.rect.bottom - top.rect.top)));
    settings.formatting = TRBarcodeFormatMiddle;
    const auto middle = placeBarcode(settings, 300);
    EXPECT_EQ(middle.rect.top - top.rect.top,
              std::int32_t((144 * kUnitsPerPoint - (top.rect.bottom - top.rect.top)) / 2));
    // A box lower than bars and text keeps its whole height.
    settings.textBounds = fnd::makeRect(0, 0, 288, 30);
    const auto low = placeBarcode(settings, 300);
    // The top edge is added before the truncation and taken off after it, as rounding the height
    // by itself could differ by one unit.
    EXPECT_EQ(low.rect.bottom - low.rect.top, std::int32_t(snappedEdge(0, 300) + 30 * kUnitsPerPoint - 10) - snappedEdge(0, 300));
}

TEST(BarcodePlacement, MatrixSymbolWithBottomFormattingSitsOnTheBottomEdge)
{
    // The box is twice as high as wide, so a square symbol leaves free height and its position can
    // be seen.
    auto settings = settingsFor(true, TRBarcode2DTypeDataMatrix, "DM", fnd::makeRect(0, 0, 144, 288));
    settings.formatting = TRBarcodeFormatBottom;
    const auto p = placeBarcode(settings, 203);
    ASSERT_EQ(p.kind, TRBarcodePlacement::Symbol);
    const std::int32_t boxBottom = std::int32_t(snappedEdge(0, 203) + 288 * kUnitsPerPoint - 10);
    EXPECT_LE(p.rect.bottom, boxBottom);
    // The top is snapped to a dot, so the bottom may end short of the box, but by less than one
    // dot: 2540 / 203 gives 12 units.
    EXPECT_GT(p.rect.bottom + 2540 / 203, boxBottom);
    EXPECT_TRUE(onDot(p.rect.top, 203));
}

} // namespace

// --- fonts ---

#include "TRBarcodeFonts.h"

#include <QTemporaryDir>

namespace {

TEST(BarcodeFonts, ShippedFontsActivateAndBrokenOnesAreCounted)
{
    const TRBarcodeFontActivation shipped = activateBarcodeFonts(barcodeFontFolder());
    EXPECT_TRUE(shipped.complete()) << barcodeFontFolder().toStdString();
    EXPECT_TRUE(shipped.fontNames.contains("DejaVu Sans Mono"));

    QTemporaryDir dir;
    // An empty folder has no broken font, but it doesn't count as complete either.
    EXPECT_FALSE(activateBarcodeFonts(dir.path()).complete());
    QFile bogus(dir.filePath("Broken.ttf"));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a font");
    // Closing writes out the buffered bytes, so the activation finds the finished file on disk.
    bogus.close();
    const TRBarcodeFontActivation broken = activateBarcodeFonts(dir.path());
    EXPECT_EQ(broken.filesFound, 1);
    EXPECT_EQ(broken.filesFailed, 1);
    EXPECT_FALSE(broken.complete());
}

TEST(BarcodeFonts, BarcodeFontFamilies)
{
    // The names that pass have four characters, start with UN and end in W, in capitals. The
    // others are too short, too long, in lower case or start differently.
    for (auto [family, yes] : std::vector<std::pair<QString, bool>>{
             {"UNAW", true}, {"UN3W", true}, {"UNW", false}, {"UNAWX", false}, {"unaw", false}, {"XNAW", false},
             {"Monaco", false}, {"", false}})
        EXPECT_EQ(isBarcodeFontFamily(family), yes) << family.toStdString();
}

} // namespace

namespace {

TEST(BarcodeResolution, ScreenDrawsAtTheSelectedPrintersResolutionOr300)
{
    EXPECT_EQ(screenBarcodeResolution(), 300);
    // 0 and -1 are answers without a usable resolution and fall back to 300, just as having no
    // provider does.
    for (auto [answer, dpi] : std::vector<std::pair<int, int>>{{203, 203}, {300, 300}, {0, 300}, {-1, 300}}) {
        // The lambda copies answer under a name of its own, since C++17 doesn't let a lambda
        // capture a structured binding directly.
        trv::test::ServiceScope provider(&setSelectedPrinterResolutionProvider,
                                         std::function<int()>([answer = answer] { return answer; }));
        EXPECT_EQ(screenBarcodeResolution(), dpi) << answer;
    }
}

} // namespace

// A symbol too narrow for any font of its face is drawn without its line, and
// no font of no size is asked for: Qt would warn on every draw.
TEST(BarcodePlacement, NoFontFitsNoLineIsDrawn)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda can't capture
    // a local list. It is cleared first, as it outlives a single run of the test.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings << m;
    });
    // DejaVu Sans is wide enough that no whole point size fits under one character.
    auto narrow = settingsFor(false, TRBarcodeTypeCode39, "1", fnd::makeRect(0, 0, 20, 72));
    narrow.font = QFont("DejaVu Sans");
    narrow.font.setPointSizeF(36);
    const auto placed = placeBarcode(narrow, 300);
    EXPECT_EQ(placed.kind, TRBarcodePlacement::Symbol);
    EXPECT_FALSE(placed.showText);
    auto withoutLine = narrow;
    withoutLine.textLocation = 1;  // no line
    const Printed printed = print(narrow, 300, 40, 92);
    EXPECT_FALSE(blank(printed.image));
    // Compared dot by dot with the same symbol drawn with its line switched off, so even a stray
    // mark of text would fail.
    EXPECT_EQ(printed.image, print(withoutLine, 300, 40, 92).image);

    // Wider, a font fits again and the line comes back.
    auto wide = narrow;
    wide.textBounds = fnd::makeRect(0, 0, 80, 72);
    EXPECT_TRUE(placeBarcode(wide, 300).showText);
    // The opposite check: with room for the text, switching the line off must change the picture.
    EXPECT_NE(print(wide, 300, 100, 92).image, print([&] { auto w = wide; w.textLocation = 1; return w; }(), 300, 100, 92).image);

    // Far too long for its box: the placeholder, on screen and in print, asks for no font either.
    const auto tooLong = settingsFor(false, TRBarcodeTypeCode39, "A VERY LONG CODE 39 SYMBOL", fnd::makeRect(0, 0, 30, 72));
    print(tooLong, 300, 40, 92, false);
    print(tooLong, 300, 40, 92, true);
    // The checks since the handler was installed are all EXPECTs, which don't leave the test
    // early, so this line is reached even when one fails. An ASSERT there could leave the handler
    // in place for later tests.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}
