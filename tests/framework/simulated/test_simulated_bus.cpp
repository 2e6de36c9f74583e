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

Status send(Device& d, std::vector<std::uint8_t> bytes)
{
    std::size_t n = 0;
    return d.bulkWrite(SimulatedPrinter::kOutEndpoint, bytes.data(), bytes.size(), 5000, n);
}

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
    auto bus = SimulatedBus::fromDescription("M1,M4,bogus");
    Events events;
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
    EXPECT_EQ(m2->open(), kErrNoDevice);

    bus->unwatch();
    bus->plug(m2);
    EXPECT_EQ(events.seen.size(), 2u);
}

TEST(SimulatedPrinter, AnswersQueriesAndKeepsSettings)
{
    SimulatedBus bus;
    auto p = bus.makePrinter("M2");
    bus.plug(p);
    EXPECT_EQ(send(*p, {0x01}), kErrNotOpen);
    ASSERT_EQ(p->open(), kSuccess);

    p->queueStatus({0x00, 0x93});
    EXPECT_EQ(send(*p, {0x01, 0x01, 0x01}), kSuccess);
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x00, 0x93, SimulatedPrinter::kReady}));

    p->setFirmwareReply({0x11, 0x90}, {0x05, 0xED});
    EXPECT_EQ(send(*p, {0x02, 0x12, 0x0E, 0xFB, 0x17, 0x01}), kSuccess);
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x11, 0x90, 0x05, 0xED}));
    EXPECT_EQ(p->density(), -5);
    EXPECT_TRUE(p->fineMode());
    EXPECT_EQ(p->received().size(), 9u);
}

TEST(SimulatedPrinter, SilentPrinterTimesOutAndAbortEndsAWait)
{
    SimulatedBus bus;
    bus.setTimeoutCap(20);
    auto p = bus.makePrinter("M1");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
    p->setSilent(true);
    send(*p, {0x01});
    Status s = kSuccess;
    EXPECT_TRUE(receive(*p, &s).empty());
    EXPECT_EQ(s, kErrTransactionTimeout);

    p->failWrites(kErrPipeStalled, 1);
    EXPECT_EQ(send(*p, {0x01}), kErrPipeStalled);
    EXPECT_EQ(send(*p, {0x01}), kSuccess);

    p->setHeldByOtherClient(true);
    p->close();
    EXPECT_EQ(p->open(), kErrExclusiveAccess);
}

TEST(SimulatedPrinter, KeepsEachLabelDecodedAndSavesItAsPBM)
{
    auto folder = std::filesystem::temp_directory_path() / ("trv-usb-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    SimulatedBus bus(folder.string());
    auto p = bus.makePrinter("M4");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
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
    EXPECT_EQ(labels[0].bits[35], 0x1F);
    EXPECT_EQ(labels[0].bits[36], 0xE0);
    // The 300-dpi model reports the end of the label by itself.
    EXPECT_EQ(receive(*p), (std::vector<std::uint8_t>{0x40, 0x40, 0xD0}));

    std::ifstream pbm(labels[0].path, std::ios::binary);
    std::string header;
    std::getline(pbm, header);
    EXPECT_EQ(header, "P4");
    std::getline(pbm, header);
    EXPECT_EQ(header, "576 1");
    std::filesystem::remove_all(folder);
}

TEST(SimulatedPrinter, UnplugsItselfPartWayThroughAWrite)
{
    SimulatedBus bus;
    Events events;
    bus.watch(events.handler());
    auto p = bus.makePrinter("M3");
    bus.plug(p);
    ASSERT_EQ(p->open(), kSuccess);
    p->unplugAfterBytes(3);
    EXPECT_EQ(send(*p, {0x0E, 0x00, 0x0E, 0x00}), kErrNoDevice);
    EXPECT_EQ(p->received().size(), 3u);
    EXPECT_FALSE(p->isPlugged());
    ASSERT_EQ(events.seen.size(), 2u);
    EXPECT_EQ(events.seen[1].first, BusEvent::Removed);
}
