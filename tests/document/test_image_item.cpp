/*
 * Tests the item that shows a picture on a label, from choosing the picture through scaling and
 * dithering to the printed dots. FakeServices stands in for the file panel, camera and pasteboard,
 * and an observer collects the error notifications, so no window or device is needed. Rendering
 * has two stages: the scaled picture is cached by pixel size, then brightness and dithering are
 * applied when it is drawn. The drawing tests probe a small canvas in label points, and the last
 * ones save a label and compare what the print view or a separate process makes of it.
 */
#include "TRImageItem.h"

#include "DocumentTestSupport.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRPrintView.h"
#include "UserDefaultsKeys.h"

#include <QFile>
#include <QPainter>
#include <QProcess>

namespace {

// A view at a zoom, or an offscreen print view at a resolution.
class PictureView : public TestView {
public:
    // A print resolution takes precedence over the zoom: 300 dpi gives a scale of 300 / 72, about
    // 4.17. The base class is initialised before the member, so the expression has to use the
    // parameter and not _printDpi.
    PictureView(float scale, QPainter* painter, int printDpi = 0)
        : TestView(printDpi ? printDpi / 72.0f : scale, painter), _printDpi(printDpi)
    {
    }
    // Zero stands for a screen view, which reports 72 dpi whatever its zoom.
    bool isBeingPrinted() const override { return _printDpi != 0; }
    int DPIResolution() const override { return _printDpi ? _printDpi : 72; }

private:
    int _printDpi;
};

class FakeServices : public TRImageItemServices {
public:
    bool hasCamera() override { return camera; }
    // Counts the call and answers at once with chosenPath. While a test has not set that, the
    // result is an empty optional.
    std::optional<QString> runOpenPanel(TRView&, const QStringList& types) override
    {
        ++panels;
        offeredTypes = types;
        return chosenPath;
    }
    // Stores the callback without running it. The test later calls pendingSheet itself with a
    // result code and a frame, which imitates a sheet that ends after doHotSpotInView() has
    // returned.
    void runCameraSheet(TRView&, std::function<void(int, const QImage&)> didEnd) override
    {
        ++sheets;
        pendingSheet = std::move(didEnd);
    }
    QImage pasteboardImage() override { return pasteboard; }

