// What the printing sheet sends with the labels: the copies it accepts, the
// density and fine mode, the preferences' density, the head-width warning,
// and the label image turned for foldover and flip.
#include "PrintingRoadTest.h"

#include "ShareFolder.h"
#include "TRPrefsWindowController.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

TEST_F(PrintingRoadTest, CopiesOutsideTheRangeCannotBeConfirmed)
{
    ASSERT_TRUE(window->performCommand("printDocument:"));
    for (const char* text : {"0", "-2", "abc", "10000", ""}) {
        sheets().copiesField()->selectAll();
        QTest::keyClicks(sheets().copiesField(), text);
        sheets().copiesField()->setText(text);
        EXPECT_FALSE(sheets().okButton()->isEnabled()) << text;
    }
    sheets().copiesField()->setText("9999");
    EXPECT_TRUE(sheets().okButton()->isEnabled());
    QTest::mouseClick(sheets().sheet()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(sheets().sheet()->isVisible());
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PrintingRoadTest, DensityAndFineModeReachThePrinter)
{
    ASSERT_TRUE(window->performCommand("printDocument:"));
    sheets().qualityMenu()->setCurrentIndex(sheets().qualityMenu()->findText("Darker"));
    QTest::mouseClick(sheets().fineModeCheckbox(), Qt::LeftButton, {}, QPoint(6, sheets().fineModeCheckbox()->height() / 2));
    ASSERT_TRUE(sheets().fineModeCheckbox()->isChecked());
    QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->density(), 3); // 115 is step 3
    EXPECT_TRUE(printer->fineMode());
    QTest::mouseClick(sheets().fineModeCheckbox(), Qt::LeftButton, {}, QPoint(6, sheets().fineModeCheckbox()->height() / 2)); // leave it off for the next test
}

// The preferences and the printing sheet offer one scale: Darkest chosen in
// the preferences after a print is what the next print sends.
TEST_F(PrintingRoadTest, DarkestChosenInThePreferencesReachesThePrinter)
{
    printWithCopies("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->density(), 0);

    TRPrefsWindowController& prefs = TRPrefsWindowController::sharedController();
    prefs.beginSheet(window.get());
    auto* menu = prefs.window()->findChild<QComboBox*>("_printQuality");
    ASSERT_TRUE(menu);
    menu->setCurrentIndex(menu->findText("Darkest"));
    QTest::mouseClick(prefs.window()->findChild<QPushButton*>("_preferencesOKButton"), Qt::LeftButton);
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(kDefaultPrintDensity), "130");

    recorder.events.clear();
    openSheet();
    EXPECT_EQ(sheets().qualityMenu()->currentText(), "Darkest");
    EXPECT_EQ(sheets().qualityMenu()->count(), menu->count());
    QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->density(), 6); // 130 is step 6
    ASSERT_EQ(printer->labels().size(), 2u);
    TRPrefsWindowController::releaseSharedController();
}

// A stored density that no item has prints with the nearest item, or the
// normal one for a text that is not a number: never 0, which nobody chose.
TEST_F(PrintingRoadTest, StoredDensitiesThatNoItemHasSendTheNearestItem)
{
    struct Case {
        const char* stored;
        const char* item;
        const char* sent; // as the library's trace writes it
        int step;
    };
    for (Case c : {Case{"0", "Lightest", "0x46", -6}, Case{"-5", "Lightest", "0x46", -6}, Case{"9999", "Darkest", "0x82", 6},
                   Case{"abc", "Normal", "0x64", 0}, Case{"93", "Normal", "0x64", 0}, Case{"123", "Darkest", "0x82", 6}}) {
        SCOPED_TRACE(c.stored);
        // As the preferences' OK announces a change.
        fnd::UserDefaults::standard().setString(kDefaultPrintDensity, c.stored);
        fnd::NotificationCenter::defaultCenter().post(TRPrinterConfigurationChangedNotification);
        recorder.events.clear();
        openSheet();
        EXPECT_EQ(sheets().qualityMenu()->currentText(), c.item);
        KVXTRV_SetTraceLevel(1);
        testing::internal::CaptureStderr();
        QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
        const bool done = runDone();
        const std::string trace = testing::internal::GetCapturedStderr();
        KVXTRV_SetTraceLevel(0);
        ASSERT_TRUE(done);
        const std::string call = "OSStatus KVXTRV_SetDensity(KVXTRV_LabelPrinterRef, UInt16) ";
        // The last call: a closed printer is asked once more after opening it.
        const std::size_t at = trace.rfind(call);
        ASSERT_NE(at, std::string::npos) << trace;
        const std::string line = trace.substr(at, trace.find('\n', at) - at);
        EXPECT_NE(line.find(std::string(" ") + c.sent + " return=0"), std::string::npos) << line;
        EXPECT_EQ(printer->density(), c.step);
    }
}

