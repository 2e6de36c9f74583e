// Barcode and address items: defaults, validation on every change, natural size,
// the POSTNET band of addresses and what they print.
#include "DocumentTestSupport.h"

#include "BarcodeGenerator.h"
#include "TRAddressItem.h"
#include "TRBarcodeItem.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "NotificationCenter.h"

// Has to stand before the ZXing header: it makes text() of a result a std::string in UTF-8, which
// decode() below returns as it is.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>

namespace {

// Drawing units here are 2540 to the inch, so 6075 * 72 / 2540 gives points. The same factor turns
// placement rectangles into points further down.
const float kPostnetWidth = 6075 * 72 / 2540.0f;  // 172.2 points

// A view that renders for a printer at dpi, or the screen at 100 %.
class RenderView : public TestView {
public:
    // The base view gets the same scale that render() gives the painter, 203 / 72 = 2.82 for a 203
    // dpi printer, so the item's idea of the scale and the real pixels agree.
    RenderView(QPainter* painter, bool printing, int dpi) : TestView(printing ? dpi / 72.0f : 1.0f, painter), _printing(printing), _dpi(dpi) {}
    bool isBeingPrinted() const override { return _printing; }
    // On screen the answer is 72 whatever dpi was passed in; only a printing view reports the
    // device's own resolution.
    int DPIResolution() const override { return _printing ? _dpi : 72; }

private:
    bool _printing;
    int _dpi;
};

// Draws the item alone on a label given in points and returns the pixels. The default label of 300
// by 120 points becomes 845 by 338 pixels at 203 dpi, the fractions being cut off. One grey byte
// per pixel lets blank(), decode() and the POSTNET test read the scan lines directly.
QImage render(TRLabelItem& item, bool printing, int dpi, fnd::Size label = {300, 120})
{
    QImage image(int(label.width * dpi / 72), int(label.height * dpi / 72), QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels, so without the fill blank() and the bar scans would
    // read garbage.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Items draw in points; this scale maps them to device pixels.
    painter.scale(dpi / 72.0, dpi / 72.0);
    RenderView view(&painter, printing, dpi);
    item.drawInView(view, false);
    // The painter has to let go of the image before the image is returned.
    painter.end();
    return image;
}

// Strict on purpose: a single pixel that is not pure white, even a faint antialiased one, counts
// as ink. Rows above fromRow are ignored, so a band can be tested under text that did print. A
// fromRow at or past the height gives true.
bool blank(const QImage& image, int fromRow = 0)
{
    for (int y = fromRow; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.constScanLine(y)[x] != 255)
                return false;
    return true;
}

// The application (with the barcode fonts it activates) lives in main, not in a static.
class BarcodeItemTest : public DocumentTest {
protected:
    // The handler is set on the class, not on one item, so it goes in before the test body makes
    // its items. Any font alert during a test then fails that test and names the alert's title.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The shipped fonts load: no alert.
        TRBarcodeItem::setFontAlert([](const QString& title, const QString&) { ADD_FAILURE() << title.toStdString(); });
    }
    fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }
    // Puts the item into the document, which the undo tests need, then clears the undo stack.
    // Without that the insertion would still be on it, and undo() in a test could take back more
    // than the change under test.
    template <class T>
    std::shared_ptr<T> inserted(fnd::Rect bounds)
    {
        auto item = std::make_shared<T>(bounds);
        doc.insertLabelItem(item, 0);
        doc.undoManager().removeAllActions();
        return item;
    }
    TRDocument doc{{4, 2}, {0, 0}, 0};
};

TEST_F(BarcodeItemTest, NewItemTakesTheBarcodeDefaults)
{
    // No bounds, no document and no setter calls: everything checked below comes from the
    // constructor and the user defaults.
    TRBarcodeItem item;
    EXPECT_FALSE(item.is2D());
    EXPECT_EQ(item.barcodeType(), TRBarcodeTypeCode39);
    EXPECT_EQ(item.contents().string(), "012345");
    ASSERT_TRUE(item.font());
    EXPECT_EQ(item.font()->family(), "Monaco");
    EXPECT_EQ(item.font()->pointSizeF(), 36);
    EXPECT_EQ(item.alignment(), 2);
    EXPECT_EQ(item.formatting(), TRTextFormattingMiddle | TRTextFormattingShrinksToFit);
    EXPECT_TRUE(item.addCheckDigit());
    EXPECT_EQ(item.barWidthRatio(), 2.0f);
    EXPECT_EQ(item.barWidthMinimum(), 0.02f);
    EXPECT_EQ(item.textLocation(), TRBarcodeTextShown);
    EXPECT_EQ(item.encodingError(), 0);
    EXPECT_EQ(item.encodingErrorMessage(), "");
    EXPECT_FALSE(item.isEditable());
    EXPECT_TRUE(item.needsButton(0));
    EXPECT_FALSE(item.needsButton(1));
    EXPECT_TRUE(item.needsButton(2));
    EXPECT_FALSE(item.needsButton(3));
}

