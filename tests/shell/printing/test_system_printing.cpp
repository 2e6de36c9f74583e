// The system road without a print service: the paper check, the panels in
// order and the resolution read from a PPD's value.
#include "../window/WindowTestSupport.h"
#include "TRNotifications.h"
#include "TRPrintInfo.h"
#include "TRPrintingRoads.h"
#include "TRSystemPrinting.h"
#include "UserDefaultsKeys.h"

#include <QPrinter>

namespace {

// Stands in for the real panels: it counts each call and drops didEnd unanswered, so a test sees
// which panel was asked for while nothing after the panel runs. One queue is present by default,
// because an empty list ends printing with a report before the paper check.
class RecordingPanels : public TRSystemPrintPanels {
public:
    void runPageSetup(QWidget*, QPrinter&, std::function<void(bool)> didEnd) override
    {
        ++pageSetups;
        (void)didEnd;
    }
    void runPrintPanel(QWidget*, QPrinter&, std::function<void(bool)> didEnd) override
    {
        ++printPanels;
        (void)didEnd;
    }
    QStringList printQueues() const override { return queues; }
    int pageSetups = 0;
    int printPanels = 0;
    QStringList queues{"KVX TRV M2"};
};

// Routes the window's print commands to the recording panels and presenter, so a test can run a
// command and then read what would have been shown.
class SystemPrintingTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the window handed to TRInstallPrintingCommands below
        // has to exist by then.
        WindowTest::SetUp();
        // With direct printing at 0 the print command takes the system road, the one that uses
        // these panels.
        fnd::UserDefaults::standard().setInteger(kUseDirectPrinting, 0);
        TRSystemPrintPanels::setShared(&panels);
        TRAlertPresenter::setShared(&presenter);
        TRInstallPrintingCommands(*window);
    }
    void TearDown() override
    {
        // The shared pointer refers to a member of this fixture, so it is cleared before that
        // member is destroyed.
        TRSystemPrintPanels::setShared(nullptr);
        WindowTest::TearDown();
    }
    RecordingPanels panels;
    RecordingPresenter presenter;
};

TEST_F(SystemPrintingTest, PaperWithinEighteenPointsGoesStraightToThePanel)
{
    // The label is 4 x 2 inches with 1/8 inch margins: 270 x 126 points usable.
    const fnd::Rect usable = document->documentUsableBounds();
    struct Case {
        double dw, dh;
        bool warns;
    };
    // The limit is inclusive and holds for each dimension in both directions. From 270 x 126, the
    // first case gives 288 x 108, exactly 18 off both ways, and passes; 288.5 x 126 is 18.5 off in
    // width alone and warns.
    for (Case c : {Case{18, -18, false}, Case{18.5, 0, true}, Case{0, -18.5, true}, Case{-17.9, 17.9, false}}) {
        SCOPED_TRACE(std::to_string(c.dw) + " " + std::to_string(c.dh));
        // All cases share one fixture, so what the previous case recorded must go before the
        // counts are compared.
        presenter.shown.clear();
        panels.printPanels = 0;
        document->printInfo()->setPaperSize(fnd::Size{float(usable.size.width + c.dw), float(usable.size.height + c.dh)});
        ASSERT_TRUE(window->performCommand("printDocument:"));
        EXPECT_EQ(presenter.shown.size(), c.warns ? 1u : 0u);
        EXPECT_EQ(panels.printPanels, c.warns ? 0 : 1);
        if (c.warns) {
            const TRAlert& alert = presenter.shown[0].alert;
            EXPECT_EQ(alert.message, "The paper size you have specified in Page Setup is not the same as the size of the label.");
            EXPECT_EQ(alert.buttons, (QStringList{"Continue", "Cancel", "Go to Page Setup"}));
            EXPECT_EQ(alert.buttons[alert.defaultButton], "Go to Page Setup");
            // The argument is an index into the buttons checked above. The same alert is answered
            // twice, to follow two of its choices without printing again.
            presenter.shown[0].didEnd(0); // Continue
            EXPECT_EQ(panels.printPanels, 1);
            presenter.shown[0].didEnd(2); // Go to Page Setup
            EXPECT_EQ(panels.pageSetups, 1);
            // Reset here because the loop's start does not do it; otherwise the second warning
            // case would count 2.
            panels.pageSetups = 0;
        }
    }
    // The margins went on in inches as point values.
    EXPECT_FLOAT_EQ(document->printInfo()->leftMargin(), 0.125f);
    EXPECT_FLOAT_EQ(document->printInfo()->topMargin(), 0.125f);
}

