/*
 * Checks the application controller's printer list against simulated printers that the tests plug
 * in and pull out. Printers are plugged first, then the controller is started and told to rebuild
 * its list; names, resolutions, selection and queues are read from it afterwards, mostly by list
 * position. The selection is held by the controller and also stored under "PrinterID" in the user
 * defaults, and the two can differ. Print queues come from a factory that hands out recording
 * fakes, so no test prints a label. Changes and errors arrive as notifications, caught by
 * observers that last as long as their test.
 */
#include "AppTestSupport.h"

#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "TRPrintEntry.h"
#include "TRPrintingNotifications.h"

#include <map>

namespace {

// A queue that only remembers which printer it serves and whether it runs.
struct FakeQueue : TRPrintQueueInterface {
    explicit FakeQueue(QString id) : id(std::move(id)) {}
    QString printerID() const override { return id; }
    // Keeps the reference alone; the copies an entry asks for are not looked at, and no entry is
    // refused.
    bool addToQueue(const TRPrintEntry& entry) override
    {
        references << entry.reference;
        return true;
    }
    bool removeFromQueue(const QString&) override { return false; }
    QList<TRPrintEntry> contentsOfQueue() const override { return {}; }
    // One per entry added, so this equals the number of copies only while each entry stands for a
    // single copy.
    int totalCopiesInQueue() const override { return int(references.size()); }
    void pauseQueue() override { paused = true; }
    bool isQueuePaused() const override { return paused; }
    void resumeQueue() override { paused = false; }
    void clearQueue() override { references.clear(); }
    QString id;
    QStringList references;
    bool paused = false;
};

class PrinterListTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Set before a test starts its controller, so the queues made for it are fakes. The
        // fixture and the caller share ownership of each one, which keeps a fake alive after the
        // controller has let go of it.
        setPrintQueueFactory([this](const QString& id) {
            auto queue = std::make_shared<FakeQueue>(id);
            made.push_back(queue);
            return queue;
        });
    }
    void TearDown() override
    {
        AppTest::TearDown();
        // The factory captures this fixture, so it must not outlive it: a later call would append
        // to a destroyed vector.
        setPrintQueueFactory({});
    }
    std::vector<std::shared_ptr<FakeQueue>> made;
};

// Two printers of one model are told apart by a number in list order, while the single M4 keeps
// its plain name.
TEST_F(PrinterListTest, NamesResolutionsAndRepeatedModels)
{
    plug("M2");
    plug("M2");
    plug("M4");
    TRApplicationController& c = start();
    c.rebuildPrinterList();

    ASSERT_EQ(c.printers().size(), 3);
    EXPECT_EQ(c.printerNames(), (QStringList{"KVX Tavrel Printer M2 (1)", "KVX Tavrel Printer M2 (2)", "KVX Tavrel Printer M4"}));
    EXPECT_EQ(c.printerDPI(c.printers()[0]), 203);
    EXPECT_EQ(c.printerDPI(c.printers()[1]), 203);
    EXPECT_EQ(c.printerDPI(c.printers()[2]), 300);
    EXPECT_EQ(c.printerMaxSize(c.printers()[2]), 576);
    // An ID that is not in the list and a null ID both give 0, so a caller has to check before
    // dividing by the resolution.
    EXPECT_EQ(c.printerDPI(QStringLiteral("N00000000-00000000")), 0);
    EXPECT_EQ(c.printerDPI(QString()), 0);
    // Nothing stored: the first printer, remembered.
    EXPECT_EQ(c.selectedPrinterIndex(), 0);
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("PrinterID"), c.printers()[0]);
    // The reference comes from the library's own look-up; IDs are exact.
    EXPECT_NE(TRApplicationController::labelPrinterRefFromID(c.printers()[2]), nullptr);
    // This proves something only because the ID holds capital letters that lower-casing changes.
    EXPECT_EQ(TRApplicationController::labelPrinterRefFromID(c.printers()[2].toLower()), nullptr);
    EXPECT_EQ(TRApplicationController::labelPrinterRefFromID(QString()), nullptr);
}

