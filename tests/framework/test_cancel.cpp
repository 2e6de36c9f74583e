// Cancelling asynchronous prints: from a completion callback, while the
// printer finishes a label it already has, and in the middle of a label, after
// which the printer is brought back to where the next label prints whole.
#include "PrinterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Done {
    OSStatus result;
    long refCon;
};

std::mutex gMutex;
std::condition_variable gChanged;
std::vector<Done> gDone;
std::atomic<OSStatus> gCancelFromCallback{1};

void record(KVXTRV_LabelPrinterRef, OSStatus result, long refCon)
{
    std::lock_guard lock(gMutex);
    gDone.push_back({result, refCon});
    gChanged.notify_all();
}

void cancelOthers(KVXTRV_LabelPrinterRef ref, OSStatus result, long refCon)
{
    record(ref, result, refCon);
    gCancelFromCallback = reinterpret_cast<GenericLabelPrinter*>(ref)->CancelAllAsync();
}

std::vector<Done> waitForDone(std::size_t count)
{
    std::unique_lock lock(gMutex);
    gChanged.wait_for(lock, std::chrono::seconds(20), [&] { return gDone.size() >= count; });
    return gDone;
}

template <typename Condition>
bool waitUntil(Condition condition)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Cancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard lock(gMutex);
        gDone.clear();
    }
};

// Dots that make raw lines of every length, so a cut lands inside a command.
TestImage Noise(long width, long lines)
{
    TestImage image(width, lines);
    unsigned state = 12345;
    for (long y = 0; y < lines; ++y)
        for (long x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16) & 1)
                image.Set(x, y);
        }
    return image;
}

} // namespace

TEST_F(Cancel, FromACompletionCallbackEndsTheQueuedJobsAtOnce)
{
    SimulatedSetup s("M2");
    s.device->setStatus(0x00);  // busy: all three jobs are queued before the first prints
    TestImage image = SampleImage(100, 20);
    BitMap bitmap = AsBitMap(image);
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, cancelOthers, 1), 0);
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 2), 0);
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 3), 0);
    s.device->setStatus(0x90);
    auto done = waitForDone(3);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(gCancelFromCallback, 0);
    EXPECT_EQ(done[0].result, 0);
    EXPECT_EQ(done[1].result, kKVXTRVUserCanceledErr);
    EXPECT_EQ(done[2].result, kKVXTRVUserCanceledErr);
    EXPECT_EQ(s.device->labels().size(), 1u);
    EXPECT_EQ(s.printer->Pending(), 0);

    // The cancel does not outlive what it found queued.
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 4), 0);
    done = waitForDone(4);
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[3].result, 0);
    EXPECT_EQ(s.device->labels().size(), 2u);
    EXPECT_EQ(s.printer->Close(), 0);
}

// Once the last byte of a label is out, the printer has it: a cancel during
// the wait for its end reports what the printer says, so a retry cannot
// print it twice.
TEST_F(Cancel, DuringTheEndOfALabelSentWholeReportsThePrintersResult)
{
    struct Case {
        const char* model;
        bool jam;
        OSStatus expected;
    };
    for (const Case& c : {Case{"M2", false, 0}, Case{"M3", true, -5598}, Case{"M4", false, 0},
                          Case{"M5", true, -5598}}) {
        {
            std::lock_guard lock(gMutex);
            gDone.clear();
        }
        SimulatedSetup s(c.model);
        s.device->setBusyAfterLabel(8);
        if (c.jam)
            s.device->setEndOfLabelStatus(0x92);
        TestImage image = SampleImage(150, 40);
        BitMap bitmap = AsBitMap(image);
        ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 1), 0);
        ASSERT_TRUE(waitUntil([&] { return s.device->labels().size() == 1; })) << c.model;
        if (c.jam)
            s.device->setStatus(0x92);
        EXPECT_EQ(s.printer->CancelAllAsync(), 0) << c.model;
        auto done = waitForDone(1);
        ASSERT_EQ(done.size(), 1u) << c.model;
        EXPECT_EQ(done[0].result, c.expected) << c.model;
        EXPECT_TRUE(LabelMatches(s.device->labels()[0], image)) << c.model;
    }
}

