// The progress sheet of a direct printing run: its count, pause and resume,
// cancelling, notices of other printers, its lifetime with the document
// window, and quitting while it is up.
#include "PrintingRoadTest.h"

#include <QPointer>
#include <QProgressBar>

namespace {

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

} // namespace
