// The direct printing road from the document window with real clicks: the
// printing sheet, the preparing window, the progress sheet and its alerts,
// on the application's printer list over a simulated M2.
#include "../app/AppTestSupport.h"
#include "../window/WindowTestSupport.h"
#include "PrintingTestSupport.h"
#include "TRDocumentDrawer.h"
#include "TRNotifications.h"
#include "TRPrintQueue.h"
#include "TRPrintView.h"
#include "TRPrintingRoads.h"
#include "TRPrintingWindowController.h"
#include "TRPrefsWindowController.h"
#include "ShareFolder.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

class PrintingRoadTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sheets(); // its observers come before a test's own
        bus->setTimeoutCap(200);
        usb::setBusOverride(bus);
        printer = bus->makePrinter("M2");
        bus->plug(printer);
        TRInstallPrintQueues();
        app = std::make_unique<TRApplicationController>(std::make_unique<ScriptedPanels>());
        app->rebuildPrinterList();
        TRAlertPresenter::setShared(&presenter);
        TRInstallPrintingCommands(*window);
        errors = fnd::NotificationCenter::defaultCenter().addObserver(TRErrorNotification, [this](const fnd::Notification& n) {
            reports << n.object.toString() + " / " + n.userInfo.value("Details").toString();
        });
        // A label 1.5 x 1 inch: 264 dots across the M2's head, unturned.
        label = std::make_shared<TRDocument>(fnd::Size{1.5f, 1.0f}, fnd::Size{0.1f, 0.1f}, 0);
        openInWindow(label);
        addFieldItem(label);
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(errors);
        sheets().closeSheet();
        sheets().closeProcessingWindow();
        sheets().closeProgressWindow();
        window->setDocument(nullptr);
        label.reset();
        WindowTest::TearDown();
        app.reset();
        setPrintQueueFactory({});
        usb::setBusOverride(nullptr);
    }
    static TRPrintingWindowController& sheets() { return TRPrintingWindowController::sharedController(); }

    // A second document window on a label of its own, with the Print command.
    struct OtherWindow {
        explicit OtherWindow(PrintingRoadTest& test)
        {
            label->addWindowController(window);
            window->setDocument(label);
            test.addFieldItem(label);
            TRInstallPrintingCommands(*window);
            window->show();
        }
        // Closed for good: it takes the windows hung on it down with it.
        void close()
        {
            window->setDocument(nullptr);
            label.reset();
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::shared_ptr<TRWindowController> window = std::make_shared<TRWindowController>();
        std::shared_ptr<TRDocument> label = std::make_shared<TRDocument>(fnd::Size{1.5f, 1.0f}, fnd::Size{0.1f, 0.1f}, 0);
    };

    void addRecords(int count, std::initializer_list<int> marked)
    {
        QList<QVariantMap> records;
        for (int i = 0; i < count; ++i)
            records << QVariantMap{{"Name", QString("Person %1").arg(i + 1)}};
        label->addLabelDataRecords(records);
        QList<QVariantMap> data = label->labelData();
        for (int i = 0; i < data.size(); ++i)
            data[i][TRDocument::kRecordPrintKey] = std::find(marked.begin(), marked.end(), i + 1) != marked.end();
        label->setLabelData(data);
    }
    // Print, then the sheet's OK with the copies typed.
    void printWithCopies(const QString& copies)
    {
        openSheet();
        confirm(copies);
    }
    void openSheet()
    {
        ASSERT_TRUE(window->performCommand("printDocument:"));
        ASSERT_TRUE(sheets().sheet()->isVisible());
    }
    void confirm(const QString& copies)
    {
        sheets().copiesField()->selectAll();
        QTest::keyClicks(sheets().copiesField(), copies);
        QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    }
    bool runDone()
    {
        return spinUntil([&] { return !sheets().progressWindow()->isVisible() && recorder.last("Finished") && !printer->isOpen(); });
    }
    // The label as the road renders it for the current record.
    QImage expectedLabel()
    {
        auto view = label->openAndInitializePrintView(false, 203 / 72.0f, 203, false);
        QImage image = TRRenderLabelImage(*view, label->options());
        label->closePrintView(std::move(view));
        return image;
    }

    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
    std::shared_ptr<usb::SimulatedPrinter> printer;
    std::unique_ptr<TRApplicationController> app;
    std::shared_ptr<TRDocument> label;
    RecordingPresenter presenter;
    PrintingRecorder recorder;
    QStringList reports;
    fnd::ObserverToken errors = 0;
};

