// The simulated bus: discovery, hotplug events, the printers' replies and
// the labels they keep.
#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"
#include "SimulatedBus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

using namespace usb;

namespace {

// Keeps bus events in the order they come. The handler holds a pointer to this object, so it must
// not be called once the object is gone. The lock covers the handler alone; the tests read seen
// directly, after the call that raised the event has returned.
struct Events {
    std::mutex mutex;
    std::vector<std::pair<BusEvent, std::shared_ptr<Device>>> seen;
    BusHandler handler()
    {
        return [this](BusEvent e, const std::shared_ptr<Device>& d) {
            std::lock_guard lock(mutex);
            seen.emplace_back(e, d);
        };
    }
};

// Drops the transferred count, so a test of a write cut short has to look at what the printer
// received.
Status send(Device& d, std::vector<std::uint8_t> bytes)
{
    std::size_t n = 0;
    return d.bulkWrite(SimulatedPrinter::kOutEndpoint, bytes.data(), bytes.size(), 5000, n);
}

// Makes one read of at most 16 bytes. Because n starts at 0, a read that fails with nothing
// transferred comes back as an empty vector, and the caller must pass status to learn why.
std::vector<std::uint8_t> receive(Device& d, Status* status = nullptr)
{
    std::uint8_t buffer[16];
    std::size_t n = 0;
    Status s = d.bulkRead(SimulatedPrinter::kInEndpoint, buffer, sizeof buffer, 5000, n);
    if (status)
        *status = s;
    return {buffer, buffer + n};
}

} // namespace

TEST(SimulatedBus, DescriptionNamesModelsAndEventsFollowPlugging)
{
    // The unknown name is passed over without spoiling the rest, which leaves two printers.
    auto bus = SimulatedBus::fromDescription("M1,M4,bogus");
    Events events;
    // Printers already plugged in are returned by watch and not reported as arrivals, so a caller
    // has to handle both sources.
    auto present = bus->watch(events.handler());
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(present[0]->productID(), kKVXTRVProductM1);
    EXPECT_EQ(present[1]->productID(), kKVXTRVProductM4);
    EXPECT_NE(present[0]->locationID(), present[1]->locationID());
    EXPECT_TRUE(events.seen.empty());

    auto m2 = bus->makePrinter("M2");
    bus->plug(m2);
    bus->plug(m2);  // already there: no second event
    bus->unplug(m2);
    bus->unplug(m2);
    ASSERT_EQ(events.seen.size(), 2u);
    EXPECT_EQ(events.seen[0].first, BusEvent::Arrived);
    EXPECT_EQ(events.seen[1].first, BusEvent::Removed);
    EXPECT_EQ(events.seen[1].second, m2);
    // The device object outlives its unplugging, but can no longer be opened.
    EXPECT_EQ(m2->open(), kErrNoDevice);

    // After unwatch, plugging m2 again must leave the count at 2.
    bus->unwatch();
    bus->plug(m2);
    EXPECT_EQ(events.seen.size(), 2u);
}

TEST(SimulatedPrinter, AnswersQueriesAndKeepsSettings)
{
    SimulatedBus bus;
    auto p = bus.makePrinter("M2");
    bus.plug(p);
    // A write before open is refused and its byte isn't kept, which the count of 9 at the end
    // relies on.
    EXPECT_EQ(send(*p, {0x01}), kErrNotOpen);
    ASSERT_EQ(p->open(), kSuccess);

    // Two queued replies answer the first two of three requests; with the queue empty, the third
    // gets the ready status.
    p->queueStatus({0x00, 0x93});
    EXPECT_EQ(send(*p, {0x01, 0x01, 0x01}), kSuccess);
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x00, 0x93, SimulatedPrinter::kReady}));

    p->setFirmwareReply({0x11, 0x90}, {0x05, 0xED});
    // One write carries several commands, and both query replies come back joined in a single
    // read. The density byte 0xFB is signed: 251 - 256 = -5.
    EXPECT_EQ(send(*p, {0x02, 0x12, 0x0E, 0xFB, 0x17, 0x01}), kSuccess);
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x11, 0x90, 0x05, 0xED}));
    EXPECT_EQ(p->density(), -5);
    EXPECT_TRUE(p->fineMode());
    // Three status requests and the six bytes of the second write make 9.
    EXPECT_EQ(p->received().size(), 9u);
}