    bool camera = false;
    int panels = 0, sheets = 0;
    QStringList offeredTypes;
    std::optional<QString> chosenPath;
    std::function<void(int, const QImage&)> pendingSheet;
    QImage pasteboard;
};

// The bitmap is 8 x 4 pixels whatever size in points is asked for, so tests can use pictures of
// 10,000 points without allocating them.
std::shared_ptr<TRImage> picture(float width, float height, QRgb colour = qRgb(128, 128, 128))
{
    QImage bitmap(8, 4, QImage::Format_RGB32);
    bitmap.fill(colour);
    return std::make_shared<TRImage>(bitmap, fnd::Size{width, height});
}

// Left half black, right half white.
std::shared_ptr<TRImage> halves(float width, float height, int pixelsWide = 8, int pixelsHigh = 4)
{
    // The whole bitmap is filled white first, and the loop then blackens columns 0 up to half the
    // width: 0 to 3 of 8.
    QImage bitmap(pixelsWide, pixelsHigh, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    for (int y = 0; y < pixelsHigh; ++y)
        for (int x = 0; x < pixelsWide / 2; ++x)
            bitmap.setPixel(x, y, qRgb(0, 0, 0));
    return std::make_shared<TRImage>(bitmap, fnd::Size{width, height});
}

// Grey levels rising from black on the left to white on the right.
std::shared_ptr<TRImage> ramp(float width, float height)
{
    // One column per grey level, so column x has level x.
    QImage bitmap(256, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            bitmap.setPixel(x, y, qRgb(x, x, x));
    return std::make_shared<TRImage>(bitmap, fnd::Size{width, height});
}

QString fixture(const char* name)
{
    return QStringLiteral(TRV_FIXTURES_DIR "/image/") + QLatin1String(name);
}

class TRImageItemTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The shared pointer refers to a member of this fixture, which is why TearDown() has to
        // reset it before the fixture is destroyed.
        TRImageItemServices::setShared(&services);
        errors = fnd::NotificationCenter::defaultCenter().addObserver(
            TRErrorNotification, {}, [this](const fnd::Notification& note) {
                // The notification carries the message as its object and the reason under
                // "Details". Both lists grow together, so the same index belongs to the same
                // error.
                errorMessages.push_back(note.object.toString());
                errorDetails.push_back(note.userInfo.value("Details").toString());
            });
    }
    void TearDown() override
    {
        // The observer captured this fixture, so leaving it registered would let a later error
        // call into a destroyed object.
        fnd::NotificationCenter::defaultCenter().removeObserver(errors);
        TRImageItemServices::setShared(nullptr);
    }

    // Draws the item into a white canvas of the label's size at the view's resolution.
    QImage render(TRImageItem& item, int printDpi, float scale = 1, bool selected = false, QSize points = {120, 120})
    {
        // The canvas and the painter use the same factor as PictureView, so the item draws in
        // points. With the standard 120 x 120 points, 300 dpi gives 500 x 500 pixels.
        const double factor = printDpi ? printDpi / 72.0 : scale;
        QImage canvas(int(points.width() * factor), int(points.height() * factor), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.scale(factor, factor);
        PictureView view(scale, &painter, printDpi);
        item.drawInView(view, selected);
        return canvas;
    }

    FakeServices services;
    // Takes its type from the return type of addObserver(). The call inside decltype is not
    // evaluated, so nothing is registered here.
    decltype(fnd::NotificationCenter::defaultCenter().addObserver({}, {}, {})) errors{};
    std::vector<QString> errorMessages, errorDetails;
};

// Reduces an image to its distinct grey levels: {0, 255} means pure black and white, and {255} an
// empty canvas.
std::set<int> greyLevels(const QImage& image)
{
    std::set<int> levels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            levels.insert(qGray(image.pixel(x, y)));
    return levels;
}

TEST_F(TRImageItemTest, NewItemTakesItsOwnDefaultsAndMakesFramesSingleAndSolid)
{
    TRImageItem item(fnd::makeRect(0, 0, 100, 100));
    EXPECT_EQ(item.frameType(), 0);
    EXPECT_EQ(item.frameStyle(), 0);
    EXPECT_FLOAT_EQ(item.frameLineWidth(), 0.9f);
    // Unlike a plain frame, whose four edges are shown at first, a new picture has none.
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_FALSE(item.frameVisibleForEdge(edge)) << edge;
    EXPECT_EQ(item.scaleMethod(), TRScaleMethodFit);
    EXPECT_EQ(item.captureMethod(), TRCaptureMethodFile);
    EXPECT_EQ(item.brightness(), 1.0f);
    EXPECT_EQ(item.contrast(), 1.0f);
    EXPECT_FALSE(item.image());
    // Creating an image item leaves 0 for type and style in the frame item's defaults, so it
    // affects what the next plain frame starts with.
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("TRFrameItemDefaultType"), 0);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("TRFrameItemDefaultStyle"), 0);
}

// The limit is 4500 points on the shorter side. 6000 x 5000 is scaled by 4500 / 5000 = 0.9 to 5400
// x 4500. 10000 x 100 stays because only its longer side is large, and 4500 x 4600 lies exactly on
// the limit.
TEST_F(TRImageItemTest, KeptPictureHasItsShorterSideBounded)
{
    struct Row {
        fnd::Size in, kept;
    };
    const Row rows[] = {
        {{6000, 5000}, {5400, 4500}},
        {{10000, 100}, {10000, 100}},
        {{4500, 4600}, {4500, 4600}},
    };
    for (const Row& row : rows) {
        TRImageItem item;
        auto image = picture(row.in.width, row.in.height);
        item.setImage(image);
        // The item keeps the object it was given and resizes that one, so the caller's pointer
        // sees the reduced size and the two flags as well.
        EXPECT_EQ(item.image(), image);
        EXPECT_EQ(image->size(), row.kept) << fnd::toString(row.in);
        EXPECT_TRUE(image->isFlipped());
        EXPECT_TRUE(image->scalesWhenResized());
    }
}