// The stored type and dimension as the next run starts with them: the class
// starts once per process, so each run is a process of its own.
TEST(BarcodeStartUpDeathTest, StoredTypeAndDimensionStayOneValidChoice)
{
    // In this style the child process runs the test binary anew and goes through this test up to
    // its own EXPECT_EXIT. The class therefore starts from the stored settings; a plain fork would
    // inherit whatever the parent had already set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        int type;
        bool is2D;
        // EXPECT_EXIT looks for this as a pattern in what the child writes to stderr.
        const char* next; // what a new item of the next run is
    };
    // The first three rows are valid pairs and must come back unchanged. The last two name no
    // symbology, and both must end as type 8, linear, so a stored 2D flag is dropped along with a
    // bad type.
    const Row rows[] = {
        {TRBarcode2DTypePDF417, true, "type 2 2D 1 error 0"},      // the last item made was a PDF417
        {TRBarcode2DTypeMaxiCode, true, "type 5 2D 1 error 0"},
        {TRBarcodeTypeCodabar, false, "type 16 2D 0 error 0"},
        {TRBarcodeTypeCode128 + 1, true, "type 8 2D 0 error 0"},  // no such 2D symbology
        {TRBarcodeTypeCodabar + 1, false, "type 8 2D 0 error 0"}, // no such linear one
    };
    for (const Row& row : rows) {
        // One settings file per row keeps the rows apart. PDF417, type 2 with the 2D flag, gives
        // barcode-start-up-2-1.ini.
        const QString settings =
            QStringLiteral(TRV_BINARY_DIR "/test-config/barcode-start-up-%1-%2.ini").arg(row.type).arg(row.is2D);
        // Must come before the two writes, which would otherwise go to the settings in use so far.
        fnd::UserDefaults::setStandardSettingsPath(settings);
        fnd::UserDefaults::standard().setInteger("TRBarcodeItemDefaultBarcodeType", row.type);
        fnd::UserDefaults::standard().setBool("TRBarcodeItemDefaultBarcodeIs2D", row.is2D);
        fnd::UserDefaults::standard().synchronize();
        // The child makes its first item, reports it on stderr and leaves with _Exit, which runs
        // no static destructors or exit handlers. Since _Exit need not flush streams either, the
        // flush comes first.
        EXPECT_EXIT(
            {
                TRBarcodeItem::setFontAlert({});
                TRBarcodeItem item;
                std::fprintf(stderr, "type %d 2D %d error %d\n", item.barcodeType(), int(item.is2D()),
                             item.encodingError());
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), row.next)
            << row.type << " " << row.is2D;
    }
}

// The error codes met here are 1 for a wrong length, 3 for a bar ratio out of range and 4 for a
// character the symbology does not have. Each setter, the undo and a direct edit of the text must
// leave the code up to date without a separate call to validate.
TEST_F(BarcodeItemTest, EveryChangeValidatesAndUndoValidatesBack)
{
    auto item = inserted<TRBarcodeItem>(fnd::makeRect(0, 0, 200, 60));
    item->setContents(QStringLiteral("ABC123"));
    EXPECT_EQ(item->encodingError(), 0);
    EXPECT_FALSE(item->hasToolTip());

    // The letters of ABC123 are fine in Code 39 but not in EAN-13. The type change is still
    // accepted and the data kept; only the error and the tooltip show the conflict.
    item->setBarcodeType(TRBarcodeTypeEAN13, false);
    EXPECT_EQ(item->encodingError(), 4);
    EXPECT_EQ(item->toolTipText(), "Error: EAN-13 barcodes can only contain numbers.");
    EXPECT_TRUE(item->hasToolTip());
    EXPECT_EQ(item->toolTipRectInView(*std::make_unique<TestView>()), item->bounds());
    // One undo takes back the type alone, and the error must be worked out again for the old type
    // rather than left at 4.
    doc.undoManager().undo();
    EXPECT_EQ(item->barcodeType(), TRBarcodeTypeCode39);
    EXPECT_EQ(item->encodingError(), 0);

    // Interleaved 2 of 5 counts the check digit in its pairs.
    item->setBarcodeType(TRBarcodeTypeInterleaved2of5, false);
    // Four digits make two pairs. With the check digit there are five, which cannot be paired,
    // hence error 1; without it the count is even again.
    item->setContents(QStringLiteral("1234"));
    item->setAddCheckDigit(true);
    EXPECT_EQ(item->encodingError(), 1);
    item->setAddCheckDigit(false);
    EXPECT_EQ(item->encodingError(), 0);

    // A wide-to-narrow ratio the symbology cannot take.
    item->setBarWidthRatio(3.5f);
    EXPECT_EQ(item->encodingError(), 3);
    item->setBarWidthRatio(2.5f);
    EXPECT_EQ(item->encodingError(), 0);

    // A merge edits the text directly.
    item->contents().setString(QStringLiteral("12A4"));
    EXPECT_EQ(item->encodingError(), 4);
}