// A cancel in the middle of a label: the command cut short is completed and
// the label ended, so that the next label prints whole on every model; when
// that cannot be sent at once, the next open or print sends it.
TEST_F(Cancel, InTheMiddleOfALabelLeavesThePrinterReadyForTheNext)
{
    struct Case {
        const char* model;
        bool resyncFails;
        bool reopen;
    };
    for (const Case& c : {Case{"M1", false, false}, Case{"M2", false, false}, Case{"M3", false, false},
                          Case{"M4", false, false}, Case{"M5", false, false}, Case{"M2", true, true},
                          Case{"M5", true, true}, Case{"M3", true, false}, Case{"M4", true, false}}) {
        SCOPED_TRACE(std::string(c.model) + (c.resyncFails ? ", resync fails" : "") + (c.reopen ? ", reopened" : ""));
        {
            std::lock_guard lock(gMutex);
            gDone.clear();
        }
        auto bus = std::make_shared<usb::SimulatedBus>();
        bus->setTimeoutCap(50);
        auto device = bus->makePrinter(c.model);
        bus->plug(device);
        auto hooked = std::make_shared<HookedDevice>(device);
        auto printer = std::make_shared<KovaroTRVLabelPrinter>(hooked);
        ASSERT_EQ(printer->Initialize(), 0);
        ASSERT_EQ(printer->Open(), 0);
        SInt32 head = 0;
        ASSERT_EQ(printer->GetMaxDotsPerLine(head), 0);

        // Some way into the label a cancel arrives; the write goes on only once
        // it is seen, so the label is cut after the chunk in flight.
        std::size_t written = 0;
        bool fired = false, failing = false;
        std::atomic<OSStatus> cancelled{1};
        std::thread canceller;
        hooked->beforeWrite = [&](std::size_t length) -> usb::Status {
            written += length;
            if (fired && c.resyncFails && printer->Cancelled() && length < 64)
                failing = true;
            if (failing)
                return usb::kErrGeneral;
            if (!fired && written > 700) {
                fired = true;
                canceller = std::thread([&] { cancelled = printer->CancelAllAsync(); });
                waitUntil([&] { return printer->Cancelled(); });
            }
            return 0;
        };
        TestImage noise = Noise(head - 8, 150);
        BitMap cut = AsBitMap(noise);
        ASSERT_EQ(printer->PrintAsync(&cut, record, 1), 0);
        auto done = waitForDone(1);
        canceller.join();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].result, kKVXTRVUserCanceledErr);
        EXPECT_EQ(cancelled, 0);

        if (c.resyncFails) {
            EXPECT_TRUE(device->labels().empty());
            hooked->beforeWrite = nullptr;
        }
        if (c.reopen) {
            EXPECT_EQ(printer->Close(), 0);
            EXPECT_EQ(printer->Open(), 0);
            EXPECT_EQ(device->labels().size(), 1u) << "the cut label is ended";
        }
        TestImage image = SampleImage(head - 20, 80);
        BitMap next = AsBitMap(image);
        EXPECT_EQ(printer->Print(&next), 0);
        auto labels = device->labels();
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_TRUE(LabelMatches(labels[1], image));
        EXPECT_EQ(device->streamError(), "");
        EXPECT_EQ(printer->Close(), 0);
        hooked->beforeWrite = nullptr;
    }
}