TEST_F(PrintingRoadTest, TheLayoutTabQueuesOneLabelWithNoReference)
{
    addRecords(3, {1, 2, 3});
    const QImage expected = expectedLabel();
    printWithCopies("1");
    ASSERT_TRUE(runDone());
    ASSERT_EQ(printer->labels().size(), 1u);
    EXPECT_TRUE(labelShows(printer->labels()[0], expected, false));
    ASSERT_NE(recorder.last("LabelStarted"), nullptr);
    EXPECT_EQ(recorder.last("LabelStarted")->info.value("Reference").toString(), "");
    EXPECT_FALSE(sheets().sheet()->isVisible());
}

TEST_F(PrintingRoadTest, MarkedRecordsArePreparedInTurnAndTheCurrentRecordStays)
{
    addRecords(5, {2, 4});
    label->setCurrentRecordIndex(4);
    window->tabView()->setCurrentIndex(1);
    QStringList preparing;
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] { preparing << sheets().processingText()->text(); });
    confirm("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(preparing, (QStringList{"Preparing label 2 of 5", "Preparing label 4 of 5"}));
    EXPECT_FALSE(sheets().processingWindow()->isVisible());
    EXPECT_EQ(label->currentRecordIndex(), 4);
    QStringList references;
    for (const auto& e : recorder.events)
        if (e.name == "LabelStarted")
            references << e.info.value("Reference").toString();
    EXPECT_EQ(references, (QStringList{label->labelData()[1].value(TRDocument::kRecordUUIDKey).toString(),
                                       label->labelData()[3].value(TRDocument::kRecordUUIDKey).toString()}));
    ASSERT_EQ(printer->labels().size(), 2u);
    label->setCurrentRecordIndex(3);
    EXPECT_TRUE(labelShows(printer->labels()[1], expectedLabel(), false));
}

// The run starts with the first label, and the record drawer shows each
// label's record as it starts: the records still being prepared must not
// follow it.
TEST_F(PrintingRoadTest, RecordsShownAsTheyPrintLeaveThePreparingInTurn)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(2);
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(TRPrintingLabelStartedNotification, [&](const fnd::Notification& n) {
        const QList<QVariantMap> data = label->labelData();
        for (int i = 0; i < data.size(); ++i)
            if (data[i].value(TRDocument::kRecordUUIDKey) == n.userInfo.value("Reference"))
                label->setCurrentRecordIndex(i);
    });
    QStringList preparing;
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] {
        preparing << sheets().processingText()->text();
        spinUntil([] { return false; }, 30); // copies of the first record go out meanwhile
    });
    confirm("20");
    ASSERT_TRUE(runDone());
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(preparing, (QStringList{"Preparing label 1 of 3", "Preparing label 2 of 3", "Preparing label 3 of 3"}));
    QMap<QString, int> started;
    for (const auto& e : recorder.events)
        if (e.name == "LabelStarted")
            ++started[e.info.value("Reference").toString()];
    EXPECT_EQ(started.size(), 3);
    for (auto it = started.cbegin(); it != started.cend(); ++it)
        EXPECT_EQ(it.value(), 20) << qPrintable(it.key());
    EXPECT_EQ(printer->labels().size(), 60u);
}