TEST_F(BarcodeItemTest, PostnetItemsKeepTheirOwnDefaults)
{
    TRBarcodeItem item;
    // Sets the remembered type through the item itself, so that the value read next is a linear
    // type for the Postnet change to leave alone.
    item.setBarcodeType(TRBarcodeTypeCode39, false);
    const int typeBefore = defaults().integerForKey("TRBarcodeItemDefaultBarcodeType");
    item.setBarcodeType(TRBarcodeTypePostnet, false);
    // Choosing Postnet must not make it the type of the next new barcode.
    EXPECT_EQ(defaults().integerForKey("TRBarcodeItemDefaultBarcodeType"), typeBefore);
    // For a Postnet item the key gets Postnet put in after the class name, so all its remembered
    // settings live beside the ordinary ones and never overwrite them.
    EXPECT_EQ(item.keyForItem("DefaultFont"), "TRBarcodeItemPostnetDefaultFont");
    item.setTextLocation(TRBarcodeTextNone);
    item.setBarWidthRatio(3.0f);
    item.setContents(QStringLiteral("123456789"));
    EXPECT_EQ(defaults().integerForKey("TRBarcodeItemPostnetDefaultBarcodeTextLocation"), 1);
    EXPECT_EQ(defaults().floatForKey("TRBarcodeItemPostnetDefaultBarcodeWidthRatio"), 3.0f);
    EXPECT_EQ(defaults().stringForKey("TRBarcodeItemPostnetDefaultUnencodedContent"), "123456789");
    // The ordinary keys still hold their old values, although the setters above ran on the same
    // item.
    EXPECT_EQ(defaults().integerForKey("TRBarcodeItemDefaultBarcodeTextLocation"), 4);
    EXPECT_EQ(defaults().stringForKey("TRBarcodeItemDefaultUnencodedContent"), "012345");
    EXPECT_TRUE(item.addCheckDigit());
    // Postnet always carries its check digit: the call is accepted but changes nothing.
    item.setAddCheckDigit(false);
    EXPECT_TRUE(item.addCheckDigit());
}

TEST_F(BarcodeItemTest, NaturalSizeIsTheGeneratorsOrFromTheFontSize)
{
    TRBarcodeItem item;
    // Empty data gives no Code 39 symbol, so the size comes from the 36 point font: 1.52 * 36 =
    // 54.72 wide and 36 high.
    item.setContents(QStringLiteral(""));
    EXPECT_EQ(item.requiredSize(1000), fnd::makeSize(1.52f * 36, 36)) << "no symbol to measure";
    item.setBarcodeType(TRBarcodeTypePostnet, false);
    // The Postnet size does not depend on the data: no digits, five and nine all give 172.2 by 9
    // points. The address item relies on this for a band of constant size.
    for (const char* data : {"", "12345", "123456789"}) {
        item.setContents(QString::fromLatin1(data));
        EXPECT_FLOAT_EQ(item.requiredSize(1000).width, kPostnetWidth) << data;
        EXPECT_NEAR(item.requiredSize(1000).height, 9.0f, 1e-3);
    }
    // The contents are still the nine digits from the loop, which is no EAN-13 number, yet the
    // nominal width of 37.29 mm or 105.7 points is returned.
    item.setBarcodeType(TRBarcodeTypeEAN13, false);
    EXPECT_NEAR(item.requiredSize(1000).width, 3729 * 72 / 2540.0, 1e-3);
    item.setBarcodeType(TRBarcode2DTypeDataMatrix, true);
    item.setContents(QStringLiteral("DM"));
    const fnd::Size dm = item.requiredSize(1000);
    EXPECT_GT(dm.width, 0);
    EXPECT_FLOAT_EQ(dm.width, dm.height);  // square
    // Takes the size just measured into the bounds, so it must equal requiredSize() exactly.
    item.makeNaturalSize();
    EXPECT_EQ(item.bounds().size, dm);
}

std::string decode(const QImage& image)
{
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    // The view borrows the image's buffer without copying. The row stride has to be passed because
    // QImage pads rows to four bytes: 845 pixels take 848 bytes.
    const auto r = ZXing::ReadBarcode(
        {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine())}, hints);
    return r.isValid() ? r.text() : "<none>";
}

