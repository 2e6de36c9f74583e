// The system road through a print service of the test's own: each printed
// record is one job, which the raster filter turns into the printer's
// command stream; a queue of another family is refused; a queue that
// rejects jobs ends the records.
#include "../../filter/CupsTestSupport.h"
#include "../window/WindowTestSupport.h"
#include "KVXTRVModels.h"
#include "KVXTRVStreamDecoder.h"
#include "TRNotifications.h"
#include "TRPrintInfo.h"
#include "TRPrintView.h"
#include "TRPrintingRoads.h"
#include "TRSystemPrinting.h"
#include "UserDefaultsKeys.h"

#include <QPrinter>

#include <cups/cups.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The print panel chooses a queue and confirms.
class ChoosingPanels : public TRSystemPrintPanels {
public:
    void runPageSetup(QWidget*, QPrinter&, std::function<void(bool)>) override {}
    void runPrintPanel(QWidget*, QPrinter& printer, std::function<void(bool)> didEnd) override
    {
        printer.setPrinterName(queue);
        didEnd(true);
    }
    QString queue;
};

class SystemPrintingCups : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (const std::string why = cups.Start(); !why.empty())
            GTEST_SKIP() << "print service test skipped: " << why;
        // Before the first call into libcups in this process.
        qputenv("CUPS_SERVER", QByteArray::fromStdString(cups.server()));
        cupsSetServer(cups.server().c_str());
        addQueue("trv", PPDPath(2));
        fnd::UserDefaults::standard().setInteger(kUseDirectPrinting, 0);
        TRSystemPrintPanels::setShared(&panels);
        TRAlertPresenter::setShared(&presenter);
        TRInstallPrintingCommands(*window);
        errors = fnd::NotificationCenter::defaultCenter().addObserver(TRErrorNotification, [this](const fnd::Notification& n) {
            reports << n.object.toString();
        });

        // An address label 3-1/2 x 1-1/8 inch: the PPD's "Address" paper.
        label = std::make_shared<TRDocument>(fnd::Size{1.125f, 3.5f}, fnd::Size{0.05f, 0.05f}, TRLandscapeOption);
        label->printInfo()->setPaperSize(fnd::Size{252, 81});
        openInWindow(label);
        auto text = addFieldItem(label);
        text->setBounds(fnd::makeRect(6, 6, 200, 50));
        label->addLabelDataRecords({QVariantMap{{"Name", "AAAA"}}, QVariantMap{{"Name", "W"}}});
        QList<QVariantMap> data = label->labelData();
        for (auto& r : data)
            r[TRDocument::kRecordPrintKey] = true;
        label->setLabelData(data);
        window->tabView()->setCurrentIndex(1);
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(errors);
        TRSystemPrintPanels::setShared(nullptr);
        if (label) {
            window->setDocument(nullptr);
            label.reset();
        }
        WindowTest::TearDown();
    }
    void addQueue(const std::string& name, const std::string& ppd)
    {
        FilterRun r = cups.Client("lpadmin", {"-p", name, "-v", "capture:/label", "-P", ppd, "-E"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A PPD of another maker, without a resolution of its own.
    std::string foreignPPD()
    {
        std::string text = ReadText(PPDPath(4));
        for (std::string from : {"KVX TRV"}) {
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), "ACME LBL");
        }
        std::size_t at = text.find("*DefaultResolution:");
        text.erase(at, text.find('\n', at) - at + 1);
        const std::string path = (cups.root() / "foreign.ppd").string();
        std::ofstream(path) << text;
        return path;
    }
    // The record's label as the print service should rasterise it: the
    // usable area at the page's top left, at 203 dpi.
    QImage rendered(int record)
    {
        label->setCurrentRecordIndex(record);
        auto view = label->openAndInitializePrintView(false, 203 / 72.0f, 203, false);
        QImage image = TRRenderLabelImage(*view, 0);
        label->closePrintView(std::move(view));
        return image;
    }
    // How many of the page's dots differ from the image (the page is 710 x 228).
    static long differing(const KVXTRVDecodedLabel& decoded, const QImage& image)
    {
        const long pageHeight = 228, pageWidth = 710;
        long count = 0;
        for (long i = 0; i < pageWidth; ++i)
            for (long j = 0; j < pageHeight; ++j) {
                const int x = int(i), y = int(pageHeight - 1 - j);
                const bool want = x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
                count += decoded.Dot(decoded.marginDots + j, i) != want;
            }
        return count;
    }
    std::vector<KVXTRVDecodedLabel> decodedJobs(std::size_t count, UInt16 product = kKVXTRVProductM2)
    {
        std::vector<KVXTRVDecodedLabel> labels;
        for (const fs::path& job : cups.WaitForCaptures(count, 60)) {
            const std::string stream = ReadText(job);
            KVXTRVDecodeResult decoded = KVXTRVDecodeStream(product,
                                                            reinterpret_cast<const UInt8*>(stream.data()), stream.size());
            EXPECT_TRUE(decoded.ok) << decoded.error;
            for (auto& l : decoded.labels)
                labels.push_back(std::move(l));
        }
        return labels;
    }

    CupsScheduler cups;
    ChoosingPanels panels;
    RecordingPresenter presenter;
    std::shared_ptr<TRDocument> label;
    QStringList reports;
    fnd::ObserverToken errors = 0;
};

