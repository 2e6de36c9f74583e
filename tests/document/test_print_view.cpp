/*
 * Opens print views on a TRDocument and checks their geometry, their pixels and the merge record
 * they begin with. Opening a view puts the document into preview mode; closePrintView takes the
 * view over and brings back normal mode and the template text, so each test that gets a view hands
 * it back. With a first argument of true the document also steps to its first printable record,
 * and there is no view if it has none.
 */
#include "DocumentTestSupport.h"

#include "NotificationCenter.h"
#include "TRDocument.h"
#include "TRNotifications.h"
#include "TRPrintView.h"
#include "TRTextItem.h"

namespace {

class PrintView : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        fnd::UserDefaults::standard().setString("TRTextItemDefaultFont", "DejaVu Sans");
        // At 24 points the text leaves clear ink while "Ag" still fits the default box of 60 x 40.
        fnd::UserDefaults::standard().setFloat("TRTextItemDefaultFontSize", 24);
    }

    std::shared_ptr<TRTextItem> addText(const QString& text, fnd::Rect bounds = fnd::makeRect(0, 0, 60, 40))
    {
        auto item = std::make_shared<TRTextItem>(bounds);
        doc.insertLabelItem(item, int(doc.labelItems().size()));
        item->setContents(text);
        return item;
    }

    // 3.5 x 1.5 inches with no margins: a usable area of 252 x 108 points.
    TRDocument doc{{3.5f, 1.5f}, {0, 0}, 0};
};

// The box of the black pixels.
QRect inkBox(const QImage& image)
{
    // Starts as a null rectangle, which united() ignores, so the first dark pixel sets the box. A
    // picture without ink returns it unchanged, and isEmpty() is then true.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace

TEST_F(PrintView, FrameBoundsAndPixelSizeAtPrinterResolution)
{
    auto view = doc.openAndInitializePrintView(false, 203.0f / 72.0f, 203, false);
    ASSERT_TRUE(view);
    // 252 points times 203/72 are 710.5 and 108 points are 304.5. The frame keeps the fraction and
    // the bounds stay in points, while the pixel size goes up to 711 x 305 whole pixels.
    EXPECT_FLOAT_EQ(view->frameSize().width, 710.5f);
    EXPECT_FLOAT_EQ(view->frameSize().height, 304.5f);
    EXPECT_EQ(view->boundsSize(), (fnd::Size{252, 108}));
    EXPECT_EQ(view->pixelSize(), QSize(711, 305));
    EXPECT_EQ(view->DPIResolution(), 203);
    EXPECT_EQ(doc.editMode(), TREditModePreview);
    doc.closePrintView(std::move(view));
    EXPECT_EQ(doc.editMode(), TREditModeNormal);
}

TEST_F(PrintView, RendersWithoutAntialiasingAndTurnsWhenFlipped)
{
    addText(QStringLiteral("Ag"));
    // Scale 1 at 72 dots per inch makes one pixel per point, so the ink can be compared directly
    // with the item's box.
    auto view = doc.openAndInitializePrintView(false, 1.0f, 72, false);
    view->setShouldAntiAlias(false);
    const QImage upright = view->render();
    ASSERT_EQ(upright.size(), QSize(252, 108));
    const QRect ink = inkBox(upright);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), 60);
    EXPECT_LT(ink.bottom(), 40);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x) {
            // Any grey level here would mean that edges were still being smoothed.
            const QRgb p = upright.pixel(x, y);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }

    view->setFlipped(true);
    // The text at the top left now lies at the bottom right, turned.
    const QRect turned = inkBox(view->render());
    // Mirroring both ways equals a half turn, which gives the place where the ink should land.
    const QRect expected = inkBox(upright.mirrored(true, true));
    // One pixel of play, since glyphs drawn upside down may round to neighbouring pixels.
    EXPECT_NEAR(turned.left(), expected.left(), 1);
    EXPECT_NEAR(turned.top(), expected.top(), 1);
    EXPECT_NEAR(turned.right(), expected.right(), 1);
    EXPECT_NEAR(turned.bottom(), expected.bottom(), 1);
    // The 60-point box at the left edge now covers 192 to 252.
    EXPECT_GT(turned.left(), 190);
    doc.closePrintView(std::move(view));
}

TEST_F(PrintView, StartsAtTheFirstPrintableRecord)
{
    auto item = addText(QStringLiteral("<<FirstName>>"));
    for (auto [name, print] : {std::pair{"a", false}, {"b", false}, {"c", true}})
        doc.addLabelDataRecord(QVariantMap{{"FirstName", name}, {TRDocument::kRecordPrintKey, print}});
    int selected = 0;
    // Registered after the records are in and before the view opens, so it counts only the
    // selections made by the opening.
    fnd::ScopedObserver watch(fnd::NotificationCenter::defaultCenter(),
                              fnd::NotificationCenter::defaultCenter().addObserver(
                                  TRLabelDocumentRecordSelectedNotification, QVariant(),
                                  [&](const fnd::Notification&) { ++selected; }));
    auto view = doc.openAndInitializePrintView(true, 1.0f, 72, false);
    ASSERT_TRUE(view);
    EXPECT_EQ(doc.currentRecordIndex(), 2);
    // Records 0 and 1 are selected on the way and skipped as unprintable, then 2 is kept: three
    // notifications.
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(item->contents().string(), QStringLiteral("c"));
    doc.closePrintView(std::move(view));
    EXPECT_EQ(item->contents().string(), QStringLiteral("<<FirstName>>"));
}

TEST_F(PrintView, NoPrintableRecordGivesNoViewAndLeavesPreview)
{
    auto item = addText(QStringLiteral("<<FirstName>>"));
    doc.addLabelDataRecord(QVariantMap{{"FirstName", "a"}, {TRDocument::kRecordPrintKey, false}});
    EXPECT_FALSE(doc.openAndInitializePrintView(true, 1.0f, 72, false));
    // There is no view to close in this case, so the failed opening itself has to leave the
    // preview.
    EXPECT_EQ(doc.editMode(), TREditModeNormal);
    EXPECT_EQ(item->contents().string(), QStringLiteral("<<FirstName>>"));
}

TEST_F(PrintView, SerializeBarcodesStepsEverySerializedTextOncePerCall)
{
    // The token is "xxx" by default; the "#" before it is ordinary text and stays.
    auto numbered = addText(QStringLiteral("#xxx"));
    numbered->setIsSerialized(true);
    numbered->setSerializationStart(1);
    numbered->setSerializationDigitCount(3);
    auto plain = addText(QStringLiteral("xxx"));
    auto view = doc.openAndInitializePrintView(false, 1.0f, 72, false);
    // Prints the start value 1 with three digits and moves the start on to 2. The second item
    // holds the same token but is not serialized, so it is left alone.
    doc.serializeBarcodes();
    EXPECT_EQ(numbered->contents().string(), QStringLiteral("#001"));
    EXPECT_EQ(plain->contents().string(), QStringLiteral("xxx"));
    doc.closePrintView(std::move(view));
    EXPECT_EQ(numbered->contents().string(), QStringLiteral("#xxx"));
    // Closing restores the token but not the counter, so the next print run goes on with 2.
    EXPECT_EQ(numbered->serializationStart(), 2);
}