// A new item of every symbology is made to the size of its symbol at the
// item's module width: printed at either resolution it shows the symbol, not
// the placeholder, and the symbol fills the box.
TEST_F(BarcodeItemTest, ANewItemFitsItsSymbolAtTheModuleWidth)
{
    struct Case {
        bool is2D;
        int type;
        const char* data;
        // What the reader should return, which can differ from the data; an empty string skips the
        // reading and leaves only the size checks.
        std::string decoded;
    };
    // UPC and EAN symbols carry their check digit even with addCheckDigit off, so they read back
    // one digit longer. For 400638133393 the weighted sum is 20 + 3 * 23 = 89, and 1 brings it to
    // 90.
    const Case cases[] = {
        {false, TRBarcodeTypeCode39, "012345", "012345"},
        {false, TRBarcodeTypeCode128, "012345", "012345"},
        {false, TRBarcodeTypeCode128, "Label-128 Xy", "Label-128 Xy"},
        {false, TRBarcodeTypeInterleaved2of5, "0123456789", "0123456789"},
        {false, TRBarcodeTypeCodabar, "31117013206375", "31117013206375"},
        {false, TRBarcodeTypeUPCA, "03600029145", "036000291452"},
        {false, TRBarcodeTypeEAN13, "400638133393", "4006381333931"},
        {false, TRBarcodeTypeUPCE, "0425261", "04252614"},
        {true, TRBarcode2DTypePDF417, "PDF417 on a label", "PDF417 on a label"},
        {true, TRBarcode2DTypeDataMatrix, "DataMatrix 0123", "DataMatrix 0123"},
        {true, TRBarcode2DTypeMaxiCode, "MaxiCode 5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " of type " + std::to_string(c.type));
        TRBarcodeItem item(fnd::makeRect(10, 10, 100, 100)); // as the canvas makes it
        // Off, so that the reader returns just the data and the ten Interleaved 2 of 5 digits stay
        // an even count.
        item.setAddCheckDigit(false);
        item.setBarcodeType(c.type, c.is2D);
        item.setContents(QString::fromLatin1(c.data));
        ASSERT_EQ(item.encodingError(), 0) << item.encodingErrorMessage().toStdString();
        // Must follow the type and the contents, since both decide the size; the 100 by 100 box
        // from the constructor is replaced.
        item.makeNaturalSize();
        const fnd::Rect b = item.bounds();
        // The item starts at 10, 10, so adding 10 at the right and bottom leaves the same white
        // margin on all four sides for the reader.
        const fnd::Size label{b.origin.x + b.size.width + 10, b.origin.y + b.size.height + 10};
        for (int dpi : {203, 300}) {
            const TRBarcodePlacement p = placeBarcode(item.barcodeSettings(), dpi);
            // Asks the placement directly, because a placeholder would otherwise show up only as
            // an unreadable image, and for MaxiCode, which is not read back, not at all.
            ASSERT_EQ(p.kind, TRBarcodePlacement::Symbol) << dpi << " dpi, box " << b.size.width << " by " << b.size.height;
            if (!c.decoded.empty()) {
                EXPECT_EQ(decode(render(item, true, dpi, label)), c.decoded) << dpi;
            }
        }
        const TRBarcodePlacement at300 = placeBarcode(item.barcodeSettings(), 300);
        // Placement rectangles are in units of 2540 to the inch; the item's bounds are in points.
        const double symbolWidth = (at300.rect.right - at300.rect.left) * 72 / 2540.0;
        if (c.type != TRBarcodeTypeUPCA && c.type != TRBarcodeTypeEAN13 && c.type != TRBarcodeTypeUPCE) {
            // Catches a box that is too generous: the symbol may fall short of it by less than 3
            // points.
            EXPECT_GT(symbolWidth, b.size.width - 3) << "the box is the symbol's, not larger";
        }
    }
}

TEST_F(BarcodeItemTest, PrintsTheSymbolAndShowsThePlaceholderOnlyOnScreen)
{
    TRBarcodeItem item(fnd::makeRect(10, 10, 280, 100));
    // A Code 39 check character is read as part of the text, so with it on the result would be
    // longer than TAVREL.
    item.setAddCheckDigit(false);
    item.setContents(QStringLiteral("TAVREL"));
    for (int dpi : {203, 300})
        EXPECT_EQ(decode(render(item, true, dpi)), "TAVREL") << dpi;
    // Code 39 has no small letters. Invalid data prints nothing at all, while the screen still
    // shows that a barcode is there.
    item.setContents(QStringLiteral("lower"));
    EXPECT_TRUE(blank(render(item, true, 203)));
    EXPECT_FALSE(blank(render(item, false, 72)));
}

// --- address items ---

int didChangeCount(TRLabelItem* sender, const std::function<void()>& action)
{
    // Counts the change notifications of this one sender while action runs. The observer is
    // declared after count and so goes first, which keeps the captured reference valid.
    int count = 0;
    auto& center = fnd::NotificationCenter::defaultCenter();
    fnd::ScopedObserver observer(center, center.addObserver(TRLabelItemDidChangeNotification, fnd::objectVariant(sender),
                                                            [&](const fnd::Notification&) { ++count; }));
    action();
    return count;
}

TEST_F(BarcodeItemTest, NewAddressItem)
{
    TRAddressItem item(fnd::makeRect(0, 0, 250, 100));
    EXPECT_EQ(item.barcodePosition(), TRBarcodePositionBelow);
    EXPECT_EQ(item.contents().string(), defaultAddressTemplate());
    ASSERT_TRUE(item.font());
    EXPECT_EQ(item.font()->pointSizeF(), 20);
    EXPECT_EQ(item.formatting(), 18);
    ASSERT_TRUE(item.barcodeItem());
    EXPECT_EQ(item.barcodeItem()->barcodeType(), TRBarcodeTypePostnet);
    // The address template holds no ZIP, so the inner barcode is empty, and the address item shows
    // that barcode's length error as its own tooltip.
    EXPECT_TRUE(item.barcodeItem()->contents().isEmpty());
    EXPECT_TRUE(item.hasToolTip());
    EXPECT_EQ(item.toolTipText(), "Error: Incorrect data length for this type of barcode.");
    EXPECT_EQ(item.barcodeItem()->bounds(), item.barcodeBounds());
    // A new item's barcode keeps the barcode class's vertical default until the position is set again.
    EXPECT_EQ(item.barcodeItem()->formatting() & 14, TRTextFormattingMiddle);
}

TEST_F(BarcodeItemTest, AddressBarcodeFollowsTheTextWithoutWritingDefaults)
{
    auto item = inserted<TRAddressItem>(fnd::makeRect(0, 0, 250, 100));
    auto barcode = item->barcodeItem();
    // Setting contents on a Postnet item directly does write this default, as
    // PostnetItemsKeepTheirOwnDefaults shows. The address must feed its barcode by a way that does
    // not.
    const QString remembered = defaults().stringForKey("TRBarcodeItemPostnetDefaultUnencodedContent");
    const int changes = didChangeCount(barcode.get(), [&] {
        item->setContents(QStringLiteral("Ann Lee\n12 Main St\nSpringfield, IL 62704-1234"));
    });
    // Only the ZIP+4 is taken and its hyphen dropped; the house number 12 is not mistaken for it.
    EXPECT_EQ(barcode->contents().string(), "627041234");
    EXPECT_GE(changes, 1);
    // True means that the address has a ZIP, not that something changed: the barcode already holds
    // this one.
    EXPECT_TRUE(item->updateBarcodeFromAddress());
    EXPECT_EQ(barcode->encodingError(), 0);
    EXPECT_FALSE(item->hasToolTip());
    // Measuring and drawing derive nothing; a text with the same ZIP changes nothing.
    EXPECT_EQ(didChangeCount(barcode.get(), [&] {
                  item->textBounds();
                  render(*item, false, 72);
                  item->setContents(QStringLiteral("Bob Lee\n12 Main St\nSpringfield, IL 62704-1234"));
              }),
              0);
    EXPECT_EQ(defaults().stringForKey("TRBarcodeItemPostnetDefaultUnencodedContent"), remembered);

    // Merging a record edits the storage: the barcode follows.
    item->contents().setString(QStringLiteral("Springfield, IL 62704"));
    EXPECT_EQ(barcode->contents().string(), "62704");
    EXPECT_TRUE(barcode->isPostnetZIP5());
    // Undo of the text puts the old ZIP back.
    doc.undoManager().undo();
    // The expected value is the empty one the item began with, not the 627041234 of the texts set
    // in between.
    EXPECT_EQ(barcode->contents().string(), "");
}

TEST_F(BarcodeItemTest, AddressPositionAndBands)
{
    auto item = inserted<TRAddressItem>(fnd::makeRect(10, 20, 300, 100));
    // The band is the 9 point symbol plus a gap of 1.8, so 10.8 in all, which leaves the text 89.2
    // of the item's 100 points.
    const float band = item->barcodeItem()->requiredSize(100000).height + 1.8f;
    EXPECT_EQ(item->textBounds(), fnd::makeRect(10, 20, 300, 100 - band));
    item->setBarcodePosition(TRBarcodePositionAbove);
    // The band is as wide as the symbol, 172.2 points, not as wide as the item.
    EXPECT_EQ(item->barcodeItem()->bounds(), fnd::makeRect(10, 20, kPostnetWidth, band));
    EXPECT_FLOAT_EQ(item->textBounds().origin.y, 20 + band);
    // Setting the position also moves the symbol to the matching edge of its band.
    EXPECT_EQ(item->barcodeItem()->formatting() & 14, TRTextFormattingTop);
    doc.undoManager().undo();
    EXPECT_EQ(item->barcodePosition(), TRBarcodePositionBelow);
    EXPECT_EQ(item->barcodeItem()->bounds(), item->barcodeBounds());
    // 120 - 10.8 + 1.8 = 111, while the text ends at 109.2: the gap lies between the text and the
    // bars.
    EXPECT_FLOAT_EQ(item->barcodeItem()->bounds().origin.y, 120 - band + 1.8f);

    // The band below ends past the box: the redraw area covers it.
    TestView view;
    const fnd::Rect drawn = item->drawingBoundsInView(view);
    EXPECT_GE(fnd::maxY(drawn), fnd::maxY(item->barcodeBounds()));

    // An unknown position has to act like none: the text gets the whole box, and neither an error
    // nor a tooltip is left over from the hidden barcode.
    for (int none : {int(TRBarcodePositionNone), 7}) {  // 7: no position we write, read from a file
        item->setBarcodePosition(none);
        EXPECT_EQ(item->textBounds(), item->bounds());
        EXPECT_FALSE(item->hasToolTip());
        EXPECT_EQ(item->toolTipText(), "");
        // The qualified call skips the address item's override, so this demands exactly the plain
        // text item's area, with no room for a band.
        EXPECT_EQ(item->drawingBoundsInView(view), item->TRTextItem::drawingBoundsInView(view));
    }

    // Moving the item moves the band.
    item->setBarcodePosition(TRBarcodePositionBelow);
    item->setBounds(fnd::makeRect(50, 60, 200, 80));
    EXPECT_EQ(item->barcodeItem()->bounds(), item->barcodeBounds());
    // The item is now 200 wide, but the band keeps the symbol's width.
    EXPECT_FLOAT_EQ(item->barcodeItem()->bounds().size.width, kPostnetWidth);
}

// The printed band: 52 bars for a ZIP+4, tall and short ones spelling the digits and the check digit.
// The placeholder's caption in the address band is whole: on screen at 400 %
// its ink lies inside the band, clear of the band's edges, neither cut off
// nor running over the address text.
TEST_F(BarcodeItemTest, AddressBandCaptionFitsTheBand)
{
    constexpr float zoom = 4;
    auto item = inserted<TRAddressItem>(fnd::makeRect(10, 10, 250, 90));
    // Both cases show the placeholder: without a ZIP there is nothing to encode, and a five digit
    // ZIP is not drawn as bars.
    for (const char* zip : {"", "62704"}) {
        SCOPED_TRACE(zip);
        item->contents().setString(QStringLiteral("Ada Lovelace\nSpringfield, IL ") + zip);
        const fnd::Rect band = item->barcodeBounds();
        // Colour is needed here, as the outline and caption are told from the address text by
        // being red. At 400 % the label is 1200 by 520 pixels.
        QImage image(int(300 * zoom), int(130 * zoom), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        TestView view(zoom, &painter);
        item->drawInView(view, false);
        painter.end();

        // Red darker than the fill, per row, between the outline's sides: the
        // outline's top and bottom edges are red across, the caption's rows in part.
        const int left = int((band.origin.x + 1.5f) * zoom), right = int((fnd::maxX(band) - 1.5f) * zoom);
        std::vector<int> edges, caption, clear;
        for (int y = 0; y < image.height(); ++y) {
            int red = 0;
            for (int x = left; x < right; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Black text fails the test for red, white and the pale fill fail those for green
                // and blue; a pixel that passes adds one.
                red += c.red() > 200 && c.green() < 160 && c.blue() < 160;
            }
            // Of 676 columns more than 608 must be red for an outline edge. A caption has gaps
            // between its letters and stays below that.
            if (red > (right - left) * 9 / 10)
                edges.push_back(y);
            else if (red > 0)
                caption.push_back(y);
            else
                clear.push_back(y);
        }
        // These two must stop the test when they fail, because front() and back() of an empty
        // vector are undefined.
        ASSERT_FALSE(caption.empty()) << "no caption";
        ASSERT_GE(edges.size(), 2u);
        const int topEdge = edges.front(), bottomEdge = edges.back();
        EXPECT_GT(caption.front(), topEdge) << "the caption runs above the band";
        EXPECT_LT(caption.back(), bottomEdge) << "the caption runs below the band";
        // A clear row between each edge and the caption: nothing is cut off.
        auto clearBetween = [&](int from, int to) {
            return std::any_of(clear.begin(), clear.end(), [&](int y) { return y > from && y < to; });
        };
        // The outline is several rows thick at this zoom, so the gap is measured from the last
        // edge row above the caption, not from topEdge, the first.
        const int lastTopEdgeRow = *std::find_if(edges.rbegin(), edges.rend(), [&](int y) { return y < caption.front(); });
        EXPECT_TRUE(clearBetween(lastTopEdgeRow, caption.front())) << "the caption is cut at the top";
        EXPECT_TRUE(clearBetween(caption.back(), bottomEdge)) << "the caption is cut at the bottom";
    }
}

TEST_F(BarcodeItemTest, AddressPrintsAPostnetBandOfZipPlus4)
{
    TRAddressItem item(fnd::makeRect(0, 0, 280, 100));
    item.setContents(QStringLiteral("Ann Lee\nSpringfield, IL 62704-1234"));
    // Bars from left to right, 1 for tall and 0 for short; each digit has two tall ones among its
    // five.
    const std::map<char, std::string> code{{'0', "11000"}, {'1', "00011"}, {'2', "00101"}, {'3', "00110"},
                                           {'4', "01001"}, {'5', "01010"}, {'6', "01100"}, {'7', "10001"},
                                           {'8', "10010"}, {'9', "10100"}};
    // A tall frame bar opens and closes the code, which gives 1 + 10 * 5 + 1 = 52 bars.
    std::string expected = "1";
    int sum = 0;
    for (char c : std::string("627041234"))
        sum += c - '0';
    // The digits add up to 29, so the check digit is 1. The outer % 10 turns a 10 into 0 when the
    // sum is already a multiple of ten.
    for (char c : "627041234" + std::string(1, char('0' + (10 - sum % 10) % 10)))
        expected += code.at(c);
    expected += "1";

    for (int dpi : {203, 300}) {
        const QImage image = render(item, true, dpi);
        // Columns of the band, read at the bottom row of the bars and at their top.
        const fnd::Rect band = item.barcodeBounds();
        const int bandTop = int(band.origin.y * dpi / 72), bandBottom = int(fnd::maxY(band) * dpi / 72);
        int barsBottom = -1;
        // Searches upwards from the bottom of the band for the first row with ink. Tall and short
        // bars stand on the same line, so this row crosses all of them. The min keeps the start
        // inside the image.
        for (int y = std::min(image.height() - 1, bandBottom); y >= bandTop && barsBottom < 0; --y)
            for (int x = 0; x < image.width(); ++x)
                if (image.constScanLine(y)[x] < 128) {
                    barsBottom = y;
                    break;
                }
        ASSERT_GE(barsBottom, 0) << dpi;
        std::string seen;
        const uchar* row = image.constScanLine(barsBottom);
        for (int x = 0; x < image.width(); ++x) {
            // Only a dark pixel with a light one to its left starts a bar, so a bar several dots
            // wide is counted once.
            if (row[x] < 128 && (x == 0 || row[x - 1] >= 128)) {
                int top = barsBottom;
                while (top > 0 && image.constScanLine(top - 1)[x] < 128)
                    --top;
                // A bar taller than a tenth of an inch is a tall one: more than 20 rows at 203
                // dpi, more than 30 at 300.
                seen += (barsBottom - top + 1) > int(0.1 * dpi) ? '1' : '0';
            }
        }
        EXPECT_EQ(seen.size(), 52u) << dpi;
        EXPECT_EQ(seen, expected) << dpi;
    }

    // A 5-digit ZIP: the screen shows the placeholder, the printout has nothing in the band.
    item.setContents(QStringLiteral("Ann Lee\nSpringfield, IL 62704"));
    const int bandTop = int(item.barcodeBounds().origin.y * 203 / 72);
    // The address itself does print, so only the rows from the band down can be blank. The extra
    // row allows for rounding where the text area meets the band.
    EXPECT_TRUE(blank(render(item, true, 203), bandTop + 1));
    EXPECT_FALSE(blank(render(item, false, 72), int(item.barcodeBounds().origin.y) + 1));
}

} // namespace

// --- archiving ---

#include "AttributedStringArchiving.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QRegularExpression>

namespace {

class ArchiveTest : public BarcodeItemTest {
protected:
    // Both items are registered with the names of their base classes. The one registry serves
    // writing and reading, so a class left out here could not make the round trip.
    ArchiveTest()
    {
        registerTextArchiveClasses(&registry);
        TRLabelItem::registerArchiveClass<TRBarcodeItem>("TRBarcodeItem", {"TRTextItem", "TRLabelItem"}, registry);
        TRLabelItem::registerArchiveClass<TRAddressItem>("TRAddressItem", {"TRTextItem", "TRLabelItem"}, registry);
    }
    QByteArray archive(const std::shared_ptr<fnd::Archivable>& item, bool xml = false)
    {
        fnd::KeyedArchiver a(registry);
        if (xml)
            a.setOutputFormat(fnd::KeyedArchiver::Format::XML);
        a.encodeObject(item, "root");
        const QByteArray data = a.encodedData();
        // EXPECT and not ASSERT, here and in unarchive(), because ASSERT needs a function that
        // returns void. Callers therefore check the decoded pointer themselves.
        EXPECT_FALSE(data.isEmpty()) << a.errorMessage().toStdString();
        return data;
    }
    template <class T>
    std::shared_ptr<T> unarchive(const QByteArray& data)
    {
        fnd::KeyedUnarchiver u(data, registry);
        auto item = u.decodeObjectOfClass<T>("root");
        EXPECT_FALSE(u.failed()) << u.errorMessage().toStdString();
        return item;
    }
    fnd::ArchiveRegistry registry;
};

// A barcode as older documents stored it: its type under the older key as well.
class OlderBarcode : public fnd::Archivable {
public:
    OlderBarcode(std::shared_ptr<TRBarcodeItem> item, int oldType) : _item(std::move(item)), _oldType(oldType) {}
    // Written under the real item's class name, so decoding makes a TRBarcodeItem and never this
    // wrapper.
    QString className() const override { return "TRBarcodeItem"; }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        // The item writes all its own keys first, the current type among them; the older key is
        // then added beside it.
        _item->encodeWithCoder(coder);
        coder.encodeInt32(_oldType, "trItemBarcodeType");
    }

private:
    std::shared_ptr<TRBarcodeItem> _item;
    int _oldType;
};

// In an XML keyed archive a key refers to its object by a number under CF$UID. Two keys with the
// same number share one object; -1 means that the key is absent or holds no reference.
int uidOfKey(const QString& xml, const QString& key)
{
    const QRegularExpression re("<key>" + key + "</key>\\s*<dict>\\s*<key>CF\\$UID</key>\\s*<integer>(\\d+)</integer>");
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(ArchiveTest, BarcodeKeysRoundTripWithTheDataAsTheTextsObject)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(5, 6, 150, 80));
    item->setBarcodeType(TRBarcode2DTypeDataMatrix, true);
    item->setContents(QStringLiteral("Data\nMatrix"));
    item->setTextLocation(TRBarcodeTextNone);
    item->setAddCheckDigit(false);
    item->setBarWidthRatio(2.5f);
    item->setBarWidthMinimum(0.03f);

    const QString xml = QString::fromUtf8(archive(item, true));
    // Needed for the next check to mean anything: with both keys absent it would compare -1 with
    // -1 and pass.
    EXPECT_GE(uidOfKey(xml, "trItemTextContent"), 0);
    EXPECT_EQ(uidOfKey(xml, "trItemUnencodedContents"), uidOfKey(xml, "trItemTextContent"));

    auto back = unarchive<TRBarcodeItem>(archive(item));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->is2D());
    EXPECT_EQ(back->barcodeType(), TRBarcode2DTypeDataMatrix);
    EXPECT_EQ(back->contents().string(), "Data\nMatrix");
    EXPECT_EQ(back->textLocation(), TRBarcodeTextNone);
    EXPECT_FALSE(back->addCheckDigit());
    EXPECT_EQ(back->barWidthRatio(), 2.5f);
    EXPECT_EQ(back->barWidthMinimum(), 0.03f);
    EXPECT_EQ(back->bounds(), item->bounds());
    // The mask also covers wrapping, so this demands shrinking on and wrapping off after decoding.
    EXPECT_EQ(back->formatting() & (TRTextFormattingShrinksToFit | TRTextFormattingWraps), TRTextFormattingShrinksToFit);
    EXPECT_EQ(back->encodingError(), 0);

    // Invalid data stays, with its error.
    item->setBarcodeType(TRBarcodeTypeUPCA, false);
    back = unarchive<TRBarcodeItem>(archive(item));
    EXPECT_EQ(back->encodingError(), 4);
    EXPECT_EQ(back->encodingErrorMessage(), "Error: UPC barcodes can only contain numbers.");
}