namespace {

std::atomic<bool> gHoldCallback{false};

void recordAndHold(KVXTRV_LabelPrinterRef ref, OSStatus result, long refCon)
{
    record(ref, result, refCon);
    while (refCon == 1 && gHoldCallback)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// Opening the printer again while prints are queued keeps their count, so a
// later cancel still waits for, and stops, the print in progress.
TEST_F(Cancel, ASecondOpenKeepsTheQueuedPrintsCounted)
{
    SimulatedSetup s("M2");
    TestImage image = SampleImage(150, 40);
    BitMap bitmap = AsBitMap(image);
    gHoldCallback = true;
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, recordAndHold, 1), 0);
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, recordAndHold, 2), 0);
    ASSERT_EQ(waitForDone(1).size(), 1u);
    // The first callback holds the task; the second print is still queued.
    EXPECT_EQ(s.printer->Open(), 0);
    EXPECT_EQ(s.printer->Pending(), 1);
    gHoldCallback = false;
    ASSERT_EQ(waitForDone(2).size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return s.printer->Pending() == 0; }));

    // A label on a busy printer: the cancel waits for it and it ends cancelled.
    s.device->setStatus(0x00);
    ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 3), 0);
    EXPECT_EQ(s.printer->CancelAllAsync(), 0);
    auto done = waitForDone(3);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[2].result, kKVXTRVUserCanceledErr);
    s.device->setStatus(0x90);
    EXPECT_EQ(s.printer->Close(), 0);
}

// Cancelling what waits: the prints still waiting for a busy printer end
// cancelled without a byte of theirs sent, while one whose bytes have begun
// to go out prints whole; prints asked for after the cancel are not touched.
TEST_F(Cancel, OfTheWaitingSparesALabelOnItsWay)
{
    {
        SimulatedSetup s("M2");
        s.device->setStatus(0x00); // busy: the first waits for it, the second is queued
        TestImage image = SampleImage(100, 20);
        BitMap bitmap = AsBitMap(image);
        ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 1), 0);
        ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 2), 0);
        EXPECT_EQ(s.printer->CancelWaitingAsync(), 0);
        ASSERT_EQ(s.printer->PrintAsync(&bitmap, record, 3), 0);
        auto done = waitForDone(2);
        ASSERT_EQ(done.size(), 2u);
        EXPECT_EQ(done[0].result, kKVXTRVUserCanceledErr);
        EXPECT_EQ(done[1].result, kKVXTRVUserCanceledErr);
        EXPECT_TRUE(s.device->labels().empty());
        s.device->setStatus(0x90);
        done = waitForDone(3);
        ASSERT_EQ(done.size(), 3u);
        EXPECT_EQ(done[2].result, 0);
        ASSERT_EQ(s.device->labels().size(), 1u);
        EXPECT_TRUE(LabelMatches(s.device->labels()[0], image));
        EXPECT_EQ(s.printer->Close(), 0);
    }
    {
        std::lock_guard lock(gMutex);
        gDone.clear();
    }
    auto bus = std::make_shared<usb::SimulatedBus>();
    bus->setTimeoutCap(50);
    auto device = bus->makePrinter("M2");
    bus->plug(device);
    auto hooked = std::make_shared<HookedDevice>(device);
    auto printer = std::make_shared<KovaroTRVLabelPrinter>(hooked);
    ASSERT_EQ(printer->Initialize(), 0);
    ASSERT_EQ(printer->Open(), 0);
    std::size_t written = 0;
    hooked->beforeWrite = [&](std::size_t length) -> usb::Status {
        written += length;
        if (written > 700 && written - length <= 700)
            printer->CancelWaitingAsync();
        return 0;
    };
    TestImage noise = Noise(376, 150);
    BitMap bitmap = AsBitMap(noise);
    ASSERT_EQ(printer->PrintAsync(&bitmap, record, 1), 0);
    auto done = waitForDone(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, 0);
    ASSERT_EQ(device->labels().size(), 1u);
    EXPECT_TRUE(LabelMatches(device->labels()[0], noise));
    hooked->beforeWrite = nullptr;
    EXPECT_EQ(printer->Close(), 0);
}