TEST(SimulatedPrinter, SilentPrinterTimesOutAndAbortEndsAWait)
{
    SimulatedBus bus;
    // Keeps the silent read below from waiting out the 5000 ms that receive asks for.
    bus.setTimeoutCap(20);
    auto p = bus.makePrinter("M1");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
    p->setSilent(true);
    send(*p, {0x01});
    Status s = kSuccess;
    EXPECT_TRUE(receive(*p, &s).empty());
    EXPECT_EQ(s, kErrTransactionTimeout);

    // The count of 1 spends itself on the next write, so the one after it goes through.
    p->failWrites(kErrPipeStalled, 1);
    EXPECT_EQ(send(*p, {0x01}), kErrPipeStalled);
    EXPECT_EQ(send(*p, {0x01}), kSuccess);

    // An abort also takes back the transfers that start after it, until the next open.
    EXPECT_EQ(p->abort(0), kSuccess);
    receive(*p, &s);
    EXPECT_EQ(s, kErrAborted);
    EXPECT_EQ(send(*p, {0x01}), kErrAborted);
    p->close();
    ASSERT_EQ(p->open(), kSuccess);
    EXPECT_EQ(send(*p, {0x01}), kSuccess);

    // Set while this client still has the printer open, the hold shows at the next open, hence the
    // close in between.
    p->setHeldByOtherClient(true);
    p->close();
    EXPECT_EQ(p->open(), kErrExclusiveAccess);
}

TEST(SimulatedPrinter, KeepsEachLabelDecodedAndSavesItAsPBM)
{
    // The process id keeps test runs that go on at the same time out of each other's folders.
    auto folder = std::filesystem::temp_directory_path() / ("trv-usb-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    SimulatedBus bus(folder.string());
    auto p = bus.makePrinter("M4");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
    // Puts two busy replies ahead of the end-of-label status, seen below as 0x40 twice and then
    // 0xD0.
    p->setBusyAfterLabel(2);

    // A 16 x 2 image: a black square of 8 dots in the first row.
    std::uint8_t image[] = {0xFF, 0x00, 0x00, 0x00};
    KVXTRVProcessBitmap encoder(kKVXTRVProductM4);
    ASSERT_EQ(encoder.ProcessBitmap(2, 16, 2, image), 0);
    std::vector<std::uint8_t> stream(encoder.GetProcessedBytes(),
                                     encoder.GetProcessedBytes() + encoder.GetProcessedBytesSize());
    ASSERT_EQ(send(*p, stream), kSuccess);

    auto labels = p->labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].width, 576);
    // 280 dots centre the image; past 255 the margin goes in whole millimetres.
    EXPECT_EQ(labels[0].marginDots, 283);
    // Dot 283 is bit 3 of byte 35 (35 * 8 + 3), so the 8 black dots fill its last five bits, 0x1F,
    // and the first three of byte 36, 0xE0.
    EXPECT_EQ(labels[0].bits[35], 0x1F);
    EXPECT_EQ(labels[0].bits[36], 0xE0);
    // The 300-dpi model reports the end of the label by itself.
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x40, 0x40, 0xD0}));

    std::ifstream pbm(labels[0].path, std::ios::binary);
    std::string header;
    std::getline(pbm, header);
    EXPECT_EQ(header, "P4");
    std::getline(pbm, header);
    // The image had two rows, but the blank second one is not part of the saved label, so the
    // height is 1.
    EXPECT_EQ(header, "576 1");
    std::filesystem::remove_all(folder);
}

