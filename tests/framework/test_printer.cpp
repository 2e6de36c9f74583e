// KovaroTRVLabelPrinter over a simulated printer: status, commands, versions
// and the print job with its waits, cancels and failures.
#include "PrinterTestSupport.h"

#include "KVXTRVModels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Drives the printer classes against simulated devices and judges them by return codes, the bytes
// that reached the device and the labels it put together. Most tests build a fresh SimulatedSetup,
// put answers, failures or a script on its device, and then make the printer call that meets them,
// so the device must be prepared before the call. Two small subclasses of GenericLabelPrinter
// reach the base class itself: one records what the line-by-line print asks for, the other watches
// from inside a status exchange for a transport that is closed or opened again by another thread.
std::vector<UInt8> sent(const SimulatedSetup& s)
{
    return s.device->received();
}

} // namespace

TEST(KovaroTRVLabelPrinter, TranslatesStatusBytes)
{
    // Bit 6 makes no difference to a ready printer (0x90 and 0xD0) or to a busy one (0xBF and
    // 0xFF). 0x23 shares bit 5 with the cover-open byte 0xB0 and must still come out as a paper
    // jam.
    struct Case {
        UInt8 byte;
        KVXTRV_Status status;
    } cases[] = {
        {0x90, kKVXTRVStatusReady},       {0xD0, kKVXTRVStatusReady},   {0x80, kKVXTRVStatusUnknown},
        {0x00, kKVXTRVStatusBusy},        {0xFF, kKVXTRVStatusBusy},    {0xBF, kKVXTRVStatusBusy},
        {0x40, kKVXTRVStatusBusy},        {0x93, kKVXTRVStatusPaperJam}, {0x91, kKVXTRVStatusNoLabels},
        {0xB0, kKVXTRVStatusCoverOpen},   {0x94, kKVXTRVStatusHardwareError},
        {0x98, kKVXTRVStatusNoConnection}, {0x23, kKVXTRVStatusPaperJam},
    };
    for (const auto& c : cases) {
        // Reset for each byte, so a status left from the previous case cannot pass for this one.
        KVXTRV_Status status = -1;
        KovaroTRVLabelPrinter::TranslateStatus(c.byte, status);
        EXPECT_EQ(status, c.status) << "byte 0x" << std::hex << int(c.byte);
    }
}

TEST(KovaroTRVLabelPrinter, SendsDensityAndFineModeCommands)
{
    // The second command byte is a signed step from -6 (0xFA) to 6 (0x06), with 100 percent at 0.
    // The pairs 72/73, 87/88, 97/98 and 127/128 sit on both sides of a change of step. 0 and 200
    // show that densities beyond the ends are held at -6 and 6 and are not refused.
    struct Case {
        UInt16 density;
        UInt8 step;
    } cases[] = {{100, 0x00}, {0, 0xFA}, {72, 0xFA}, {73, 0xFB}, {82, 0xFC}, {87, 0xFD}, {88, 0xFE},
                 {97, 0xFF},  {98, 0x00}, {103, 0x01}, {127, 0x05}, {128, 0x06}, {200, 0x06}};
    SimulatedSetup s("M2");
    for (const auto& c : cases) {
        // The device's log keeps growing, so without this the comparison would include the
        // commands of earlier cases.
        s.device->clearLog();
        ASSERT_EQ(s.printer->SetDensity(c.density), 0);
        EXPECT_EQ(Hex(sent(s)), Hex({0x0E, c.step})) << "density " << c.density;
    }

    s.device->clearLog();
    ASSERT_EQ(s.printer->SetGraphicsMode(true), 0);
    ASSERT_EQ(s.printer->SetGraphicsMode(false), 0);
    EXPECT_EQ(Hex(sent(s)), "17 01 17 00");
    EXPECT_FALSE(s.device->fineMode());

    // The same call sends a different command on the M4: 0D with 02 for on, where the M2 takes 17
    // with 01. The log is not cleared first, so the check also demands that the setup left nothing
    // in it.
    SimulatedSetup m4("M4");
    ASSERT_EQ(m4.printer->SetGraphicsMode(true), 0);
    ASSERT_EQ(m4.printer->SetGraphicsMode(false), 0);
    EXPECT_EQ(Hex(sent(m4)), "0D 02 0D 00");

    // Closed: no semaphore, nothing sent.
    SimulatedSetup closed("M2", false);
    EXPECT_EQ(closed.printer->SetDensity(100), kKVXTRVErrNotOpen);
    EXPECT_TRUE(sent(closed).empty());
}