TEST_F(TRImageItemTest, NewPictureIsUndoableAndEveryChangeRedraws)
{
    TRDocument doc(fnd::makeSize(2, 2), fnd::makeSize(0, 0), 0);
    auto item = std::make_shared<TRImageItem>(fnd::makeRect(0, 0, 100, 100));
    doc.insertLabelItem(item, 0);
    doc.undoManager().removeAllActions();
    int redraws = 0;
    // The observer is limited to this item. The pointer is converted to the base type first, so
    // that it is compared as the same type the item is announced with.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        TRLabelItemDidChangeNotification, fnd::objectVariant(static_cast<TRLabelItem*>(item.get())),
        [&](const fnd::Notification&) { ++redraws; });

    auto first = picture(10, 10);
    item->setImage(first);
    item->setImage(first); // the same picture changes nothing
    EXPECT_EQ(redraws, 1);
    // Ends the undo step. Without it both pictures could fall into one step, and undo would not
    // stop at the first.
    nextPass();
    item->setImage(picture(20, 20));
    nextPass();
    doc.undoManager().undo();
    EXPECT_EQ(item->image(), first);
    // The first picture, the second one and the undo make three redraws. Brightness, contrast and
    // capture method then add one each, up to six.
    EXPECT_EQ(redraws, 3);
    item->setBrightness(1.5f);
    item->setContrast(0.5f);
    item->setCaptureMethod(TRCaptureMethodCamera);
    EXPECT_EQ(redraws, 6);
    // The callback holds a reference to the local counter, so it has to go before the counter
    // does.
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TRImageItemTest, FitRectangleIsCentredWithTheAspectRatio)
{
    TRImageItem item(fnd::makeRect(10, 20, 100, 100));
    item.setImage(picture(200, 100));
    // The width limits the fit: 200 x 100 shrinks by half to 100 x 50. The 50 points left over in
    // height are shared equally, so y = 20 + 25 = 45.
    EXPECT_EQ(item.scaledRect(), fnd::makeRect(10, 45, 100, 50));
}

TEST_F(TRImageItemTest, RenderingFollowsZoomResolutionAndScaleMethod)
{
    struct Row {
        const char* name;
        int method;
        float factor;
        fnd::Size picture;
        float zoom;
        int printDpi;
        fnd::Size pixelSize;  // of the whole picture
        QSize rendered;       // the part inside the bounds
        fnd::Rect placed;
    };
    // Pixel sizes are points * scale, rounded: fitting to 100 x 50 at 300 dpi gives 416.7 x 208.3,
    // so 417 x 208, and 40 x 20 at 203 dpi gives 113 x 56. Zoom changes only the pixels, while the
    // placed rectangle stays in points. At 400 percent the whole picture would be 800 x 400, but
    // only the 100 x 100 part inside the bounds is rendered.
    const Row rows[] = {
        {"fit at 100 %", TRScaleMethodFit, 1, {200, 100}, 1, 0, {100, 50}, {100, 50}, fnd::makeRect(0, 25, 100, 50)},
        {"fit at 200 %", TRScaleMethodFit, 1, {200, 100}, 2, 0, {200, 100}, {200, 100}, fnd::makeRect(0, 25, 100, 50)},
        {"fit printed at 300 dpi", TRScaleMethodFit, 1, {200, 100}, 1, 300, {417, 208}, {417, 208},
         fnd::makeRect(0, 25, 100, 50)},
        {"percent 50", TRScaleMethodPercent, 50, {200, 100}, 1, 0, {100, 50}, {100, 50}, fnd::makeRect(0, 25, 100, 50)},
        {"percent 400 is clipped", TRScaleMethodPercent, 400, {200, 100}, 1, 0, {800, 400}, {100, 100},
         fnd::makeRect(0, 0, 100, 100)},
        {"natural, smaller", TRScaleMethodNatural, 1, {40, 20}, 1, 203, {113, 56}, {113, 56},
         fnd::makeRect(30, 40, 40, 20)},
    };
    for (const Row& row : rows) {
        TRImageItem item(fnd::makeRect(0, 0, 100, 100));
        item.setScaleMethod(row.method);
        // The factor is a percentage here: 50 halves the picture. The fit and natural rows leave
        // it at 1, and it has no effect on them.
        item.setScaleFactor(row.factor);
        item.setImage(picture(row.picture.width, row.picture.height));
        // No painter is needed, since scaledImageForView() only prepares the image.
        PictureView view(row.zoom, nullptr, row.printDpi);
        const QImage* rendering = item.scaledImageForView(view);
        ASSERT_TRUE(rendering) << row.name;
        EXPECT_EQ(item.scaledImageSize(), row.pixelSize) << row.name;
        EXPECT_EQ(rendering->size(), row.rendered) << row.name;
        EXPECT_EQ(item.scaledImageRect(), row.placed) << row.name;
    }
}

