// The flat KVXTRV_ interface over a simulated bus: discovery and hotplug on
// the initialising thread, printing through both calls, cancelling, removal
// while printing, trace lines, the label types and the byte log.
#include "KVXTavrelPrinter.h"

#include "BusChoice.h"
#include "KVXTRVModels.h"
#include "PrinterTestSupport.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// One call of the change callback, with the thread it came on, so that tests can check where it
// ran as well as what it said.
struct Change {
    KVXTRV_LabelPrinterRef printer;
    KVXTRV_ChangeType type;
    long refCon;
    std::thread::id thread;
};

// One call of the completion callback. The thread is kept because completions are expected on the
// printing task and not on the test's thread.
struct Done {
    KVXTRV_LabelPrinterRef printer;
    OSStatus result;
    long refCon;
    std::thread::id thread;
};

// Guards both lists below. Completions are added from the printing task while the test is polling
// for them.
std::mutex gMutex;
std::vector<Change> gChanges;
std::vector<Done> gDone;

void onChange(KVXTRV_LabelPrinterRef printer, KVXTRV_ChangeType type, long refCon)
{
    std::lock_guard lock(gMutex);
    gChanges.push_back({printer, type, refCon, std::this_thread::get_id()});
}

void onDone(KVXTRV_LabelPrinterRef printer, OSStatus result, long refCon)
{
    std::lock_guard lock(gMutex);
    gDone.push_back({printer, result, refCon, std::this_thread::get_id()});
}

// For polling while jobs are still running. Tests read gDone directly once the expected number has
// arrived.
std::size_t doneCount()
{
    std::lock_guard lock(gMutex);
    return gDone.size();
}

// Runs the event loop until the condition holds (or a generous limit passes).
template <typename Condition>
bool spinUntil(Condition condition)
{
    // A limit for hangs, far above what a passing test needs. When it passes the result is false,
    // which the callers assert on, so the test fails instead of blocking the suite.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        // Change callbacks are delivered through this thread's event loop. If the test merely
        // slept, a plugged printer would never be reported.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string idOf(KVXTRV_LabelPrinterRef ref)
{
    // Zeroed first, so that the result is a terminated string even if the call fails and writes
    // nothing.
    char id[KVXTRV_PRINTER_ID_SIZE] = {};
    EXPECT_EQ(KVXTRV_GetIDFromReference(ref, id), 0);
    return id;
}

// Spells a pointer as the trace lines do, lower case and without padding, so a null pointer is
// 0x0.
std::string hexPointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", (unsigned long long)reinterpret_cast<std::uintptr_t>(p));
    return text;
}

// Gives each test its own simulated bus and empty callback lists. Tests plug printers, initialise
// the library and then drive it through its C calls; TearDown undoes this, even when an assertion
// ended the test early.
class Interface : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QCoreApplication keeps references to argc and argv for as long as it
        // exists.
        static int argc = 1;
        static char name[] = "framework_interface_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is used and the one
        // made here is shared by the whole suite.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        // Shortens the waits of simulated transfers so that tests with an unresponsive printer
        // stay quick. A cap of 0 lifts the limit again.
        bus->setTimeoutCap(50);
        // Has to happen before KVXTRV_Initialize, which looks for printers on the bus in force at
        // that moment.
        usb::setBusOverride(bus);
        std::lock_guard lock(gMutex);
        gChanges.clear();
        gDone.clear();
    }

    void TearDown() override
    {
        // Tracing is switched off first, in case a test stopped while it was on.
        KVXTRV_SetTraceLevel(0);
        // Comes before the override is taken away, so that the library is done with the simulated
        // bus while that is still the current one. Tests that finalised by themselves are fine, as
        // a second call returns 0.
        KVXTRV_Finalize();
        usb::setBusOverride(nullptr);
    }

    std::shared_ptr<usb::SimulatedPrinter> plug(const std::string& model)
    {
        auto p = bus->makePrinter(model);
        bus->plug(p);
        return p;
    }

    // Initialises with the printers plugged so far and opens the first.
    KVXTRV_LabelPrinterRef openOnly()
    {
        // These are EXPECT checks because ASSERT can be used only in functions that return
        // nothing.
        EXPECT_EQ(KVXTRV_Initialize(onChange, 0), 0);
        KVXTRV_LabelPrinterRef ref = first();
        EXPECT_EQ(KVXTRV_Open(ref), 0);
        return ref;
    }

    KVXTRV_LabelPrinterRef first()
    {
        // A null reference asks for the start of the list; passing a printer asks for the one
        // after it.
        KVXTRV_LabelPrinterRef ref = nullptr;
        EXPECT_EQ(KVXTRV_FindNext(&ref), 0);
        return ref;
    }

    // GoogleTest builds a new fixture object for each test, so no printer is carried over from one
    // to the next.
    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
};

} // namespace