TEST_F(ArchiveTest, OlderTypeKeyIsMapped)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(0, 0, 150, 80));
    // Code 128 is none of the expected results, so a right answer can come only from the older
    // key, which has to win over the current one.
    item->setBarcodeType(TRBarcodeTypeCode128, false);
    for (auto [old, now] : std::vector<std::pair<int, int>>{{2, TRBarcodeTypeCode39}, {48, TRBarcodeTypePostnet},
                                                            {37, TRBarcodeTypeUPCA}, {7, TRBarcodeTypeEAN13}}) {
        auto back = unarchive<TRBarcodeItem>(archive(std::make_shared<OlderBarcode>(item, old)));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->barcodeType(), now) << old;
    }
}

TEST_F(ArchiveTest, TextInABarcodeFontTakesTheDefaultFont)
{
    auto item = std::make_shared<TRBarcodeItem>(fnd::makeRect(0, 0, 150, 80));
    item->setBarWidthRatio(3.0f);
    QFont barcodeFont("UNAW");
    barcodeFont.setPointSizeF(30);
    item->setFont(barcodeFont);
    // Makes sure that the barcode font was really set; otherwise the checks below would pass
    // without proving anything.
    ASSERT_EQ(item->font()->family(), "UNAW");
    auto back = unarchive<TRBarcodeItem>(archive(item));
    ASSERT_TRUE(back);
    // Not only the font is replaced: the ratio of 3 stored with it is dropped for 2 as well.
    EXPECT_EQ(back->barWidthRatio(), 2.0f);
    ASSERT_TRUE(back->font());
    EXPECT_FALSE(TRBarcodeItem::isBarcodeFont(back->font()));
    // The font that new text would take must not be a barcode font either, or the next edit would
    // bring it back.
    EXPECT_FALSE(TRBarcodeItem::isBarcodeFont(back->defaultFont()));
}