TEST_F(PrintingRoadTest, ProgressCountsEveryCopyOfTheRun)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(3); // the run outlasts the preparing, so the sheet shows
    QStringList shown;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(TRPrintingLabelStartedNotification, [&](const fnd::Notification&) {
        shown << sheets().progressText()->text();
    });
    printWithCopies("2");
    EXPECT_TRUE(sheets().progressWindow()->isVisible());
    EXPECT_TRUE(sheets().progressText()->text().endsWith(" of 6"));
    ASSERT_TRUE(runDone());
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(shown, (QStringList{"Printing label 1 of 6", "Printing label 2 of 6", "Printing label 3 of 6",
                                  "Printing label 4 of 6", "Printing label 5 of 6", "Printing label 6 of 6"}));
    EXPECT_EQ(printer->labels().size(), 6u);
}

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
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("DefaultPrintDensity"), "130");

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
        fnd::UserDefaults::standard().setString("DefaultPrintDensity", c.stored);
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
    defaults.setString("AppleMeasurementUnits", "Centimeters");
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

    defaults.setString("AppleMeasurementUnits", "Inches");
    openSheet();
    EXPECT_EQ(warning->text(), "0.10 in of each label will not print on KVX Tavrel Printer M2");
    QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 1u);
}

TEST_F(PrintingRoadTest, PauseAndResumeFollowTheRun)
{
    addRecords(4, {1, 2, 3, 4});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(10);
    printWithCopies("3");
    ASSERT_TRUE(sheets().progressWindow()->isVisible());
    QTest::mouseClick(sheets().pauseResumeButton(), Qt::LeftButton);
    EXPECT_EQ(sheets().pauseResumeButton()->text(), "Resume");
    EXPECT_TRUE(app->queueForPrinter(app->selectedPrinterID())->isQueuePaused());
    spinUntil([] { return false; }, 300);
    const std::size_t printed = printer->labels().size();
    EXPECT_LT(printed, 12u);
    QTest::mouseClick(sheets().pauseResumeButton(), Qt::LeftButton);
    EXPECT_EQ(sheets().pauseResumeButton()->text(), "Pause");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 12u);
}

TEST_F(PrintingRoadTest, OutOfLabelsAsksAndRetryPrintsOnlyTheMissingLabel)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    std::vector<usb::SimulatedCondition> script;
    std::string error;
    ASSERT_TRUE(usb::parseSimulatedScript("no-labels after 2 labels\n", script, error)) << error;
    printer->setScript(script);
    printWithCopies("1");
    ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty(); }));
    const auto& shown = presenter.shown.back();
    EXPECT_EQ(shown.alert.informativeText, "There are no labels in the printer.");
    EXPECT_EQ(shown.alert.buttons, (QStringList{"Cancel", "Retry"}));
    EXPECT_TRUE(sheets().progressWindow()->isVisible());
    spinUntil([&] { return !printer->isOpen(); });
    EXPECT_EQ(printer->labels().size(), 2u);

    printer->setScript({});
    presenter.shown.back().didEnd(1); // Retry
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(sheets().progressText()->text(), "Printing label 3 of 3");
}

// The preparing window is application-modal and the progress sheet opens
// after it: an error found meanwhile waits for the sheet, and the run stays
// paused until the alert is answered.
TEST_F(PrintingRoadTest, AnErrorWhilePreparingIsAskedOnTheProgressSheet)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    std::vector<usb::SimulatedCondition> script;
    std::string error;
    ASSERT_TRUE(usb::parseSimulatedScript("no-labels\n", script, error)) << error;
    printer->setScript(script);
    printWithCopies("1");
    ASSERT_TRUE(spinUntil([&] { return !printer->isOpen(); }));
    spinUntil([] { return false; }, 300);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown.back().window, sheets().progressWindow());
    EXPECT_TRUE(sheets().progressWindow()->isVisible());
    int errorCount = 0;
    for (const auto& e : recorder.events)
        errorCount += e.name == "Error";
    EXPECT_EQ(errorCount, 1); // not tried again behind the alert
    EXPECT_TRUE(printer->labels().empty());

    printer->setScript({});
    presenter.shown.back().didEnd(1); // Retry
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(sheets().progressText()->text(), "Printing label 3 of 3");
}

