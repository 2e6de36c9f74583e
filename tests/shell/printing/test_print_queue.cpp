// The print queue on simulated printers: a run's notifications, the labels
// that reach the printer, errors before and during a run, pausing, an
// unplugged printer and a Retry after a copy that went out.
#include "BMPFile.h"
#include "PrintingTestSupport.h"
#include "TRPrintQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test plugs a printer, makes a queue on its ID and then compares two records of the run: the
// notifications gathered by the recorder and the labels the simulated printer received.
class PrintQueueTest : public SimulatedPrinters {
protected:
    // Landscape is the default here, so the labels from most tests come out turned a quarter.
    static TRPrintEntry entry(const QImage& image, int copies, const QString& reference,
                              TRPrintOrientation orientation = TRPrintOrientation::Landscape)
    {
        return TRPrintEntry{reference, copies, false, orientation, image};
    }
    // The run is over and the printer closed again.
    bool settled(const std::shared_ptr<usb::SimulatedPrinter>& printer)
    {
        // Waits for both signs, as the notice alone does not show that the device has been let go.
        // A Finished left from an earlier run would satisfy the first half at once, so tests with
        // several runs empty the recorder in between.
        return spinUntil([&] { return recorder.last("Finished") && !printer->isOpen(); });
    }
    // Built with the fixture before SetUp, so it is listening before any queue exists. It gathers
    // the events of every queue in the test.
    PrintingRecorder recorder;
};

TEST_F(PrintQueueTest, ThreeCopiesRunInOrderAndTheLabelsAreTheTurnedImage)
{
    auto printer = bus->makePrinter("M2");
    QString id = plug(printer);
    auto queue = TRPrintQueue::create(id);
    // Wider than high, so a missing turn shows: 40 x 24 must arrive 24 dots wide and 40 lines
    // long.
    const QImage image = patternImage(40, 24);

    ASSERT_TRUE(queue->addToQueue(entry(image, 3, QStringLiteral("R1"))));
    ASSERT_TRUE(settled(printer));

    // LabelStarted comes once for each copy, but LabelFinished once for the entry, after its last
    // copy.
    EXPECT_EQ(recorder.names(), (QStringList{"Started", "LabelStarted", "LabelStarted", "LabelStarted", "LabelFinished", "Finished"}));
    // Count is 1 although three copies were asked for: it counts entries.
    EXPECT_EQ(recorder.events[0].info.value("Count").toInt(), 1);
    for (int i = 0; i < 3; ++i) {
        // Index 0 is Started, so the copies sit at 1 to 3. The copy being started is still
        // counted, which gives 3, 2, 1.
        EXPECT_EQ(recorder.events[size_t(1 + i)].info.value("Copies").toInt(), 3 - i);
        EXPECT_EQ(recorder.events[size_t(1 + i)].info.value("CopiesInQueue").toInt(), 3 - i);
    }
    for (const auto& e : recorder.events)
        EXPECT_EQ(e.object, id);
    EXPECT_EQ(recorder.events[4].info.value("Reference").toString(), "R1");
    EXPECT_EQ(queue->totalCopiesInQueue(), 0);

    auto labels = printer->labels();
    ASSERT_EQ(labels.size(), 3u);
    for (const auto& label : labels)
        EXPECT_TRUE(labelShows(label, image, true));
}

TEST_F(PrintQueueTest, OnlyPortraitPrintsUnturned)
{
    auto printer = bus->makePrinter("M2");
    auto queue = TRPrintQueue::create(plug(printer));
    // Paused before anything is added, so the three entries can be looked at together before a run
    // takes them.
    queue->pauseQueue();
    const QImage image = patternImage(48, 20);
    ASSERT_TRUE(queue->addToQueue(entry(image, 1, "p", TRPrintOrientation::Portrait)));
    // Sets neither copies nor orientation. The checks below rely on the defaults: one copy, which
    // makes the total 3, and landscape.
    TRPrintEntry unstated; // the orientation an entry comes with
    unstated.reference = QStringLiteral("none");
    unstated.image = image;
    ASSERT_TRUE(queue->addToQueue(unstated));
    ASSERT_TRUE(queue->addToQueue(entry(image, 1, "l", TRPrintOrientation::Landscape)));
    // Paused: nothing starts until the resume.
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder.events.empty());
    const QList<TRPrintEntry> contents = queue->contentsOfQueue();
    ASSERT_EQ(contents.size(), 3);
    EXPECT_EQ(contents[0].reference, "p");
    EXPECT_EQ(contents[0].orientation, TRPrintOrientation::Portrait);
    EXPECT_EQ(contents[1].orientation, TRPrintOrientation::Landscape);
    EXPECT_EQ(contents[2].reference, "l");
    EXPECT_EQ(contents[2].copies, 1);
    // The listing describes the entries but does not carry their images.
    EXPECT_TRUE(contents[2].image.isNull());
    // An unknown reference is answered with false and leaves the three copies in place.
    EXPECT_FALSE(queue->removeFromQueue("unknown"));
    EXPECT_EQ(queue->totalCopiesInQueue(), 3);

    queue->resumeQueue();
    ASSERT_TRUE(settled(printer));
    auto labels = printer->labels();
    ASSERT_EQ(labels.size(), 3u);
    // Entries print in the order they were added, so label 0 is the portrait one.
    EXPECT_TRUE(labelShows(labels[0], image, false));
    EXPECT_TRUE(labelShows(labels[1], image, true));
    EXPECT_TRUE(labelShows(labels[2], image, true));
}