TEST_F(Interface, PrintersPresentAtStartAreListedWithoutACallback)
{
    auto m1 = plug("M1");
    auto m4 = plug("M4");
    bus->plug(bus->makeDevice(0x1234, kKVXTRVProductM1));   // another vendor
    bus->plug(bus->makeDevice(kKVXTRVVendorID, 0x0199));    // not one of our products
    ASSERT_EQ(KVXTRV_Initialize(onChange, 7), 0);
    // Gives a callback that was wrongly queued the chance to arrive before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(gChanges.empty());

    KVXTRV_LabelPrinterRef a = nullptr, b = nullptr, c = nullptr;
    ASSERT_EQ(KVXTRV_FindNext(&a), 0);
    // FindNext reads and overwrites the same variable, so each step works on a copy and the
    // earlier references stay available for the checks below.
    b = a;
    ASSERT_EQ(KVXTRV_FindNext(&b), 0);
    c = b;
    EXPECT_EQ(KVXTRV_FindNext(&c), kKVXTRVErrNoPrinter);
    // The end of the list is reported twice, by the error and by a null reference.
    EXPECT_EQ(c, nullptr);

    char want[KVXTRV_PRINTER_ID_SIZE];
    // The M1 is identified by where it is plugged in: N, vendor and product in four hex digits
    // each, then the location in eight. The M4 below has S and its serial number instead.
    std::snprintf(want, sizeof want, "N%04X%04X-%08X", kKVXTRVVendorID, kKVXTRVProductM1, m1->locationID());
    EXPECT_EQ(idOf(a), want);
    std::string serial;
    m4->serialNumber(serial);
    std::snprintf(want, sizeof want, "S%04X%04X-%s", kKVXTRVVendorID, kKVXTRVProductM4, serial.c_str());
    EXPECT_EQ(idOf(b), want);

    KVXTRV_LabelPrinterRef found = nullptr;
    std::string id = idOf(b);
    EXPECT_EQ(KVXTRV_GetReferenceFromID(id.data(), &found), 0);
    EXPECT_EQ(found, b);
    std::string lower = id;
    // IDs are case-sensitive. The failed lookup must also clear found, which still holds the
    // printer from the lookup before.
    lower[0] = 's';
    EXPECT_EQ(KVXTRV_GetReferenceFromID(lower.data(), &found), kKVXTRVErrNoPrinter);
    EXPECT_EQ(found, nullptr);

    UInt16 dpi = 0;
    SInt32 dots = 0;
    EXPECT_EQ(KVXTRV_GetDotsPerInch(b, &dpi), 0);
    EXPECT_EQ(KVXTRV_GetMaxDotsPerLine(a, &dots), 0);
    EXPECT_EQ(dpi, 300);
    EXPECT_EQ(dots, 192);

    // Finalize and initialise again: the same printers, listed afresh.
    EXPECT_EQ(KVXTRV_Finalize(), 0);
    // Finalising twice in a row is allowed and returns 0.
    EXPECT_EQ(KVXTRV_Finalize(), 0);
    KVXTRV_LabelPrinterRef none = nullptr;
    EXPECT_EQ(KVXTRV_FindNext(&none), kKVXTRVErrNoPrinter);
    ASSERT_EQ(KVXTRV_Initialize(onChange, 7), 0);
    EXPECT_EQ(idOf(first()), idOf(first()));
}

TEST_F(Interface, PluggingAndUnpluggingCallBackOnTheInitialisingThread)
{
    ASSERT_EQ(KVXTRV_Initialize(onChange, 42), 0);
    auto mainThread = std::this_thread::get_id();

    // Events may come from any thread; the callback still runs here.
    std::shared_ptr<usb::SimulatedPrinter> m2;
    // Joined at once, so both plug events have been raised before the event loop runs. The second
    // device has a foreign vendor ID and must not be reported.
    std::thread([&] { m2 = plug("M2"); }).join();
    std::thread([&] { bus->plug(bus->makeDevice(0x1234, kKVXTRVProductM2)); }).join();
    ASSERT_TRUE(spinUntil([] { return gChanges.size() == 1; }));
    // One more turn of the loop, so that a callback for the foreign device would be seen by the
    // count that follows.
    QCoreApplication::processEvents();
    ASSERT_EQ(gChanges.size(), 1u);
    EXPECT_EQ(gChanges[0].type, kKVXTRVPrinterAdded);
    EXPECT_EQ(gChanges[0].refCon, 42);
    // The plugging happened on another thread, so this shows that the library carries the event
    // over to the one that initialised it.
    EXPECT_EQ(gChanges[0].thread, mainThread);
    KVXTRV_LabelPrinterRef ref = gChanges[0].printer;
    EXPECT_EQ(first(), ref);
    std::string id = idOf(ref);

    bus->unplug(m2);
    ASSERT_TRUE(spinUntil([] { return gChanges.size() == 2; }));
    EXPECT_EQ(gChanges[1].type, kKVXTRVPrinterRemoved);
    // The removal carries the same reference as the arrival, which lets an application match the
    // two. By then it serves for comparison only, as the calls below show.
    EXPECT_EQ(gChanges[1].printer, ref);
    EXPECT_EQ(gChanges[1].thread, mainThread);

    // Starts from the old reference, so the lookup has to fail with a value already in the
    // variable.
    KVXTRV_LabelPrinterRef found = ref;
    EXPECT_EQ(KVXTRV_GetReferenceFromID(id.data(), &found), kKVXTRVErrNoPrinter);
    found = ref;
    EXPECT_EQ(KVXTRV_FindNext(&found), kKVXTRVErrNoPrinter);
    // A reference that is no longer listed is refused, not followed.
    KVXTRV_Status status;
    EXPECT_EQ(KVXTRV_GetStatus(ref, &status), kKVXTRVErrNoPrinter);
}