// A one-label run whose printer is not ready when it is opened: the printer
// is asked once, the run waits for the alert, and only its Retry prints.
TEST_F(PrintingRoadTest, AnErrorOpeningAOneLabelRunIsAskedOnce)
{
    struct Case {
        const char* script;
        QString message;
        QString details;
    };
    const Case cases[] = {
        {"no-labels\n", "The printer KVX Tavrel Printer M2 has no labels.", "There are no labels in the printer."},
        {"busy for 150 ms\n", "The printer KVX Tavrel Printer M2 is busy.", "The printer is busy."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        presenter.shown.clear();
        recorder.events.clear();
        const std::size_t before = printer->labels().size();
        ASSERT_TRUE(scripted(*printer, c.script));
        printWithCopies("1");
        ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty() && !printer->isOpen(); }));
        spinUntil([] { return false; }, 400);
        EXPECT_EQ(recorder.names().count("Error"), 1);
        EXPECT_EQ(recorder.names().count("Started"), 0);
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown.back().alert.message, c.message);
        EXPECT_EQ(presenter.shown.back().alert.informativeText, c.details);
        EXPECT_EQ(printer->labels().size(), before);
        EXPECT_TRUE(sheets().progressWindow()->isVisible());

        printer->setScript({});
        presenter.shown.back().didEnd(1); // Retry
        ASSERT_TRUE(runDone());
        EXPECT_EQ(printer->labels().size(), before + 1);
        EXPECT_EQ(presenter.shown.size(), 1u);
    }
}

// Pause, then an error: its Retry runs the queue again, and the button says
// what pressing it now does.
TEST_F(PrintingRoadTest, RetryAfterAPauseTitlesTheButtonPause)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(10);
    printWithCopies("1");
    ASSERT_TRUE(sheets().progressWindow()->isVisible());
    QTest::mouseClick(sheets().pauseResumeButton(), Qt::LeftButton);
    ASSERT_EQ(sheets().pauseResumeButton()->text(), "Resume");
    // Out of labels once the labels the printer has are done.
    ASSERT_TRUE(scripted(*printer, "no-labels after " + std::to_string(printer->labels().size()) + " labels\n"));
    ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty() && !printer->isOpen(); }));

    printer->setScript({});
    presenter.shown.back().didEnd(1); // Retry
    EXPECT_EQ(sheets().pauseResumeButton()->text(), "Pause");
    auto queue = app->queueForPrinter(app->selectedPrinterID());
    EXPECT_FALSE(queue->isQueuePaused());
    QTest::mouseClick(sheets().pauseResumeButton(), Qt::LeftButton);
    EXPECT_TRUE(queue->isQueuePaused());
    EXPECT_EQ(sheets().pauseResumeButton()->text(), "Resume");
    QTest::mouseClick(sheets().pauseResumeButton(), Qt::LeftButton);
    ASSERT_TRUE(runDone());
    EXPECT_GE(printer->labels().size(), 3u);
}

// Unplugged mid-label and plugged back, the printer keeps the one queue that
// the progress sheet follows: a Cancel with a label in flight, then a new
// run at once, print as one queue, and no other queue closes the printer
// under it or ends its progress.
TEST_F(PrintingRoadTest, APrinterPluggedBackKeepsTheQueueOfItsRun)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    const QString printerID = app->selectedPrinterID();
    const std::weak_ptr<TRPrintQueueInterface> runQueue = app->queueForPrinter(printerID);
    printer->unplugAfterBytes(400);
    printWithCopies("2");
    ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty() && !app->queueForPrinter(printerID); }));
    EXPECT_EQ(presenter.shown.back().alert.informativeText,
              "Cannot communicate with the printer.  Please make sure it is turned on and the cables are connected.");
    bus->plug(printer);
    ASSERT_TRUE(spinUntil([&] { return app->queueForPrinter(printerID) != nullptr; }));
    EXPECT_EQ(app->queueForPrinter(printerID), runQueue.lock());

    printer->setBusyAfterLabel(10);
    presenter.shown.back().didEnd(1); // Retry
    // However many labels went out before the Cancel, once it is pressed
    // none but the label on its way can follow.
    ASSERT_TRUE(spinUntil([&] { return !printer->labels().empty(); }));
    QTest::mouseClick(sheets().progressCancelButton(), Qt::LeftButton);
    ASSERT_FALSE(sheets().progressWindow()->isVisible());
    const std::size_t outAtCancel = printer->labels().size();
    recorder.events.clear();
    window->tabView()->setCurrentIndex(0);
    printWithCopies("2");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(recorder.names().count("Error"), 0);
    // The labels out by the Cancel, perhaps the one on its way then, and the
    // two of the new run.
    EXPECT_GE(printer->labels().size(), outAtCancel + 2);
    EXPECT_LE(printer->labels().size(), outAtCancel + 3);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