TEST_F(PrintQueueTest, BadEntriesAreRefusedOrReported)
{
    auto printer = bus->makePrinter("M2");
    auto queue = TRPrintQueue::create(plug(printer));
    queue->pauseQueue();
    // A copy count below 1 is turned away at once, unlike the null image further down, which is
    // accepted and fails when printed.
    for (int copies : {0, -2})
        EXPECT_FALSE(queue->addToQueue(entry(patternImage(8, 8), copies, "x"))) << copies;
    EXPECT_EQ(queue->totalCopiesInQueue(), 0);

    // A null image is queued, then reported when its turn comes; nothing goes out.
    ASSERT_TRUE(queue->addToQueue(entry(QImage(), 1, "null")));
    queue->resumeQueue();
    // An error pauses the queue instead of finishing the run, so this waits for Error where other
    // tests use settled().
    ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") && !printer->isOpen(); }));
    const auto* error = recorder.last("Error");
    EXPECT_EQ(error->info.value("Error").toString(), "The label could not be printed (print failed).");
    EXPECT_EQ(error->info.value("Reference").toString(), "null");
    EXPECT_TRUE(queue->isQueuePaused());
    // The failed entry keeps its place, so a retry would meet it again.
    EXPECT_EQ(queue->totalCopiesInQueue(), 1);
    EXPECT_TRUE(printer->labels().empty());
}