TEST_F(Interface, NullReferencesAndArgumentsAreRefused)
{
    // Initialised without a change callback, which is accepted. It also means that the refusals
    // below are about the arguments and not about a missing initialisation.
    ASSERT_EQ(KVXTRV_Initialize(nullptr, 0), 0);
    char text[KVXTRV_PRINTER_ID_SIZE];
    KVXTRV_Status status;
    UInt16 dpi;
    SInt32 dots;
    TestImage image(8, 1);
    BitMap bitmap = AsBitMap(image);
    UInt8 byte = 0;
    // The file does not exist, so the two calls that take it must report the null reference and
    // not the missing file.
    char path[] = "/nonexistent";
    // The calls run one after the other while the list is built, and the results are compared
    // afterwards. A new call that takes a reference belongs in this list.
    for (OSStatus result : {KVXTRV_GetIDFromReference(nullptr, text), KVXTRV_GetTextDescription(nullptr, text, 10),
                            KVXTRV_GetDotsPerInch(nullptr, &dpi), KVXTRV_GetMaxDotsPerLine(nullptr, &dots),
                            KVXTRV_Open(nullptr), KVXTRV_Close(nullptr), KVXTRV_GetStatus(nullptr, &status),
                            KVXTRV_SetDensity(nullptr, 100), KVXTRV_SetGraphicsMode(nullptr, 1),
                            KVXTRV_GetFirmwareVersion(nullptr, text, 10), KVXTRV_Print(nullptr, &bitmap),
                            KVXTRV_PrintAsync(nullptr, &bitmap, onDone, 0), KVXTRV_CancelAllAsync(nullptr),
                            KVXTRV_CancelWaitingAsync(nullptr),
                            KVXTRV_TopOfForm(nullptr), KVXTRV_SendBuffer(nullptr, &byte, 1),
                            KVXTRV_SetUSBOutputLogFile(nullptr, path), KVXTRV_SendFile(nullptr, path),
                            KVXTRV_GetLabelTypes(nullptr),
                            KVXTRV_GetReferenceFromID(nullptr, nullptr)})
        EXPECT_EQ(result, kKVXTRVParamErr);
}

TEST_F(Interface, PrintAndPrintAsyncDeliverTheBitmap)
{
    auto device = plug("M3");
    KVXTRV_LabelPrinterRef ref = openOnly();
    // Keeps the printer busy for a while after a label, so the following jobs have to wait their
    // turn.
    device->setBusyAfterLabel(2);

    // 300 dots leave a margin, 97 do not fill their last byte, and 384 take up the full width of
    // an M3.
    TestImage one = SampleImage(300, 80), two = SampleImage(97, 33), three = SampleImage(384, 5);
    BitMap b1 = AsBitMap(one), b2 = AsBitMap(two), b3 = AsBitMap(three);
    // The blocking call goes first, so its label must be the first of the three. It makes no
    // completion callback, hence the count of two below.
    ASSERT_EQ(KVXTRV_Print(ref, &b1), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &b2, onDone, 2), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &b3, onDone, 3), 0);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 2; }));
    ASSERT_EQ(gDone.size(), 2u);
    EXPECT_EQ(gDone[0].refCon, 2);
    EXPECT_EQ(gDone[1].refCon, 3);
    for (const auto& d : gDone) {
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.printer, ref);
        // Completions come from the printing task, so callback code has to be ready for a foreign
        // thread. Both jobs must share one such thread.
        EXPECT_NE(d.thread, std::this_thread::get_id());
        EXPECT_EQ(d.thread, gDone[0].thread);
    }
    auto labels = device->labels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_TRUE(LabelMatches(labels[0], one));
    EXPECT_TRUE(LabelMatches(labels[1], two));
    EXPECT_TRUE(LabelMatches(labels[2], three));
    EXPECT_EQ(KVXTRV_Close(ref), 0);
    // Closing has to release the device itself, not just the library's record of it.
    EXPECT_FALSE(device->isOpen());
    // Open again: a fresh task prints.
    ASSERT_EQ(KVXTRV_Open(ref), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &b2, onDone, 4), 0);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 3; }));
    EXPECT_EQ(KVXTRV_Close(ref), 0);
}

TEST_F(Interface, CancelWhileThePrinterIsBusyEndsEveryQueuedJob)
{
    auto device = plug("M2");
    KVXTRV_LabelPrinterRef ref = openOnly();
    // With nothing queued this must return at once and report success.
    EXPECT_EQ(KVXTRV_CancelAllAsync(ref), 0);  // nothing pending
    device->setStatus(0x00);                     // busy until further notice
    TestImage image = SampleImage(100, 20);
    BitMap bitmap = AsBitMap(image);
    for (long i = 0; i < 3; ++i)
        ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, i), 0);
    EXPECT_EQ(KVXTRV_CancelAllAsync(ref), 0);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 3; }));
    // All three jobs get their callback, whether they had been started or were still waiting. A
    // caller can rely on it to free the bitmap of a cancelled job.
    for (const auto& d : gDone)
        EXPECT_EQ(d.result, kKVXTRVUserCanceledErr);
    EXPECT_TRUE(device->labels().empty());

    // The printer takes jobs again afterwards.
    device->setStatus(0x90);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 9), 0);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 4; }));
    EXPECT_EQ(gDone[3].result, 0);
    // One label in total: the cancelled jobs must not have left anything behind that comes out
    // with the new one.
    EXPECT_EQ(device->labels().size(), 1u);
}

TEST_F(Interface, CloseOrOpenThatTimesOutLeavesThePrinterOpenAndWorking)
{
    auto device = plug("M1");
    KVXTRV_LabelPrinterRef ref = openOnly();
    // Holds the job back, so that closing has something to wait for until it gives up.
    device->setStatus(0x00);
    TestImage image = SampleImage(100, 20);
    BitMap bitmap = AsBitMap(image);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 1), 0);
    // The time-out is an answer and not a partial close: the device stays open and the job stays
    // queued.
    EXPECT_EQ(KVXTRV_Close(ref), kKVXTRVTimeoutErr);
    EXPECT_TRUE(device->isOpen());
    // Opening it again waits as long for the print, which goes on untouched.
    EXPECT_EQ(KVXTRV_Open(ref), kKVXTRVTimeoutErr);
    // Neither the failed close nor the failed open may have ended the job.
    EXPECT_EQ(doneCount(), 0u);
    device->setStatus(0x90);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 1; }));
    EXPECT_EQ(gDone[0].result, 0);
    // The task has ended on the quit it kept; the next print starts another.
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 2), 0);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 2; }));
    EXPECT_EQ(gDone[1].result, 0);
    // Both labels came out, so the print that was waiting during the time-outs was not lost.
    EXPECT_EQ(device->labels().size(), 2u);
    // With no job left to wait for, the same call now succeeds.
    EXPECT_EQ(KVXTRV_Close(ref), 0);
    EXPECT_FALSE(device->isOpen());
}