// The list lets an unplugged printer's queue go; the sheet's run keeps it,
// so Retry still answers and Cancel still ends the run.
TEST_F(PrintingRoadTest, RetryAfterThePrinterWasUnpluggedReportsItAndCancelEnds)
{
    addRecords(2, {1, 2});
    window->tabView()->setCurrentIndex(1);
    std::vector<usb::SimulatedCondition> script;
    std::string error;
    ASSERT_TRUE(usb::parseSimulatedScript("no-labels\n", script, error)) << error;
    printer->setScript(script);
    const QString printerID = app->selectedPrinterID();
    printWithCopies("1");
    ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty() && !printer->isOpen(); }));
    bus->unplug(printer);
    ASSERT_TRUE(spinUntil([&] { return !app->queueForPrinter(printerID); }));

    presenter.shown.back().didEnd(1); // Retry
    ASSERT_TRUE(spinUntil([&] { return presenter.shown.size() == 2; }));
    EXPECT_EQ(presenter.shown.back().alert.message, "Cannot connect to the selected printer.");
    EXPECT_TRUE(sheets().progressWindow()->isVisible());

    presenter.shown.back().didEnd(0); // Cancel
    EXPECT_FALSE(sheets().progressWindow()->isVisible());
    EXPECT_TRUE(printer->labels().empty());
}

TEST_F(PrintingRoadTest, EscapeOnTheProgressSheetCancelsTheRun)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(20);
    printWithCopies("2");
    ASSERT_TRUE(sheets().progressWindow()->isVisible());
    QTest::keyClick(sheets().progressWindow(), Qt::Key_Escape);
    EXPECT_FALSE(sheets().progressWindow()->isVisible());
    // Only the copy with the printer is left, until the printer reports it.
    auto queue = app->queueForPrinter(app->selectedPrinterID());
    EXPECT_LE(queue->totalCopiesInQueue(), 1);
    ASSERT_TRUE(spinUntil([&] { return !printer->isOpen() && queue->totalCopiesInQueue() == 0; }));
    EXPECT_LT(printer->labels().size(), 6u);
}

TEST_F(PrintingRoadTest, CancelWhilePreparingPrintsWhatWasQueued)
{
    addRecords(10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    window->tabView()->setCurrentIndex(1);
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        if (value == 3)
            QTest::mouseClick(sheets().processingCancelButton(), Qt::LeftButton);
    });
    confirm("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(sheets().progressText()->text(), "Printing label 3 of 3");
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(label->currentRecordIndex(), 0);
}

TEST_F(PrintingRoadTest, AnotherPrintersNoticesLeaveTheSheet)
{
    addRecords(2, {1, 2});
    window->tabView()->setCurrentIndex(1);
    app->queueForPrinter(app->selectedPrinterID())->pauseQueue();
    printWithCopies("1");
    ASSERT_TRUE(sheets().progressWindow()->isVisible());
    fnd::NotificationCenter::defaultCenter().post(TRPrintingFinishedNotification, QString("N00000000-00000000"), {});
    fnd::NotificationCenter::defaultCenter().post(TRPrintingErrorNotification, QString("N00000000-00000000"),
                                                  {{"Error", "x"}, {"Details", "y"}});
    EXPECT_TRUE(sheets().progressWindow()->isVisible());
    EXPECT_TRUE(presenter.shown.empty());
    QTest::mouseClick(sheets().progressCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheets().progressWindow()->isVisible());
    auto queue = app->queueForPrinter(app->selectedPrinterID());
    EXPECT_LE(queue->totalCopiesInQueue(), 1);
    EXPECT_TRUE(spinUntil([&] { return !printer->isOpen() && queue->totalCopiesInQueue() == 0; }));
}

