// A direct printing run's errors asked on the progress sheet: out of labels,
// errors while preparing or opening, a printer unplugged and plugged back, and
// an older run's alert answered late.
#include "PrintingRoadTest.h"

namespace {

TEST_F(PrintingRoadTest, OutOfLabelsAsksAndRetryPrintsOnlyTheMissingLabel)
{
    addRecords(3, {1, 2, 3});
    window->tabView()->setCurrentIndex(1);
    ASSERT_TRUE(scripted(*printer, "no-labels after 2 labels\n"));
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
    ASSERT_TRUE(scripted(*printer, "no-labels\n"));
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
    ASSERT_TRUE(scripted(*printer, "no-labels\n"));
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

} // namespace