// Without any queue the print panel would offer nothing: the report says
// how to set one up, before any panel or warning.
TEST_F(SystemPrintingTest, WithoutAnyPrintQueueTheReportSaysHowToSetOneUp)
{
    QStringList reports;
    fnd::ScopedObserver errors(fnd::NotificationCenter::defaultCenter(),
                               fnd::NotificationCenter::defaultCenter().addObserver(TRErrorNotification, [&](const fnd::Notification& n) {
                                   // Each notification adds two strings, so a list of exactly two
                                   // below means one report was posted.
                                   reports << n.object.toString() << n.userInfo.value("Details").toString();
                               }));
    panels.queues.clear();
    // 500 is 230 points wider than the usable 270, far beyond the limit, so a missing warning
    // shows that the queue check comes first.
    document->printInfo()->setPaperSize(fnd::Size{500, 500}); // would warn
    ASSERT_TRUE(window->performCommand("printDocument:"));
    EXPECT_EQ(panels.printPanels, 0);
    ASSERT_EQ(presenter.shown.size(), 1u) << "the report only, no paper warning";
    EXPECT_EQ(presenter.shown[0].alert.message, "No print queue for a Tavrel Printer is set up.");
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0], "No print queue for a Tavrel Printer is set up.");
    // Only fragments are compared, as the folder of the PPD is not fixed by this test.
    EXPECT_TRUE(reports[1].contains("lpadmin -p Tavrel -E -v DEVICE -P /")) << qPrintable(reports[1]);
    EXPECT_TRUE(reports[1].contains("/TRVM2.ppd")) << qPrintable(reports[1]);
    EXPECT_FALSE(reports[1].contains("OS X"));
}

TEST(SystemResolution, ThePPDValueOrTheDefault)
{
    struct Case {
        const char* value;
        int dpi;
    };
    // The first number counts, so 300x600dpi gives 300. Zero, a negative number, text without a
    // number, an empty string and a null pointer all fall back to 203.
    for (Case c : {Case{"300dpi", 300}, Case{"203dpi", 203}, Case{"300x600dpi", 300}, Case{"0", 203}, Case{"abc", 203},
                   Case{"-300dpi", 203}, Case{"", 203}, Case{nullptr, 203}})
        EXPECT_EQ(TRResolutionFromPPDValue(c.value), c.dpi) << (c.value ? c.value : "(none)");
}

TEST(SystemPrintInfo, TheRecordIndexIsKeptWithThePaper)
{
    TRPrintInfo info;
    // Set before the paper size, to show that changing the paper leaves other attributes in place.
    info.setAttribute("currentRecordIndex", 3);
    info.setPaperSize(fnd::Size{252, 81});
    const fnd::ValueDictionary attributes = info.attributes();
    ASSERT_TRUE(attributes.count("currentRecordIndex"));
    EXPECT_EQ(attributes.at("currentRecordIndex").toInteger(), 3);
    EXPECT_EQ(attributes.at("NSPaperSize").toString(), "{252, 81}");
    // The own entries cannot be replaced through the others.
    info.setAttribute("NSPaperSize", QStringLiteral("{1, 1}"));
    // The dictionary is fetched again, since the earlier one was taken before the attempt to
    // overwrite the size.
    EXPECT_EQ(info.attributes().at("NSPaperSize").toString(), "{252, 81}");
}

} // namespace