TEST_F(Interface, UnpluggingDuringALabelReportsAnErrorAndRemovesThePrinter)
{
    auto device = plug("M4");
    KVXTRV_LabelPrinterRef ref = openOnly();
    // Large enough for the 1000 bytes below to run out in the middle of the first label.
    TestImage image = SampleImage(570, 400);
    BitMap bitmap = AsBitMap(image);
    device->unplugAfterBytes(1000);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 1), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 2), 0);
    // Waits for both kinds of event, since completions come from the task and the removal through
    // the event loop, in no fixed order.
    ASSERT_TRUE(spinUntil([] { return doneCount() == 2 && gChanges.size() == 1; }));
    // The job that was being sent passes on the bus error itself, so the caller can tell a pulled
    // cable from a cancel.
    EXPECT_EQ(gDone[0].result, OSStatus(usb::kErrNoDevice));
    // Which error the waiting job gets is left open; it must fail and its callback must come.
    EXPECT_NE(gDone[1].result, 0);
    EXPECT_EQ(gChanges[0].type, kKVXTRVPrinterRemoved);
    KVXTRV_LabelPrinterRef none = nullptr;
    EXPECT_EQ(KVXTRV_FindNext(&none), kKVXTRVErrNoPrinter);
}

TEST_F(Interface, FinalizeWhilePrintingCancelsAndWaitsForTheTask)
{
    auto device = plug("M5");
    KVXTRV_LabelPrinterRef ref = openOnly();
    device->setStatus(0x00);
    TestImage image = SampleImage(100, 20);
    BitMap bitmap = AsBitMap(image);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 1), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 2), 0);
    EXPECT_EQ(KVXTRV_Finalize(), 0);
    // Checked without polling: both callbacks must have run by the time KVXTRV_Finalize returns.
    ASSERT_EQ(doneCount(), 2u);
    // A first label that was sent whole before the cancel is the printer's:
    // its end wait is taken back. Anything not sent whole is cancelled.
    EXPECT_THAT(gDone[0].result, testing::AnyOf(kKVXTRVUserCanceledErr, OSStatus(usb::kErrAborted)));
    EXPECT_EQ(gDone[1].result, kKVXTRVUserCanceledErr);
    // Finalising is not an unplugging, so no removal is reported for the open printer.
    EXPECT_TRUE(gChanges.empty());
}

// Finalising does not wait out a transfer's time-out: the read in flight is
// taken back and the job reports that, not the time-out.
TEST_F(Interface, FinalizeTakesBackTheTransferInFlight)
{
    auto device = plug("M4");
    KVXTRV_LabelPrinterRef ref = openOnly();
    bus->setTimeoutCap(0);  // reads wait their full five seconds
    // A printer that does not answer leaves the library waiting in a read.
    device->setSilent(true);
    TestImage image = SampleImage(100, 20);
    BitMap bitmap = AsBitMap(image);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 1), 0);
    // Finalising must not start before a read is under way. Otherwise the job could be cancelled
    // ahead of its transfer and end with the other error.
    ASSERT_TRUE(spinUntil([&] { return device->bulkReads() > 0; }));
    EXPECT_EQ(KVXTRV_Finalize(), 0);
    ASSERT_EQ(doneCount(), 1u);
    EXPECT_EQ(gDone[0].result, OSStatus(usb::kErrAborted));
}

TEST_F(Interface, OpeningAPrinterAnotherClientHoldsGivesUpAfterRetrying)
{
    auto device = plug("M2");
    ASSERT_EQ(KVXTRV_Initialize(onChange, 0), 0);
    device->setHeldByOtherClient(true);
    // The bus error reaches the caller unchanged once the retries are used up.
    EXPECT_EQ(KVXTRV_Open(first()), OSStatus(usb::kErrExclusiveAccess));
    device->setHeldByOtherClient(false);
    // Opening works as soon as the other client lets go, so the failed attempt has left nothing in
    // the way.
    EXPECT_EQ(KVXTRV_Open(first()), 0);
}