TEST_F(PrinterListTest, TheStoredPrinterIsSelectedAndAnUnknownNameClearsTheSelection)
{
    plug("M2");
    plug("M4");
    TRApplicationController& c = start();
    c.rebuildPrinterList();
    QString m4 = c.printers()[1];
    fnd::UserDefaults::standard().setString("PrinterID", m4);
    // The rebuild reads the stored ID again, which moves the selection to the M4 without any
    // select call.
    c.rebuildPrinterList();
    EXPECT_EQ(c.selectedPrinterID(), m4);
    EXPECT_EQ(c.selectedPrinterName(), QStringLiteral("KVX Tavrel Printer M4"));

    std::vector<QVariant> announced;
    // Registered after both rebuilds, so the one announcement counted below belongs to the failed
    // selection alone.
    fnd::ScopedObserver observer(fnd::NotificationCenter::defaultCenter(),
                                 fnd::NotificationCenter::defaultCenter().addObserver(
                                     TRSelectedPrinterChangedNotification, [&](const fnd::Notification& n) { announced.push_back(n.object); }));
    // A name that matches nothing returns false but still has an effect: the selection becomes
    // empty, its index -1, and one notification goes out with an invalid object in place of an ID.
    EXPECT_FALSE(c.selectPrinterByName(QStringLiteral("No Such Printer")));
    EXPECT_TRUE(c.selectedPrinterID().isEmpty());
    EXPECT_EQ(c.selectedPrinterIndex(), -1);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_FALSE(announced[0].isValid());
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("PrinterID"), m4); // left as it was
    EXPECT_TRUE(c.selectPrinterByName(QStringLiteral("KVX Tavrel Printer M2")));
}

TEST_F(PrinterListTest, UnpluggingTheSelectedPrinterSelectsTheFirstRemainingAndKeepsTheOtherQueue)
{
    auto first = plug("M2");
    auto second = plug("M4");
    TRApplicationController& c = start();
    c.rebuildPrinterList();
    QString m4 = c.printers()[1];
    ASSERT_TRUE(c.selectPrinterByID(c.printers()[0]));
    // Kept to compare identity later. A queue made afresh for the same printer would have lost
    // whatever was waiting in the old one.
    auto m4Queue = c.queueForPrinter(m4);
    ASSERT_TRUE(m4Queue);

    bus->unplug(first);
    // No rebuild is asked for here: the unplugging reaches the list through the events that run
    // while settling.
    settle();
    EXPECT_EQ(c.printers(), QStringList{m4});
    EXPECT_EQ(c.selectedPrinterID(), m4);
    // The queue of a printer that stays is the same queue, printing or not.
    EXPECT_EQ(c.queueForPrinter(m4), m4Queue);

    // The list grows back to two printers, and the M4 must come through this second change with
    // its queue untouched as well.
    auto again = plug("M2");
    settle();
    EXPECT_EQ(c.printers().size(), 2);
    EXPECT_EQ(c.queueForPrinter(m4), m4Queue);
}

TEST_F(PrinterListTest, TheFacadeReachesTheSelectedQueueAndWithoutAPrinterReports)
{
    plug("M2");
    TRApplicationController& c = start();
    c.rebuildPrinterList();
    TRPrintEntry entry;
    entry.reference = QStringLiteral("record-1");
    EXPECT_TRUE(c.addToQueue(entry));
    c.pauseQueue();
    EXPECT_TRUE(c.isQueuePaused());
    EXPECT_EQ(c.totalCopiesInQueue(), 1);
    c.resumeQueue();
    EXPECT_FALSE(c.isQueuePaused());

    QStringList errors;
    // Each report adds two strings, the message and its details, so a list of exactly two strings
    // below means exactly one report.
    fnd::ScopedObserver observer(fnd::NotificationCenter::defaultCenter(),
                                 fnd::NotificationCenter::defaultCenter().addObserver(TRErrorNotification, [&](const fnd::Notification& n) {
                                     errors << n.object.toString() << n.userInfo.value("Details").toString();
                                 }));
    // An empty ID clears the selection, though the M2 is still plugged in and listed.
    c.selectPrinterByID(QString());
    entry.reference = QStringLiteral("record-2");
    EXPECT_FALSE(c.addToQueue(entry));
    EXPECT_EQ(errors, (QStringList{"The label cannot be printed.", "The selected printer cannot be found."}));
    // The answers follow the selection: record-1 went to the M2's queue, yet with no printer
    // selected the count is 0, the queue is not paused and its contents are empty.
    EXPECT_EQ(c.totalCopiesInQueue(), 0);
    EXPECT_FALSE(c.isQueuePaused());
    EXPECT_TRUE(c.itemsInQueue().isEmpty());
}