TEST_F(ArchiveTest, AddressArchivesItsBarcode)
{
    auto item = std::make_shared<TRAddressItem>(fnd::makeRect(0, 0, 250, 100));
    item->setContents(QStringLiteral("Ann Lee\nSpringfield, IL 62704-1234"));
    auto back = unarchive<TRAddressItem>(archive(item));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->barcodePosition(), TRBarcodePositionBelow);
    ASSERT_TRUE(back->barcodeItem());
    EXPECT_EQ(back->barcodeItem()->contents().string(), "627041234");
    // Differs from a new item, whose barcode is still at the middle: decoding applies the
    // position, so below gives bottom, and above gives top at the end of this test.
    EXPECT_EQ(back->barcodeItem()->formatting() & 14, TRTextFormattingBottom);
    EXPECT_EQ(back->barcodeItem()->bounds(), back->barcodeBounds());
    // The decoded text still leads the barcode.
    back->contents().setString(QStringLiteral("Bob\nSpringfield, IL 62705"));
    EXPECT_EQ(back->barcodeItem()->contents().string(), "62705");

    item->setBarcodePosition(TRBarcodePositionAbove);
    EXPECT_EQ(unarchive<TRAddressItem>(archive(item))->barcodeItem()->formatting() & 14, TRTextFormattingTop);
}