// A long batch: the printer keeps its latest labels and bytes, counts them
// all, and its script still counts every label.
TEST(SimulatedPrinter, ALongBatchKeepsItsLatestLabelsAndCountsThemAll)
{
    SimulatedBus bus;
    auto p = bus.makePrinter("M2");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
    std::vector<SimulatedCondition> script;
    std::string error;
    ASSERT_TRUE(parseSimulatedScript("jam after 400 labels\n", script, error)) << error;
    p->setScript(script);

    // 384 dots by 2000 lines, the label number in the first row's first bytes.
    const long width = 384, lines = 2000;
    std::vector<std::uint8_t> image(std::size_t(width / 8 * lines), 0x55);
    // More than twice what the printer keeps, so old labels must have been dropped. The jam check
    // at the end also needs this total to reach the script's 400.
    const std::size_t total = 2 * SimulatedPrinter::kKeptLabels + 10;
    std::size_t bytes = 0;
    for (std::size_t n = 1; n <= total; ++n) {
        // Low byte first: label 300 (0x012C) starts with 0x2C, 0x01. The rest of the image is
        // 0x55, so no row is blank.
        image[0] = std::uint8_t(n);
        image[1] = std::uint8_t(n >> 8);
        KVXTRVProcessBitmap encoder(kKVXTRVProductM2);
        ASSERT_EQ(encoder.ProcessBitmap(lines, width, width / 8, image.data()), 0);
        std::vector<std::uint8_t> stream(encoder.GetProcessedBytes(), encoder.GetProcessedBytes() + encoder.GetProcessedBytesSize());
        stream.push_back(0x01); // a status request after each label
        ASSERT_EQ(send(*p, stream), kSuccess);
        bytes += stream.size();
        // Takes the status reply away after each label, so that the last check reads the answer to
        // its own request.
        receive(*p);
    }
    // The counters cover the whole batch, unlike labels() and received(), which hold just the
    // latest part.
    EXPECT_EQ(p->labelCount(), total);
    EXPECT_EQ(p->receivedCount(), bytes);
    const std::vector<SimulatedLabel> kept = p->labels();
    ASSERT_EQ(kept.size(), SimulatedPrinter::kKeptLabels);
    EXPECT_EQ(kept.back().bits[0] | kept.back().bits[1] << 8, int(total & 0xFFFF));
    // Labels are numbered from 1, so with k kept out of total the oldest left is total - k + 1.
    EXPECT_EQ(kept.front().bits[0] | kept.front().bits[1] << 8, int((total - kept.size() + 1) & 0xFFFF));
    // The kept bytes and writes may grow to twice their nominal limit, so the bound is double the
    // constant.
    EXPECT_LE(p->received().size(), 2 * SimulatedPrinter::kKeptBytes);
    EXPECT_LE(p->writeSizes().size(), 2 * SimulatedPrinter::kKeptWrites);
    // Past 400 labels the script's jam answers.
    ASSERT_EQ(send(*p, {0x01}), kSuccess);
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x92}));
}

TEST(SimulatedPrinter, UnplugsItselfPartWayThroughAWrite)
{
    SimulatedBus bus;
    Events events;
    // Watching starts before the plug, so the arrival is the first event and the removal the
    // second.
    bus.watch(events.handler());
    auto p = bus.makePrinter("M3");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
    // The limit falls inside the 4-byte write: three bytes are taken, then the printer goes, and
    // the whole write reports kErrNoDevice.
    p->unplugAfterBytes(3);
    EXPECT_EQ(send(*p, {0x0E, 0x00, 0x0E, 0x00}), kErrNoDevice);
    EXPECT_EQ(p->received().size(), 3u);
    EXPECT_FALSE(p->isPlugged());
    ASSERT_EQ(events.seen.size(), 2u);
    EXPECT_EQ(events.seen[1].first, BusEvent::Removed);
}

