// What the canvas shows on screen, as it sits in its window: items at the
// canvas's zoom (the image item's rendering follows it), the items' tool tips,
// and the image item's button on a selected item.
#include "CanvasTestSupport.h"
#include "ServiceScope.h"

#include "TRBarcodeItem.h"
#include "TRImageItem.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

class PanelServices : public TRImageItemServices {
public:
    bool hasCamera() override { return false; }
    std::optional<QString> runOpenPanel(TRView&, const QStringList&) override
    {
        ++panels;
        return std::nullopt;
    }
    void runCameraSheet(TRView&, std::function<void(int, const QImage&)>) override {}
    QImage pasteboardImage() override { return {}; }
    int panels = 0;
};

// Left half black, right half white, a pixel a point.
std::shared_ptr<TRImage> halves(int width, int height)
{
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            bitmap.setPixel(x, y, qRgb(0, 0, 0));
    return std::make_shared<TRImage>(bitmap, fnd::Size{float(width), float(height)});
}

// The widget pixels of the canvas that are black.
QRect blackArea(const QImage& image, const QRect& within)
{
    QRect area;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 64)
                area |= QRect(x, y, 1, 1);
    return area;
}

class CanvasDrawing : public CanvasTest {
protected:
    PanelServices services;
    trv::test::ServiceScope sharedServices{&TRImageItemServices::setShared, &services};
};

// The picture (100 x 50 points fitted into 100 x 100) is rendered at the
// canvas's zoom and drawn where its points are, dithered at each.
TEST_F(CanvasDrawing, ImageItemFollowsTheZoom)
{
    auto image = std::make_shared<TRImageItem>(fnd::makeRect(20, 10, 100, 100));
    image->setImage(halves(200, 100));
    addItems(image);
    ASSERT_FALSE(view->isBeingPrinted());
    for (const float percent : {100.0f, 200.0f}) {
        view->setScalePercent(percent);
        const QImage shown = view->grab().toImage();
        const double s = percent / 100;
        EXPECT_EQ(image->scaledImageSize(), (fnd::Size{float(100 * s), float(50 * s)})) << percent;
        const QRect item = view->widgetRectFromCanvas(image->bounds()).toAlignedRect();
        const QRectF black = view->widgetRectFromCanvas(fnd::makeRect(20, 35, 50, 50));
        const QRect found = blackArea(shown, item);
        EXPECT_NEAR(found.left(), black.left(), 1) << percent;
        EXPECT_NEAR(found.top(), black.top(), 1) << percent;
        EXPECT_NEAR(found.right() + 1, black.right(), 1) << percent;
        EXPECT_NEAR(found.bottom() + 1, black.bottom(), 1) << percent;
        EXPECT_EQ(qGray(shown.pixel(view->widgetPointFromCanvas({100, 60}).toPoint())), 255) << "the white half";
    }
}

TEST_F(CanvasDrawing, AnInvalidBarcodeShowsItsMessageAsToolTip)
{
    auto barcode = std::make_shared<TRBarcodeItem>(fnd::makeRect(20, 10, 150, 60));
    barcode->setContents(QStringLiteral("lower case"));
    addItems(barcode);
    ASSERT_TRUE(barcode->hasToolTip());
    view->repaint();
    const QPoint inside = view->widgetPointFromCanvas({60, 40}).toPoint();
    QHelpEvent help(QEvent::ToolTip, inside, view->mapToGlobal(inside));
    QApplication::sendEvent(view, &help);
    EXPECT_EQ(QToolTip::text(), barcode->toolTipText());
    EXPECT_EQ(QToolTip::text(), "Error: Code 39 barcodes can only contain numbers and uppercase letters.");

    // Valid data, or a place outside the item, shows none.
    barcode->setContents(QStringLiteral("VALID"));
    const QPoint outside = view->widgetPointFromCanvas({250, 100}).toPoint();
    for (const QPoint& at : {inside, outside}) {
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent again(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &again);
        EXPECT_FALSE(QToolTip::isVisible());
    }
}

// A selected image item shows its file button; a press on it runs the open panel.
TEST_F(CanvasDrawing, SelectedImageItemShowsItsButtonAndAPressRunsIt)
{
    auto image = std::make_shared<TRImageItem>(fnd::makeRect(20, 10, 100, 100));
    image->setImage(halves(200, 200));
    addItems(image);
    const QRect button = view->widgetRectFromCanvas(image->hotSpotRectInView(*view)).toAlignedRect();
    auto inkInButton = [&] {
        const QImage shown = view->grab().toImage();
        int ink = 0;
        for (int y = button.top(); y <= button.bottom(); ++y)
            for (int x = button.left(); x <= button.right(); ++x)
                ink += shown.pixelColor(x, y) != QColor(Qt::white) && shown.pixelColor(x, y) != QColor(Qt::black);
        return ink;
    };
    EXPECT_EQ(inkInButton(), 0) << "no button while unselected";
    view->selectLabelItem(image);
    EXPECT_GT(inkInButton(), button.width() * button.height() / 4);

    click(view->canvasPointFromWidget(button.center()));
    EXPECT_EQ(services.panels, 1);
}

} // namespace