// A later run takes the progress sheet while an older run's alert is still
// up: its errors are asked all the same, and the old alert, answered late,
// leaves the sheet and the asking to the new run.
TEST_F(PrintingRoadTest, AnOlderRunsAlertLeavesTheNextRunsErrorsAsked)
{
    const QString printerID = app->selectedPrinterID();
    auto postError = [&] {
        fnd::NotificationCenter::defaultCenter().post(TRPrintingErrorNotification, printerID,
                                                      {{"Error", "x"}, {"Details", "y"}});
    };
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer ? "Retry" : "Cancel");
        presenter.shown.clear();
        sheets().beginRun(printerID, 1);
        sheets().endPreparing(true);
        postError();
        ASSERT_EQ(presenter.shown.size(), 1u);

        sheets().beginRun(printerID, 1);
        sheets().endPreparing(true);
        presenter.shown.front().didEnd(answer);
        EXPECT_TRUE(sheets().progressWindow()->isVisible());
        postError();
        ASSERT_EQ(presenter.shown.size(), 2u);
        postError(); // the new run's alert is up: asked once
        EXPECT_EQ(presenter.shown.size(), 2u);

        presenter.shown.back().didEnd(0);
        EXPECT_FALSE(sheets().progressWindow()->isVisible());
    }
}

// The printing windows go with the document window they served; the next
// window's printing builds its own and prints as before.
TEST_F(PrintingRoadTest, ThePrintingWindowsGoWithTheirDocumentWindow)
{
    OtherWindow other(*this);
    ASSERT_TRUE(other.window->performCommand("printDocument:"));
    confirm("2");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 2u);
    const QPointer<QDialog> windows[] = {sheets().sheet(), sheets().processingWindow(), sheets().progressWindow()};

    other.close();
    for (const QPointer<QDialog>& w : windows)
        EXPECT_TRUE(w.isNull());

    printWithCopies("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(sheets().progressWindow()->parentWidget(), window.get());
}

// The error's alert outlives the document window it was asked on: its Retry
// still runs the queue, and touches none of the windows that went.
TEST_F(PrintingRoadTest, AnAlertAnsweredAfterItsWindowWentRetriesTheRun)
{
    OtherWindow other(*this);
    ASSERT_TRUE(scripted(*printer, "no-labels\n"));
    ASSERT_TRUE(other.window->performCommand("printDocument:"));
    confirm("1");
    ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty() && !printer->isOpen(); }));
    const QPointer<QDialog> progress = sheets().progressWindow();
    other.close();
    ASSERT_TRUE(progress.isNull());

    printer->setScript({});
    recorder.events.clear();
    presenter.shown.back().didEnd(1); // Retry
    ASSERT_TRUE(spinUntil([&] { return recorder.last("Finished") && !printer->isOpen(); }));
    EXPECT_EQ(printer->labels().size(), 1u);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(PrintingRoadTest, NothingMarkedOrNoPrinterIsReported)
{
    addRecords(2, {});
    window->tabView()->setCurrentIndex(1);
    ASSERT_TRUE(window->performCommand("printDocument:"));
    EXPECT_FALSE(sheets().sheet()->isVisible());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("There is nothing to print. / In the Advanced tab"));

    window->tabView()->setCurrentIndex(0);
    bus->unplug(printer);
    spinUntil([&] { return app->printers().isEmpty(); }, 2000);
    ASSERT_TRUE(window->performCommand("printDocument:"));
    QTest::mouseClick(sheets().okButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[1].startsWith("Cannot print because there is no printer selected. / Please make sure"));
    EXPECT_FALSE(sheets().sheet()->isVisible());
}

// What the marked records looked like at OK, label by label.
std::vector<QImage> labelsOfRecords(const std::shared_ptr<TRDocument>& label, int count,
                                    const std::function<QImage()>& render)
{
    std::vector<QImage> images;
    for (int i = 0; i < count; ++i) {
        label->setCurrentRecordIndex(i);
        images.push_back(render());
    }
    label->setCurrentRecordIndex(0);
    return images;
}