TEST_F(SystemPrintingCups, EachRecordIsOneJobOfItsLabel)
{
    panels.queue = "trv";
    EXPECT_EQ(TRResolutionOfPrinter("trv"), 203);
    label->setCurrentRecordIndex(1);
    ASSERT_TRUE(window->performCommand("printDocument:"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join("; ").toStdString();
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(label->currentRecordIndex(), 1);
    ASSERT_NE(label->printInfo()->attribute("currentRecordIndex"), nullptr);
    EXPECT_EQ(label->printInfo()->attribute("currentRecordIndex")->toInteger(), 1);

    const std::vector<KVXTRVDecodedLabel> labels = decodedJobs(2);
    ASSERT_EQ(labels.size(), 2u) << cups.ErrorLog();
    const QImage first = rendered(0), second = rendered(1);
    const long area = 710 * 228;
    // Each job is its own record's label, up to the rasterisers' edges.
    EXPECT_LT(differing(labels[0], first), area / 50);
    EXPECT_LT(differing(labels[1], second), area / 50);
    EXPECT_LT(differing(labels[0], first), differing(labels[0], second));
    EXPECT_LT(differing(labels[1], second), differing(labels[1], first));
}

TEST_F(SystemPrintingCups, AnotherFamilyIsRefusedUnlessCommandAndOptionAreHeld)
{
    addQueue("foreign", foreignPPD());
    panels.queue = "foreign";
    EXPECT_EQ(TRResolutionOfPrinter("foreign"), 203);
    ASSERT_TRUE(window->performCommand("printDocument:"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], "This application can only print to Tavrel Printers.");
    EXPECT_TRUE(cups.WaitForCaptures(1, 2).empty());

    qputenv("TRV_MODIFIER_KEYS", "0x900");
    ASSERT_TRUE(window->performCommand("printDocument:"));
    qunsetenv("TRV_MODIFIER_KEYS");
    EXPECT_EQ(reports.size(), 1);
    // The M4's PPD without its resolution: the labels are laid out at 203 dpi.
    const auto labels = decodedJobs(2, kKVXTRVProductM4);
    ASSERT_EQ(labels.size(), 2u) << cups.ErrorLog();
}

TEST_F(SystemPrintingCups, AQueueThatRejectsJobsEndsTheRecords)
{
    addQueue("closed", PPDPath(2));
    ASSERT_EQ(cups.Client("cupsreject", {"closed"}).status, 0);
    panels.queue = "closed";
    ASSERT_TRUE(window->performCommand("printDocument:"));
    ASSERT_EQ(reports.size(), 1) << "one report, and no second job tried";
    EXPECT_EQ(reports[0], "The label cannot be printed.");
    EXPECT_EQ(label->currentRecordIndex(), 0);
}

} // namespace

namespace {

TEST_F(SystemPrintingCups, APaperTheQueueLacksIsSaidBeforeTheJobs)
{
    panels.queue = "trv";
    label->printInfo()->setPaperSize(fnd::Size{260, 90});
    ASSERT_TRUE(window->performCommand("printDocument:"));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].alert.message,
              "The paper size you have specified in Page Setup is not the same as the size of the label.");
    EXPECT_TRUE(cups.WaitForCaptures(1, 1).empty());
    presenter.shown[0].didEnd(1); // Cancel
    EXPECT_TRUE(cups.WaitForCaptures(1, 1).empty());
}

// A paper that differs from the label is asked about once per print: the
// answer before the panel also covers the queue lacking that paper.
TEST_F(SystemPrintingCups, ThePaperSizeWarningComesOncePerPrint)
{
    panels.queue = "trv";
    label->printInfo()->setPaperSize(fnd::Size{400, 300});
    ASSERT_TRUE(window->performCommand("printDocument:"));
    ASSERT_EQ(presenter.shown.size(), 1u);
    presenter.shown[0].didEnd(0); // Continue
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("; ").toStdString();
    EXPECT_EQ(decodedJobs(2).size(), 2u) << cups.ErrorLog();
}

// The print service without any queue, then with only another maker's: the
// report says that no queue for a Tavrel Printer is set up, and how.
TEST_F(SystemPrintingCups, WithoutATavrelQueueTheReportSaysHowToSetOneUp)
{
    ASSERT_EQ(cups.Client("lpadmin", {"-x", "trv"}).status, 0);
    panels.queue = "trv";
    ASSERT_TRUE(window->performCommand("printDocument:"));
    addQueue("foreign", foreignPPD());
    panels.queue = "foreign";
    ASSERT_TRUE(window->performCommand("printDocument:"));
    EXPECT_EQ(reports, (QStringList{"No print queue for a Tavrel Printer is set up.", "No print queue for a Tavrel Printer is set up."}));
    EXPECT_TRUE(cups.WaitForCaptures(1, 1).empty());
}

} // namespace