TEST_F(TRImageItemTest, RenderingIsCachedByPixelSize)
{
    TRImageItem item(fnd::makeRect(0, 0, 100, 100));
    item.setImage(picture(200, 100));
    PictureView screen(1, nullptr);
    // Qt gives each distinct image content its own cache key, so equal keys prove that the stored
    // image was reused. The key is copied because the returned pointer leads to an image the item
    // may replace.
    const qint64 first = item.scaledImageForView(screen)->cacheKey();
    // Moving changes neither the size in pixels nor the picture, so the rendering remains valid.
    item.moveBy({5, 5});
    EXPECT_EQ(item.scaledImageForView(screen)->cacheKey(), first);
    PictureView zoomed(2, nullptr);
    EXPECT_NE(item.scaledImageForView(zoomed)->cacheKey(), first);
}

TEST_F(TRImageItemTest, OversizedRenderingIsRefusedAndDrawsNothing)
{
    // 10,000 points square at 300 dpi would be 1.7 billion pixels.
    TRImageItem item(fnd::makeRect(0, 0, 10000, 10000));
    item.setImage(picture(10000, 10000, qRgb(0, 0, 0)));
    PictureView view(1, nullptr, 300);
    // Refusal is reported as a null pointer, which callers have to check before drawing.
    EXPECT_EQ(item.scaledImageForView(view), nullptr);
    // The picture is solid black, so anything drawn would darken the canvas. Even at scale 1 it
    // would need 10,000 x 10,000 pixels, and the canvas stays white.
    const QImage canvas = render(item, 0, 1, false, {50, 50});
    EXPECT_EQ(greyLevels(canvas), std::set<int>{255});
}

TEST_F(TRImageItemTest, DirectPrintingAndScreenShowBlackAndWhiteSystemPrintingGrey)
{
    TRImageItem item(fnd::makeRect(10, 10, 100, 100));
    // The ramp contains every grey level, so dithering shows clearly: with it just two levels
    // remain, without it well over a hundred.
    item.setImage(ramp(200, 100));

    const QImage direct = render(item, 300);
    EXPECT_EQ(direct.size(), QSize(500, 500));
    EXPECT_EQ(greyLevels(direct), (std::set<int>{0, 255}));
    EXPECT_EQ(greyLevels(render(item, 0)), (std::set<int>{0, 255}));

    // With direct printing off, a print view receives the greys. The setting is read when drawing,
    // so the same item switches back below without being given its picture again.
    fnd::UserDefaults::standard().setInteger(kUseDirectPrinting, 0);
    EXPECT_GT(greyLevels(render(item, 300)).size(), 100u);
    fnd::UserDefaults::standard().setInteger(kUseDirectPrinting, 1);
    EXPECT_EQ(greyLevels(render(item, 300)), (std::set<int>{0, 255}));

    // Halves keep their place: black left of the middle, white right of it, nothing outside the picture.
    item.setImage(halves(200, 100));
    const QImage printed = render(item, 300);
    const double f = 300 / 72.0;
    // The picture fits into x 10 to 110 and y 35 to 85, with its middle at x = 60. The probes at x
    // = 30 and 90 lie in the black and the white half, and the one at y = 30 is just above the
    // picture.
    EXPECT_EQ(qGray(printed.pixel(int(30 * f), int(60 * f))), 0);
    EXPECT_EQ(qGray(printed.pixel(int(90 * f), int(60 * f))), 255);
    EXPECT_EQ(qGray(printed.pixel(int(30 * f), int(30 * f))), 255);
}