TEST(KovaroTRVLabelPrinter, DescribesItsModel)
{
    SimulatedSetup s("M5", false);
    char name[64];
    ASSERT_EQ(s.printer->GetTextDescription(name, sizeof name), 0);
    EXPECT_STREQ(name, "KVX Tavrel Printer M5");
    // Ten bytes hold nine characters and the terminating zero. A name that does not fit is cut and
    // the call still returns 0.
    char shortName[10];
    ASSERT_EQ(s.printer->GetTextDescription(shortName, sizeof shortName), 0);
    EXPECT_STREQ(shortName, "KVX Tavre");
    SInt32 dots = 0;
    UInt16 dpi = 0;
    EXPECT_EQ(s.printer->GetMaxDotsPerLine(dots), 0);
    EXPECT_EQ(s.printer->GetDotsPerInch(dpi), 0);
    EXPECT_EQ(dots, 576);
    EXPECT_EQ(dpi, 300);

    // A product id that matches no model does not stop Initialize. The error comes later, from the
    // calls that need the model's data.
    auto other = s.bus->makeDevice(kKVXTRVVendorID, 0x0199);
    s.bus->plug(other);
    KovaroTRVLabelPrinter unknown(other);
    ASSERT_EQ(unknown.Initialize(), 0);
    EXPECT_EQ(unknown.GetMaxDotsPerLine(dots), kKVXTRVErrUnknownModel);
    EXPECT_EQ(unknown.GetTextDescription(name, sizeof name), kKVXTRVErrUnknownModel);
}