// Texts another program sends while the labels are being prepared (events
// go through between labels) must not reach the labels of the run; they
// land in the label once preparing is over.
TEST_F(PrintingRoadTest, TextsSentThroughTheServiceWhilePreparingLandAfterTheRun)
{
    addRecords(6, {1, 2, 3, 4, 5, 6});
    window->tabView()->setCurrentIndex(1);
    app->addDocument(label);
    const std::vector<QImage> expected = labelsOfRecords(label, 6, [this] { return expectedLabel(); });
    openSheet();
    auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        EXPECT_EQ(app->labelService(QString("INJECTED %1").arg(value)), "");
    });
    confirm("1");
    ASSERT_TRUE(runDone());
    ASSERT_EQ(printer->labels().size(), 6u);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(labelShows(printer->labels()[i], expected[i], false)) << "label " << i + 1;
    auto* text = dynamic_cast<TRTextItem*>(label->labelItems().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(spinUntil([&] { return text->contents().string().contains("INJECTED 6"); }, 2000))
        << qPrintable(text->contents().string());
}

// Records edited, removed or added meanwhile, or another document in the
// window: the run prints the records marked at OK, as they were.
TEST_F(PrintingRoadTest, TheRunPrintsTheRecordsAsConfirmedWhateverHappensMeanwhile)
{
    const std::function<void()> edits[] = {
        [this] {
            QVariantMap edited = label->labelData()[1];
            edited["Name"] = "Edited meanwhile";
            label->replaceLabelDataRecord(edited, 1);
            label->removeLabelDataRecordAtIndex(3);
            label->addLabelDataRecord(QVariantMap{{"Name", "Added meanwhile"}, {TRDocument::kRecordPrintKey, true}});
            label->setCurrentRecordIndex(int(label->labelData().size()) - 1);
        },
        [this] {
            auto other = makeDocument();
            addFieldItem(other);
            openInWindow(other);
        },
    };
    for (const auto& edit : edits) {
        addRecords(4, {1, 2, 3, 4});
        window->tabView()->setCurrentIndex(1);
        const std::vector<QImage> expected = labelsOfRecords(label, 4, [this] { return expectedLabel(); });
        const std::size_t before = printer->labelCount();
        openSheet();
        auto* bar = sheets().processingWindow()->findChild<QProgressBar*>();
        auto connection = QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value == 1)
                edit();
        });
        confirm("1");
        ASSERT_TRUE(runDone());
        QObject::disconnect(connection);
        ASSERT_EQ(printer->labelCount() - before, 4u);
        const std::vector<usb::SimulatedLabel> printed = printer->labels();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(labelShows(printed[printed.size() - 4 + i], expected[i], false)) << "label " << i + 1;
        window->setDocument(nullptr);
        label = std::make_shared<TRDocument>(fnd::Size{1.5f, 1.0f}, fnd::Size{0.1f, 0.1f}, 0);
        openInWindow(label);
        addFieldItem(label);
    }
}

// The labels of a run are numbered from the label's counter, and the next
// run goes on from where this one ended.
TEST_F(PrintingRoadTest, SerialNumbersGoOnFromRunToRun)
{
    auto numbered = std::make_shared<TRTextItem>(fnd::makeRect(10, 40, 120, 20));
    numbered->setContents(TextStorage("No. xxx"));
    numbered->setDocument(label.get());
    label->insertLabelItem(numbered, 0);
    numbered->setIsSerialized(true);
    numbered->setSerializationToken("xxx");
    numbered->setSerializationStart(7);
    numbered->setSerializationDigitCount(3);
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    printWithCopies("1");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(numbered->serializationStart(), 10);
    EXPECT_EQ(numbered->contents().string(), "No. xxx");
    EXPECT_TRUE(label->isDocumentEdited());
}