TEST_F(TRImageItemTest, BrightnessRedithersWithoutRerendering)
{
    TRImageItem item(fnd::makeRect(0, 0, 100, 100));
    item.setImage(halves(100, 100));
    PictureView view(1, nullptr);
    // Taken before the brightness changes, so that the same key afterwards proves the scaled
    // picture was not made again.
    const qint64 rendering = item.scaledImageForView(view)->cacheKey();
    item.setBrightness(2.0f);
    EXPECT_EQ(item.scaledImageForView(view)->cacheKey(), rendering);
    // At brightness 2 even the black half comes out white. The change therefore reached the
    // drawing although the cached rendering stayed the same.
    EXPECT_EQ(greyLevels(render(item, 0)), std::set<int>{255});
}

TEST_F(TRImageItemTest, ButtonShowsForFileAndAttachedCameraOnlyAndItsHotSpotIsFixed)
{
    TRImageItem item(fnd::makeRect(0, 0, 100, 100));
    // A white picture leaves the button as the only thing that can darken the probe pixel.
    item.setImage(picture(100, 100, qRgb(255, 255, 255)));
    const auto buttonShown = [&] {
        const QImage canvas = render(item, 0, 1, true);
        return qGray(canvas.pixel(50, 91)) < 200; // the button's body below its glyph
    };
    struct Row {
        int method;
        bool camera;
        bool shown;
    };
    // A file can always be chosen, so its button does not depend on a camera. The pasteboard has
    // no button even with a camera attached, and the camera method has one only while a camera is
    // there.
    for (const Row& row : {Row{TRCaptureMethodFile, false, true}, Row{TRCaptureMethodPasteboard, true, false},
                           Row{TRCaptureMethodCamera, false, false}, Row{TRCaptureMethodCamera, true, true}}) {
        item.setCaptureMethod(row.method);
        services.camera = row.camera;
        EXPECT_EQ(buttonShown(), row.shown) << row.method << " " << row.camera;
    }
    EXPECT_EQ(greyLevels(render(item, 300)), std::set<int>{255}) << "never printed";

    // Two thirds of the 36-point picture, 6 screen points above the bottom edge.
    PictureView normal(1, nullptr), zoomed(2, nullptr);
    // At zoom 1 the square is 24 points wide, centred on x = 50, and ends at 100 - 6 = 94, so it
    // starts at (38, 70). At zoom 2 the same screen size is 12 points and the margin 3, which
    // gives (44, 85).
    EXPECT_EQ(item.hotSpotRectInView(normal), fnd::makeRect(38, 70, 24, 24));
    EXPECT_EQ(item.hotSpotRectInView(zoomed), fnd::makeRect(44, 85, 12, 12));
    EXPECT_TRUE(item.hasHotSpot());
}

TEST_F(TRImageItemTest, UnreadableSourcesKeepThePictureAndSayWhy)
{
    TRImageItem item(fnd::makeRect(0, 0, 100, 100));
    auto kept = picture(10, 10);
    item.setImage(kept);

    EXPECT_FALSE(item.setImageFromFile(fixture("truncated.png")));
    EXPECT_FALSE(item.setImageFromFile(fixture("enormous.png")));
    EXPECT_FALSE(item.setImageFromPasteboard());
    // Result code 1 alone is not enough: without an image it counts as an error like the others.
    item.cameraSheetDidEnd(1, QImage());
    EXPECT_EQ(item.image(), kept);
    // Four sources failed and each reported once, in the order of the calls above. The count is
    // asserted because the lines below index into the lists.
    ASSERT_EQ(errorMessages.size(), 4u);
    EXPECT_EQ(errorMessages[0], "The picture could not be opened.");
    // The detail begins with the bare file name, without its directory, followed by the reader's
    // reason.
    EXPECT_TRUE(errorDetails[0].startsWith("truncated.png: ")) << errorDetails[0].toStdString();
    EXPECT_EQ(errorMessages[2], "There is no picture on the pasteboard.");
    EXPECT_EQ(errorMessages[3], "No picture was taken.");

    EXPECT_TRUE(item.setImageFromFile(fixture("grey-no-resolution.png")));
    EXPECT_EQ(item.image()->size(), (fnd::Size{4, 2}));
    services.pasteboard = QImage(30, 20, QImage::Format_RGB32);
    EXPECT_TRUE(item.setImageFromPasteboard());
    // Pasteboard images count one point per pixel, so 30 x 20 pixels become 30 x 20 points.
    EXPECT_EQ(item.image()->size(), (fnd::Size{30, 20}));
}