// The Name Badge is 404 dots across at 203 dpi, the M2's head 384: the sheet
// says so before anything prints, and Print goes on with what fits.
TEST_F(PrintingRoadTest, ALabelWiderThanTheHeadIsSaidOnTheSheet)
{
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(kAppleMeasurementUnits, "Centimeters");
    openSheet();
    auto* warning = sheets().sheet()->findChild<QLabel*>("headWidthWarning");
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isHidden()) << "264 dots fit the head";
    QTest::mouseClick(sheets().sheet()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);

    auto badge = std::make_shared<TRDocument>(fnd::Size{2, 4}, fnd::Size{0.1f, 0.1f}, 0);
    QString error;
    ASSERT_TRUE(badge->readFromFile(fnd::shareFolderPath("Templates/Office/Name Badge.trvTemplate"), "Template", error))
        << qPrintable(error);
    window->setDocument(nullptr);
    label = badge;
    openInWindow(label);
    EXPECT_EQ(TRLabelDotsAcrossHead(*label, 203), 404);
    openSheet();
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->text(), "2.5 mm of each label will not print on KVX Tavrel Printer M2");
    QTest::mouseClick(sheets().sheet()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(printer->labels().empty());

    defaults.setString(kAppleMeasurementUnits, "Inches");
    openSheet();
    EXPECT_EQ(warning->text(), "0.10 in of each label will not print on KVX Tavrel Printer M2");
    QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 1u);
}

// Foldover and flip, against the plain label dot by dot.
TEST(LabelImage, FoldoverAndFlipPlaceTheTurnedCopies)
{
    auto document = std::make_shared<TRDocument>(fnd::Size{1.0f, 0.5f}, fnd::Size{0.05f, 0.05f}, 0);
    auto text = std::make_shared<TRTextItem>(fnd::makeRect(2, 2, 40, 20));
    text->setContents(TextStorage("F7"));
    text->setDocument(document.get());
    document->insertLabelItem(text, 0);
    auto view = document->openAndInitializePrintView(false, 203 / 72.0f, 203, false);
    const QImage plain = TRRenderLabelImage(*view, 0);
    const int w = plain.width(), h = plain.height();
    ASSERT_GT(w, 0);
    auto at = [&](int x, int y) { return plain.pixel(x, y); };
    auto turned = [&](int x, int y) { return plain.pixel(w - 1 - x, h - 1 - y); };
    struct Case {
        int options;
        QSize size;
        std::function<QRgb(int, int)> want;
    };
    const Case cases[] = {
        {TRLandscapeOption | TRFoldoverOption, {w, 2 * h}, [&](int x, int y) { return y >= h ? at(x, y - h) : turned(x, y); }},
        {TRFoldoverOption, {2 * w, h}, [&](int x, int y) { return x < w ? at(x, y) : turned(x - w, y); }},
        {TRFlipOption, {w, h}, [&](int x, int y) { return turned(x, y); }},
        {TRLandscapeOption | TRFoldoverOption | TRFlipOption, {w, 2 * h},
         [&](int x, int y) { return y < h ? turned(x, y) : at(x, y - h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const QImage image = TRRenderLabelImage(*view, c.options);
        ASSERT_EQ(image.size(), c.size);
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += image.pixel(x, y) != c.want(x, y);
        EXPECT_EQ(differing, 0);
    }
    document->closePrintView(std::move(view));
}

} // namespace