TEST_F(PrinterListTest, NoPrinterListsNothing)
{
    TRApplicationController& c = start();
    // Starts invalid, so the checks below can tell a notification carrying an empty list, which is
    // a valid value, from no notification at all.
    QVariant configured;
    fnd::ScopedObserver observer(fnd::NotificationCenter::defaultCenter(),
                                 fnd::NotificationCenter::defaultCenter().addObserver(
                                     TRPrinterConfigurationChangedNotification, [&](const fnd::Notification& n) { configured = n.object; }));
    c.rebuildPrinterList();
    EXPECT_TRUE(c.printers().isEmpty());
    EXPECT_TRUE(c.selectedPrinterID().isEmpty());
    EXPECT_EQ(c.printerMaxSize(QStringLiteral("S0000")), 0);
    EXPECT_TRUE(configured.isValid());
    EXPECT_TRUE(configured.toStringList().isEmpty());
    // Setting the density of a printer that is not there returns the library's error code, unlike
    // the size query above, which answers 0.
    EXPECT_EQ(c.setPrintDensity(100, QStringLiteral("S0000")), kKVXTRVErrNoPrinter);
}

// A printer the queue holds open gets the setting in place and stays open;
// a closed one is opened for it and closed again.
TEST_F(PrinterListTest, DensityAndFineModeGoInBetweenLabelsOfAnOpenPrinter)
{
    auto printer = plug("M4");
    TRApplicationController& c = start();
    c.rebuildPrinterList();
    QString id = c.printers()[0];
    KVXTRV_LabelPrinterRef ref = TRApplicationController::labelPrinterRefFromID(id);
    ASSERT_NE(ref, nullptr);

    // The density is given around 100 and reaches the printer as a signed step: 110 is read back
    // as 2, and 90 further down as -2.
    EXPECT_EQ(c.setPrintDensity(110, id), 0);
    EXPECT_FALSE(printer->isOpen());
    EXPECT_EQ(printer->density(), 2);

    // Opened by the test itself, so the two settings that follow meet a printer already in use and
    // must not close it.
    ASSERT_EQ(KVXTRV_Open(ref), 0); // as a running queue holds it
    EXPECT_EQ(c.setPrintDensity(90, id), 0);
    EXPECT_EQ(c.setFineMode(1, id), 0);
    EXPECT_TRUE(printer->isOpen());
    EXPECT_EQ(printer->density(), -2);
    EXPECT_TRUE(printer->fineMode());
    KVXTRV_Status status = kKVXTRVStatusUnknown;
    EXPECT_EQ(KVXTRV_GetStatus(ref, &status), 0); // still usable by the queue
    // Whoever opened the printer closes it; the setters left that to the test.
    KVXTRV_Close(ref);
}

} // namespace

namespace {

TEST_F(PrinterListTest, QuittingStopsThePrinterLibraryAndAResetStartsItAgain)
{
    plug("M2");
    TRApplicationController& c = start();
    c.rebuildPrinterList();
    ASSERT_EQ(c.printers().size(), 1);
    c.applicationWillTerminate();
    KVXTRV_LabelPrinterRef printer = nullptr;
    // The M2 is still plugged in, so finding nothing shows that the library has stopped, not that
    // the printer has gone.
    EXPECT_EQ(KVXTRV_FindNext(&printer), kKVXTRVErrNoPrinter);
    // The controller's list still holds the old ID after terminating, which makes the index valid,
    // but the ID no longer leads to a printer.
    EXPECT_EQ(TRApplicationController::labelPrinterRefFromID(c.printers()[0]), nullptr);

    // The reset has to come before the rebuild, since a stopped library finds no printers to list.
    c.resetPrinters();
    c.rebuildPrinterList();
    EXPECT_EQ(c.printers().size(), 1);
}

} // namespace