TEST_F(TRImageItemTest, HotSpotOpensThePanelOrTheCameraSheet)
{
    auto item = std::make_shared<TRImageItem>(fnd::makeRect(0, 0, 100, 100));
    PictureView view(1, nullptr);

    services.chosenPath = fixture("grey-96dpi.png");
    // The pasteboard method draws no button, yet activating the hot spot still opens the file
    // panel. Only the camera method leads to the sheet.
    item->setCaptureMethod(TRCaptureMethodPasteboard);
    item->doHotSpotInView(view);
    EXPECT_EQ(services.panels, 1);
    EXPECT_TRUE(services.offeredTypes.contains("png"));
    ASSERT_TRUE(item->image());
    // The file has 4 pixels at 96 dpi, which makes 4 * 72 / 96 = 3 points.
    EXPECT_NEAR(item->image()->size().width, 3, 0.001);

    item->setCaptureMethod(TRCaptureMethodCamera);
    item->doHotSpotInView(view);
    // Stops the test if no sheet was opened, since calling an empty std::function throws.
    ASSERT_EQ(services.sheets, 1);
    auto before = item->image();
    // Code 0 means the sheet ended without a choice: the picture stays although a frame is passed
    // along.
    services.pendingSheet(0, QImage(320, 240, QImage::Format_Grayscale8));
    EXPECT_EQ(item->image(), before);

    // Opens a second sheet, whose callback replaces the one already used.
    item->doHotSpotInView(view);
    QImage frame(320, 240, QImage::Format_Grayscale8);
    frame.fill(0);
    services.pendingSheet(1, frame);
    ASSERT_NE(item->image(), before);
    EXPECT_EQ(item->image()->size(), (fnd::Size{320, 240}));
}