TEST_F(Interface, TraceLinesNameEachCallAndItsValues)
{
    auto device = plug("M2");
    ASSERT_EQ(KVXTRV_Initialize(onChange, 0), 0);
    // Fetched while tracing is still off, so the search adds no line to the text compared below.
    KVXTRV_LabelPrinterRef ref = first();
    std::string r = hexPointer(ref);
    TestImage image = SampleImage(16, 4);
    BitMap bitmap = AsBitMap(image);
    KVXTRV_Status status = 0;
    KVXTRV_SetTraceLevel(1);
    ::testing::internal::CaptureStderr();
    KVXTRV_Open(ref);
    KVXTRV_GetStatus(ref, &status);
    KVXTRV_SetDensity(ref, 100);
    KVXTRV_Print(ref, &bitmap);
    // Without a callback there are no BEFORE and AFTER lines, so the captured text does not depend
    // on when the task finishes. The null callback shows as 0x0 and the reference constant as 0x5.
    KVXTRV_PrintAsync(ref, &bitmap, nullptr, 5);
    KVXTRV_CancelAllAsync(ref);
    std::string text = ::testing::internal::GetCapturedStderr();
    KVXTRV_SetTraceLevel(0);
    std::string b = hexPointer(&bitmap);
    // The whole text is compared, spaces included. Output parameters appear with their value after
    // the call. In R160x2 the right edge 16 and the row bytes 0x2 stand together without a space.
    EXPECT_EQ(text, "OSStatus KVXTRV_Open(KVXTRV_LabelPrinterRef) " + r + " return=0\n"
                    "OSStatus KVXTRV_GetStatus(KVXTRV_LabelPrinterRef, KVXTRV_Status*) " + r + " 0x0 return=0\n"
                    "OSStatus KVXTRV_SetDensity(KVXTRV_LabelPrinterRef, UInt16) " + r + " 0x64 return=0\n"
                    "OSStatus KVXTRV_Print(KVXTRV_LabelPrinterRef, BitMap*) " + r + " T0, L0, B4, R160x2 " + b +
                        " return=0\n"
                    "OSStatus KVXTRV_PrintAsync(KVXTRV_LabelPrinterRef, BitMap*, void (*)(KVXTRV_LabelPrinterRef, "
                    "OSStatus, long int), long int) " + r + " T0, L0, B4, R160x2 " + b + " 0x0 0x5 return=0\n"
                    "OSStatus KVXTRV_CancelAllAsync(KVXTRV_LabelPrinterRef) " + r + " return=0\n");

    // The change callback is framed by two lines.
    KVXTRV_SetTraceLevel(1);
    ::testing::internal::CaptureStderr();
    auto m1 = plug("M1");
    ASSERT_TRUE(spinUntil([] { return gChanges.size() == 1; }));
    text = ::testing::internal::GetCapturedStderr();
    KVXTRV_SetTraceLevel(0);
    std::string p = hexPointer(gChanges[0].printer);
    // After the reference come the change type, 0x0 for an added printer, and the constant given
    // to KVXTRV_Initialize. Both lines must enclose the callback, so a hang inside it can be
    // recognised from the missing second one.
    EXPECT_EQ(text, "OSStatus InterfaceAdded(io_service_t, UInt16, UInt16) BEFORE change callback ( ( ( ( ( " + p +
                        " 0x0 0x0 return=0\n"
                        "OSStatus InterfaceAdded(io_service_t, UInt16, UInt16) AFTER change callback  ) ) ) ) ) " +
                        p + " 0x0 0x0 return=0\n");
}

