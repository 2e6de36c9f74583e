// The USB layer: location IDs and the libusb backend's results and start-up.
#include "UsbDevice.h"

#include <gtest/gtest.h>
#include <libusb.h>

using namespace usb;

TEST(UsbLocation, BusAndPortsMakeTheIDOneNibblePerPort)
{
    std::uint8_t ports[] = {1, 4, 2};
    EXPECT_EQ(makeLocationID(3, ports, 3), 0x03142000u);
    std::uint8_t deep[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(makeLocationID(1, deep, 7), 0x01123456u);
    EXPECT_EQ(makeLocationID(2, nullptr, 0), 0x02000000u);
}

// The printer code treats time-outs, stalls, busy interfaces and devices that
// stop answering each in its own way; libusb's results must arrive as those.
TEST(LibusbBus, ResultsMapToThePlatformCodes)
{
    struct Case {
        int libusb;
        Status status;
    } cases[] = {
        {LIBUSB_SUCCESS, kSuccess},
        {LIBUSB_ERROR_TIMEOUT, kErrTransactionTimeout},
        {LIBUSB_ERROR_PIPE, kErrPipeStalled},
        {LIBUSB_ERROR_BUSY, kErrExclusiveAccess},
        {LIBUSB_ERROR_IO, kErrNotResponding},
        {LIBUSB_ERROR_NO_DEVICE, kErrNoDevice},
        {LIBUSB_ERROR_ACCESS, kErrNotPrivileged},
        {LIBUSB_ERROR_OVERFLOW, kErrGeneral},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusFromLibusb(c.libusb), c.status) << libusb_error_name(c.libusb);

    // Transfers end the same ways; one taken back by a removal is aborted.
    Case transfers[] = {
        {LIBUSB_TRANSFER_COMPLETED, kSuccess},
        {LIBUSB_TRANSFER_TIMED_OUT, kErrTransactionTimeout},
        {LIBUSB_TRANSFER_STALL, kErrPipeStalled},
        {LIBUSB_TRANSFER_NO_DEVICE, kErrNoDevice},
        {LIBUSB_TRANSFER_CANCELLED, kErrAborted},
        {LIBUSB_TRANSFER_ERROR, kErrNotResponding},
        {LIBUSB_TRANSFER_OVERFLOW, kErrGeneral},
    };
    for (const auto& c : transfers)
        EXPECT_EQ(statusFromTransfer(c.libusb), c.status) << c.libusb;
}

// Without USB at all (as in a container) the backend still starts and lists
// what there is; it must not fail or hang.
TEST(LibusbBus, StartsAndStopsOnAnyMachine)
{
    auto bus = openLibusbBus();
    ASSERT_TRUE(bus);
    auto present = bus->watch([](BusEvent, const std::shared_ptr<Device>&) {});
    for (const auto& d : present)
        EXPECT_NE(d->locationID() >> 24, 0u);
    bus->unwatch();
}