// Archives itself under the image item's class name but writes only the bounds. The decoder
// therefore builds a real TRImageItem from an archive that lacks its other keys.
class BaseKeysOnly : public fnd::Archivable {
public:
    QString className() const override { return QStringLiteral("TRImageItem"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        coder.encodeRect(fnd::makeRect(1, 2, 30, 40), "tItemBounds");
    }
};

TEST_F(TRImageItemTest, ArchivesItsSettingsAndPictureAndReadsOlderFiles)
{
    // Archives name their classes as text, so the classes have to be registered before anything is
    // decoded.
    TRDocument::registerArchiveClasses();
    auto item = std::make_shared<TRImageItem>(fnd::makeRect(5, 6, 70, 80));
    item->setImage(halves(16, 8));
    item->setBrightness(1.25f);
    item->setContrast(0.75f);
    item->setCaptureMethod(TRCaptureMethodCamera);
    item->setFrameLineWidth(2.5f);
    item->setScaleMethod(TRScaleMethodPercent);
    item->setScaleFactor(50);

    fnd::KeyedArchiver archiver;
    archiver.encodeObject(item, "item");
    archiver.encodeObject(std::make_shared<BaseKeysOnly>(), "old");
    const QByteArray data = archiver.encodedData();
    ASSERT_FALSE(data.isEmpty()) << archiver.errorMessage().toStdString();

    fnd::KeyedUnarchiver unarchiver(data);
    auto copy = unarchiver.decodeObjectOfClass<TRImageItem>("item");
    auto old = unarchiver.decodeObjectOfClass<TRImageItem>("old");
    ASSERT_FALSE(unarchiver.failed()) << unarchiver.errorMessage().toStdString();
    ASSERT_TRUE(copy && old);
    EXPECT_EQ(copy->bounds(), item->bounds());
    EXPECT_EQ(copy->brightness(), 1.25f);
    EXPECT_EQ(copy->contrast(), 0.75f);
    EXPECT_EQ(copy->captureMethod(), TRCaptureMethodCamera);
    EXPECT_EQ(copy->frameLineWidth(), 2.5f);
    EXPECT_EQ(copy->scaleMethod(), TRScaleMethodPercent);
    ASSERT_TRUE(copy->image());
    EXPECT_EQ(copy->image()->size(), (fnd::Size{16, 8}));
    // The picture passes through TIFF data and may return in another pixel format, so both sides
    // are converted before comparing.
    EXPECT_EQ(copy->image()->bitmap().convertToFormat(QImage::Format_RGB32),
              item->image()->bitmap().convertToFormat(QImage::Format_RGB32));

    EXPECT_EQ(old->bounds(), fnd::makeRect(1, 2, 30, 40));
    // Missing brightness and contrast read as 1, the value that a new item has, and not as 0. A
    // missing capture method reads as file.
    EXPECT_EQ(old->brightness(), 1.0f);
    EXPECT_EQ(old->contrast(), 1.0f);
    EXPECT_EQ(old->captureMethod(), TRCaptureMethodFile);
    EXPECT_FALSE(old->image());
}

TEST_F(TRImageItemTest, SavedLabelPrintsThePictureInBlackAndWhiteAt300Dpi)
{
    // A 2 x 2 inch label; the 200 x 100 picture fits into 100 x 50 points at (10, 35).
    QByteArray file;
    {
        // The first document lives only in this block. What follows has nothing but the saved
        // bytes to work from.
        TRDocument doc(fnd::makeSize(2, 2), fnd::makeSize(0, 0), 0);
        auto item = std::make_shared<TRImageItem>(fnd::makeRect(10, 10, 100, 100));
        item->setImage(halves(200, 100, 200, 100));
        doc.insertLabelItem(item, 0);
        QString error;
        ASSERT_TRUE(doc.dataRepresentationOfType("Label", file, error)) << error.toStdString();
    }
    TRDocument doc;
    QString error;
    ASSERT_TRUE(doc.loadDataRepresentation(file, "Label", error)) << error.toStdString();
    ASSERT_EQ(doc.labelItems().size(), 1u);
    auto item = std::dynamic_pointer_cast<TRImageItem>(doc.labelItems()[0]);
    ASSERT_TRUE(item && item->image());

    std::unique_ptr<TRPrintView> view = doc.openAndInitializePrintView(false, 300 / 72.0f, 300, false);
    ASSERT_TRUE(view);
    // Anti-aliasing would add grey dots along edges and break the two-level check below.
    view->setShouldAntiAlias(false);
    const QImage label = view->render();
    // The view is moved back to the document, so it must not be used afterwards. The rendered
    // image is a value of its own and stays valid.
    doc.closePrintView(std::move(view));
    EXPECT_EQ(label.size(), QSize(600, 600));
    EXPECT_EQ(greyLevels(label), (std::set<int>{0, 255}));
    EXPECT_EQ(item->scaledImageSize(), (fnd::Size{417, 208}));

    // The black half covers 50 x 50 points from (10, 35); smoothing blurs its edge by a dot or two.
    int left = label.width(), right = -1, top = label.height(), bottom = -1;
    // Collects the bounding box of the black dots. The limits start out reversed, so if there were
    // no black at all, left would be 600 and right -1, and the checks below would fail.
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            if (qGray(label.pixel(x, y)) == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(left, 10 * 300 / 72.0, 1);
    // The last black dot is inclusive, so adding 1 gives the edge: 60 points are 250 dots. This
    // side gets a tolerance of 3 because it is the blurred border between black and white inside
    // the picture; the other three are the picture's outer edges.
    EXPECT_NEAR(right + 1, 60 * 300 / 72.0, 3);
    EXPECT_NEAR(top, 35 * 300 / 72.0, 1);
    EXPECT_NEAR(bottom + 1, 85 * 300 / 72.0, 1);
}

// The label saved and rendered by trvtool at 300 dpi, as the printer gets it.
QImage renderWithTrvtool(TRDocument& doc, const QTemporaryDir& dir, const QString& name)
{
    // Uses EXPECT because the function returns a value. If a step fails it carries on and returns
    // whatever could be read, so callers check the size before looking at pixels.
    QByteArray data;
    QString error;
    EXPECT_TRUE(doc.dataRepresentationOfType("Label", data, error)) << error.toStdString();
    const QString label = dir.filePath(name + ".trvLabel"), out = dir.filePath(name + ".png");
    {
        // The block closes the file before the tool starts, so that all its bytes have been
        // written.
        QFile file(label);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QProcess trvtool;
    trvtool.start(QStringLiteral(TRV_BINARY_DIR "/bin/trvtool"), {"render", label, "--dpi", "300", "--out", out});
    EXPECT_TRUE(trvtool.waitForFinished(60000));
    EXPECT_EQ(trvtool.exitCode(), 0) << trvtool.readAllStandardError().toStdString();
    // Brings the file's pixel format to RGB32, so the result can be compared with a directly
    // rendered label.
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

TEST_F(TRImageItemTest, TrvtoolRenderShowsTheDitheredPicture)
{
    TRDocument doc(fnd::makeSize(2, 2), fnd::makeSize(0, 0), 0);
    auto item = std::make_shared<TRImageItem>(fnd::makeRect(10, 10, 100, 100));
    item->setImage(ramp(200, 100));
    doc.insertLabelItem(item, 0);
    const QImage rendered = renderWithTrvtool(doc, settingsDir, "ramp");
    ASSERT_EQ(rendered.size(), QSize(600, 600));

    // Exactly the print view's drawing, whose picture is already dithered.
    auto view = doc.openAndInitializePrintView(false, 300 / 72.0f, 300, false);
    // Has to be off for an exact comparison, as the tool's output contains no smoothing either.
    view->setShouldAntiAlias(false);
    const QImage direct = view->render();
    doc.closePrintView(std::move(view));
    EXPECT_EQ(rendered, direct);
    EXPECT_EQ(item->scaledImageSize(), (fnd::Size{417, 208}));

    // A quarter of the way along the ramp, dots of both colours alternate.
    const int x = int((10 + 25) * 300 / 72.0);
    // The column at 35 points lies 25 points into the ramp, about level 64, so roughly three
    // quarters of its dots should be black. The scan covers 200 rows, 150 to 349, and stays a
    // point inside the picture. About 150 black dots are expected, and the wide limits only rule
    // out a solid column or one nearly without dots.
    int black = 0;
    for (int y = int(36 * 300 / 72.0); y < int(84 * 300 / 72.0); ++y)
        black += qGray(rendered.pixel(x, y)) == 0;
    EXPECT_GT(black, 50);
    EXPECT_LT(black, 190);
}

// A flat grey fill prints as a halftone of its level spread over the whole
// picture; white prints no dot and black is solid.
TEST_F(TRImageItemTest, TrvtoolRenderPrintsAFlatLevelAsItsHalftone)
{
    struct Row {
        int level;
        double black; // share of black dots
    };
    // The share of black is 1 - level / 255: about 0.61 for level 100 and 0.22 for level 200.
    // White and black are the two ends, with nothing to spread.
    for (const Row& row : {Row{100, 1 - 100 / 255.0}, Row{200, 1 - 200 / 255.0}, Row{255, 0}, Row{0, 1}}) {
        TRDocument doc(fnd::makeSize(2, 2), fnd::makeSize(0, 0), 0);
        // 144 points are 2 inches, so the picture covers the whole label and each of its 600 x 600
        // dots belongs to the halftone.
        auto item = std::make_shared<TRImageItem>(fnd::makeRect(0, 0, 144, 144));
        item->setImage(picture(144, 144, qRgb(row.level, row.level, row.level)));
        doc.insertLabelItem(item, 0);
        const QImage rendered = renderWithTrvtool(doc, settingsDir, QStringLiteral("flat-%1").arg(row.level));
        ASSERT_EQ(rendered.size(), QSize(600, 600)) << row.level;
        int all = 0;
        // The label is divided into 12 x 12 tiles of 2500 dots. Each may be off by 0.05, or 125
        // dots, so a halftone that is right on average but gathers its black in one place would
        // fail.
        for (int by = 0; by < 600; by += 50) {
            for (int bx = 0; bx < 600; bx += 50) {
                int black = 0;
                for (int y = by; y < by + 50; ++y)
                    for (int x = bx; x < bx + 50; ++x)
                        black += qGray(rendered.pixel(x, y)) == 0;
                all += black;
                EXPECT_NEAR(black / 2500.0, row.black, 0.05) << "level " << row.level << " at " << bx << "," << by;
            }
        }
        // Over all 360,000 dots the deviations largely cancel out, so the limit is five times
        // tighter.
        EXPECT_NEAR(all / 360000.0, row.black, 0.01) << "level " << row.level;
        // At the two ends a single stray dot is an error, so the count has to be exact.
        if (row.level == 0 || row.level == 255) {
            EXPECT_EQ(all, row.level == 0 ? 360000 : 0) << "level " << row.level;
        }
    }
}

} // namespace