TEST_F(Interface, LabelTypesComeFromTheShareFolder)
{
    const void* list = reinterpret_cast<const void*>(1);
    ASSERT_EQ(KVXTRV_GetLabelTypes(&list), 0);
    ASSERT_NE(list, nullptr);
    plist_t array = const_cast<void*>(list);
    ASSERT_EQ(plist_get_node_type(array), PLIST_ARRAY);
    ASSERT_GT(plist_array_get_size(array), 0u);
    plist_t name = plist_dict_get_item(plist_array_get_item(array, 0), "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(plist_get_node_type(name), PLIST_STRING);
    // The list belongs to the caller, who has to free it.
    plist_free(array);

    // Remembered because the rest of the test points the variable to a folder of its own.
    std::string saved = std::getenv("TRV_SHARE_DIR") ? std::getenv("TRV_SHARE_DIR") : "";
    // The process ID keeps test runs that overlap from using the same folder.
    auto folder = std::filesystem::temp_directory_path() / ("trv-share-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("TRV_SHARE_DIR", folder.c_str(), 1);
    // First the folder exists but has no label file, which counts as file not found. The list
    // pointer must be cleared, as it still holds the value of the list freed above.
    EXPECT_EQ(KVXTRV_GetLabelTypes(&list), kKVXTRVFileNotFoundErr);
    EXPECT_EQ(list, nullptr);
    { std::ofstream(folder / "Labels.KVX") << "<?xml version=\"1.0\"?><plist><array><dict><key>Na"; }
    // The file breaks off inside a key, so it is found and opened but cannot be parsed, which
    // gives a different error.
    EXPECT_EQ(KVXTRV_GetLabelTypes(&list), kKVXTRVCoreFoundationUnknownErr);
    EXPECT_EQ(list, nullptr);
    // A resource that opens but cannot be read is refused the same way.
    std::filesystem::remove(folder / "Labels.KVX");
    // On Linux a directory can be opened for reading, but the read itself then fails.
    std::filesystem::create_directory(folder / "Labels.KVX");
    // Any value that is not null will do; it shows that the failed call really clears the pointer.
    list = reinterpret_cast<const void*>(1);
    EXPECT_EQ(KVXTRV_GetLabelTypes(&list), kKVXTRVCoreFoundationUnknownErr);
    EXPECT_EQ(list, nullptr);
    ::setenv("TRV_SHARE_DIR", saved.c_str(), 1);
    std::filesystem::remove_all(folder);
}

TEST_F(Interface, SendFileSendsExactlyTheFile)
{
    auto device = plug("M2");
    KVXTRV_LabelPrinterRef ref = openOnly();
    // Forgets what opening the printer has sent, so that the comparison below covers the file
    // alone.
    device->clearLog();
    std::string path = (std::filesystem::temp_directory_path() / ("trv-send-" + std::to_string(::getpid()))).string();
    std::vector<UInt8> bytes = {0x0E, 0x03, 0x17, 0x01, 0x0C};
    {
        // The inner block closes the stream, which flushes the bytes to disk before the file is
        // sent.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(KVXTRV_SendFile(ref, path.data()), 0);
    EXPECT_EQ(device->received(), bytes);
    // The device has also acted on the bytes: 0E 03 at the start of the file sets density 3.
    EXPECT_EQ(device->density(), 3);
    std::filesystem::remove(path);
    EXPECT_EQ(KVXTRV_SendFile(ref, path.data()), kKVXTRVFileNotFoundErr);
    // The missing file must not have added a byte to what the printer got before.
    EXPECT_EQ(device->received(), bytes);

    // Paths that open but cannot be read give a read error and send nothing.
    std::string folder = std::filesystem::temp_directory_path().string();
    // Linux lets a process open its own memory file, but reading at address 0 fails because
    // nothing is mapped there.
    std::string memory = "/proc/self/mem";
    for (std::string* unreadable : {&folder, &memory}) {
        EXPECT_EQ(KVXTRV_SendFile(ref, unreadable->data()), -36) << *unreadable;
        EXPECT_EQ(device->received(), bytes);
    }
}

TEST_F(Interface, ByteLogIsWrittenOnlyWhenSwitchedOnAndIsPrivate)
{
    auto cache = std::filesystem::temp_directory_path() / ("trv-cache-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process ID may have left; an old log would spoil
    // the check that none is written.
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    auto device = plug("M2");
    ASSERT_EQ(KVXTRV_Initialize(onChange, 0), 0);
    KVXTRV_LabelPrinterRef ref = first();
    auto log = cache / "tavrel" / "usb.output";

    ASSERT_EQ(KVXTRV_Open(ref), 0);
    ASSERT_EQ(KVXTRV_TopOfForm(ref), 0);
    ASSERT_EQ(KVXTRV_Close(ref), 0);
    // A complete session without the variable set must not create the file.
    EXPECT_FALSE(std::filesystem::exists(log));

    ::setenv("TRV_USB_LOG", "1", 1);
    KVXTRV_SetTraceLevel(1);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(KVXTRV_Open(ref), 0);
    std::string text = ::testing::internal::GetCapturedStderr();
    KVXTRV_SetTraceLevel(0);
    // Opening the printer starts the log through the public call, whose trace line comes out first
    // because it returns before KVXTRV_Open does.
    EXPECT_EQ(text.find("OSStatus KVXTRV_SetUSBOutputLogFile"), 0u);
    EXPECT_NE(text.find("OSStatus KVXTRV_Open"), std::string::npos);
    ASSERT_EQ(KVXTRV_SetDensity(ref, 100), 0);
    // Opens the file anew for each look, so it sees what has reached the file system and not what
    // a buffer still holds.
    auto logged = [&] {
        std::ifstream in(log, std::ios::binary);
        return Hex(std::vector<UInt8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    // In the file as soon as it is sent, as a crash would leave it.
    EXPECT_EQ(logged(), "0E 00");
    ASSERT_EQ(KVXTRV_Close(ref), 0);
    KVXTRV_Finalize();  // closes the log
    EXPECT_EQ(logged(), "0E 00");
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The log holds whatever was printed, so the file is for its owner alone, and so is the folder
    // it lies in.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(log.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A planted link in place of the log is refused aloud; the printer still opens.
    std::filesystem::remove(log);
    // The link points to a file that does not exist. Opening the log the ordinary way would follow
    // the link and create it.
    std::filesystem::create_symlink(cache / "elsewhere", log);
    ASSERT_EQ(KVXTRV_Initialize(onChange, 0), 0);
    ref = first();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(KVXTRV_Open(ref), 0);
    text = ::testing::internal::GetCapturedStderr();
    // Tracing is off here, so this message appears regardless of the trace level.
    EXPECT_EQ(text, "KVXTavrelPrinter: no byte log: cannot write " + log.string() + ": it is a symbolic link\n");
    ASSERT_EQ(KVXTRV_Close(ref), 0);
    // The target is still missing, so the link was not followed.
    EXPECT_FALSE(std::filesystem::exists(cache / "elsewhere"));
    ::unsetenv("TRV_USB_LOG");
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache);
}

TEST_F(Interface, EveryCallTracesItsPrototypeAndValues)
{
    auto device = plug("M4");
    // Uses 0 as the constant here; the last case initialises again with 3, and that is the value
    // the removal lines at the end must show.
    ASSERT_EQ(KVXTRV_Initialize(onChange, 0), 0);
    KVXTRV_LabelPrinterRef ref = first();
    ASSERT_EQ(KVXTRV_Open(ref), 0);
    std::string r = hexPointer(ref);
    // Shared by several cases, which makes their order matter: the first writes the ID, the second
    // looks it up, and the text description then overwrites it.
    char buffer[KVXTRV_PRINTER_ID_SIZE];
    std::string b = hexPointer(buffer);
    UInt16 dpi = 0;
    SInt32 dots = 0;
    UInt8 bytes[] = {0x0E, 0x00};
    // A file in a folder that does not exist, so that neither the send nor the log can open it.
    std::string missing =
        (std::filesystem::temp_directory_path() / ("trv-missing-" + std::to_string(::getpid())) / "file").string();
    std::filesystem::remove_all(std::filesystem::path(missing).parent_path());
    // Points into the string above, which therefore must not be changed while the cases run, as
    // the expected lines contain its address.
    char* path = missing.data();
    std::string pathText = hexPointer(path);
    KVXTRV_LabelPrinterRef out = nullptr;
    std::string outText = hexPointer(&out);

    // A call and the exact text it must write. The cases run in the listed order with one printer
    // open, so those that need it open come before KVXTRV_Close.
    struct Case {
        std::function<void()> call;
        std::string line;
    } cases[] = {
        {[&] { KVXTRV_GetIDFromReference(ref, buffer); },
         "OSStatus KVXTRV_GetIDFromReference(KVXTRV_LabelPrinterRef, char*) " + r + " " + b + " return=0"},
        {[&] { KVXTRV_GetReferenceFromID(buffer, &out); },
         "OSStatus KVXTRV_GetReferenceFromID(char*, KVXTRV_LabelPrinterRef*) " + b + " " + outText + " return=0"},
        {[&] { KVXTRV_GetTextDescription(ref, buffer, 64); },
         "OSStatus KVXTRV_GetTextDescription(KVXTRV_LabelPrinterRef, char*, size_t) " + r + " " + b + " 0x40 return=0"},
        {[&] { KVXTRV_GetDotsPerInch(ref, &dpi); },
         "OSStatus KVXTRV_GetDotsPerInch(KVXTRV_LabelPrinterRef, UInt16*) " + r + " 0x12c return=0"},
        {[&] { KVXTRV_GetMaxDotsPerLine(ref, &dots); },
         "OSStatus KVXTRV_GetMaxDotsPerLine(KVXTRV_LabelPrinterRef, SInt32*) " + r + " 0x240 return=0"},
        {[&] { KVXTRV_SetGraphicsMode(ref, 1); },
         "OSStatus KVXTRV_SetGraphicsMode(KVXTRV_LabelPrinterRef, int) " + r + " 0x1 return=0"},
        {[&] { KVXTRV_GetFirmwareVersion(ref, buffer, 32); },
         "OSStatus KVXTRV_GetFirmwareVersion(KVXTRV_LabelPrinterRef, char*, size_t) " + r + " " + b + " 0x20 return=0"},
        {[&] { KVXTRV_TopOfForm(ref); }, "OSStatus KVXTRV_TopOfForm(KVXTRV_LabelPrinterRef) " + r + " return=0"},
        {[&] { KVXTRV_SendBuffer(ref, bytes, 2); },
         "OSStatus KVXTRV_SendBuffer(KVXTRV_LabelPrinterRef, UInt8*, size_t) " + r + " " + hexPointer(bytes) +
             " 0x2 return=0"},
        {[&] { KVXTRV_SendFile(ref, path); },
         "OSStatus KVXTRV_SendFile(KVXTRV_LabelPrinterRef, char*) " + r + " " + pathText + " return=-43"},
        {[&] { KVXTRV_SetUSBOutputLogFile(ref, path); },
         "KVXTavrelPrinter: no byte log: cannot write " + missing + ": No such file or directory\n"
         "OSStatus KVXTRV_SetUSBOutputLogFile(KVXTRV_LabelPrinterRef, char*) " + r + " " + pathText + " return=-43"},
        {[&] {
             // A copy, because the call overwrites its argument. There is one printer, so the
             // search ends: the reference is traced as 0x0 with the error for no printer.
             KVXTRV_LabelPrinterRef next = ref;
             KVXTRV_FindNext(&next);
         },
         "OSStatus KVXTRV_FindNext(KVXTRV_LabelPrinterRef*) 0x0 return=-6990"},
        {[&] {
             const void* list = nullptr;
             KVXTRV_GetLabelTypes(&list);
             // The trace does not show the list pointer, but the list must be freed all the same.
             plist_free(const_cast<void*>(list));
         },
         "OSStatus KVXTRV_GetLabelTypes(const void**) return=0"},
        {[&] { KVXTRV_Close(ref); }, "OSStatus KVXTRV_Close(KVXTRV_LabelPrinterRef) " + r + " return=0"},
        {[&] { KVXTRV_Initialize(onChange, 3); },
         "OSStatus KVXTRV_Initialize(void (*)(KVXTRV_LabelPrinterRef, KVXTRV_ChangeType, long int), long int) " +
             hexPointer(reinterpret_cast<const void*>(&onChange)) + " 0x3 return=0"},
    };
    for (const auto& c : cases) {
        // Tracing is on just around the one call, so each case is compared with its own lines and
        // nothing from the checks in between.
        KVXTRV_SetTraceLevel(1);
        ::testing::internal::CaptureStderr();
        c.call();
        std::string text = ::testing::internal::GetCapturedStderr();
        KVXTRV_SetTraceLevel(0);
        EXPECT_EQ(text, c.line + "\n");
    }

    // The completion callback and the removal are framed by two lines each.
    ASSERT_EQ(KVXTRV_Open(ref), 0);
    TestImage image = SampleImage(16, 4);
    BitMap bitmap = AsBitMap(image);
    KVXTRV_SetTraceLevel(1);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 5), 0);
    // The completion must be through before the printer is pulled, or the job could end with an
    // error and the trace would differ.
    ASSERT_TRUE(spinUntil([] { return doneCount() == 1; }));
    bus->unplug(device);
    ASSERT_TRUE(spinUntil([] { return gChanges.size() == 1; }));
    std::string text = ::testing::internal::GetCapturedStderr();
    KVXTRV_SetTraceLevel(0);
    std::string task = "OSStatus GenericLabelPrinter::PrintAsyncTask() ";
    std::string removed = "void InterfaceRemovedCallback(void*, io_iterator_t) ";
    // Searches instead of comparing the whole, since the line for KVXTRV_PrintAsync is in the text
    // too and may fall before or after these. The two lines must follow each other directly.
    EXPECT_NE(text.find(task + "BEFORE finished callback ( ( ( ( ( " + r + " 0x5 return=0\n" + task +
                        "AFTER finished callback  ) ) ) ) ) " + r + " 0x5 return=0\n"),
              std::string::npos)
        << text;
    // Type 0x1 is a removal, and 0x3 is the constant from the last KVXTRV_Initialize.
    EXPECT_NE(text.find(removed + "BEFORE change callback ( ( ( ( ( " + r + " 0x1 0x3 return=0\n" + removed +
                        "AFTER change callback  ) ) ) ) ) " + r + " 0x1 0x3 return=0\n"),
              std::string::npos)
        << text;
}

namespace {
// The result of the close made inside the callback. The initial 1 means that there is none yet, so
// the test can wait for it to change; it is atomic because the printing task writes it.
std::atomic<OSStatus> gCloseFromCallback{1};
void closeWhenDone(KVXTRV_LabelPrinterRef printer, OSStatus result, long refCon)
{
    // Recorded before the close, so the job is in gDone by the time the test sees the result.
    onDone(printer, result, refCon);
    gCloseFromCallback = KVXTRV_Close(printer);
}
} // namespace

TEST_F(Interface, ClosingFromACompletionCallbackDoesNotWaitForItself)
{
    auto device = plug("M2");
    KVXTRV_LabelPrinterRef ref = openOnly();
    device->setBusyAfterLabel(3);  // the second job is still queued when the first one's callback runs
    TestImage image = SampleImage(100, 20);
    BitMap bitmap = AsBitMap(image);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, closeWhenDone, 1), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 2), 0);
    ASSERT_TRUE(spinUntil([] { return gCloseFromCallback != 1; }));
    // The close runs on the very task it has to end. If it waited for that task, it would run into
    // the time-out and return an error instead of 0.
    EXPECT_EQ(gCloseFromCallback, 0);
    EXPECT_FALSE(device->isOpen());
    // The second job is dropped without a callback, unlike a job ended by KVXTRV_CancelAllAsync.
    // Code that closes from a callback cannot count on hearing about the rest.
    EXPECT_EQ(gDone.size(), 1u);
    EXPECT_EQ(KVXTRV_CancelAllAsync(ref), 0);  // the dropped job is not waited for

    ASSERT_EQ(KVXTRV_Open(ref), 0);
    ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, 3), 0);
    ASSERT_TRUE(spinUntil([] { return doneCount() == 2; }));
    // The new session starts with its own job; the dropped one with constant 2 does not turn up
    // late.
    EXPECT_EQ(gDone[1].refCon, 3);
    EXPECT_EQ(KVXTRV_Close(ref), 0);
}