// The script lines that the environment gives a simulated printer.
TEST(SimulatedScript, ReadsEveryConditionAndRefusesBadLines)
{
    std::vector<SimulatedCondition> c;
    std::string error;
    ASSERT_TRUE(parseSimulatedScript("# printer that fails in every way\n"
                                     "busy for 1500 ms\n"
                                     "\n"
                                     "no-labels after 3 labels\n"
                                     "jam after 1 label for 200 ms   # cleared by hand\n"
                                     "cover-open\n"
                                     "silent after 2 labels\n"
                                     "fail-writes 2 code 0xE000404F after 1 labels\n"
                                     "fail-writes 1\n"
                                     "unplug after 500 bytes\n",
                                     c, error))
        << error;
    // Ten lines give eight conditions, since the comment line and the empty one add none.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, SimulatedCondition::Busy);
    EXPECT_EQ(c[0].forMs, 1500u);
    // Without an "after" part the condition applies from the start, with a label count of 0.
    EXPECT_EQ(c[0].afterLabels, 0u);
    EXPECT_EQ(c[1].kind, SimulatedCondition::NoLabels);
    EXPECT_EQ(c[1].afterLabels, 3u);
    EXPECT_EQ(c[2].kind, SimulatedCondition::Jam);
    EXPECT_EQ(c[2].afterLabels, 1u);
    EXPECT_EQ(c[2].forMs, 200u);
    EXPECT_EQ(c[3].kind, SimulatedCondition::CoverOpen);
    EXPECT_EQ(c[4].kind, SimulatedCondition::Silent);
    EXPECT_EQ(c[5].kind, SimulatedCondition::FailWrites);
    EXPECT_EQ(c[5].count, 2u);
    // A code in the script is used as the write's status; the next condition names none and falls
    // back to kErrIOError.
    EXPECT_EQ(c[5].code, kErrPipeStalled);
    EXPECT_EQ(c[6].code, kErrIOError);
    EXPECT_EQ(c[7].kind, SimulatedCondition::Unplug);
    // For unplug, count is a number of bytes, where for fail-writes it is a number of writes.
    EXPECT_EQ(c[7].count, 500u);

    struct Bad {
        const char* text;
        const char* error;
    };
    // Messages are compared whole. Lines count from 1, and a good line before a bad one doesn't
    // save the script. A wrong unit or a negative number is reported at the word that opens the
    // phrase, "for" or "after".
    for (const Bad& b : {Bad{"jamm", "line 1: unknown condition \"jamm\""},
                         Bad{"busy\nfail-writes", "line 2: fail-writes needs the number of writes"},
                         Bad{"unplug after 5 labels", "line 1: unplug takes \"after N bytes\""},
                         Bad{"unplug after 0 bytes", "line 1: unplug takes \"after N bytes\""},
                         Bad{"busy for 5 s", "line 1: unexpected \"for\""},
                         Bad{"fail-writes 1 for 10 ms", "line 1: unexpected \"for\""},
                         Bad{"jam after -1 labels", "line 1: unexpected \"after\""}}) {
        std::vector<SimulatedCondition> none;
        EXPECT_FALSE(parseSimulatedScript(b.text, none, error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

TEST(SimulatedScript, DescriptionGivesEachModelItsScriptFile)
{
    auto folder = std::filesystem::temp_directory_path() / ("trv-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "m2.txt") << "fail-writes 1\n"; }
    // The file after @ belongs to the M2 alone. It is written before the bus is built from the
    // description.
    std::string description = "M2@" + (folder / "m2.txt").string() + ",M4";
    auto bus = SimulatedBus::fromDescription(description);
    auto printers = bus->printers();
    ASSERT_EQ(printers.size(), 2u);
    ASSERT_EQ(printers[0]->open(), kSuccess);
    ASSERT_EQ(printers[1]->open(), kSuccess);
    // The script fails one write: the M2's first is refused, its second passes, and the M4 isn't
    // affected.
    EXPECT_EQ(send(*printers[0], {0x0C}), kErrIOError);
    EXPECT_EQ(send(*printers[0], {0x0C}), kSuccess);
    EXPECT_EQ(send(*printers[1], {0x0C}), kSuccess);
    std::filesystem::remove_all(folder);
}