TEST_F(BarcodeItemTest, ServiceTextShowsTheBandOnlyWithAZip)
{
    TRAddressItem item(fnd::makeRect(0, 0, 250, 100));
    item.takeServiceText(QStringLiteral("Ann Lee\nNowhere"));
    EXPECT_EQ(item.barcodePosition(), TRBarcodePositionNone);
    // The second text has to bring the band back after the first one turned it off, so the choice
    // is made anew for each text.
    item.takeServiceText(QStringLiteral("Ann Lee\nSpringfield, IL 62704-1234"));
    EXPECT_EQ(item.barcodePosition(), TRBarcodePositionBelow);
}

} // namespace

// --- generator calls ---

#include "ZintBarcodeGenerator.h"

namespace {

// Counts the calls and passes them on to zint.
class CountingGenerator : public barcode::BarcodeGenerator {
public:
    // Linear and 2D calls share these two counters; information() is passed on uncounted.
    int measures = 0, renders = 0;
    barcode::LinearMeasure measure(const barcode::UnitRect& r, const barcode::TextFont& f,
                                   const barcode::LinearParameters& b, bool p, int h, int v) override
    {
        ++measures;
        return zint.measure(r, f, b, p, h, v);
    }
    barcode::MatrixMeasure measure2D(const barcode::UnitRect& r, const barcode::MatrixParameters& b, bool p, int h,
                                     int v) override
    {
        ++measures;
        return zint.measure2D(r, b, p, h, v);
    }
    barcode::NominalSize information(int s) override { return zint.information(s); }
    barcode::Drawing render(const barcode::UnitRect& r, const barcode::TextFont& f, const barcode::LinearParameters& b,
                            bool p, int h, int v) override
    {
        ++renders;
        return zint.render(r, f, b, p, h, v);
    }
    barcode::Drawing render2D(const barcode::UnitRect& r, const barcode::MatrixParameters& b, bool p, int h,
                              int v) override
    {
        ++renders;
        return zint.render2D(r, b, p, h, v);
    }

private:
    barcode::ZintBarcodeGenerator zint;
};

TEST_F(BarcodeItemTest, EachDrawMeasuresOnceAndRendersOnceAndNeverValidates)
{
    TRBarcodeItem item(fnd::makeRect(10, 10, 280, 100));
    item.setContents(QStringLiteral("ONCE"));
    // Installed only after the contents are set, so that the check of ONCE is not counted.
    auto counting = std::make_shared<CountingGenerator>();
    // The generator is shared by all barcode items, so the one replaced is kept and put back at
    // the end; later tests would otherwise go on with the counting one.
    auto previous = barcode::setGenerator(counting);
    render(item, true, 203);
    render(item, false, 72);
    // Two draws, one for the printer and one for the screen, at one call each. A draw that
    // validated again would raise measures above 2.
    EXPECT_EQ(counting->measures, 2);
    EXPECT_EQ(counting->renders, 2);
    item.setContents(QStringLiteral("TWICE"));
    EXPECT_EQ(counting->measures, 3);  // the change is validated once
    barcode::setGenerator(previous);
}

} // namespace