namespace {
// 0: not called yet, 1: inside, 2: returned.
std::atomic<int> gClosing{0};
void signalAndClose(KVXTRV_LabelPrinterRef printer, OSStatus, long)
{
    // Set before the close, so the test thread can begin its part of the race while the close is
    // still running.
    gClosing = 1;
    KVXTRV_Close(printer);
    gClosing = 2;
}
} // namespace

// The print queue closes printers from completion callbacks while the
// application finalises or the printer is pulled: one of them ends the
// task and closes the printer, the other learns of it, and no callback
// runs after the library has let go of the printer.
TEST_F(Interface, CloseFromACallbackRacingFinalizeOrUnplugEndsCleanly)
{
    // Three lines of 16 black dots. The label is small to keep the rounds short, and the buffer
    // outlives them all, so queued jobs can still refer to it.
    std::vector<unsigned char> rows(3 * 2, 0xFF);
    BitMap bitmap{reinterpret_cast<char*>(rows.data()), 2, {0, 0, 3, 16}};
    const char* models[] = {"M1", "M2", "M3", "M4", "M5"};
    enum Against { Finalize, Unplug, PrintWhileClosing };
    for (Against against : {Finalize, Unplug, PrintWhileClosing}) {
        // Models repeat after 5 rounds and delays after 7, so 35 rounds cover each pairing and 500
        // go through them about 14 times.
        for (int round = 0; round < 500; ++round) {
            SCOPED_TRACE("against " + std::to_string(against) + ", round " + std::to_string(round));
            // A bus of its own for each round, in place of the fixture's, so that nothing from the
            // previous race can reach the next one.
            auto roundBus = std::make_shared<usb::SimulatedBus>();
            roundBus->setTimeoutCap(50);
            auto device = roundBus->makePrinter(models[round % 5]);
            roundBus->plug(device);
            usb::setBusOverride(roundBus);
            ASSERT_EQ(KVXTRV_Initialize(onChange, 0), 0);
            KVXTRV_LabelPrinterRef ref = first();
            ASSERT_EQ(KVXTRV_Open(ref), 0);
            // Reset before the job is queued; afterwards it could wipe out the signal of a
            // callback that has already begun.
            gClosing = 0;
            ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, signalAndClose, round), 0);
            // A second job, so there is still work in the queue at the moment the first one's
            // callback closes the printer.
            ASSERT_EQ(KVXTRV_PrintAsync(ref, &bitmap, onDone, round), 0);
            ASSERT_TRUE(spinUntil([] { return gClosing != 0; }));
            // Vary the overlap by a few microseconds.
            for (auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 7 * 15);
                 std::chrono::steady_clock::now() < until;) {
            }
            // The delay just spent was 0 to 90 microseconds in steps of 15. It is a busy loop
            // because a sleep is too coarse for such times.
            if (against == Unplug) {
                roundBus->unplug(device);
                KVXTRV_LabelPrinterRef none = nullptr;
                // Runs the event loop until the removal has been handled, while the callback may
                // still be closing the same printer.
                ASSERT_TRUE(spinUntil([&] { return KVXTRV_FindNext(&none) == kKVXTRVErrNoPrinter; }));
            } else if (against == PrintWhileClosing) {
                // Whether it lands before the close or after, it neither keeps
                // the task alive nor is lost silently once queued.
                KVXTRV_PrintAsync(ref, &bitmap, onDone, round);
            }
            EXPECT_EQ(KVXTRV_Finalize(), 0);
            // Read directly after finalising: the callback must have returned by then, not merely
            // started.
            EXPECT_EQ(gClosing, 2);
            EXPECT_FALSE(device->isOpen());
            // The round's bus is taken out only after finalising, in the same order as in
            // TearDown.
            usb::setBusOverride(nullptr);
        }
    }
}