// The record drawer shows the record of the label printing, and after the
// run, however it ended, the record chosen before.
TEST_F(PrintingRoadTest, TheDrawerFollowsTheLabelPrintingThenGoesBack)
{
    addRecords(5, {1, 2, 3, 4, 5});
    window->tabView()->setCurrentIndex(1);
    TRDocumentDrawer drawer(window.get(), {});
    drawer.setLabelDocument(label);
    printer->setBusyAfterLabel(3); // the run outlasts the preparing
    int followed = 0, missed = 0;
    // Observed after the drawer: each label's record is shown by the time it has printed.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(TRPrintingLabelFinishedNotification, [&](const fnd::Notification& n) {
        const int index = drawer.indexOfDataWithReference(n.userInfo.value("Reference").toString());
        (label->currentRecordIndex() == index && drawer.selectedIndex() == index ? followed : missed)++;
    });
    enum Ending { Clean, RetryAfterError, CancelAfterError };
    for (Ending ending : {Clean, RetryAfterError, CancelAfterError}) {
        SCOPED_TRACE(int(ending));
        QList<QVariantMap> data = label->labelData();
        for (QVariantMap& record : data)
            record[TRDocument::kRecordPrintKey] = true;
        label->setLabelData(data);
        label->setCurrentRecordIndex(3);
        presenter.shown.clear();
        followed = missed = 0;
        if (ending != Clean) {
            std::vector<usb::SimulatedCondition> script;
            std::string error;
            // The printer counts every label it ever printed.
            const std::string line = "no-labels after " + std::to_string(printer->labelCount() + 2) + " labels\n";
            ASSERT_TRUE(usb::parseSimulatedScript(line, script, error)) << error;
            printer->setScript(script);
        }
        printWithCopies("1");
        if (ending != Clean) {
            ASSERT_TRUE(spinUntil([&] { return !presenter.shown.empty(); }));
            printer->setScript({});
            presenter.shown.back().didEnd(ending == RetryAfterError ? 1 : 0);
        }
        ASSERT_TRUE(spinUntil([&] { return !sheets().progressWindow()->isVisible() && recorder.last("Finished") && !printer->isOpen(); }));
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(followed, ending == CancelAfterError ? 2 : 5);
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(label->currentRecordIndex(), 3);
        EXPECT_EQ(drawer.selectedIndex(), 3);
        EXPECT_TRUE(drawer.list()->isEnabled());
    }
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

// Quit or Close with the progress sheet up asks; yes clears the queue, lets
// the label on its way finish, and then quits.
TEST_F(PrintingRoadTest, QuitWhilePrintingAsksThenStopsAfterTheLabelOnItsWay)
{
    TRDocumentController::setShared(&controller);
    addRecords(4, {1, 2, 3, 4});
    window->tabView()->setCurrentIndex(1);
    printer->setBusyAfterLabel(15);
    printWithCopies("3");
    ASSERT_TRUE(sheets().progressWindow()->isVisible());

    QTest::keyClick(sheets().progressWindow(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].alert.message, "Do you want to stop printing and quit?");
    EXPECT_EQ(presenter.shown[0].alert.buttons, (QStringList{"Cancel", "Stop Printing and Quit"}));
    EXPECT_EQ(presenter.shown[0].window, sheets().progressWindow());
    presenter.shown[0].didEnd(0); // keep printing
    EXPECT_TRUE(sheets().progressWindow()->isVisible());

    EXPECT_FALSE(window->close());
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_TRUE(window->isVisible());
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(controller.asked, 0);
    EXPECT_EQ(controller.terminated, 0);

    auto labelsStarted = [&] {
        return std::count_if(recorder.events.begin(), recorder.events.end(), [](const PrintingEvent& e) { return e.name == "LabelStarted"; });
    };
    const auto startedBefore = labelsStarted();
    const std::size_t printedBefore = printer->labelCount();
    presenter.shown[1].didEnd(1); // stop and quit
    // At most the copy on its way is left, and the quit waits for it.
    EXPECT_LE(app->queueForPrinter(app->selectedPrinterID())->totalCopiesInQueue(), 1);
    EXPECT_EQ(controller.terminated, 0);
    ASSERT_TRUE(spinUntil([&] { return controller.terminated == 1; }));
    EXPECT_EQ(controller.asked, 1); // the edited label is asked about as always
    EXPECT_FALSE(sheets().progressWindow()->isVisible());
    EXPECT_EQ(app->queueForPrinter(app->selectedPrinterID())->totalCopiesInQueue(), 0);
    EXPECT_GT(startedBefore, 0);
    EXPECT_EQ(labelsStarted(), startedBefore) << "no label starts once stopped";
    EXPECT_LE(printer->labelCount(), printedBefore + 1);
    EXPECT_LT(printer->labelCount(), 12u);
    TRDocumentController::setShared(app.get());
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