TEST(KovaroTRVLabelPrinter, ReadsFirmwareAndHardwareVersions)
{
    // The hardware version is the low half of the 0xE_ byte: 0xED gives 13. The firmware byte
    // cannot be read without it, since 0x90 means FW 1 beside hardware 13 but FW 0 beside hardware
    // 1. In the last case 0x01, 0x7F and 0x10 come before the real answers and are passed over.
    struct Case {
        std::vector<UInt8> firmware, hardware;
        const char* text;
    } cases[] = {
        {{0x90}, {0xED}, "FW 1, HW 13"},
        {{0x83}, {0xE2}, "FW 3, HW 2"},
        {{0x90}, {0xE1}, "FW 0, HW 1"},
        {{0x01, 0x7F, 0x85}, {0x10, 0xE4}, "FW 5, HW 4"},
    };
    for (const auto& c : cases) {
        SimulatedSetup s("M2");
        s.device->setFirmwareReply(c.firmware, c.hardware);
        char text[32] = "unchanged";
        ASSERT_EQ(s.printer->GetFirmwareVersion(text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(KovaroTRVLabelPrinter, VersionQueriesEndOnGarbageAndSilence)
{
    SimulatedSetup garbage("M2");
    // None of these 200 bytes can be taken as a version, so the query has to give up by itself
    // instead of reading on for as long as bytes arrive. A failed query leaves the caller's text
    // as it was.
    garbage.device->setFirmwareReply(std::vector<UInt8>(200, 0x01), {0xE1});
    char text[32] = "unchanged";
    EXPECT_EQ(garbage.printer->GetFirmwareVersion(text, sizeof text), OSStatus(usb::kErrTransactionTimeout));
    EXPECT_STREQ(text, "unchanged");

    SimulatedSetup silent("M4");
    silent.device->setSilent(true);
    EXPECT_EQ(silent.printer->GetFirmwareVersion(text, sizeof text), OSStatus(usb::kErrTransactionTimeout));
    KVXTRV_Status status = kKVXTRVStatusReady;
    EXPECT_EQ(silent.printer->GetStatus(status), OSStatus(usb::kErrTransactionTimeout));
    EXPECT_STREQ(text, "unchanged");
}

TEST(KovaroTRVLabelPrinter, PrintedLabelEqualsTheBitmapOnEveryModel)
{
    for (const char* model : {"M1", "M2", "M3", "M4", "M5"}) {
        SimulatedSetup s(model);
        // 141 is not a multiple of 8: a row fills 17 bytes and 5 bits of the next, so the handling
        // of a partly used last byte is tested as well.
        TestImage image = SampleImage(141, 60);
        BitMap bitmap = AsBitMap(image);
        ASSERT_EQ(s.printer->Print(&bitmap), 0) << model;
        auto labels = s.device->labels();
        ASSERT_EQ(labels.size(), 1u) << model;
        EXPECT_TRUE(LabelMatches(labels[0], image)) << model;
        EXPECT_TRUE(s.device->streamError().empty()) << s.device->streamError();
    }
}

TEST(KovaroTRVLabelPrinter, PrintWaitsOutBusyAndReportsTheEndStatus)
{
    // A single odd answer before the label does not end the job, because the printer is asked
    // again: 0x80 followed by 0x90 prints. Two answers of 0x91 end it with -5599 before any image
    // is sent. A fault found after the label gives its error although the image has gone out, as
    // with 0x93 and -5598.
    struct Case {
        const char* model;
        std::vector<UInt8> before;  // status answers before the label
        int busyAfter;
        UInt8 endStatus;            // the 203-dpi models' answer after busy, the 300-dpi's own report
        OSStatus result;
        bool imageSent;
    } cases[] = {
        {"M2", {0x00, 0xBF, 0x00}, 0, 0x90, 0, true},
        {"M2", {}, 3, 0x90, 0, true},
        {"M2", {}, 1, 0x93, -5598, true},
        {"M2", {0x91, 0x91}, 0, 0x90, -5599, false},
        {"M1", {0x80, 0x90}, 0, 0x90, 0, true},   // unknown once, ready on the second question
        {"M3", {0xB0, 0xB0}, 0, 0x90, -5597, false},
        {"M4", {}, 3, 0xD0, 0, true},
        {"M4", {}, 0, 0xD1, -5599, true},          // out of labels at the end, asked once more
        {"M5", {0x00, 0x00}, 2, 0xD0, 0, true},
    };
    for (const auto& c : cases) {
        SimulatedSetup s(c.model);
        for (UInt8 b : c.before)
            s.device->queueStatus({b});
        s.device->setBusyAfterLabel(c.busyAfter);
        // Queued behind the answers in "before", so the job meets those first. Put ahead of them,
        // it would let the label start at once and the waiting would go untested.
        s.device->queueStatus({0x90});  // ready when the job starts
        if (std::string(c.model) == "M4" || std::string(c.model) == "M5") {
            s.device->setEndOfLabelStatus(c.endStatus);
            // The answer to a question has bit 6 clear, while the report these models send by
            // themselves has it set. An end status of 0xD1 therefore becomes 0x91 here, and the
            // repeated question confirms that the labels are out.
            s.device->setStatus(c.endStatus & 0xBF);
        } else {
            s.device->setStatus(c.endStatus);
        }
        TestImage image = SampleImage(64, 20);
        BitMap bitmap = AsBitMap(image);
        EXPECT_EQ(s.printer->Print(&bitmap), c.result) << c.model << " end 0x" << std::hex << int(c.endStatus);
        EXPECT_EQ(s.device->labels().size(), c.imageSent ? 1u : 0u) << c.model;
    }
}

TEST(KovaroTRVLabelPrinter, WideModelsPassOverBytesThatAreNotAStatus)
{
    SimulatedSetup s("M5");
    // Bit 6 clear: not a status of its own accord. Taken as one, 0x91 would
    // end the job on "no labels", which a question now would confirm.
    s.device->setNoiseAfterLabel({0x91, 0x13, 0x80});
    s.device->setBusyAfterLabel(1);
    // Used up by the question at the start of the job. Without it that question would get the 0x91
    // set below, and the label would not be sent.
    s.device->queueStatus({0x90});
    s.device->setStatus(0x91);
    TestImage image = SampleImage(64, 20);
    BitMap bitmap = AsBitMap(image);
    EXPECT_EQ(s.printer->Print(&bitmap), 0);
    EXPECT_EQ(s.device->labels().size(), 1u);

    // A printer that reports busy and then nothing more: the next read times out and says so.
    SimulatedSetup quiet("M4");
    quiet.device->setEndOfLabelStatus(0x00);
    EXPECT_EQ(quiet.printer->Print(&bitmap), OSStatus(usb::kErrTransactionTimeout));
}

TEST(KovaroTRVLabelPrinter, PrintRefusesBadBitmapsAndStopsOnWriteErrors)
{
    SimulatedSetup s("M2");
    EXPECT_EQ(s.printer->Print(nullptr), kKVXTRVParamErr);
    TestImage image = SampleImage(64, 20);
    BitMap reversed = AsBitMap(image);
    // The bottom edge now lies above the top one, which gives a negative height. The bitmap must
    // be refused before a single byte is sent, as the empty log shows.
    std::swap(reversed.bounds.top, reversed.bounds.bottom);
    EXPECT_EQ(s.printer->Print(&reversed), kKVXTRVParamErr);
    EXPECT_TRUE(sent(s).empty());

    BitMap bitmap = AsBitMap(image);
    s.device->queueStatus({0x90});
    // Unlike the time-out further down, this error is the transport's own and must reach the
    // caller unchanged.
    s.device->failWrites(usb::kErrNotResponding, 2);
    EXPECT_EQ(s.printer->Print(&bitmap), OSStatus(usb::kErrNotResponding));

    // A time-out while sending: the job still waits for the printer, then reports it.
    SimulatedSetup t("M2");
    t.device->failWrites(usb::kErrTransactionTimeout, 1);
    EXPECT_EQ(t.printer->Print(&bitmap), OSStatus(usb::kErrTransactionTimeout));
}

TEST(KovaroTRVLabelPrinter, UnpluggingDuringALabelEndsTheJobWithAnError)
{
    SimulatedSetup s("M4");
    TestImage image = SampleImage(500, 300);
    BitMap bitmap = AsBitMap(image);
    // The cut has to fall inside the label. The empty list of labels below confirms that the
    // device never got a complete one.
    s.device->unplugAfterBytes(700);
    OSStatus result = s.printer->Print(&bitmap);
    EXPECT_EQ(result, OSStatus(usb::kErrNoDevice));
    EXPECT_TRUE(s.device->labels().empty());
    // After Remove the printer counts as not open, so the next job is turned away with that error
    // and no longer with the one for a missing device.
    s.printer->Remove();
    EXPECT_EQ(s.printer->Print(&bitmap), kKVXTRVErrNotOpen);
}

namespace {

// A printer class that prints through the base's line-by-line print.
class LinePrinter final : public GenericLabelPrinter {
public:
    explicit LinePrinter(std::shared_ptr<usb::Device> device) : _transport(std::move(device), false, 64)
    {
        // The base class works through this pointer to a member of the subclass, and does not own
        // it.
        interface = &_transport;
    }
    // Remove has to run here, while _transport still exists. By the time the base destructor runs,
    // the members of this class are gone and the pointer would dangle.
    ~LinePrinter() override { Remove(); }

    OSStatus RestoreDefaults() override { return 0; }
    OSStatus GetStatus(KVXTRV_Status& status) override { return status = 0; }
    OSStatus TopOfForm() override { return record("form feed"); }
    // The comma sets the width and then returns maxDotsError, so a test can make this query fail
    // by setting that field.
    OSStatus GetMaxDotsPerLine(SInt32& dots) override { return (dots = 12), maxDotsError; }
    OSStatus GetDotsPerInch(UInt16& dpi) override { return (dpi = 203), 0; }
    OSStatus GetFirmwareVersion(char*, unsigned long) override { return kKVXTRVUnimpErr; }
    OSStatus PrintLine(UInt8* line, unsigned long bytes) override { return record("line " + Hex(line, bytes)); }
    OSStatus AdvanceLine(UInt16 lines) override { return record("advance " + std::to_string(lines)); }

    OSStatus maxDotsError = 0;
    // Holds one text per call in the order made, so a test can compare the whole course of a print
    // at once.
    std::vector<std::string> calls;

private:
    OSStatus record(std::string call)
    {
        calls.push_back(std::move(call));
        return 0;
    }
    SerialOverUSBBulk _transport;
};

} // namespace

TEST(GenericLabelPrinter, PrintsLineByLineWithBlankRunsAdvanced)
{
    usb::SimulatedBus bus;
    auto device = bus.makePrinter("M1");
    bus.plug(device);
    LinePrinter printer(device);
    ASSERT_EQ(printer.Initialize(), 0);
    ASSERT_EQ(printer.Open(), 0);

    // 16 dots wide, cut to the printer's 12: the dots past 12 never print.
    TestImage image(16, 6);
    // Row 0 has dot 0, giving 80 00. Row 1 loses dot 13 to the cut and is blank like row 2, so the
    // two become one "advance 2". Dot 11 in row 3 is 0x10 of the second byte, and dot 4 in row 4
    // is 0x08 of the first. Row 5 is blank too, but no advance is sent for it because the form
    // feed follows.
    image.Set(0, 0);
    image.Set(13, 1);  // beyond the head: a blank line
    image.Set(11, 3);
    image.Set(4, 4);
    BitMap bitmap = AsBitMap(image);
    ASSERT_EQ(printer.Print(&bitmap), 0);
    EXPECT_EQ(printer.calls,
              (std::vector<std::string>{"line 80 00", "advance 2", "line 00 10", "line 08 00", "form feed"}));

    // LinePrinter does not override these two, so the answers come from the base class.
    EXPECT_EQ(printer.SetDensity(100), kKVXTRVErrNotSupported);
    EXPECT_EQ(printer.SetGraphicsMode(true), kKVXTRVErrNotSupported);

    printer.calls.clear();
    // With the width unknown, Print must stop before the first line. It passes the error on and
    // also writes it to standard output, as a signed number and as its 32-bit pattern.
    printer.maxDotsError = kKVXTRVErrUnknownModel;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(printer.Print(&bitmap), kKVXTRVErrUnknownModel);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error from GetMaxDotsPerLine -6998 (0xFFFFE4AA)\n");
    EXPECT_TRUE(printer.calls.empty());

    // No print task was ever made: Close has nothing to wait for.
    EXPECT_EQ(printer.Close(), 0);
    EXPECT_FALSE(device->isOpen());
}

namespace {

// A printer whose status exchange notes whether it ran on a closed printer or
// while its transport was opened again.
class ProbePrinter final : public GenericLabelPrinter {
public:
    // The transport is given the hooked device, which counts the openings, while _device keeps the
    // simulated printer for asking directly whether it is open. Members are initialised in the
    // order of their declaration, so _hooked must stay declared before _transport.
    explicit ProbePrinter(std::shared_ptr<usb::SimulatedPrinter> device)
        : _device(device), _hooked(std::make_shared<HookedDevice>(device)), _transport(_hooked, false, 64)
    {
        interface = &_transport;
    }
    ~ProbePrinter() override { Remove(); }

    OSStatus RestoreDefaults() override { return 0; }
    OSStatus GetStatus(KVXTRV_Status& status) override
    {
        // Held until the method returns, so both checks below run inside the exchange. On a closed
        // printer it carries an error, and the method leaves before it counts anything.
        Access a(*this);
        if (OSStatus err = a.error())
            return err;
        // Remembered before the pause and compared after it. A different count means that another
        // thread opened the transport in the middle of this exchange.
        const int opens = _hooked->opens;
        if (!_device->isOpen())
            ++closedExchanges;
        // Stretches the exchange so that an Open on the other thread has time to fall inside it.
        // Without the pause a missing lock would seldom show.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (_hooked->opens != opens)
            ++reopenedExchanges;
        return status = 0;
    }
    OSStatus TopOfForm() override { return 0; }
    OSStatus GetMaxDotsPerLine(SInt32& dots) override { return (dots = 8), 0; }
    OSStatus GetDotsPerInch(UInt16& dpi) override { return (dpi = 203), 0; }
    OSStatus GetFirmwareVersion(char*, unsigned long) override { return kKVXTRVUnimpErr; }
    OSStatus PrintLine(UInt8*, unsigned long) override { return 0; }
    OSStatus AdvanceLine(UInt16) override { return 0; }

    std::atomic<int> closedExchanges{0};
    std::atomic<int> reopenedExchanges{0};

private:
    std::shared_ptr<usb::SimulatedPrinter> _device;
    std::shared_ptr<HookedDevice> _hooked;
    SerialOverUSBBulk _transport;
};

} // namespace

// Another thread polls the status while this one closes and opens the
// printer, or opens it again while it is open. An exchange that waited through
// a close finds the printer closed, and a second open waits for the exchange
// in progress: no exchange runs on a closed transport, beside the exchanges of
// the next opening, or while its transport is opened again.
TEST(GenericLabelPrinter, ExchangesNeverMeetACloseOrAnOpenOnAnotherThread)
{
    // The first pass closes before each Open. The second leaves the printer open, so each Open in
    // the loop meets one that is already open and must still return 0.
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "close and open" : "second open");
        usb::SimulatedBus bus;
        auto device = bus.makePrinter("M2");
        bus.plug(device);
        ProbePrinter printer(device);
        ASSERT_EQ(printer.Initialize(), 0);
        ASSERT_EQ(printer.Open(), 0);

        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::thread poller([&] {
            KVXTRV_Status status = 0;
            while (!stop) {
                OSStatus err = printer.GetStatus(status);
                // Between Close and Open the poller may rightly find the printer closed. Another
                // error would mean that an exchange was broken off.
                EXPECT_TRUE(err == 0 || err == kKVXTRVErrNotOpen) << err;
                answered += err == 0;
                // Room for the other thread: the semaphore is not fair.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        // Waits for the first good answer, so that the rounds below do not run through before the
        // poller has started.
        while (answered == 0)
            std::this_thread::yield();
        for (int i = 0; i < 1000; ++i) {
            if (closeFirst) {
                EXPECT_EQ(printer.Close(), 0);
            }
            // In the first pass this gives the poller time to meet a closed printer, and the pause
            // after Open lets it get an exchange under way.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            EXPECT_EQ(printer.Open(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        stop = true;
        // The poller uses the printer and the flags by reference, so it must have ended before the
        // counters are read and before these locals go out of scope.
        poller.join();
        EXPECT_EQ(printer.closedExchanges.load(), 0);
        EXPECT_EQ(printer.reopenedExchanges.load(), 0);
        EXPECT_EQ(printer.Close(), 0);
    }
}

// What the print queue's tests script from the environment, seen through the
// print job: each condition follows the labels the printer has finished.
TEST(KovaroTRVLabelPrinter, ScriptedConditionsFollowTheLabels)
{
    // A condition without a duration stays: after the jam the second and third prints both fail.
    // One with a duration or a count passes: "fail-writes 1" spoils one print and the next
    // succeeds. Busy is no error, so the M5 job waits out the 150 ms and returns 0.
    struct Case {
        const char* model;
        const char* script;
        std::vector<OSStatus> results;  // of consecutive prints
        // The pause must be longer than the scripted condition. The cover stays open for 200 ms,
        // so 250 ms after the failed second print the third one finds it closed.
        int pauseBeforeLastMs = 0;
    };
    const Case cases[] = {
        {"M2", "no-labels after 2 labels", {0, 0, -5599}},
        {"M4", "jam after 1 label", {0, -5598, -5598}},
        {"M1", "cover-open after 1 label for 200 ms", {0, -5597, 0}, 250},
        {"M5", "busy after 1 label for 150 ms", {0, 0}},
        {"M2", "fail-writes 1 after 1 labels", {0, OSStatus(usb::kErrIOError), 0}},
        {"M3", "silent after 1 labels", {0, OSStatus(usb::kErrTransactionTimeout)}},
        {"M4", "unplug after 100 bytes", {OSStatus(usb::kErrNoDevice)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.script);
        SimulatedSetup s(c.model);
        std::vector<usb::SimulatedCondition> conditions;
        std::string error;
        ASSERT_TRUE(usb::parseSimulatedScript(c.script, conditions, error)) << error;
        s.device->setScript(conditions);
        TestImage image = SampleImage(120, 30);
        BitMap bitmap = AsBitMap(image);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            if (i + 1 == c.results.size() && c.pauseBeforeLastMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseBeforeLastMs));
            EXPECT_EQ(s.printer->Print(&bitmap), c.results[i]) << "print " << i + 1;
        }
        // A print that fails here must leave no label behind, so the labels equal the zeros in the
        // list: {0, -5597, 0} gives 2.
        std::size_t printed = std::count(c.results.begin(), c.results.end(), 0);
        EXPECT_EQ(s.device->labels().size(), printed);
    }
}