TEST_F(PrintQueueTest, ErrorsAtTheStartLeaveTheEntryForARetry)
{
    struct Case {
        const char* name;
        // False makes the queue for an ID that no plugged printer has.
        bool listed;
        std::uint8_t status;
        // The value expected under Status in the Error notification.
        int code;
        QString error;
        QString details;
    };
    const Case cases[] = {
        {"no labels", true, 0x91, 2, "The printer KVX Tavrel Printer M2 has no labels.", "There are no labels in the printer."},
        {"cover", true, 0xB0, 4, "The cover of the printer KVX Tavrel Printer M2 is open.",
         "The cover of the printer is open.  Please close it and try again."},
        {"jam", true, 0x92, 3, "The printer KVX Tavrel Printer M2 has a paper jam.",
         "There is a paper jam.  Please reload your labels and try again."},
        {"unlisted", false, 0x90, 6, "Cannot connect to the selected printer.", "The printer cannot be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.events.clear();
        auto printer = bus->makePrinter("M2");
        QString id = plug(printer);
        printer->setStatus(c.status);
        // A list that names the printer as the application shows it.
        struct List : TRPrinterList {
            QString id;
            QStringList printers() const override { return {id}; }
            QStringList printerNames() const override { return {"KVX Tavrel Printer M2"}; }
            int selectedPrinterIndex() const override { return 0; }
            QString selectedPrinterID() const override { return id; }
            bool selectPrinterByID(const QString&) override { return true; }
            int printerDPI(const QString&) const override { return 203; }
        } list;
        list.id = id;
        TRPrinterList::setShared(&list);
        auto queue = TRPrintQueue::create(c.listed ? id : QStringLiteral("N00000000-00000000"));
        ASSERT_TRUE(queue->addToQueue(entry(patternImage(16, 16), 2, "r")));
        ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") && !printer->isOpen(); }));
        // The list is a local of this loop turn, so it is taken out of the shared place before it
        // goes.
        TRPrinterList::setShared(nullptr);
        const auto* error = recorder.last("Error");
        EXPECT_EQ(error->info.value("Status").toInt(), c.code);
        EXPECT_EQ(error->info.value("Error").toString(), c.error);
        EXPECT_EQ(error->info.value("Details").toString(), c.details);
        EXPECT_EQ(error->info.value("Reference").toString(), "r");
        EXPECT_TRUE(queue->isQueuePaused());
        // Nothing was printed, so both copies are still owed.
        EXPECT_EQ(queue->totalCopiesInQueue(), 2);
        // Retry with the condition still there: the same alert again.
        TRPrinterList::setShared(&list);
        // Without this the Error of the first attempt would end the next wait at once, and the
        // retry would go unchecked.
        recorder.events.clear();
        queue->resumeQueue();
        ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") && !printer->isOpen(); }));
        TRPrinterList::setShared(nullptr);
        EXPECT_EQ(recorder.last("Error")->info.value("Error").toString(), c.error);
        EXPECT_EQ(recorder.last("Error")->info.value("Details").toString(), c.details);
        // plug() answers the last ID its scan finds, so a printer left on the bus could be taken
        // for the next case's.
        bus->unplug(printer);
    }
}

TEST_F(PrintQueueTest, ACopyThatWentOutIsNotPrintedAgainOnRetry)
{
    auto printer = bus->makePrinter("M2");
    QString id = plug(printer);
    // The printer takes one label and then reports that it has run out, so the error falls between
    // two copies of one entry.
    ASSERT_TRUE(scripted(*printer, "no-labels after 1 label\n"));
    auto queue = TRPrintQueue::create(id);
    const QImage image = patternImage(32, 16);
    ASSERT_TRUE(queue->addToQueue(entry(image, 3, "r")));
    ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") && !printer->isOpen(); }));
    EXPECT_EQ(recorder.last("Error")->info.value("Status").toInt(), 2);
    EXPECT_EQ(printer->labels().size(), 1u);
    // One of three copies went out and is counted off at once, so the entry stays with 2.
    EXPECT_EQ(queue->totalCopiesInQueue(), 2);

    // Labels loaded again: the Retry prints the two missing copies only.
    printer->setScript({});
    // Emptied so that the count of LabelStarted below covers the retry alone.
    recorder.events.clear();
    queue->resumeQueue();
    ASSERT_TRUE(settled(printer));
    // One label from the first run and two from the retry; 4 would mean the printed copy went out
    // twice.
    EXPECT_EQ(printer->labels().size(), 3u);
    EXPECT_EQ(recorder.names().count("LabelStarted"), 2);
}

TEST_F(PrintQueueTest, PauseThenClearEndsTheRunAndClosesThePrinter)
{
    auto printer = bus->makePrinter("M2");
    auto queue = TRPrintQueue::create(plug(printer));
    printer->setBusyAfterLabel(10); // slow labels, so the pause finds the run going
    ASSERT_TRUE(queue->addToQueue(entry(patternImage(24, 24), 5, "r")));
    ASSERT_TRUE(spinUntil([&] { return recorder.last("LabelStarted") != nullptr; }));
    queue->pauseQueue();
    // Read after the pause, though a copy already under way may still reach the printer.
    const std::size_t printed = printer->labels().size();
    queue->clearQueue();
    ASSERT_TRUE(settled(printer));
    // Clearing also lifts the pause, so the queue is ready for new entries.
    EXPECT_FALSE(queue->isQueuePaused());
    // Allows for the one copy in flight when the pause came. The next check shows that some of the
    // five were really dropped.
    EXPECT_LE(printer->labels().size(), printed + 1);
    EXPECT_LT(printer->labels().size(), 5u);
}

TEST_F(PrintQueueTest, AHeldRunWaitsForLaterEntriesAndFinishesOnRelease)
{
    auto printer = bus->makePrinter("M2");
    auto queue = TRPrintQueue::create(plug(printer));
    // Set before the first entry is added; otherwise the run could finish as soon as that entry
    // was done.
    queue->holdRun(true);
    ASSERT_TRUE(queue->addToQueue(entry(patternImage(16, 16), 1, "a")));
    ASSERT_TRUE(spinUntil([&] { return recorder.last("LabelFinished") != nullptr; }));
    // Gives a wrong Finished 100 ms to arrive. An empty queue alone must not end a held run or
    // close the printer.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.last("Finished"), nullptr);
    EXPECT_TRUE(printer->isOpen());
    ASSERT_TRUE(queue->addToQueue(entry(patternImage(16, 16), 2, "b")));
    // One copy of "a" and two of "b" make three labels.
    ASSERT_TRUE(spinUntil([&] { return printer->labels().size() == 3; }));
    queue->holdRun(false);
    ASSERT_TRUE(settled(printer));
    // A single Started and a single Finished enclose both entries, so "b" joined the open run
    // instead of starting another.
    EXPECT_EQ(recorder.names(), (QStringList{"Started", "LabelStarted", "LabelFinished", "LabelStarted", "LabelStarted",
                                             "LabelFinished", "Finished"}));
}

TEST_F(PrintQueueTest, AQueueLetGoMidRunFinishesItsCopies)
{
    auto printer = bus->makePrinter("M2");
    auto queue = TRPrintQueue::create(plug(printer));
    // Slows the printer so that the run is still going when the queue is let go.
    printer->setBusyAfterLabel(5);
    ASSERT_TRUE(queue->addToQueue(entry(patternImage(16, 16), 3, "r")));
    queue.reset(); // the copy in flight keeps it
    // With the queue pointer gone, the printer's labels and the recorder are what is left to tell
    // that the copies were completed.
    ASSERT_TRUE(spinUntil([&] { return printer->labels().size() == 3 && recorder.last("Finished"); }));
}

TEST_F(PrintQueueTest, UnplugWhilePausedDoesNotHang)
{
    auto printer = bus->makePrinter("M2");
    QString id = plug(printer);
    printer->setBusyAfterLabel(10); // slow labels, so the pause finds the run going
    auto queue = TRPrintQueue::create(id);
    // Fifty copies at this speed leave plenty in the queue when the printer is pulled.
    ASSERT_TRUE(queue->addToQueue(entry(patternImage(24, 24), 50, "r")));
    ASSERT_TRUE(spinUntil([&] { return recorder.last("LabelStarted") != nullptr; }));
    queue->pauseQueue();
    // The copy in flight completes; the run then parks.
    spinUntil([] { return false; }, 300);
    bus->unplug(printer);
    spinUntil([] { return false; }, 100);
    // The run is parked, so it takes the resume to send the next copy to the missing printer and
    // bring out the error.
    queue->resumeQueue();
    ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") != nullptr; })) << recorder.names().join(' ').toStdString();
    EXPECT_EQ(recorder.last("Error")->info.value("Status").toInt(), 6);
    // Just the fixed beginning is compared; the reason in the brackets is left open.
    EXPECT_TRUE(recorder.last("Error")->info.value("Error").toString().startsWith("The label could not be printed ("));
    EXPECT_GT(queue->totalCopiesInQueue(), 0);
    spinUntil([] { return false; }, 50);
    // Releasing the queue and the library returns at once.
    queue.reset();
    KVXTRV_Finalize();
}

// Cancel with a copy on its way: one still waiting for a busy printer does
// not print and goes quietly; one the printer already has keeps its entry
// until the printer reports it, and counts as printed when it was the
// entry's last copy.
TEST_F(PrintQueueTest, ClearingReachesTheCopyWaitingForThePrinterAndCountsTheOneItHas)
{
    {
        SCOPED_TRACE("waiting for a busy printer");
        auto printer = bus->makePrinter("M2");
        QString id = plug(printer);
        // The printer takes label "a" and is then busy for 1500 ms, far longer than the 100 ms
        // wait below, so "b" is still waiting when the queue is cleared.
        ASSERT_TRUE(scripted(*printer, "busy after 1 label for 1500 ms\n"));
        auto queue = TRPrintQueue::create(id);
        ASSERT_TRUE(queue->addToQueue(entry(patternImage(24, 24), 1, "a")));
        ASSERT_TRUE(queue->addToQueue(entry(patternImage(24, 24), 1, "b")));
        // LabelStarted is sent before the printer has the copy, so the second one means that "b"
        // is on its way, not that it is printing.
        ASSERT_TRUE(spinUntil([&] { return recorder.names().count("LabelStarted") == 2; }));
        spinUntil([] { return false; }, 100); // b waits for the printer
        queue->clearQueue();
        ASSERT_TRUE(settled(printer));
        // "b" has a LabelStarted but no LabelFinished, and no Error either: a cancelled copy ends
        // without a report of its own.
        EXPECT_EQ(recorder.names(), (QStringList{"Started", "LabelStarted", "LabelFinished", "LabelStarted", "Finished"}));
        EXPECT_EQ(recorder.last("LabelFinished")->info.value("Reference").toString(), "a");
        EXPECT_EQ(printer->labels().size(), 1u);
        EXPECT_FALSE(queue->isQueuePaused());
        EXPECT_EQ(queue->totalCopiesInQueue(), 0);
        bus->unplug(printer);
    }
    // With 1 copy the label in flight is the entry's last; with 3 there are two more behind it to
    // drop.
    for (int copies : {1, 3}) {
        SCOPED_TRACE(copies);
        recorder.events.clear();
        auto printer = bus->makePrinter("M2");
        QString id = plug(printer);
        printer->setBusyAfterLabel(15); // the printer has the label and prints it
        auto queue = TRPrintQueue::create(id);
        ASSERT_TRUE(queue->addToQueue(entry(patternImage(24, 24), copies, "r")));
        // Waits for the label to be in the printer, so the clearing can no longer stop it.
        ASSERT_TRUE(spinUntil([&] { return printer->labels().size() == 1; }));
        queue->clearQueue();
        // The waiting copies go at once: for 3 copies the count falls to 1, not 2.
        EXPECT_EQ(queue->totalCopiesInQueue(), 1); // the copy in flight
        ASSERT_TRUE(settled(printer));
        EXPECT_EQ(printer->labels().size(), 1u);
        // LabelFinished speaks for a whole entry. With 1 copy the entry was completed, while with
        // 3 two copies were dropped, so none is sent.
        EXPECT_EQ(recorder.names().count("LabelFinished"), copies == 1 ? 1 : 0);
        EXPECT_EQ(recorder.names().count("Error"), 0);
        EXPECT_EQ(queue->totalCopiesInQueue(), 0);
        bus->unplug(printer);
    }
}

// A printer pulled out mid-label is reported as one the queue cannot reach,
// not by the USB code of the failed write; plugged back, it answers as a
// fresh printer and the Retry prints the label whole.
TEST_F(PrintQueueTest, UnplugMidLabelSaysSoAndRetryAfterReplugPrints)
{
    auto printer = bus->makePrinter("M2");
    QString id = plug(printer);
    auto queue = TRPrintQueue::create(id);
    const QImage image = patternImage(120, 200);
    // The image has 24000 dots, 3000 bytes at one bit a dot, so 400 bytes end well before the
    // whole picture. The empty labels() below confirms that no label was completed.
    printer->unplugAfterBytes(400);
    ASSERT_TRUE(queue->addToQueue(entry(image, 1, "r")));
    // Waits until the library no longer finds the ID as well, so that the lookup after the replug
    // cannot be answered by the old listing.
    ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") && !TRLabelPrinterRefFromID(id); }));
    // Leaves time for a second report to arrive; a single loss must give one Error.
    spinUntil([] { return false; }, 50);
    ASSERT_EQ(recorder.names().count("Error"), 1);
    const auto* error = recorder.last("Error");
    EXPECT_EQ(error->info.value("Status").toInt(), 6);
    EXPECT_EQ(error->info.value("Details").toString(),
              "Cannot communicate with the printer.  Please make sure it is turned on and the cables are connected.");
    // The torn label does not count as printed, so its copy is still owed.
    EXPECT_EQ(queue->totalCopiesInQueue(), 1);
    EXPECT_TRUE(printer->labels().empty());

    // Uses the bus directly, because the fixture's plug() would shut the library down and start it
    // again under the living queue.
    bus->plug(printer);
    // The library notices the printer some time after it is plugged in, and a resume before that
    // would fail as unreachable again.
    ASSERT_TRUE(spinUntil([&] { return TRLabelPrinterRefFromID(id) != nullptr; }));
    recorder.events.clear();
    queue->resumeQueue();
    ASSERT_TRUE(settled(printer)) << recorder.names().join(' ').toStdString();
    EXPECT_EQ(recorder.names().count("Error"), 0);
    ASSERT_EQ(printer->labels().size(), 1u);
    EXPECT_TRUE(labelShows(printer->labels()[0], image, true));
}

// The label printed, and only the status read after it failed: the report
// carries the print's result and says what is missing.
TEST_F(PrintQueueTest, ALabelThatPrintedWithoutAStatusAfterItReportsThePrintResult)
{
    auto printer = bus->makePrinter("M2");
    QString id = plug(printer);
    // The printer takes the label and then stops answering, so the print succeeds and the status
    // read after it does not.
    ASSERT_TRUE(scripted(*printer, "silent after 1 label\n"));
    auto queue = TRPrintQueue::create(id);
    ASSERT_TRUE(queue->addToQueue(entry(patternImage(24, 24), 1, "r")));
    ASSERT_TRUE(spinUntil([&] { return recorder.last("Error") && !printer->isOpen(); }));
    // LabelFinished comes before the Error, and there is no Finished.
    EXPECT_EQ(recorder.names(), (QStringList{"Started", "LabelStarted", "LabelFinished", "Error"}));
    const auto* report = recorder.last("Error");
    // Status 0 is the print's own result; the trouble is told in the texts alone.
    EXPECT_EQ(report->info.value("Status").toInt(), 0);
    EXPECT_EQ(report->info.value("Error").toString(), "The label was printed, but the printer's status could not be read.");
    EXPECT_EQ(report->info.value("Details").toString(),
              "Cannot communicate with the printer.  Please make sure it is turned on and the cables are connected.");
    EXPECT_EQ(printer->labels().size(), 1u);
    // The copy is counted off despite the Error, so a retry cannot print it a second time.
    EXPECT_EQ(queue->totalCopiesInQueue(), 0);
}

TEST_F(PrintQueueTest, BitmapFilesKeepThePaddedRows)
{
    QTemporaryDir dir;
    // Reading and writing bitmap files needs no printer, so the ID may name none.
    auto queue = TRPrintQueue::create(QStringLiteral("none"));
    // 13 dots: two bytes a row in memory, four in the file.
    const QString in = dir.filePath("in.bmp"), out = dir.filePath("out.bmp");
    {
        BITMAPINFO info{};
        // Rows in a bitmap file are filled up to a multiple of four bytes. 13 dots need two bytes,
        // stored as four, and three rows make the image size of 12.
        info.bmiHeader = {40, 13, 3, 1, 1, 0, 12, 7992, 7992, 0, 0};
        info.bmiColors[0] = {255, 255, 255, 0};
        info.bmiColors[1] = {0, 0, 0, 0};
        const unsigned char rows[12] = {0x80, 0x08, 0, 0, 0xFF, 0xF8, 0, 0, 0x00, 0x10, 0, 0};
        ASSERT_EQ(SaveDIBitmap(QFile::encodeName(in).constData(), &info, rows), 0);
    }
    ASSERT_TRUE(queue->readBitmapFromFile(in));
    ASSERT_TRUE(queue->writeBitmapToFile(out));
    QFile a(in), b(out);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Compares the files whole, so a changed header, colour table or filler byte fails as well as
    // a changed dot.
    EXPECT_EQ(a.readAll(), b.readAll());

    // The error is written to standard output, so the capture must start before the call and be
    // fetched after it.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(queue->readBitmapFromFile(dir.filePath("missing.bmp")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: could not read input file \"" + dir.filePath("missing.bmp").toStdString() + "\".  Could not open file\n");
}

// With the trace keys held the queue copies every byte to a log on the
// Desktop, each write as it goes: a crash leaves in it what was sent.
TEST_F(PrintQueueTest, TheDesktopByteLogHoldsWhatWasSentWhileThePrinterIsStillListed)
{
    QTemporaryDir home;
    // The log goes into a Desktop folder under HOME, and the temporary home starts out empty.
    ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Stands in for the held trace keys. Both variables are set just around create(), so the
    // choice to log and the place of the log must be settled there.
    qputenv("TRV_MODIFIER_KEYS", "0x1100");
    auto printer = bus->makePrinter("M2");
    auto queue = TRPrintQueue::create(plug(printer));
    qunsetenv("TRV_MODIFIER_KEYS");
    // Put back before anything is printed, which keeps the changed home from reaching beyond the
    // making of the queue.
    qputenv("HOME", savedHome);

    ASSERT_TRUE(queue->addToQueue(entry(patternImage(40, 24), 2, "R1")));
    ASSERT_TRUE(settled(printer));
    const QStringList logs = QDir(home.filePath("Desktop")).entryList({"*.usbLog"}, QDir::Files);
    // Two copies share one log, since it belongs to the queue and not to a label.
    ASSERT_EQ(logs.size(), 1);
    QFile log(home.filePath("Desktop/" + logs[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    const std::vector<std::uint8_t> sent = printer->received();
    ASSERT_EQ(printer->labels().size(), 2u);
    // The size is passed because the data may hold zero bytes. Equality covers order and
    // completeness, so bytes logged twice or left out would fail.
    EXPECT_EQ(logged, QByteArray(reinterpret_cast<const char*>(sent.data()), qsizetype(sent.size())));
}

} // namespace
